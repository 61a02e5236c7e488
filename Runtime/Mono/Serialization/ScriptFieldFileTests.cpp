// Script field serialization through serialized files: a script component with fields of every
// kind written by the test writer loads with its fields, in either byte order.
#include "Runtime/BaseClasses/Core/InstanceIDMap.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/ScriptFieldTestClasses.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter.h"

using namespace sf;

namespace
{
class ScriptFieldFileTest : public ScriptFieldFixture
{
protected:
    void SetUp() override
    {
        ScriptFieldFixture::SetUp();
        ASSERT_FALSE(m_Folder.Path().empty());
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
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
        MonoScript* script = CreateMonoScriptForClass(ManagedClassOf<All>());
        MonoBehaviour* behaviour = ::Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetScript(PPtr<MonoScript>(script));
        written = static_cast<All*>(behaviour->GetInstance());
        if (!written)
            return nullptr;
        m_Handles.push_back(ManagedGCHandleNew(written, false));
        Fill(written);

        SerializedFileWriter writer(options);
        writer.AddObject(1, *script);
        writer.AddObject(2, *behaviour);
        const std::string path = m_Folder / ("scene" + std::to_string(m_Files++) + ".assets");
        if (!writer.WriteToFile(path))
            return nullptr;
        DeleteObject(behaviour);
        DeleteObject(script);

        PersistentManager& manager = GetPersistentManager();
        const int32_t scriptID = manager.InstanceIDForPathAndLocalID(path, 1);
        const int32_t behaviourID = manager.InstanceIDForPathAndLocalID(path, 2);
        m_Loaded.push_back(behaviourID);
        m_Loaded.push_back(scriptID);
        // The script asset first, so the component finds its class woken.
        if (!manager.ReadObject(scriptID))
            return nullptr;
        MonoBehaviour* loaded = dynamic_cast<MonoBehaviour*>(manager.ReadObject(behaviourID));
        if (!loaded || !loaded->GetInstance())
            return nullptr;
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
    ExpectEqual(written, loaded);
}

TEST_F(ScriptFieldFileTest, ScriptComponentLoadsItsFieldsFromABigEndianFile)
{
    SerializedFileWriteOptions options;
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
    written->targets = Array<Ref<Target>>::New(2);
    (*written->targets)[0] = writtenTarget;

    SerializedFileWriter writer{SerializedFileWriteOptions()};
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
    EXPECT_EQ(loaded->target.Get(), nullptr);

    queue.RegisterObjects();
    queue.AwakeFromLoad(kDidLoadFromDisk, false);
    MonoBehaviour* loadedTarget = dynamic_cast<MonoBehaviour*>(PPtrToObject(ids[3]));
    ASSERT_NE(loadedTarget, nullptr);
    ASSERT_NE(loadedTarget->GetInstance(), nullptr);
    EXPECT_EQ(loaded->target.Get(), loadedTarget->GetInstance());
    ASSERT_NE(loaded->targets.Get(), nullptr);
    ASSERT_EQ(loaded->targets->get_Length(), 2);
    EXPECT_EQ((*loaded->targets)[0].Get(), loadedTarget->GetInstance());
    EXPECT_EQ((*loaded->targets)[1].Get(), nullptr);
}
