/*
 * Turns readings of the shell clock into time steps for the full-screen movie and the video
 * players, keeping just the previous reading between calls.
 */
#include "Classes/MediaClock.h"

#include "Classes/EngineBridge.h"
#include "Classes/MPVideoContext.h"
#include "Classes/VideoPlayer.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Audio/AudioModule.h"

namespace
{
double g_LastFrame = -1.0;
} // namespace

void AdvanceMediaClocks()
{
    ShellApplication* application = ShellApplication::Shared();
    if (!application)
        return;
    const double now = application->GetBackend().GetClock().Now();
    // A first frame or a clock that went backwards gives a step of zero; readings of 10.0 and then
    // 10.25 give 0.25 seconds.
    const double elapsed = g_LastFrame < 0.0 || now < g_LastFrame ? 0.0 : now - g_LastFrame;
    g_LastFrame = now;
    if (elapsed > 0.0)
        AdvanceMediaClocks(elapsed);
    // The player loop, which mixes a headless run's audio, waits while a full-screen movie plays.
    if (MPVideoContext::Current() && EngineIsPaused())
        MixAudioOnGameClock();
}

void AdvanceMediaClocks(double seconds)
{
    if (MPVideoContext* movie = MPVideoContext::Current())
        movie->Advance(seconds);
    AdvanceVideoPlayers(seconds);
}

void ResetMediaClock()
{
    g_LastFrame = -1.0;
}
