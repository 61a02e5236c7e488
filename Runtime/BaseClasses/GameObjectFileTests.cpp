// Tests of game objects, components and transforms written to serialized files by the Tools
// writer and loaded back through the reader, the load awake queue's repair and wake-up.
#include <map>

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/PathLookup.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Scene objects of one file: identifiers from local identifiers, produced unregistered on first
// reference as the loading thread does.
class FileLoad : public ObjectPersistenceServices
{
public:
    explicit FileLoad(SerializedFile& file) : m_File(file) {}
    // Local identifiers map to even instance identifiers above 50000: local 3 gives 50006, and
    // GetOrProduceObjectForLoading turns 50006 back into (50006 - 50000) / 2 = 3. The two formulas
    // must stay inverses, or a reference would produce an object of another entry's class.
    static int32_t IDFor(int64_t local) { return 50000 + int32_t(local) * 2; }

    // Nothing is loaded on demand here: the objects come from LoadAll, so this and the next two
    // overrides do no work.
    Object* ReadObject(int32_t) override { return nullptr; }
    bool IsInstanceIDLoadable(int32_t) override { return false; }
    void UnpersistObject(int32_t, int) override {}
    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t local) override
    {
        // A reference into another file, or to a local identifier this file does not hold, becomes
        // identifier 0.
        return fileID == 0 && m_File.HasObject(local) ? IDFor(local) : 0;
    }
    void InstanceIDToLocalIdentifier(int32_t, int32_t& fileID, int64_t& local) override
    {
        fileID = 0;
        local = 0;
    }
    Object* GetOrProduceObjectForLoading(int32_t instanceID) override
    {
        // An object may be asked for first by a reference in another object and later by its own
        // turn in LoadAll. The map makes both get the same instance.
        std::map<int32_t, Object*>::iterator found = m_Produced.find(instanceID);
        if (found != m_Produced.end())
            return found->second;
        const int64_t local = (instanceID - 50000) / 2;
        Object* object = Object::Produce(m_File.GetClassID(local), instanceID, MemoryLabel::BaseObject,
                                         kCreateObjectFromNonMainThread);
        m_Produced[instanceID] = object;
        return object;
    }

    // Reads every object, then registers, repairs and wakes them together.
    void LoadAll()
    {
        dynamic_array<LocalIdentifierInFileType> locals(MemoryLabel::TempAlloc);
        m_File.GetAllLocalIdentifiers(locals);
        // A reference to an object further down the list produces it still empty; its own turn in
        // this loop fills it afterwards.
        for (LocalIdentifierInFileType local : locals)
            m_File.ReadObject(local, 1, false, nullptr, nullptr, *GetOrProduceObjectForLoading(IDFor(local)));
        LoadAwakeQueue queue(MemoryLabel::TempAlloc);
        for (LocalIdentifierInFileType local : locals)
            queue.Add(m_Produced[IDFor(local)]);
        // Registration comes before the wake because the repair finds the queued objects by
        // instance identifier.
        queue.RegisterObjects();
        queue.AwakeFromLoad(kDidLoadFromDisk, true);
    }

    // Looks the object up by identifier and not in m_Produced, so the tests also see whether it
    // was registered and is still alive.
    Object* Loaded(int64_t local) { return PPtrToObject(IDFor(local)); }

private:
    SerializedFile& m_File;
    std::map<int32_t, Object*> m_Produced;
};

struct MemoryFile
{
    explicit MemoryFile(const std::vector<uint8_t>& data) : bytes(data)
    {
        // Cuts the copied bytes into blocks of 64: 130 bytes give blocks at 0, 64 and 128, the
        // last one short. The test on zero gives empty data one block as well. The pointers lead
        // into bytes, so that vector must not be resized afterwards.
        for (uint64_t at = 0; at < bytes.size() || at == 0; at += kBlock)
            blocks.push_back(bytes.data() + at);
    }
    enum { kBlock = 64 };
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> blocks;
};

typedef GameObjectTest GameObjectFileTest;

