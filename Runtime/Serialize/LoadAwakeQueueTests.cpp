// Tests of the load awake queue: the class order of buckets, sorting, script order and skipped items.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"

namespace
{
// Checks bucket choice, both wake orders, registration and the skipping of lost items, with one
// object type that can report any class number. The fixture swaps the class registry for a small
// hierarchy and puts the linked classes back afterwards. Make builds an object with an identifier
// but does not register it; the test queues it and registers the queue, and the Awake and
// CheckConsistency overrides append to two global lists that the assertions read. TearDown deletes
// what is in m_Objects, so a test whose object is freed earlier must take it out.
struct Wake
{
    int classID;
    int32_t instanceID;
    int mode;
};
std::vector<Wake> g_Wakes;
std::vector<int32_t> g_Checked;

// Stands for an object of any registered class.
class Loaded : public Object
{
public:
    Loaded(int classID, int order = 0) : Object(MemoryLabel::BaseObject), m_ClassID(classID), m_Order(order) {}
    // The queue asks this method for the class, so a single C++ type can fill every bucket.
    int GetClassIDVirtual() const override { return m_ClassID; }
    void Awake(int mode) override { g_Wakes.push_back(Wake{m_ClassID, GetInstanceID(), mode}); }
    void CheckConsistency() override { g_Checked.push_back(GetInstanceID()); }
    int m_ClassID;
    int m_Order;
};

int ExecutionOrderOf(Object& behaviour)
{
    return static_cast<Loaded&>(behaviour).m_Order;
}

// These numbers must agree with the ones the bucket choice compares against, or objects would land
// in other buckets than the tests expect.
enum
{
    kGameObject = 1,
    kComponent = 2,
    kTransform = 4,
    kGlobalGameManager = 6,
    kBehaviour = 8,
    kGameManager = 9,
    kEditorExtension = 18,
    kTexture = 27,
    kTexture2D = 28,
    kRigidbody2D = 50,
    kCollider2D = 53,
    kBoxCollider2D = 61,
    kTagManager = 78,
    kAnimator = 95,
    kMonoBehaviour = 114,
    kNamedObject = 130,
    kCanvas = 223,
    kRectTransform = 224,
};

class LoadAwakeQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Wakes.clear();
        g_Checked.clear();
        // Nothing if the static set-ups made it already.
        CreateInstanceIDMap();
        DestroyObjectRegistry();
        CreateObjectRegistry();
        Object::RegisterClass();
        // Each row is a class and its base, with a base listed before the classes derived from it.
        // Colliders, canvases, animators and scripts reach kComponent through kBehaviour, so the
        // tests prove that they are picked out before the general component test.
        const int classes[][2] = {
            {kEditorExtension, 0},    {kGameObject, kEditorExtension}, {kComponent, kEditorExtension},
            {kTransform, kComponent}, {kRectTransform, kTransform},    {kGameManager, 0},
            {kGlobalGameManager, kGameManager}, {kTagManager, kGlobalGameManager}, {kBehaviour, kComponent},
            {kNamedObject, kEditorExtension}, {kTexture, kNamedObject}, {kTexture2D, kTexture},
            {kRigidbody2D, kComponent}, {kCollider2D, kBehaviour},   {kBoxCollider2D, kCollider2D},
            {kAnimator, kBehaviour},  {kMonoBehaviour, kBehaviour},  {kCanvas, kBehaviour},
        };
        for (const int* c : classes)
            Object::RegisterClass(c[0], c[1], "", 8, nullptr, false);
        RegisterAllClasses();
        SetScriptExecutionOrderFunction(&ExecutionOrderOf);
    }
    void TearDown() override
    {
        // Removed so that later tests do not reach a function that casts every behaviour to
        // Loaded.
        SetScriptExecutionOrderFunction(nullptr);
        for (Loaded* object : m_Objects)
        {
            if (object->GetInstanceID() != 0)
                DeleteObject(object);
            else
                FreeObjectMemory(object);
        }
        // Back to the classes the program links.
        DestroyObjectRegistry();
        CreateObjectRegistry();
        RegisterAllClasses();
    }

    // A loaded object: its identifier is set, it is not registered yet.
    Loaded* Make(int classID, int32_t instanceID, int order = 0)
    {
        void* memory = AllocateWithLabel(sizeof(Loaded), 16, MemoryLabel::BaseObject);
        Loaded* object = new (memory) Loaded(classID, order);
        object->SetInstanceIDForRegistration(instanceID);
        m_Objects.push_back(object);
        return object;
    }

    std::vector<int> WokenClasses() const
    {
        std::vector<int> classes;
        for (const Wake& wake : g_Wakes)
            classes.push_back(wake.classID);
        return classes;
    }

    std::vector<Loaded*> m_Objects;
};

