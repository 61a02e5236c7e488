// Tests of objects: identifiers, registration, references, deletion, events and the script twin.
#include "Runtime/ObjectCore/Object.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Answers for the persistent manager and records what it was asked.
struct FakePersistence : ObjectPersistenceServices
{
    // Identifiers in the order they were asked for; an empty list proves that a lookup never
    // reached the persistence layer.
    std::vector<int32_t> reads;
    // Pairs of identifier and mode, in call order.
    std::vector<std::pair<int32_t, int>> unpersisted;
    // Null by default, so a read reports a miss unless a test sets an object here.
    Object* readResult = nullptr;

    Object* ReadObject(int32_t instanceID) override
    {
        reads.push_back(instanceID);
        return readResult;
    }
    // One fixed identifier counts as loadable, which lets a test tell "can be loaded" from "is in
    // memory".
    bool IsInstanceIDLoadable(int32_t instanceID) override { return instanceID == 1000; }
    void UnpersistObject(int32_t instanceID, int mode) override { unpersisted.push_back({instanceID, mode}); }
    int32_t LocalIdentifierToInstanceID(int32_t, int64_t) override { return 0; }
    void InstanceIDToLocalIdentifier(int32_t, int32_t& fileID, int64_t& localIdentifier) override
    {
        // Fixed non-zero answers, distinct from each other, so a forwarded call can be told from
        // zeros filled in by the caller.
        fileID = 7;
        localIdentifier = 9;
    }
    Object* GetOrProduceObjectForLoading(int32_t) override { return nullptr; }
};

// A script twin: the two fields the engine writes into it.
struct FakeTwin
{
    Object* nativePointer = nullptr;
    int32_t instanceID = 0;
};

// Stands in for the script runtime. Handles are plain running numbers, and liveHandles keeps those
// not yet freed, so a leaked handle shows up as a leftover entry.
struct FakeScripting : ObjectScriptingServices
{
    std::vector<int32_t> liveHandles;
    int32_t nextHandle = 100;

    int32_t ScriptingGCHandleNew(ScriptingObjectPtr) override
    {
        // Incremented before use, so the first handle is 101 and 0 is never given out; an object
        // without a twin reports handle 0.
        liveHandles.push_back(++nextHandle);
        return nextHandle;
    }
    void ScriptingGCHandleFree(int32_t handle) override { std::erase(liveHandles, handle); }
    void SetCachedNativePointer(ScriptingObjectPtr twin, Object* native) override
    {
        // The twin pointer is opaque to the engine; the tests pass the address of a FakeTwin,
        // which makes this cast back valid.
        reinterpret_cast<FakeTwin*>(twin)->nativePointer = native;
    }
    void SetManagedInstanceID(ScriptingObjectPtr twin, int32_t instanceID) override
    {
        reinterpret_cast<FakeTwin*>(twin)->instanceID = instanceID;
    }
};

// Installs a fake persistence layer around each test, so lookups and deletions can be observed
// without files. Tests that need a script twin install their own FakeScripting.
struct ObjectTest : ::testing::Test
{
    FakePersistence persistence;

    void SetUp() override
    {
        // another suite may have rebuilt the registry from its own classes
        if (Object::GetClassInfo(EditorExtension::kClassID) == nullptr)
            RegisterAllClasses();
        SetObjectPersistenceServices(&persistence);
    }
    void TearDown() override
    {
        // Both service pointers are global while the fakes live no longer than one test, so they
        // are cleared here for the next one.
        SetObjectPersistenceServices(nullptr);
        SetObjectScriptingServices(nullptr);
    }

    // Produces a registered object with a run-time identifier; the caller must delete it.
    static EditorExtension* Make() { return Object::Produce<EditorExtension>(); }
};

