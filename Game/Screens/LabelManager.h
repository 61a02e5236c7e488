// The result screen's small labels and the two reward clocks: the gift that becomes claimable at a
// saved local time, and the video-advert reward offered again 3 minutes after the last one.
#pragma once

#include <string>

#include "Platform/Managed/ManagedCorlib.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Vector.h"

namespace Golf
{
struct LabelManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<LabelManager> instance;
    System::DateTime now = {0};
    System::DateTime giftReadyTime = {0};
    System::TimeSpan giftRemaining = {0};
    System::DateTime adReadyTime = {0};
    System::TimeSpan adRemaining = {0};
    int32_t giftCount = 0;
    Ref<ManagedString> giftReadyText;
    Ref<ManagedString> ratingState;
    int32_t gamesSinceRatePrompt = 0;
    Ref<System::Array<Ref<ManagedString>>> giftReadyParts;
    Ref<ManagedString> textBuilder;
    int32_t firstLabelKind = 0;
    int32_t secondLabelKind = 0;
    VeltoEngine::Vector3 upperSlotPosition = VeltoEngine::Vector3(0, -66.4f, 0);
    VeltoEngine::Vector3 middleSlotPosition = VeltoEngine::Vector3(0, -105, 0);
    VeltoEngine::Vector3 lowerSlotPosition = VeltoEngine::Vector3(0, -164, 0);
    bool timersStopped = false;
    bool initialised = false;
    Ref<ManagedString> minutesText;
    // The running tick of each clock, stopped before a new chain starts.
    Ref<VeltoEngine::Coroutine> giftTimer;
    Ref<VeltoEngine::Coroutine> adTimer;

    void Awake();
    void OnDestroy();
    void Init();
    void ShowResultLabels();
    void ClaimGift();
    void ShowAd();
    void GiveAdReward(int32_t amount);
    void OnAdRewardSucceeded() { GiveAdReward(0); }
    void ShowAdFailedPopup();
    void GoToGacha();
    void OpenReviewPage();
    void UpdateCoinsNeededLabel();
    void UpdateGiftReadyText();
    // The saved gift time has come: the gift may be claimed. False until Init has read it.
    bool GiftReady() const;
    ManagedCoroutine CoGiftTimer();
    ManagedCoroutine CoAdTimer();
    ManagedCoroutine WaitForRealSeconds(float seconds);

    // The countdown's whole hours and minutes for a remaining time in seconds, minutes rounded up.
    static void Countdown(double seconds, int32_t& hours, int32_t& minutes);
    // The range a gift's coins are drawn from for a roll r of 1-100, upper bound excluded.
    static void GiftRange(int32_t r, int32_t& low, int32_t& high);
    // The longest wait of the gift table in seconds, 0 when no row holds one.
    static int64_t LongestGiftWait();

private:
    void StartGiftTimer();
    void StartAdTimer();
    void BuildResultLabels();
    // The last tick could not write the countdown (and logged it).
    bool m_CountdownFailed = false;
};
} // namespace Golf
