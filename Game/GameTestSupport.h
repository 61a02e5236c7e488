// Game tests: a fixture with its own preference file, persistent data folder and bundle key, a
// frame clock for the coroutines' waits, and script objects made the way a scene holds them.
#pragma once

#include <filesystem>
#include <string>

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"
#include "Platform/Services/GameServiceFakes.h"
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellUserDefaults.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Files/ShellFolders.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace GameTesting
{
inline constexpr const char* kTestKey = "VeltoGolfTables!";

// Frames of 1/60 s for the waits of coroutines.
inline int g_Frame = 1;
inline double FrameTime() { return g_Frame / 60.0; }
inline int FrameCount() { return g_Frame; }
// All of the clock's time readings come from the one frame counter, so they agree and time moves
// only when a test steps a frame.
inline const DelayedCallClock kFrameClock = {&FrameTime, &FrameTime, &FrameTime, &FrameCount};

class GameTest : public ScriptApiTesting::ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // A writable array, because mkdtemp replaces the X's in place with the unique name it
        // creates.
        char pattern[] = "/tmp/velto-game-tests-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        ShellUserDefaults::Standard().SetPath(m_Folder + "/test.prefs");
        std::filesystem::create_directories(m_Folder + "/share/velto3d");
        ShellSetDocumentsPath((m_Folder + "/share/velto3d").c_str());
        ShellSettings info;
        info.Set(GameLiterals::kTableKeySetting, kTestKey);
        ShellBundle::Main().SetInfoForTests(info);
        // The counter is shared by all tests in the program, so each starts again from frame 1.
        g_Frame = 1;
        SetDelayedCallClock(&kFrameClock);
        GameCallLog::Clear();
        GameServiceFakes::Reset();
    }
    void TearDown() override
    {
        // The base is torn down first, while the test's clock and folders are still set.
        ScriptApiTest::TearDown();
        SetDelayedCallClock(nullptr);
        ShellSetDocumentsPath(nullptr);
        ShellUserDefaults::Standard().SetPath(m_Folder + "/unused.prefs");
        std::filesystem::remove_all(m_Folder);
    }
    void Frame()
    {
        // The clock advances before the delayed calls run, so a wait that ends at the new time is
        // resumed in this frame.
        ++g_Frame;
        RunDelayedCalls();
    }
    // A count of zero or less runs nothing. Seconds(0.3f) comes here as 18 (18.5 cut to a whole
    // number), Seconds(0.005f) as 0.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Runs frames for that many seconds.
    void Seconds(float seconds) { Frames((int)(seconds * 60.0f + 0.5f)); }

    Ref<VeltoEngine::GameObject> MakeObject(const char* name)
    {
        ::GameObject& object = MakeGameObject(name);
        return Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&object)));
    }
    template<typename T>
    Ref<T> Make(const char* name)
    {
        return MakeObject(name)->AddComponent<T>();
    }
    bool Called(const std::string& call) { return GameCallLog::Has(call); }
    // Counts lines equal to the whole text, arguments included. The log drops its oldest 2048
    // lines on reaching 4096, so a very long run counts only what is left.
    int CountCalls(const std::string& call)
    {
        int count = 0;
        for (const std::string& line : GameCallLog::Calls())
            count += line == call;
        return count;
    }
    int CountServiceCalls(const std::string& call)
    {
        int count = 0;
        for (const std::string& line : GameServiceFakes::Calls())
            count += line == call;
        return count;
    }
    // Must match the documents path given in SetUp, which creates that parent but not this folder.
    std::string SaveFolder() const { return m_Folder + "/share/velto3d/" + GameLiterals::kSaveFolderName; }

    std::string m_Folder;
};
} // namespace GameTesting
