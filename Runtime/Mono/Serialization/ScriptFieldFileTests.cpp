// Script field serialization through serialized files: a script component with fields of every
// kind written by the test writer loads with its fields, in either byte order.
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/ScriptFieldTestClasses.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace sf;

namespace
{
// Checks that script component fields survive a round trip through a serialized file. The fixture
// adds a temporary folder, the read manager and the persistent manager to the base fixture, and
// deletes what was loaded before it takes the manager down. Each test fills live components,
// writes them, deletes the originals and then loads, so whatever is compared afterwards came from
// the file. The plain round trips share WriteAndLoad; the reference tests build their own files
// because they need several components that point at each other.
class ScriptFieldFileTest : public ScriptFieldFixture
{
protected:
    void SetUp() override
    {
        ScriptFieldFixture::SetUp();
        // Stops here when no folder could be made, since the file paths are all built on it.
        ASSERT_FALSE(m_Folder.Path().empty());
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        // Looks the objects up by ID instead of keeping pointers, because an ID is recorded before
        // its object is read and may have none. This runs while the persistent manager still
        // exists.
        for (int32_t id : m_Loaded)
            if (::Object* object = FindObjectInInstanceIDMap(GetInstanceIDMap(), id))
                DeleteObject(object);
        CleanupPersistentManager();
        ScriptFieldFixture::TearDown();
    }

    // Writes a script asset (1) and a script component of All (2) filled with values, loads the
    // file and answers the loaded component's script instance.
    All* WriteAndLoad(const SerializedFileWriteOptions& options, All*& written)
    {
        // The component gets its script instance through SetScript, so the script has to exist
        // first and GetInstance is asked only afterwards.
        MonoScript* script = CreateMonoScriptForClass(ManagedClassOf<All>());
        MonoBehaviour* behaviour = ::Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetScript(PPtr<MonoScript>(script));
        written = static_cast<All*>(behaviour->GetInstance());
        if (!written)
            return nullptr;
        // The handle keeps the written instance alive after its component is deleted below: the
        // caller still compares the loaded fields with it.
        m_Handles.push_back(ManagedGCHandleNew(written, false));
        Fill(written);

        SerializedFileWriter writer(options);
        writer.AddObject(1, *script);
        writer.AddObject(2, *behaviour);
        // The counter gives every file of a test its own name: scene0.assets, then scene1.assets.
        const std::string path = m_Folder / ("scene" + std::to_string(m_Files++) + ".assets");
        if (!writer.WriteToFile(path))
            return nullptr;
        // Both originals go before the load, so the objects read back cannot be the ones that were
        // written.
        DeleteObject(behaviour);
        DeleteObject(script);

        PersistentManager& manager = GetPersistentManager();
        const int32_t scriptID = manager.InstanceIDForPathAndLocalID(path, 1);
        const int32_t behaviourID = manager.InstanceIDForPathAndLocalID(path, 2);
        // Recorded before anything is read, so that TearDown also cleans up after a read that
        // fails halfway. The component comes before its script and is therefore deleted first.
        m_Loaded.push_back(behaviourID);
        m_Loaded.push_back(scriptID);
        // The script asset first, so the component finds its class woken.
        if (!manager.ReadObject(scriptID))
            return nullptr;
        MonoBehaviour* loaded = dynamic_cast<MonoBehaviour*>(manager.ReadObject(behaviourID));
        if (!loaded || !loaded->GetInstance())
            return nullptr;
        // Roots the loaded instance as well, for the comparison in the calling test.
        m_Handles.push_back(ManagedGCHandleNew(loaded->GetInstance(), false));
        return static_cast<All*>(loaded->GetInstance());
    }

    TemporaryDirectory m_Folder;
    std::vector<int32_t> m_Loaded;
    int m_Files = 0;
};
} // namespace