TEST_F(LoadAwakeQueueTest, BucketsFollowTheClassOrder)
{
    // 54 and 156 are not in the fixture's table and match by number alone. kBoxCollider2D,
    // kRectTransform and kTagManager reach their buckets only through a base class.
    struct Case
    {
        int classID;
        int bucket;
    } cases[] = {
        {kTagManager, 0}, {kTexture2D, 1},     {kNamedObject, 1}, {kRigidbody2D, 2}, {54, 2},
        {kCollider2D, 3}, {kBoxCollider2D, 3}, {kCanvas, 4},      {kGameObject, 5},  {kTransform, 5},
        {kRectTransform, 5}, {kAnimator, 6},   {156, 7},          {kMonoBehaviour, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLoadAwakeQueueBucket(c.classID), c.bucket) << c.classID;
}

TEST_F(LoadAwakeQueueTest, AwakeAllWakesManagersFirstAndScriptsLast)
{
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    queue.Reserve(5);
    int added[] = {kMonoBehaviour, kTransform, kTexture2D, kTagManager, kRigidbody2D};
    int32_t id = 2;
    // Identifiers run 4, 6, 8, 10, 12 in added order. The expected wake order is then 10, 8, 12,
    // 6, 4, which neither the added order nor a plain identifier sort would give.
    for (int classID : added)
        queue.Add(Make(classID, id += 2));
    queue.RegisterObjects();
    for (Loaded* object : m_Objects)
    {
        EXPECT_EQ(PPtrToObject(object->GetInstanceID()), object);
        // Holds only after RegisterObjects, because the class bits that GetClassID reads are
        // written at registration.
        EXPECT_EQ(object->GetClassID(), object->m_ClassID);
    }
    queue.AwakeAll();
    std::vector<int> expected = {kTagManager, kTexture2D, kRigidbody2D, kTransform, kMonoBehaviour};
    EXPECT_EQ(WokenClasses(), expected);
    for (const Wake& wake : g_Wakes)
        EXPECT_EQ(wake.mode, kDidLoadFromDisk);
}

TEST_F(LoadAwakeQueueTest, CollidersAfterBodiesCanvasesBeforeGameObjectsAnimatorsBeforeScripts)
{
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    int added[] = {kMonoBehaviour, kAnimator, kTransform, kGameObject, kCanvas, kBoxCollider2D, kRigidbody2D};
    int32_t id = 100;
    for (int classID : added)
        queue.Add(Make(classID, id -= 2));
    queue.RegisterObjects();
    queue.AwakeFromLoad(kActivateAwake, false);
    // The transform has identifier 94 and the game object 92, both in bucket 5. The transform
    // comes first because AwakeFromLoad keeps the added order; a sort by identifier would swap
    // them.
    std::vector<int> expected = {kRigidbody2D, kBoxCollider2D, kCanvas, kTransform, kGameObject, kAnimator,
                                 kMonoBehaviour};
    EXPECT_EQ(WokenClasses(), expected);
    EXPECT_TRUE(g_Checked.empty());
}

TEST_F(LoadAwakeQueueTest, AwakeBucketSortsByIdentifierAndAwakeFromLoadKeepsAddedOrder)
{
    LoadAwakeQueue sorted(MemoryLabel::TempAlloc);
    sorted.Add(Make(kTexture2D, 40));
    sorted.Add(Make(kTexture2D, 20));
    sorted.Add(Make(kTexture2D, 30));
    sorted.RegisterObjects();
    // kTexture2D lands in bucket 1, where 40, 20, 30 must wake as 20, 30, 40.
    sorted.AwakeBucket(1, kDidLoadFromDisk);
    ASSERT_EQ(g_Wakes.size(), 3u);
    EXPECT_EQ(g_Wakes[0].instanceID, 20);
    EXPECT_EQ(g_Wakes[2].instanceID, 40);

    g_Wakes.clear();
    LoadAwakeQueue added(MemoryLabel::TempAlloc);
    // Added in descending order, so a sort by identifier would show up as 50 before 60.
    added.Add(Make(kTexture2D, 60));
    added.Add(Make(kTexture2D, 50));
    added.RegisterObjects();
    added.AwakeFromLoad(kInstantiateOrCreateFromCodeAwake, true);
    ASSERT_EQ(g_Wakes.size(), 2u);
    EXPECT_EQ(g_Wakes[0].instanceID, 60);
    EXPECT_EQ(g_Wakes[0].mode, kInstantiateOrCreateFromCodeAwake);
    EXPECT_EQ(g_Checked, (std::vector<int32_t>{60, 50}));
}

TEST_F(LoadAwakeQueueTest, ScriptsWakeInExecutionOrderWithTiesToTheLargerIdentifier)
{
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    queue.Add(Make(kMonoBehaviour, 10, 0));
    queue.Add(Make(kMonoBehaviour, 12, -100));
    queue.Add(Make(kMonoBehaviour, 14, 0));
    queue.Add(Make(kMonoBehaviour, 8, 50));
    queue.RegisterObjects();
    queue.AwakeFromLoad(kActivateAwake, false);
    ASSERT_EQ(g_Wakes.size(), 4u);
    std::vector<int32_t> order;
    for (const Wake& wake : g_Wakes)
        order.push_back(wake.instanceID);
    // Order -100 comes first, then the two with order 0, where 14 goes ahead of 10, then order 50,
    // although 8 is the smallest identifier.
    EXPECT_EQ(order, (std::vector<int32_t>{12, 14, 10, 8}));
    // Anything that is not a script component has order 0.
    EXPECT_EQ(GetScriptExecutionOrder(m_Objects.back()->GetInstanceID()), 50);
    // Its m_Order of 7 must not come through: the class test returns 0 before the installed
    // function is called.
    Loaded* texture = Make(kTexture2D, 90, 7);
    RegisterObject(texture);
    EXPECT_EQ(GetScriptExecutionOrder(90), 0);
    EXPECT_EQ(GetScriptExecutionOrder(0), 0);
}

TEST_F(LoadAwakeQueueTest, DestroyedObjectsAreSkipped)
{
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    Loaded* gone = Make(kTransform, 22);
    queue.Add(gone);
    queue.Add(Make(kTransform, 24));
    queue.Add(nullptr);
    queue.RegisterObjects();
    // Deleted between registration and waking. The queue still holds the old pointer, and only the
    // lookup by identifier keeps it from being used.
    DeleteObject(gone);
    // The deleted object was made first, so it is the first entry; left there, TearDown would
    // delete it again.
    m_Objects.erase(m_Objects.begin());
    queue.AwakeAll();
    ASSERT_EQ(g_Wakes.size(), 1u);
    EXPECT_EQ(g_Wakes[0].instanceID, 24);

    queue.Clear();
    for (int bucket = 0; bucket < LoadAwakeQueue::kBucketCount; ++bucket)
        EXPECT_EQ(queue.GetBucketSize(bucket), 0u);
}

TEST_F(LoadAwakeQueueTest, ASecondObjectUnderATakenIdentifierIsFreedWithAnError)
{
    Loaded* first = Make(kTransform, 30);
    RegisterObject(first);
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    // The queue frees the second one itself.
    Loaded* second = Make(kTransform, 30);
    // Taken off the list so that TearDown does not delete it a second time.
    m_Objects.pop_back();
    queue.Add(second);
    queue.Add(Make(kTransform, 32));
    // Created before RegisterObjects, since the error is raised inside that call.
    TestConsoleCapture log;
    queue.RegisterObjects();
    EXPECT_EQ(FindObjectInInstanceIDMap(g_InstanceIDMap, 30), first);
    EXPECT_EQ(log.CountContaining("its identifier 30 already belongs to another object"), 1);
    // The object already loaded is not woken again for the queue.
    queue.AwakeAll();
    // Only 32 wakes. The dropped item's identifier was set to 0, so it cannot lead to the first
    // object, which is still registered under 30.
    ASSERT_EQ(g_Wakes.size(), 1u);
    EXPECT_EQ(g_Wakes[0].instanceID, 32);
}
} // namespace
