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
struct OPAnalytics : ManagedObject
{
    static inline int32_t holeCount = 0;
    static inline int32_t coinCount = 0;
    static void MarkPlayStart();
    static void ResetSession();
    static void SendEvent(int32_t value);
    static void SendGameOver(int32_t ground, int32_t wind, int32_t costume);
    static void SendPlayCount();
    static void SendPractice(int32_t stage);
};
} // namespace Golf
