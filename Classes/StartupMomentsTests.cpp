// The player runs the module table and the global callback lists of start-up at their moments:
// functions registered before the launch (as linked modules register theirs) record what stood
// when they ran. The list before clean-up is checked by the test entry after shutdown.
#include <gtest/gtest.h>

#include "Classes/ControllerTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
struct Moments
{
    int moduleInitializations = 0;
    int afterPreload = 0;
    bool preloadSawTheSettings = false;
    bool preloadSawGraphics = true;
    int afterGraphics = 0;
    bool graphicsSawTheFlag = false;
};
Moments g_Moments;

void OnModuleInitialize()
{
    ++g_Moments.moduleInitializations;
}

void OnManagersPreloaded()
{
    ++g_Moments.afterPreload;
    g_Moments.preloadSawTheSettings = GetPlayerSettingsPtr() != nullptr;
    g_Moments.preloadSawGraphics = IsEngineGraphicsInitialized();
}

void OnEngineGraphicsInitialized()
{
    ++g_Moments.afterGraphics;
    g_Moments.graphicsSawTheFlag = IsEngineGraphicsInitialized() && HasJobQueue();
}

void OnBeforePlayerCleanup()
{
    NoteCleanupMoment(GetManagerByIndex(kPlayerSettingsSlot) != nullptr);
}

const struct Registration
{
    Registration()
    {
        GetModuleCallbackArrays().initialize.Register(&OnModuleInitialize);
        GlobalCallbacks::Get().initializedEngine.Register(&OnManagersPreloaded);
        GlobalCallbacks::Get().initializedEngineGraphics.Register(&OnEngineGraphicsInitialized);
        GlobalCallbacks::Get().playerCleanup.Register(&OnBeforePlayerCleanup);
    }
} g_Registration;
} // namespace

TEST(StartupMomentsTest, ModulesAndTheStartUpListsRanOnceAtTheirMoments)
{
    EXPECT_EQ(1, g_Moments.moduleInitializations);
    EXPECT_EQ(1, g_Moments.afterPreload);
    EXPECT_TRUE(g_Moments.preloadSawTheSettings);
    EXPECT_FALSE(g_Moments.preloadSawGraphics);
    EXPECT_EQ(1, g_Moments.afterGraphics);
    EXPECT_TRUE(g_Moments.graphicsSawTheFlag);
    EXPECT_TRUE(GetModuleCallbackArrays().registered);
}
