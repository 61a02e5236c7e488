// The game's service glue in its least form: the calls gameplay and the screens make, each passed
// to the recording stand-ins of Platform/Services. The game-services work completes them.
#pragma once

#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
struct Texture2D;
}

namespace Golf
{
struct AchievementManager : ManagedObject
{
    // Counts one event of the achievement list; the caller needs no result.
    static void ReportEvent(int32_t eventId);
};

struct AdSwitcherManager : ManagedObject
{
    // A request less than 10 s after the previous one is dropped. The audio is muted while the
    // video shows and its volume given back before either callback runs; network -1 takes the
    // networks by turns and retries a failure of the second once on the first.
    static void ShowVideoAd(Ref<System::Delegate> onSuccess, Ref<System::Delegate> onFailure, int32_t network);
    // Forgets the last request time and the turn (a new scene's glue starts fresh in tests).
    static void ResetForTests();
};

struct GameNetworkManager : ManagedObject
{
    static Ref<ManagedString> GetLeaderboardId();
    static bool IsAuthenticated();
    static void ReportScore(int64_t score);
    static void ShowAchievements();
    static void ShowLeaderboard(Ref<ManagedString> leaderboardId);
    // The callback (may be null) gets the sign-in result as a boxed bool.
    static void SignIn(Ref<System::Delegate> done);
};

struct ShareManager : ManagedObject
{
    static void NativeShare(Ref<ManagedString> text, Ref<VeltoEngine::Texture2D> picture);
    static void ShowNativeSharePopupWithImage(Ref<ManagedString> firstText, Ref<ManagedString> messageText);
};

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

namespace KUtility
{
struct ClipshareHelper : ManagedObject
{
    static void FaceCamStartSession(Ref<VeltoEngine::GameObject> shown);
    static void StartRecording(bool faceCamera);
};

struct LocalNotification : ManagedObject
{
    static void CancelAll();
    static int32_t Schedule(Ref<ManagedString> title, Ref<ManagedString> message, int32_t seconds);
};

struct Preloader : ManagedObject
{
    static void Show();
    static void Hide();
};
} // namespace KUtility

// The recording service's and the interstitial service's own wrappers, which the game calls
// directly.
struct ClipshareSDK : ManagedObject
{
    static bool IsRecording();
    static void StopRecording();
    static void SetFaceCamPreview(bool visible, int32_t origin, int32_t x);
};

struct InterstitialSDK : ManagedObject
{
    static void CacheInterstitial();
    static void ShowMoreApps();
};
} // namespace Golf