TEST_F(ScriptFieldFileTest, ScriptComponentLoadsItsFieldsFromAFile)
{
    All* written = nullptr;
    All* loaded = WriteAndLoad(SerializedFileWriteOptions(), written);
    ASSERT_NE(loaded, nullptr);
    // Reached only with both instances present: WriteAndLoad answers null when no instance was
    // made, the write failed or a read failed.
    ExpectEqual(written, loaded);
}

TEST_F(ScriptFieldFileTest, ScriptComponentLoadsItsFieldsFromABigEndianFile)
{
    SerializedFileWriteOptions options;
    // Only the writer's byte order differs from the test above; the loading side gets no hint and
    // has to take the order from the file.
    options.bigEndian = true;
    All* written = nullptr;
    All* loaded = WriteAndLoad(options, written);
    ASSERT_NE(loaded, nullptr);
    // The packed colour keeps the order of its stored bytes, which the writer reversed as a word.
    ExpectEqual(written, loaded, false);
}

// A threaded read makes a referenced script component before reading it, so a reference to one
// later in the file has no script object to point at yet: the load fills it in before waking.
TEST_F(ScriptFieldFileTest, ThreadedLoadFillsReferencesToScriptComponentsLaterInTheFile)
{
    MonoScript* holderScript = CreateMonoScriptForClass(ManagedClassOf<All>());
    MonoScript* targetScript = CreateMonoScriptForClass(ManagedClassOf<Target>());
    MonoBehaviour* holder = ::Object::Produce<MonoBehaviour>();
    holder->Reset();
    holder->SetScript(PPtr<MonoScript>(holderScript));
    MonoBehaviour* target = ::Object::Produce<MonoBehaviour>();
    target->Reset();
    target->SetScript(PPtr<MonoScript>(targetScript));
    All* written = static_cast<All*>(holder->GetInstance());
    ASSERT_NE(written, nullptr);
    Target* writtenTarget = static_cast<Target*>(target->GetInstance());
    written->target = writtenTarget;
    // Element 0 names the target and element 1 stays null, so the test can tell a reference that
    // was filled in from one that was null all along.
    written->targets = Array<Ref<Target>>::New(2);
    (*written->targets)[0] = writtenTarget;

    SerializedFileWriter writer{SerializedFileWriteOptions()};
    // The numbers set the read order used below: both scripts, then the holder as 3, then its
    // target as 4. The holder is thus read while the target still has no script object.
    writer.AddObject(1, *holderScript);
    writer.AddObject(2, *targetScript);
    writer.AddObject(3, *holder);
    writer.AddObject(4, *target);
    const std::string path = m_Folder / "later.assets";
    ASSERT_TRUE(writer.WriteToFile(path));
    for (::Object* object : {static_cast<::Object*>(holder), static_cast<::Object*>(target),
                             static_cast<::Object*>(holderScript), static_cast<::Object*>(targetScript)})
        DeleteObject(object);

    PersistentManager& manager = GetPersistentManager();
    int64_t localIDs[] = {1, 2, 3, 4};
    int32_t ids[4] = {};
    LoadProgress progress;
    // The lock is held over both the threaded load and the move into the awake queue, and released
    // before anything is woken.
    manager.Lock();
    EXPECT_FALSE(manager.LoadFileCompletelyThreaded(path, localIDs, ids, 4, false, progress));
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    manager.MoveObjectsToAwakeQueue(ids, 4, queue);
    manager.Unlock();
    m_Loaded.insert(m_Loaded.end(), ids, ids + 4);

    // Read but not woken: the holder's fields still wait for the target's script object.
    MonoBehaviour* loadedHolder = dynamic_cast<MonoBehaviour*>(queue.GetItem(8, 0).object);
    ASSERT_NE(loadedHolder, nullptr);
    All* loaded = static_cast<All*>(loadedHolder->GetInstance());
    ASSERT_NE(loaded, nullptr);
    m_Handles.push_back(ManagedGCHandleNew(loaded, false));
    // Null here proves that the reference really was postponed; without this check the test would
    // also pass if the read had resolved it at once.
    EXPECT_EQ(loaded->target.Get(), nullptr);

    // Registered first and woken second. Only after this does the lookup by instance ID below find
    // the target.
    queue.RegisterObjects();
    queue.AwakeFromLoad(kDidLoadFromDisk, false);
    // Index 3 is local ID 4, the target.
    MonoBehaviour* loadedTarget = dynamic_cast<MonoBehaviour*>(PPtrToObject(ids[3]));
    ASSERT_NE(loadedTarget, nullptr);
    ASSERT_NE(loadedTarget->GetInstance(), nullptr);
    EXPECT_EQ(loaded->target.Get(), loadedTarget->GetInstance());
    ASSERT_NE(loaded->targets.Get(), nullptr);
    ASSERT_EQ(loaded->targets->get_Length(), 2);
    EXPECT_EQ((*loaded->targets)[0].Get(), loadedTarget->GetInstance());
    EXPECT_EQ((*loaded->targets)[1].Get(), nullptr);
}