TEST_F(ObjectTest, RunTimeIdentifiersStartAtMinus12AndStepBy2UntilPushedPast10000)
{
    // The counter is shared by the whole process, so its value is kept for the end of the test.
    int32_t saved = GetInstanceIDCounterForTests();
    // The counter holds the last identifier given, and a new object takes it minus 2: from -10
    // come -12 and then -14.
    SetInstanceIDCounterForTests(-10);
    EditorExtension* first = Make();
    EditorExtension* second = Make();
    EXPECT_EQ(-12, first->GetInstanceID());
    EXPECT_EQ(-14, second->GetInstanceID());

    // Moves the counter from -14 to -10000, so the next object gets -10002.
    PushInstanceIDCounter();
    EditorExtension* third = Make();
    EXPECT_EQ(-10002, third->GetInstanceID());

    // a counter already past the reserved range is left where it is
    SetInstanceIDCounterForTests(-20000);
    PushInstanceIDCounter();
    EditorExtension* fourth = Make();
    EXPECT_EQ(-20002, fourth->GetInstanceID());

    for (Object* object : {(Object*)first, (Object*)second, (Object*)third, (Object*)fourth})
        DeleteObject(object);
    // Leaves the counter at the lower of the two values, so it does not climb back over
    // identifiers used here: a saved -50 becomes -20002, while a saved -30000 is restored.
    SetInstanceIDCounterForTests(saved < -20002 ? saved : -20002);
}

TEST_F(ObjectTest, InstanceIDMapStartsWithItsFullBucketArray)
{
    // the map is made as static set-up makes it; large, so a level load does not rehash it
    InstanceIDMap fresh(kInstanceIDMapInitialItems);
    EXPECT_EQ(size_t(kInstanceIDMapInitialBuckets), fresh.bucket_count());
    // The map reserves two key values as markers for empty and deleted slots, so neither can serve
    // as an object's identifier.
    EXPECT_EQ(kInstanceIDMapEmptyKey, GetInstanceIDMap()->empty_key());
    EXPECT_EQ(kInstanceIDMapDeletedKey, GetInstanceIDMap()->deleted_key());
}

TEST_F(ObjectTest, RegistrationWritesClassBitsAndKeepsLabelAndFlags)
{
    // Built by hand rather than through Make, which shows the state before registration:
    // identifier and class ID are both still 0.
    EditorExtension* object = VELTO_NEW(EditorExtension, MemoryLabel::Manager)(MemoryLabel::Manager);
    EXPECT_EQ(0, object->GetInstanceID());
    EXPECT_EQ(0, object->GetClassID());
    // Sets more bits than the field holds; only the low six come back, 0x3F, and the surplus must
    // not spill into the neighbouring label, class or persistent bits.
    object->SetHideFlags(0xFFFF);
    object->SetIsPersistent(true);
    // Registration fills in the class ID after the flags were set, so the checks below show that
    // it leaves the other fields alone.
    Object::AllocateInstanceID(object);

    EXPECT_EQ(EditorExtension::kClassID, object->GetClassID());
    EXPECT_EQ(MemoryLabel::Manager, object->GetMemoryLabel());
    EXPECT_EQ(0x3F, object->GetHideFlags());
    EXPECT_TRUE(object->IsPersistent());
    // The reverse direction: clearing the flags must not damage class ID or label.
    object->SetIsPersistent(false);
    object->SetHideFlags(0);
    EXPECT_EQ(EditorExtension::kClassID, object->GetClassID());
    EXPECT_EQ(MemoryLabel::Manager, object->GetMemoryLabel());
    DeleteObject(object);
}

