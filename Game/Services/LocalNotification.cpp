/*
 * Passes the game scripts' notification and busy-indicator calls on to NativeNotifications, and
 * registers both classes under the KUtility namespace. Schedule turns a delay into an absolute
 * fire time and returns the notification's id, which is the value Cancel takes to withdraw it.
 * Nothing is remembered here about what was scheduled.
 */
#include "Game/Services/LocalNotification.h"
#include "Game/GameUnit.h"

#include <chrono>

#include "Game/GameLiterals.h"
#include "Platform/Services/NativeNotifications.h"

namespace Golf::KUtility
{
int32_t LocalNotification::Schedule(Ref<ManagedString>, Ref<ManagedString> message, int32_t seconds)
{
    // The delay is added to the wall clock: 90 seconds asked at 12:00:00 fires at 12:01:30, and
    // zero means the present moment.
    const auto fireDate = std::chrono::system_clock::now() + std::chrono::seconds(seconds);
    const NativeNotifications::Notification notification = NativeNotifications::CreateNotification(fireDate, Cpp(message), true);
    NativeNotifications::Schedule(notification);
    return notification.id;
}

void LocalNotification::Cancel(int32_t id) { NativeNotifications::Cancel(id); }
void LocalNotification::CancelAll() { NativeNotifications::CancelAll(); }

void Preloader::Show(Ref<ManagedString>, Ref<ManagedString>) { NativeNotifications::ShowSpinner(); }
void Preloader::Hide() { NativeNotifications::HideSpinner(); }
} // namespace Golf::KUtility

namespace
{
using namespace Golf::KUtility;
using GameLiterals::kGameImage;
ManagedClassRegistration<LocalNotification> s_Notifications(kGameImage, "KUtility", "LocalNotification", [](auto& c) {
    c.Method("Schedule", &LocalNotification::Schedule).Method("Cancel", &LocalNotification::Cancel).Method("CancelAll", &LocalNotification::CancelAll);
});
ManagedClassRegistration<Preloader> s_Preloader(kGameImage, "KUtility", "Preloader", [](auto& c) {
    c.Method("Show", &Preloader::Show).Method("Hide", &Preloader::Hide);
});
} // namespace

VELTO_GAME_UNIT(LocalNotification)