// A stored reference to an object the file does not hold loads as null with one warning per field
// that names the holder's class, in a read on the main thread and in a threaded load; null and
// valid references load without one.
TEST_F(ScriptFieldFileTest, ReferencesToObjectsMissingFromTheFileLoadAsNullWithOneWarningPerField)
{
    // The same content is loaded both ways because the warnings come from different moments:
    // during the read on the main thread, and at waking in a threaded load.
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded load" : "main-thread read");
        MonoScript* holderScript = CreateMonoScriptForClass(ManagedClassOf<All>());
        MonoScript* targetScript = CreateMonoScriptForClass(ManagedClassOf<Target>());
        auto behaviour = [](MonoScript* script) {
            MonoBehaviour* made = ::Object::Produce<MonoBehaviour>();
            made->Reset();
            made->SetScript(PPtr<MonoScript>(script));
            return made;
        };
        MonoBehaviour* missingHolder = behaviour(holderScript);
        MonoBehaviour* cleanHolder = behaviour(holderScript);
        MonoBehaviour* elsewhereHolder = behaviour(holderScript);
        MonoBehaviour* target = behaviour(targetScript);
        // This component and the next are never added to the writer; they exist only to give the
        // holders something to refer to that the file will not contain.
        MonoBehaviour* gone = behaviour(targetScript);
        MonoBehaviour* goneElsewhere = behaviour(targetScript);
        Target* present = static_cast<Target*>(target->GetInstance());
        Target* missing = static_cast<Target*>(gone->GetInstance());
        ASSERT_TRUE(present && missing);
        All* withMissing = static_cast<All*>(missingHolder->GetInstance());
        withMissing->target = missing;
        // The elements are missing, null, present, missing. Two of them dangle, yet the field may
        // be warned of only once, and the valid one between them must still resolve.
        withMissing->targets = Array<Ref<Target>>::New(4);
        (*withMissing->targets)[0] = missing;
        (*withMissing->targets)[2] = present;
        (*withMissing->targets)[3] = missing;
        All* clean = static_cast<All*>(cleanHolder->GetInstance());
        clean->target = present;
        clean->targets = Array<Ref<Target>>::New(2);
        (*clean->targets)[1] = present;
        static_cast<All*>(elsewhereHolder->GetInstance())->target = static_cast<Target*>(goneElsewhere->GetInstance());

        SerializedFileWriter writer{SerializedFileWriteOptions()};
        writer.AddObject(1, *holderScript);
        writer.AddObject(2, *targetScript);
        writer.AddObject(3, *missingHolder);
        writer.AddObject(4, *target);
        writer.AddObject(5, *cleanHolder);
        writer.AddObject(6, *elsewhereHolder);
        // Named by the file, but not in it; and in a file it does not list.
        writer.MapReference(gone->GetInstanceID(), 0, 99);
        // File 5 is not listed, so this reference resolves to no instance at all, while path 7
        // still shows that it was not stored as null. It must be reported although its instance ID
        // is 0.
        writer.MapReference(goneElsewhere->GetInstanceID(), 5, 7);
        const std::string path = m_Folder / (threaded ? "missing-threaded.assets" : "missing.assets");
        ASSERT_TRUE(writer.WriteToFile(path));
        for (::Object* object : {static_cast<::Object*>(missingHolder), static_cast<::Object*>(cleanHolder),
                                 static_cast<::Object*>(elsewhereHolder), static_cast<::Object*>(target),
                                 static_cast<::Object*>(gone), static_cast<::Object*>(goneElsewhere),
                                 static_cast<::Object*>(holderScript), static_cast<::Object*>(targetScript)})
            DeleteObject(object);

        PersistentManager& manager = GetPersistentManager();
        int64_t localIDs[] = {1, 2, 3, 4, 5, 6};
        int32_t ids[6] = {};
        // Both passes need these IDs: the main-thread branch reads by them, and the checks below
        // find the objects through them.
        for (int i = 0; i < 6; ++i)
            ids[i] = manager.InstanceIDForPathAndLocalID(path, localIDs[i]);
        m_Loaded.insert(m_Loaded.end(), ids, ids + 6);
        // Created after the writing and deleting, so only messages of the load are counted.
        TestConsoleCapture console;
        if (threaded)
        {
            LoadProgress progress;
            manager.Lock();
            EXPECT_FALSE(manager.LoadFileCompletelyThreaded(path, localIDs, ids, 6, false, progress));
            LoadAwakeQueue queue(MemoryLabel::TempAlloc);
            manager.MoveObjectsToAwakeQueue(ids, 6, queue);
            manager.Unlock();
            EXPECT_EQ(console.CountContaining("does not exist"), 0) << "reported when the holder wakes";
            queue.RegisterObjects();
            queue.AwakeFromLoad(kDidLoadFromDisk, false);
        }
        else
            for (int32_t id : ids)
                ASSERT_NE(manager.ReadObject(id), nullptr);

        // Answers null both for an ID without an object and for one that is no component, which
        // the assertion below then catches.
        auto instanceOf = [](int32_t id) {
            MonoBehaviour* loaded = dynamic_cast<MonoBehaviour*>(PPtrToObject(id));
            return loaded ? loaded->GetInstance() : nullptr;
        };
        All* loaded = static_cast<All*>(instanceOf(ids[2]));
        All* loadedClean = static_cast<All*>(instanceOf(ids[4]));
        All* loadedElsewhere = static_cast<All*>(instanceOf(ids[5]));
        ManagedObject* loadedTarget = instanceOf(ids[3]);
        ASSERT_TRUE(loaded && loadedClean && loadedElsewhere && loadedTarget);
        EXPECT_EQ(loaded->target.Get(), nullptr);
        ASSERT_NE(loaded->targets.Get(), nullptr);
        ASSERT_EQ(loaded->targets->get_Length(), 4);
        EXPECT_EQ((*loaded->targets)[0].Get(), nullptr);
        EXPECT_EQ((*loaded->targets)[1].Get(), nullptr);
        EXPECT_EQ((*loaded->targets)[2].Get(), loadedTarget);
        EXPECT_EQ((*loaded->targets)[3].Get(), nullptr);
        EXPECT_EQ(loadedClean->target.Get(), loadedTarget);
        EXPECT_EQ(loadedElsewhere->target.Get(), nullptr);

        // Three in all: target and targets of the first holder, and target of the one that refers
        // to the unlisted file. The holder with valid and null references adds none.
        EXPECT_EQ(console.CountContaining("does not exist"), 3) << console.Text();
        EXPECT_EQ(console.CountContaining("The field 'target' of the SfAll names an object that does not exist"), 2);
        // One warning stands for the two dangling elements, 0 and 3.
        EXPECT_EQ(console.CountContaining("The field 'targets' of the SfAll names an object that does not exist"), 1);
    }
}
