// Tests of the time manager, the input manager and the build settings loaded from a "mainData"
// file by the manager table, in both byte orders, with and without type trees, and made from code
// when the file lacks them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedMetadata.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/ManagerFolderTestSupport.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
class PlayerManagersLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeManagerClassIDs();
        ClearManagerTable();
        ASSERT_TRUE(m_Files.Open("velto-player-managers"));
    }
    void TearDown() override
    {
        std::vector<Object*> managers;
        Object::FindObjectsOfType(GameManager::kClassID, &managers, false);
        for (Object* manager : managers)
            DeleteObject(manager);
        ClearManagerTable();
        m_Files.Close();
    }

    // "mainData" with the given managers; they are deleted once written.
    void WriteMainData(const std::vector<Object*>& managers, const SerializedFileWriteOptions& options)
    {
        SerializedFileWriter writer(options);
        int64_t local = 1;
        for (Object* manager : managers)
            writer.AddObject(local++, *manager);
        ASSERT_TRUE(writer.WriteToFile(m_Files.Path() + "/mainData"));
        for (Object* manager : managers)
            DeleteObject(manager);
    }

    // The scripting manager is linked with the player; stored over the engine image, it wakes quietly.
    static MonoManager* StoredScriptingManager()
    {
        MonoManager* scripts = Object::Produce<MonoManager>();
        scripts->GetAssemblyNames() = {kManagedEngineImageName};
        return scripts;
    }

    ManagerFileFolder m_Files;
};

TEST_F(PlayerManagersLoadingTest, StoredManagersFillTheirSlots)
{
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian << ", type trees " << typeTrees);
            TimeManager* time = Object::Produce<TimeManager>();
            time->fixedTime.deltaTime = 0.01f;
            time->maximumDeltaTime = 0.1f;
            time->timeScale = 2.0f;
            InputManager* input = Object::Produce<InputManager>();
            input->m_Axes.resize(1);
            input->m_Axes.push_back(InputAxis::KeyAxis("Steer", "q", "e", "joystick 2 button 5", ""));
            BuildSettings* settings = Object::Produce<BuildSettings>();
            settings->scenes = {"Levels/Title.scene", "Levels/Stage1.scene", "Levels/Stage2.scene"};
            settings->m_Version = "5.1.1p4";
            settings->hasShadows = false;
            TagManager* tags = Object::Produce<TagManager>();
            tags->RegisterDefaultTagsAndLayers();
            PlayerSettings* player = Object::Produce<PlayerSettings>();
            player->productName = "Golf";
            player->targetResolution = 1;
            // Linked with the player loop, so the file carries it too.
            DelayedCallManager* delayed = Object::Produce<DelayedCallManager>();
            SerializedFileWriteOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            WriteMainData({time, input, settings, tags, player, delayed, StoredScriptingManager()}, options);

            TestConsoleCapture console;
            ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
            // Only the managers of the file are checked: the scripting manager logs what its engine
            // image lacks.
            for (int classID : {5, 13, 141, 78, 129, 98, 116})
                EXPECT_FALSE(console.Contains(("creating from code " + std::to_string(classID) + "\n").c_str()))
                    << classID;

            TimeManager* loadedTime = GetTimeManagerPtr();
            ASSERT_NE(nullptr, loadedTime);
            EXPECT_GT(loadedTime->GetInstanceID(), 0);
            EXPECT_EQ(0.01f, loadedTime->fixedTime.deltaTime);
            EXPECT_FLOAT_EQ(100.0f, loadedTime->fixedTime.inverseDeltaTime);
            EXPECT_EQ(0.1f, loadedTime->maximumDeltaTime);
            EXPECT_EQ(2.0f, loadedTime->timeScale);

            InputManager* loadedInput = GetInputManagerPtr();
            ASSERT_NE(nullptr, loadedInput);
            ASSERT_EQ(2u, loadedInput->m_Axes.size());
            EXPECT_EQ("Horizontal", loadedInput->m_Axes[0].m_Name);
            EXPECT_EQ("Steer", loadedInput->m_Axes[1].m_Name);
            EXPECT_EQ(375, loadedInput->m_Axes[1].altPositiveButton);

            BuildSettings* loadedSettings = GetBuildSettingsPtr();
            ASSERT_NE(nullptr, loadedSettings);
            EXPECT_EQ((std::vector<std::string>{"mainData", "level0", "level1"}), loadedSettings->levelPaths);
            EXPECT_EQ(2, loadedSettings->GetSceneIndex("stage2"));
            EXPECT_FALSE(loadedSettings->hasShadows);
            EXPECT_EQ(int32_t(VersionStringToNumber("5.1.1p4")), loadedSettings->versionNumber);

            PlayerSettings* loadedPlayer = GetPlayerSettingsPtr();
            ASSERT_NE(nullptr, loadedPlayer);
            EXPECT_EQ("Golf", loadedPlayer->productName);
            EXPECT_EQ(6, loadedPlayer->targetResolution);

            // The next round reads a new file under the same name.
            TearDown();
            SetUp();
        }
}

TEST_F(PlayerManagersLoadingTest, ManagersTheFileLacksAreMadeFromCode)
{
    TagManager* tags = Object::Produce<TagManager>();
    WriteMainData({tags, StoredScriptingManager()}, SerializedFileWriteOptions());

    TestConsoleCapture console;
    ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
    for (const char* line : {"Loading manager failed, creating from code 13\n",
                             "Loading manager failed, creating from code 5\n",
                             "Loading manager failed, creating from code 141\n",
                             "Loading manager failed, creating from code 129\n"})
        EXPECT_TRUE(console.Contains(line)) << line;

    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(nullptr, time);
    EXPECT_STREQ("TimeManager", time->GetName());
    EXPECT_LT(time->GetInstanceID(), 0);
    EXPECT_EQ(0.02f, time->fixedTime.deltaTime);
    EXPECT_EQ(0.02f, time->fixedTime.smoothDeltaTime);

    InputManager* input = GetInputManagerPtr();
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(18u, input->m_Axes.size());

    BuildSettings* settings = GetBuildSettingsPtr();
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(std::vector<std::string>{"mainData"}, settings->levelPaths);
    EXPECT_EQ(1, settings->GetLevelCount());
}
} // namespace

TEST_F(PlayerManagersLoadingTest, CreatingTheGraphicsDeviceMakesSureThePlayerSettingsExist)
{
    RegisterPlayerBeforeGfxDeviceCallback();
    // A second registration adds no second entry; the request for no renderer makes no device.
    RegisterPlayerBeforeGfxDeviceCallback();
    const int api = GetSelectedRenderingAPI();
    SetSelectedRenderingAPI(0);
    ASSERT_EQ(nullptr, GetPlayerSettingsPtr());
    EXPECT_FALSE(InitializeGfxDevice());
    ASSERT_NE(nullptr, GetPlayerSettingsPtr());
    EXPECT_STREQ("PlayerSettings", GetPlayerSettingsPtr()->GetName());
    SetSelectedRenderingAPI(api);
}
