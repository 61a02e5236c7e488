// Script field serialization through serialized files: a script component with fields of every
// kind written by the test writer loads with its fields, in either byte order.
#include "Runtime/BaseClasses/Core/InstanceIDMap.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/ScriptFieldTestClasses.h"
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