// A reference is resolved from the objects in memory first. Only a positive identifier that is not
// found there is passed on to the persistence layer, since negative ones belong to run-time
// objects that have no stored form.
TEST_F(ObjectTest, ReferenceDereferenceTouchesThePersistentManagerOnlyForPositiveMisses)
{
    EditorExtension* live = Make();
    EXPECT_EQ(live, PPtr<EditorExtension>(live).Get());
    EXPECT_EQ(nullptr, PPtr<EditorExtension>().Get());
    // A negative identifier that no object holds: it gives null without a read.
    EXPECT_EQ(nullptr, PPtr<Object>(-999998).Get());
    EXPECT_TRUE(persistence.reads.empty());

    // The first positive miss, so exactly one read is recorded; the fake returns null and so does
    // the reference.
    EXPECT_EQ(nullptr, PPtr<Object>(4242).Get());
    ASSERT_EQ(1u, persistence.reads.size());
    EXPECT_EQ(4242, persistence.reads[0]);

    EXPECT_TRUE(IsObjectAvailable(live->GetInstanceID()));
    // Not in memory, yet available because the persistence layer says it can be loaded.
    EXPECT_TRUE(IsObjectAvailable(1000));
    EXPECT_FALSE(IsObjectAvailable(0));
    DeleteObject(live);
}

TEST_F(ObjectTest, ReferenceToAnObjectOfAnotherClassGivesNull)
{
    EditorExtension* object = Make();
    // The identifier itself is valid; only the requested type is wrong.
    PPtr<GameManager> wrong(object->GetInstanceID());
    EXPECT_EQ(nullptr, wrong.Get());
    // The same identifier resolves through the base type, so the null above came from the class
    // check and not from a failed lookup.
    EXPECT_EQ(object, PPtr<Object>(object->GetInstanceID()).Get());
    DeleteObject(object);
}

TEST_F(ObjectTest, ObjectCastAnswersByTheClassRegistry)
{
    EditorExtension* plain = Make();
    Transform* transform = Object::Produce<Transform>();
    ASSERT_NE(transform, nullptr);
    // Cast through a base pointer, so the answer has to come from the object's run-time class and
    // not from the static type.
    Object* asObject = transform;
    // The class itself and every base cast; a derived or an unrelated class does not.
    EXPECT_EQ(ObjectCast<EditorExtension>(plain), plain);
    EXPECT_EQ(ObjectCast<Component>(plain), nullptr);
    EXPECT_EQ(ObjectCast<GameManager>(plain), nullptr);
    EXPECT_EQ(ObjectCast<Transform>(asObject), transform);
    EXPECT_EQ(ObjectCast<Component>(asObject), transform);
    EXPECT_EQ(ObjectCast<EditorExtension>(asObject), transform);
    EXPECT_EQ(ObjectCast<Object>(asObject), asObject);
    EXPECT_EQ(ObjectCast<GameObject>(asObject), nullptr);
    EXPECT_EQ(ObjectCast<GameManager>(asObject), nullptr);
    const Object* constObject = transform;
    // The const overload follows the same rule and keeps the constness.
    EXPECT_EQ(ObjectCast<Component>(constObject), transform);
    EXPECT_EQ(ObjectCast<Transform>(static_cast<Object*>(nullptr)), nullptr);
    DeleteObject(transform);
    DeleteObject(plain);
}

// Outside a file a reference is written as its instance identifier in the file slot with a path of
// zero, so reading it back in the same process finds the same object.
TEST_F(ObjectTest, ReferenceInAnInMemoryStreamIsTheIdentifierAndAZeroPath)
{
    EditorExtension* object = Make();
    PPtr<EditorExtension> written(object);
    Bytes bytes = WriteToBytes(written);
    // Four bytes of file identifier followed directly by eight bytes of path, with no padding
    // between them.
    ASSERT_EQ(12u, bytes.size());
    int32_t fileID;
    int64_t pathID;
    memcpy(&fileID, bytes.data(), 4);
    // The path starts at offset 4, which is not aligned for a 64-bit value, hence the copy.
    memcpy(&pathID, bytes.data() + 4, 8);
    EXPECT_EQ(object->GetInstanceID(), fileID);
    EXPECT_EQ(0, pathID);

    PPtr<EditorExtension> read;
    ReadFromBytes<StreamRead>(bytes, read);
    EXPECT_EQ(object, read.Get());
    DeleteObject(object);
}