TEST_F(GameObjectFileTest, GameObjectsComponentsAndTransformsRoundTripThroughASerializedFile)
{
    RegisterBasicConversions();
    GameObject& root = Make("Root");
    GameObject& child = Make("Child", &root.GetTransform());
    root.SetLayer(3);
    root.SetTag(6);
    root.GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    root.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    child.GetTransform().SetLocalPosition(Vector3f(0, 1, 0));
    child.GetTransform().SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.25f));
    // Taken from the source scene as the expected result. With an unrotated root it is (1, 2, 3) +
    // 2 * (0, 1, 0) = (1, 4, 3), so parent link, scale and position must all survive the trip.
    const Vector3f childWorld = child.GetTransform().GetPosition();
    // The index plus one becomes the local identifier: 1 to 3 are the root, its transform and its
    // listener, 4 to 6 the same for the child.
    Object* scene[] = {&root, &root.GetTransform(), &Listener(root), &child, &child.GetTransform(), &Listener(child)};

    struct Format
    {
        bool bigEndian;
        bool typeTrees;
    } formats[] = {{false, true}, {true, true}, {false, false}, {true, false}};
    for (const Format& format : formats)
    {
        SerializedFileWriteOptions options;
        options.bigEndian = format.bigEndian;
        options.typeTrees = format.typeTrees;
        SerializedFileWriter writer(options);
        for (int i = 0; i < 6; ++i)
            writer.AddObject(i + 1, *scene[i]);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.WriteToBytes(bytes));

        // Declared before the file, so it is destroyed after it and the blocks stay valid while
        // the file can read them.
        MemoryFile memory(bytes);
        SerializedFile file;
        ASSERT_EQ(0, file.InitializeRead(VELTO_NEW(MemoryCacherReadBlocks, MemoryLabel::File)(
                                             memory.blocks.data(), memory.bytes.size(), MemoryFile::kBlock),
                                         ResourceImageGroup(), 0));
        FileLoad load(file);
        ObjectPersistenceServices* previous = GetObjectPersistenceServices();
        // The services are replaced just for the load and put back before load goes out of scope
        // at the end of the pass.
        SetObjectPersistenceServices(&load);
        // Drops the events of the source scene and of earlier passes, so the Awake events checked
        // below belong to this load.
        Events().clear();
        load.LoadAll();
        SetObjectPersistenceServices(previous);

        GameObject* loadedRoot = static_cast<GameObject*>(load.Loaded(1));
        GameObject* loadedChild = static_cast<GameObject*>(load.Loaded(4));
        ASSERT_NE(nullptr, loadedRoot);
        ASSERT_NE(nullptr, loadedChild);
        m_Created.push_back(loadedRoot->GetInstanceID());
        EXPECT_STREQ("Root", loadedRoot->GetName());
        EXPECT_EQ(3u, loadedRoot->GetLayer());
        EXPECT_EQ(6, loadedRoot->GetTag());
        ASSERT_EQ(2, loadedRoot->GetComponentCount());
        EXPECT_EQ(load.Loaded(2), loadedRoot->FindTransform());
        EXPECT_EQ(load.Loaded(3), loadedRoot->GetComponentPtrAtIndex(1));
        EXPECT_EQ(loadedRoot, loadedRoot->GetComponentAtIndex(1).GetGameObjectPtr());

        Transform& childTransform = loadedChild->GetTransform();
        EXPECT_EQ(loadedRoot->FindTransform(), childTransform.GetParent());
        ASSERT_EQ(1, loadedRoot->GetTransform().GetChildrenCount());
        EXPECT_EQ(&childTransform, &loadedRoot->GetTransform().GetChild(0));
        EXPECT_EQ(Vector3f(2, 2, 2), loadedRoot->GetTransform().GetLocalScale());
        EXPECT_TRUE(CompareApproximately(childWorld, childTransform.GetPosition(), 1e-5f));

        // Woken as loaded, active, linked and found by path.
        EXPECT_EQ(1, CountEvents("Awake", load.Loaded(3)));
        EXPECT_EQ(kDidLoadFromDisk, EventsNamed("Awake")[0].value);
        EXPECT_TRUE(loadedChild->IsActive());
        EXPECT_TRUE(loadedRoot->GetActiveListNode().IsLinked());
        EXPECT_TRUE(childTransform.GetSupportsTransformChanged());
        EXPECT_EQ(&childTransform, loadedRoot->GetTransform().FindChildByPath("Child", true));
        // Each pass uses the same identifiers, 50002 to 50012, so the loaded objects must be gone
        // before the next format registers its own.
        DestroyGameObjectHierarchy(*loadedRoot);
    }
}
} // namespace
