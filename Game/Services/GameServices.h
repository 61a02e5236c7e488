// The game's service glue in its least form: the calls gameplay and the screens make, each passed
// to the recording stand-ins of Platform/Services. The game-services work completes them.
#pragma once

#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Game/Services/AchievementManager.h"
#include "Game/Services/AdSwitcherManager.h"
#include "Game/Services/ClipshareHelper.h"
#include "Game/Services/GameNetworkManager.h"
#include "Game/Services/InterstitialManager.h"
#include "Game/Services/LocalNotification.h"
#include "Game/Services/OfferWallManager.h"
#include "Game/Services/ShareManager.h"

namespace VeltoEngine
{
struct Texture2D;
}

namespace Golf
{
// Measures a play and sends the play-count, practice, game-over and named events through the
// engine's analytics client; without a session they go nowhere. Each call is also recorded.
struct OPAnalytics : ManagedObject
{
    static inline int32_t holeCount = 0;
    static inline int32_t coinCount = 0;
    static inline int32_t playCount = 0;
    static inline System::DateTime startTime{0};
    static inline System::DateTime lastEventTime{0};
    static inline System::TimeSpan elapsed{0};
    // The local clock; tests replace it.
    static inline System::DateTime (*s_Now)() = nullptr;

    static void MarkPlayStart();
    static void ResetSession();
    static void SendEvent(int32_t value);
    static void SendGameOver(int32_t ground, int32_t wind, int32_t costume);
    static void SendPlayCount();
    static void SendPractice(int32_t stage);
    // Seconds reduced modulo an hour, truncated, then modulo a minute: 0 to 59.
    static int32_t ElapsedSecondsValue(System::TimeSpan span);
};
} // namespace Golf