TEST_F(ObjectTest, RegisteringATakenIdentifierKeepsTheEarlierObject)
{
    EditorExtension* first = Make();
    EditorExtension* second = VELTO_NEW(EditorExtension, MemoryLabel::BaseObject)(MemoryLabel::BaseObject);
    // Forces a collision: both objects now claim the same identifier, and the one registered first
    // must stay in the map.
    second->SetInstanceIDForRegistration(first->GetInstanceID());
    RegisterObject(second);
    EXPECT_EQ(first, PPtrToObject(first->GetInstanceID()));

    // the loser is freed without disturbing the winner's entry
    PrepareObjectForDelete(second);
    // Freed in two explicit steps; the lookup after them shows that removal does not go by
    // identifier alone, or the first object's entry would be gone.
    FreeObjectMemory(second);
    EXPECT_EQ(first, PPtrToObject(first->GetInstanceID()));
    DeleteObject(first);
}

TEST_F(ObjectTest, ClearLoadedInstanceIDsZeroesOnlyLoadedOnes)
{
    EditorExtension* object = Make();
    // One identifier of a live object, one positive and one negative without an object; only the
    // first may be zeroed.
    int32_t ids[3] = {object->GetInstanceID(), 5000, -999996};
    ClearLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(5000, ids[1]);
    EXPECT_EQ(-999996, ids[2]);
    DeleteObject(object);
}

TEST_F(ObjectTest, DeletionTellsThePersistentManagerByKind)
{
    EditorExtension* persistent = Make();
    int32_t id = persistent->GetInstanceID();
    // The persistent flag decides whether deletion is reported: this object yields a record with
    // mode 1, the run-time object below yields none.
    persistent->SetIsPersistent(true);
    DeleteObject(persistent);
    EXPECT_EQ(nullptr, PPtrToObject(id));

    EditorExtension* runtime = Make();
    DeleteObject(runtime);

    // an identifier that is not loaded only updates the persistent manager
    DeleteObjectFromInstanceID(3000);
    // Null is accepted and leaves no record.
    DeleteObject(nullptr);

    // Two records from four deletions: mode 1 for the persistent object and mode 0 for the
    // identifier that was not loaded.
    ASSERT_EQ(2u, persistence.unpersisted.size());
    EXPECT_EQ(std::make_pair(id, 1), persistence.unpersisted[0]);
    EXPECT_EQ(std::make_pair(3000, 0), persistence.unpersisted[1]);
}

TEST_F(ObjectTest, FileIdentityOfIdentifierZeroIsZeroWithoutAsking)
{
    // Starting from -1 shows that the zeros are really written and not just left over.
    int32_t fileID = -1;
    int64_t localIdentifier = -1;
    InstanceIDToLocalIdentifier(0, fileID, localIdentifier);
    EXPECT_EQ(0, fileID);
    EXPECT_EQ(0, localIdentifier);
    // Any other identifier is forwarded, so the fake's fixed answers come back.
    InstanceIDToLocalIdentifier(12, fileID, localIdentifier);
    EXPECT_EQ(7, fileID);
    EXPECT_EQ(9, localIdentifier);
}

// ---------------------------------------------------------------------------------------------
// Events

struct Listener
{
    Object* target = nullptr;
    int calls = 0;
    int lastKind = -1;
    // Whether the sender could still be looked up by identifier during the last call.
    bool foundDuringCall = false;
    bool removeSelf = false;
};

// Records the call in the listener passed as user data and can unregister itself from inside the
// callback, which is the hard case for the code walking the list.
void OnEvent(void* userData, Object* sender, int kind)
{
    Listener& listener = *static_cast<Listener*>(userData);
    ++listener.calls;
    listener.lastKind = kind;
    listener.foundDuringCall = PPtrToObject(sender->GetInstanceID()) == sender;
    if (listener.removeSelf)
        sender->RemoveEventCallback(&OnEvent, userData);
}

