// The audio module in the running player: the module's interface and its two loop steps are in
// place, the audio manager came from "mainData" at its defaults and started the kit, and every
// frame of the display link runs the audio update, whose mix advances the kit's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Classes/ControllerTestSupport.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Audio/AudioEffectPluginAdapter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerStartup.h"

namespace
{
void (*g_AudioUpdate)() = nullptr;
int g_AudioUpdates = 0;

void CountingAudioUpdate()
{
    ++g_AudioUpdates;
    g_AudioUpdate();
}
} // namespace

TEST(AudioPlayerTest, TheManagerFromMainDataStartsTheKitAndFramesRunTheAudioUpdate)
{
    ShellApplication& application = *Harness().application;
    if (application.GetState() != ShellAppState::Active)
        application.Send(ShellEvent::Activate);
    SetPlayerPause(kPlayerRunning);
    ASSERT_NE(nullptr, GetIAudio());
    PlayerLoopServices& services = GetPlayerLoopServices();
    ASSERT_NE(nullptr, services.audioUpdate);
    ASSERT_NE(nullptr, services.audioFixedUpdate);
    AudioManager* manager = GetAudioManagerIfExists();
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(manager->IsPersistent());
    EXPECT_FALSE(manager->IsAudioDisabled());
    EXPECT_EQ(512, manager->m_VirtualVoiceCount);
    ASSERT_NE(nullptr, manager->GetFMODSystem());
    ASSERT_NE(nullptr, manager->GetChannelGroup_NoFX_UseVolume());

    g_AudioUpdate = services.audioUpdate;
    services.audioUpdate = &CountingAudioUpdate;
    GetEffectHostInfo().flags.store(0);
    const uint64_t clock = manager->GetDSPClock();
    ShellRunLoop& loop = application.GetRunLoop();
    const int kFrames = 3;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        loop.GetClock().WaitUntil(loop.Now() + 2.0 / 60.0);
        loop.RunTurn();
        loop.RunTurn();
    }
    services.audioUpdate = g_AudioUpdate;
    EXPECT_GE(g_AudioUpdates, kFrames);
    EXPECT_EQ(1u, GetEffectHostInfo().flags.load() & 1u);
    // The output mixes at its own real-time pace, whichever output the machine offers.
    for (int wait = 0; wait < 200 && manager->GetDSPClock() == clock; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(manager->GetDSPClock(), clock);
}
