// Start-up's report of the player's empty slots: every step of the loop's tables and every module
// interface the player links, by name.
#include <gtest/gtest.h>

#include <string>

#include "Classes/FrameServices.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
// The running player filled these at start-up; each is emptied in turn and must be named.
TEST(PlayerSlotsTest, AnEmptiedSlotIsReportedByName)
{
    PlayerLoopServices& services = GetPlayerLoopServices();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    struct Case
    {
        const char* report;
        void (*empty)(PlayerLoopServices&, PlayerLoopHooks&);
    } cases[] = {
        {"the player-loop step renderCameras;", [](PlayerLoopServices& s, PlayerLoopHooks&) { s.renderCameras = nullptr; }},
        {"the player-loop step audioUpdate;", [](PlayerLoopServices& s, PlayerLoopHooks&) { s.audioUpdate = nullptr; }},
        {"the player-loop step CanvasUpdateRects;",
         [](PlayerLoopServices&, PlayerLoopHooks& h) { h.CanvasUpdateRects = nullptr; }},
        {"the player-loop step ParticlesEndUpdate;",
         [](PlayerLoopServices&, PlayerLoopHooks& h) { h.ParticlesEndUpdate = nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.report);
        const PlayerLoopServices savedServices = services;
        const PlayerLoopHooks savedHooks = hooks;
        TestConsoleCapture console;
        ReportEmptyPlayerSlots();
        EXPECT_EQ(console.CountContaining(c.report), 0) << "filled at start-up";
        c.empty(services, hooks);
        ReportEmptyPlayerSlots();
        services = savedServices;
        hooks = savedHooks;
        EXPECT_EQ(console.CountContaining((std::string("Player start-up: nothing fills ") + c.report).c_str()), 1);
    }

    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    TestConsoleCapture console;
    SetIAudio(nullptr);
    ReportEmptyPlayerSlots();
    SetIAudio(audio);
    EXPECT_EQ(console.CountContaining("nothing fills the audio module interface;"), 1);
}
} // namespace