// The destroy event has to go out before the object leaves the identifier map, so that listeners
// can still resolve references to it.
TEST_F(ObjectTest, DeletionCallsEveryListenerOnceWhileTheObjectIsStillFound)
{
    EditorExtension* object = Make();
    int32_t id = object->GetInstanceID();
    Listener a, b;
    object->AddEventCallback(&OnEvent, &a);
    object->AddEventCallback(&OnEvent, &b);
    DeleteObject(object);

    for (Listener* listener : {&a, &b})
    {
        EXPECT_EQ(1, listener->calls);
        EXPECT_EQ(kWillDestroyEvent, listener->lastKind);
        EXPECT_TRUE(listener->foundDuringCall);
    }
    EXPECT_EQ(nullptr, PPtrToObject(id));
}

TEST_F(ObjectTest, AListenerThatRemovesItselfDoesNotStopTheOthers)
{
    EditorExtension* object = Make();
    Listener first, second, third;
    // The middle node removes itself, so the walk must have its successor at hand before the call.
    second.removeSelf = true;
    // nodes go to the head, so the call order is third, second, first
    object->AddEventCallback(&OnEvent, &first);
    object->AddEventCallback(&OnEvent, &second);
    object->AddEventCallback(&OnEvent, &third);
    // All three are called in this round, although the second is gone from the list afterwards.
    object->InvokeEvent(0);

    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(1, second.calls);
    EXPECT_EQ(1, third.calls);
    EXPECT_FALSE(object->HasEventCallback(&OnEvent, &second));
    EXPECT_TRUE(object->HasEventCallback(&OnEvent, &first));

    object->InvokeEvent(1);
    EXPECT_EQ(2, first.calls);
    EXPECT_EQ(1, second.calls);

    // removal needs both callback and user data to match
    object->RemoveEventCallback(&OnEvent, &second);
    object->RemoveEventCallback(&OnEvent, &first);
    EXPECT_FALSE(object->HasEventCallback(&OnEvent, &first));
    EXPECT_TRUE(object->HasEventCallback(&OnEvent, &third));
    DeleteObject(object);
    // Two invocations plus the destroy event sent by the deletion make three.
    EXPECT_EQ(3, third.calls);
}

// ---------------------------------------------------------------------------------------------
// Script twin

TEST_F(ObjectTest, DeletionCutsTheScriptTwinAndFreesItsHandle)
{
    FakeScripting scripting;
    SetObjectScriptingServices(&scripting);
    FakeTwin twin;
    EditorExtension* object = Make();
    // Filled in by hand so that the zeroed fields after deletion are a visible change.
    twin.nativePointer = object;
    twin.instanceID = object->GetInstanceID();

    object->SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(&twin));
    ASSERT_EQ(1u, scripting.liveHandles.size());
    EXPECT_EQ(scripting.liveHandles[0], object->GetScriptingGCHandle());

    DeleteObject(object);
    EXPECT_EQ(0, twin.instanceID);
    EXPECT_EQ(nullptr, twin.nativePointer);
    EXPECT_TRUE(scripting.liveHandles.empty());
}

TEST_F(ObjectTest, ReplacingTheTwinReleasesTheOldHandle)
{
    FakeScripting scripting;
    SetObjectScriptingServices(&scripting);
    FakeTwin first, second;
    EditorExtension* object = Make();
    object->SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(&first));
    object->SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(&second));
    // Two handles were created but one remains, so setting the second twin freed the first one's
    // handle.
    EXPECT_EQ(1u, scripting.liveHandles.size());
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(&second), object->GetCachedScriptingObject());

    // Null detaches the twin: the handle is freed and the cached values fall back to 0 and null.
    object->SetCachedScriptingObject(nullptr);
    EXPECT_TRUE(scripting.liveHandles.empty());
    EXPECT_EQ(0, object->GetScriptingGCHandle());
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    DeleteObject(object);
}
} // namespace
