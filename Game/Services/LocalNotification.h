// The game's local notifications and the native busy indicator, over the native-features
// plug-in's notification controller and spinner.
#pragma once

#include "Game/Services/ServiceGlue.h"

namespace Golf::KUtility
{
struct LocalNotification : ManagedObject
{
    // Schedules `message` (with sound) `seconds` from now and returns its id; the title is not
    // shown by the platform and is not passed on.
    static int32_t Schedule(Ref<ManagedString> title, Ref<ManagedString> message, int32_t seconds);
    static void Cancel(int32_t id);
    static void CancelAll();
};

struct Preloader : ManagedObject
{
    // Both texts are accepted and not shown: the platform's indicator has none.
    static void Show(Ref<ManagedString> title, Ref<ManagedString> message);
    static void Hide();
};
} // namespace Golf::KUtility
