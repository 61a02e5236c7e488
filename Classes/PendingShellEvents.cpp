/*
 * Holds platform events as flags and turns them into engine and script calls when
 * ProcessPendingShellEvents runs. The Record functions only raise a flag; the processing step
 * takes the flags in a fixed order, whatever order they were raised in.
 */
#include "Classes/PendingShellEvents.h"

#include "Runtime/Bindings/ScreenBindings.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Loop/PlayerStartup.h"

namespace
{
bool g_DisplaysUpdated;
bool g_BannerClicked;
bool g_BannerLoaded;
bool g_InterstitialLoaded;
bool g_WillResignActive;
bool g_DidBecomeActive;

// The flag is lowered before its event is delivered, so an event recorded again during its own
// delivery stays up for the next step.
bool TakeFlag(bool& flag)
{
    const bool was = flag;
    flag = false;
    return was;
}

// The ad classes are optional: a build whose scripts do not have them skips the call.
void InvokeStatic(ScriptingMethodPtr CommonScriptingClasses::*method)
{
    // With no scripting manager the event is dropped rather than kept, because its flag is already
    // down.
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (!manager)
        return;
    // The member pointer picks which method of the common classes to call, so one function serves
    // all three ad events.
    ScriptingMethodPtr target = manager->GetCommonClasses().*method;
    if (!target)
        return;
    ScriptingInvocation invocation(target);
    invocation.InvokeLocal();
}

void SendApplicationPause(bool paused)
{
    // Set and delivered in one go, so when both flags are up, true is delivered before false is
    // set.
    SetPendingApplicationPause(paused);
    DeliverPendingApplicationPause();
}
} // namespace

void RecordDisplayListChanged() { g_DisplaysUpdated = true; }
void RecordBannerClicked() { g_BannerClicked = true; }
void RecordBannerLoaded() { g_BannerLoaded = true; }
void RecordInterstitialLoaded() { g_InterstitialLoaded = true; }
void RecordWillResignActive() { g_WillResignActive = true; }
void RecordDidBecomeActive() { g_DidBecomeActive = true; }

void ProcessPendingShellEvents()
{
    // The script list is made again from the shell's displays before its event fires.
    if (TakeFlag(g_DisplaysUpdated))
        UpdateScriptDisplayList();
    if (TakeFlag(g_BannerClicked))
        InvokeStatic(&CommonScriptingClasses::aDBannerView_FireBannerWasClicked);
    if (TakeFlag(g_BannerLoaded))
        InvokeStatic(&CommonScriptingClasses::aDBannerView_FireBannerWasLoaded);
    if (TakeFlag(g_InterstitialLoaded))
        InvokeStatic(&CommonScriptingClasses::aDInterstitialAd_FireInterstitialWasLoaded);
    if (TakeFlag(g_WillResignActive))
        SendApplicationPause(true);
    if (TakeFlag(g_DidBecomeActive))
        SendApplicationPause(false);
}

void ClearPendingShellEventsForTests()
{
    // Raised events are discarded here without being delivered.
    g_DisplaysUpdated = g_BannerClicked = g_BannerLoaded = g_InterstitialLoaded = false;
    g_WillResignActive = g_DidBecomeActive = false;
}
