/*
 * Runs the labels of the result screen: the timed gift, the video ad reward, the way to the prize
 * scene and the rating prompt. Init loads the saved gift state once, and after it claims and
 * rewards add coins, set the next ready time, save and restart a timer. Each timer is a chain of
 * one-second coroutines that refreshes a stored remaining time. ShowResultLabels chooses label
 * kinds from those stored times and the coins, and BuildResultLabels places them by play count.
 */
#include "Game/Screens/LabelManager.h"
#include "Game/GameUnit.h"
#include "Game/Gameplay/RoundEvents.h"

#include <cmath>
#include <cstdio>

#include "Game/DeveloperLog.h"
#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/GameClock.h"
#include "Game/Screens/UIManager.h"
#include "Game/Screens/WBManager.h"
#include "Game/Services/GameServices.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedException.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"
#include "UI/Core/Text.h"

using namespace Golf;

namespace
{
using VeltoEngine::Transform;

// Both the price shown to the player and the limit at which the way to the prize scene opens.
constexpr int32_t kPrizeCoins = 500;
constexpr int64_t kAdWaitSeconds = 3 * 60;
constexpr const char* kPrizeScene = "Gacha";
constexpr const char* kReviewPage = "https://velto.example/golf/review";
constexpr const char* kTimerErrorText = "The gift countdown could not be shown";
constexpr const char* kAdLogText = "Ad reward again in ";
constexpr const char* kGiftWaitColumn = "Wait";


void SetText(const Ref<VeltoEngine::UI::Text>& label, const std::string& text) { label->set_text(S(text)); }
void Show(const Ref<Transform>& label, bool shown) { label->get_gameObject()->SetActive(shown); }
// Reads the label's own active flag, which Show sets, and not whether its parents are active.
bool Shown(const Ref<Transform>& label) { return label->get_gameObject()->get_activeSelf(); }
// Hides one label and shows another in its place.
void Swap(const Ref<Transform>& from, const Ref<Transform>& to)
{
    Show(from, false);
    // Copies a local position, so the two labels line up when they share a parent.
    to->set_localPosition(from->get_localPosition());
    Show(to, true);
}
// Keeps fractions, and is negative once the moment has passed.
double Seconds(System::TimeSpan span) { return double(span.get_Ticks()) / double(System::DateTime::kTicksPerSecond); }
System::DateTime AddSeconds(System::DateTime time, int64_t seconds) { return time.AddTicks(seconds * System::DateTime::kTicksPerSecond); }
int32_t Coins() { return GameManager::instance->coins; }
} // namespace

// Keeps one manager across scene loads. A later copy destroys itself and returns before it touches
// the static reference or any state.
void LabelManager::Awake()
{
    if (instance)
    {
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject().Get()));
        return;
    }
    instance = this;
    textBuilder = S("");
    // A fixed past time, so the first ad is ready at once unless the clock stands before it.
    GameClock::MakeLocal(2015, 7, 1, 0, 0, 0, adReadyTime);
    VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject().Get()));
}

void LabelManager::OnDestroy()
{
    // A destroyed duplicate also comes through here and must not clear the reference to the
    // manager in use.
    if (instance.Get() == this)
        instance = nullptr;
}

// Splits a wait into hours and minutes, rounded up past the started minute so the display does not
// reach zero while time remains. 125 s gives 0 h 3 min, and 0 s still gives 0 h 1 min.
void LabelManager::Countdown(double seconds, int32_t& hours, int32_t& minutes)
{
    const int64_t whole = int64_t(seconds);
    hours = int32_t(whole / 3600);
    minutes = int32_t((whole % 3600) / 60);
    // One more than 59 minutes has to carry: 3550 s is 59 whole minutes and shows as 1 h 0 min.
    if (minutes == 59)
    {
        hours += 1;
        minutes = 0;
    }
    else
        minutes += 1;
}

// Maps a roll of 1 to 100 to a coin range. 1 to 32 give the lowest, 33 to 94 the middle, 95 to 99
// the high one and 100 the top, so the chances are 32, 62, 5 and 1 in 100.
void LabelManager::GiftRange(int32_t r, int32_t& low, int32_t& high)
{
    if (r < 33)
        low = 200, high = 350;
    else if (r < 95)
        low = 350, high = 500;
    else if (r <= 99)
        low = 500, high = 700;
    else
        low = 700, high = 801;
}

// Rows without a readable wait are skipped. With no usable row the result is 0, which switches off
// the cap in Init.
int64_t LabelManager::LongestGiftWait()
{
    int64_t longest = 0;
    for (const auto& row : WBManager::giftTable)
        if (const std::string* text = row.Find(kGiftWaitColumn))
            if (const std::optional<int32_t> wait = GameTables::ParseInt(*text); wait && *wait > longest)
                longest = *wait;
    return longest;
}

void LabelManager::Init()
{
    // Later calls change nothing, so loaded state and running timers survive another LabelsReady
    // event.
    if (initialised)
        return;
    initialised = true;
    const std::string row = WBManager::UserValue(UserRow::GiftReadyTime);
    std::vector<std::string> parts;
    // Splits at each colon: "2015:7:1" gives three parts, and an empty row gives one empty part.
    for (size_t start = 0;;)
    {
        const size_t colon = row.find(':', start);
        parts.push_back(row.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    giftReadyParts = System::Array<Ref<ManagedString>>::New(int32_t(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        (*giftReadyParts)[int32_t(i)] = S(parts[i]);
    // The count is held between 0 and 20, the same upper end ClaimGift keeps to, because it picks
    // a row of the gift table.
    const std::optional<int32_t> count = GameTables::ParseInt(WBManager::UserValue(UserRow::GiftCount));
    // A damaged gift count starts over from no gift claimed.
    giftCount = count && *count >= 0 ? (*count > 20 ? 20 : *count) : 0;
    ratingState = S(WBManager::UserValue(UserRow::RatingState));
    now = GameClock::Now();
    // A damaged or impossible gift time reads as ready now, so no gift is lost to it.
    const std::optional<GameTables::DateParts> date = GameTables::ParseDateRow(row);
    if (!date || !GameClock::MakeLocal(date->year, date->month, date->day, date->hour, date->minute, date->second, giftReadyTime))
    {
        VeltoEngine::Debug::LogWarning(S("The saved gift time '" + row + "' is damaged; the gift is ready now"));
        giftReadyTime = now;
    }
    // A claim sets the gift at most the gift table's longest wait ahead; a time further off comes
    // from a clock moved back or a fresh save's fixed date, and would count down for months.
    const int64_t longest = LongestGiftWait();
    // With a longest wait of 7200 s, a gift time five hours ahead is pulled in to two hours from
    // now.
    if (longest > 0 && Seconds(System::DateTime::op_Subtraction(giftReadyTime, now)) > double(longest))
    {
        VeltoEngine::Debug::Log(S("The saved gift time " + row + " lies further ahead than the longest gift wait; the gift is ready in " +
                                  std::to_string(longest) + " s"));
        giftReadyTime = AddSeconds(now, longest);
    }
    // Taken after both corrections above, so the remaining time and the rebuilt text match the
    // gift time in use.
    giftRemaining = System::DateTime::op_Subtraction(giftReadyTime, now);
    adRemaining = System::DateTime::op_Subtraction(adReadyTime, now);
    UpdateGiftReadyText();
    // A gift that is ready needs no timer, and its chain starts with the next claim.
    if (Seconds(giftRemaining) > 0)
        StartGiftTimer();
}

// Writes the gift time as colon-separated numbers without padding: 9:05:00 on 1 July 2015 becomes
// "2015:7:1:9:5:0".
void LabelManager::UpdateGiftReadyText()
{
    char text[96];
    const System::DateTime t = giftReadyTime;
    // The calendar fields of a local time.
    const GameClock::CivilDate d = GameClock::DateOf(t);
    // Ticks count from a midnight, so the remainder of a day's 86400 seconds is the time of day.
    const int64_t secondsOfDay = (t.get_Ticks() / System::DateTime::kTicksPerSecond) % 86400;
    snprintf(text, sizeof(text), "%d:%d:%d:%d:%d:%d", d.year, d.month, d.day, int(secondsOfDay / 3600),
             int(secondsOfDay % 3600 / 60), int(secondsOfDay % 60));
    giftReadyText = S(text);
}

// Reads the clock afresh instead of using giftRemaining, which is as old as the last tick. Before
// Init the answer is false.
bool LabelManager::GiftReady() const
{
    return initialised && Seconds(System::DateTime::op_Subtraction(giftReadyTime, GameClock::Now())) <= 0;
}

// With 320 coins the label asks for 180 more. The callers in this class use it below the price,
// which keeps the number positive.
void LabelManager::UpdateCoinsNeededLabel()
{
    SetText(LabelInfo::instance->coinsNeededText, std::to_string(kPrizeCoins - Coins()) + " coins to the prize machine");
}

// Stops the running chain before starting another, so a claim cannot leave two chains ticking.
// This depends on giftTimer holding the handle of the latest tick.
void LabelManager::StartGiftTimer()
{
    if (giftTimer)
        StopCoroutine(giftTimer);
    giftTimer = StartCoroutine(Ref<ManagedObject>(CoGiftTimer().Get()));
}

void LabelManager::StartAdTimer()
{
    if (adTimer)
        StopCoroutine(adTimer);
    adTimer = StartCoroutine(Ref<ManagedObject>(CoAdTimer().Get()));
}

// One tick of the gift countdown: it refreshes the remaining time, writes the label, waits a
// second and then starts the next tick or ends the chain.
ManagedCoroutine LabelManager::CoGiftTimer()
{
    now = GameClock::Now();
    giftRemaining = System::DateTime::op_Subtraction(giftReadyTime, now);
    const double s = Seconds(giftRemaining);
    if (DeveloperLogWanted())
    {
        const int64_t whole = int64_t(s);
        VeltoEngine::Debug::Log(S("Gift in " + std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min " +
                                  std::to_string(whole % 3600 % 60) + " s"));
    }
    int32_t hours = 0, minutes = 0;
    Countdown(s, hours, minutes);
    minutesText = S(std::to_string(minutes));
    textBuilder = S("");
    // A scene without the labels (the prize machine's, the title's) has no countdown to show: the
    // clock ticks on in silence. Labels whose text cannot be written are logged once, until a tick
    // writes it again.
    if (LabelInfo* labels = LabelInfo::instance.Get())
    {
        // A failure to write the text is caught here, so it cannot end the chain and the gift
        // still becomes ready on screen.
        try
        {
            SetText(labels->giftTimerText, std::to_string(hours) + " h " + Cpp(minutesText) + " min");
            m_CountdownFailed = false;
        }
        catch (const ManagedThrownException&)
        {
            if (!m_CountdownFailed)
                VeltoEngine::Debug::Log(S(kTimerErrorText));
            m_CountdownFailed = true;
        }
    }
    // Stopping takes effect at the next tick. The chain does not resume by itself when the flag is
    // cleared; StartGiftTimer has to run again.
    if (timersStopped)
        co_return;
    co_yield Ref<ManagedObject>(StartCoroutine(Ref<ManagedObject>(WaitForRealSeconds(1.0f).Get())).Get());
    // Uses the time measured before the wait, so the label changes one tick after the first
    // reading at or below zero.
    if (s > 0)
    {
        // The next tick replaces this one as the chain's running tick.
        giftTimer = StartCoroutine(Ref<ManagedObject>(CoGiftTimer().Get()));
        co_return;
    }
    giftTimer = nullptr;
    // Changes the label only where the countdown is showing, and leaves a screen that shows other
    // labels alone.
    if (LabelInfo* labels = LabelInfo::instance.Get())
        if (Shown(labels->giftTimerLabel))
            Swap(labels->giftTimerLabel, labels->giftReadyLabel);
}

// Same chain as the gift's but with no label to write. Its use is to keep adRemaining fresh for
// ShowResultLabels.
ManagedCoroutine LabelManager::CoAdTimer()
{
    now = GameClock::Now();
    adRemaining = System::DateTime::op_Subtraction(adReadyTime, now);
    if (DeveloperLogWanted())
        VeltoEngine::Debug::Log(S(kAdLogText + std::to_string(int64_t(Seconds(adRemaining))) + " s"));
    if (timersStopped)
        co_return;
    co_yield Ref<ManagedObject>(StartCoroutine(Ref<ManagedObject>(WaitForRealSeconds(1.0f).Get())).Get());
    if (Seconds(adRemaining) > 0)
        adTimer = StartCoroutine(Ref<ManagedObject>(CoAdTimer().Get()));
    else
        adTimer = nullptr;
}

// Run as a coroutine of its own, which the tick waits for: an enumerator yielded as it is only
// waits a frame.
ManagedCoroutine LabelManager::WaitForRealSeconds(float seconds)
{
    // Measured on the real clock, which runs on when the game's time scale is zero.
    const float start = VeltoEngine::Time::get_realtimeSinceStartup();
    while (VeltoEngine::Time::get_realtimeSinceStartup() < start + seconds)
        co_yield nullptr;
}

// Pays a random gift, sets the next wait and updates the labels. It does not test whether the gift
// is ready, so callers must do that first, and the scene must have a LabelInfo.
void LabelManager::ClaimGift()
{
    // Stops at 20, so from the twentieth claim on the last row used stays the same.
    if (giftCount <= 19)
        giftCount += 1;
    const int32_t r = VeltoEngine::Random::Range(1, 101);
    int32_t low = 0, high = 0;
    GiftRange(r, low, high);
    const int32_t amount = VeltoEngine::Random::Range(low, high);
    GameManager::instance->AddCoins(amount);
    GameManager::instance->SetGiftCountText(amount);
    // Uses the count after the increase: the first claim takes its wait from row 1, not row 0.
    const int32_t wait = WBManager::CellInt(WBManager::giftTable, giftCount, kGiftWaitColumn);
    now = GameClock::Now();
    giftReadyTime = AddSeconds(now, wait);
    giftRemaining = System::DateTime::op_Subtraction(giftReadyTime, now);
    // The text is rebuilt before the save, so both forms of the gift time agree when the save
    // runs.
    UpdateGiftReadyText();
    WBManager::SaveUserData();
    StartGiftTimer();
    LabelInfo* labels = LabelInfo::instance.Get();
    // Only a claim from the result's label swaps it for the countdown: one from the coin panel
    // would put the result's countdown on the home screen.
    if (Shown(labels->giftReadyLabel))
        Swap(labels->giftReadyLabel, labels->giftTimerLabel);
    // The gift may have reached the price: 300 coins plus 250 swaps in the prize label, while 100
    // plus 250 just lowers the number shown to 150.
    if (Shown(labels->coinsNeededLabel))
    {
        if (Coins() < kPrizeCoins)
            UpdateCoinsNeededLabel();
        else
            Swap(labels->coinsNeededLabel, labels->gachaLabel);
    }
}

// Hands two callbacks to the ad service. They are looked up by name with no parameters, so the
// strings must match the methods registered at the end.
void LabelManager::ShowAd()
{
    static Ref<System::Delegate> s_Failed;
    // The failure callback is made on first use and kept, while the success callback is created
    // for each call.
    if (!s_Failed)
        s_Failed = Ref<System::Delegate>(ManagedDelegateCreate(ManagedClassOf<VeltoEngine::Events::VeltoAction>(), this,
                                                               ManagedClassFindMethod(m_Class, "ShowAdFailedPopup", 0)));
    Ref<System::Delegate> succeeded(ManagedDelegateCreate(ManagedClassOf<VeltoEngine::Events::VeltoAction>(), this,
                                                          ManagedClassFindMethod(m_Class, "OnAdRewardSucceeded", 0)));
    AdSwitcherManager::ShowVideoAd(succeeded, s_Failed, -1);
}

void LabelManager::ShowAdFailedPopup() { GameManager::instance->uiManager->OpenPopup(POPUP_TYPE::AD_FAILED); }

// Pays the ad reward, swaps in the reward label and starts the wait for the next ad. An amount of
// 0 asks for a random one.
void LabelManager::GiveAdReward(int32_t amount)
{
    if (amount == 0)
        amount = VeltoEngine::Random::Range(150, 201);
    textBuilder = S("");
    LabelInfo* labels = LabelInfo::instance.Get();
    SetText(labels->adRewardText, "+" + std::to_string(amount));
    GameManager::instance->AddCoins(amount);
    WBManager::SaveUserData();
    Swap(labels->adReadyLabel, labels->adRewardLabel);
    if (Shown(labels->coinsNeededLabel))
    {
        // Same limit as in ClaimGift, written the other way round: 500 coins are enough.
        if (Coins() > kPrizeCoins - 1)
            Swap(labels->coinsNeededLabel, labels->gachaLabel);
        else
            UpdateCoinsNeededLabel();
    }
    now = GameClock::Now();
    // The next ad is ready 180 s from now. The time is kept in memory by this component, which
    // survives scene loads.
    adReadyTime = AddSeconds(now, kAdWaitSeconds);
    adRemaining = System::DateTime::op_Subtraction(adReadyTime, now);
    StartAdTimer();
}

// Enters the prize scene when the coins suffice, and otherwise puts the coins-needed label where
// the prize label was.
void LabelManager::GoToGacha()
{
    // Below the price no draw can run, so the prize machine is not entered.
    if (Coins() < kPrizeCoins)
    {
        LabelInfo* labels = LabelInfo::instance.Get();
        Show(labels->gachaLabel, false);
        labels->coinsNeededLabel->set_localPosition(labels->gachaLabel->get_localPosition());
        UpdateCoinsNeededLabel();
        Show(labels->coinsNeededLabel, true);
        return;
    }
    // Progress and stage state are saved before the load, which replaces the current scene.
    WBManager::SaveUserData();
    GameManager::instance->SaveStageState();
    VeltoEngine::Application::LoadLevel(S(kPrizeScene));
}

// Marks the game as rated when the page is opened. ShowResultLabels asks only in the not-rated
// state, so the prompt does not come back.
void LabelManager::OpenReviewPage()
{
    ratingState = S(GameLiterals::kRated);
    // Saved before the page opens, because the player leaves the game at that point.
    WBManager::SaveUserData();
    Swap(LabelInfo::instance->rateLabel, LabelInfo::instance->rateThanksLabel);
    VeltoEngine::Application::OpenURL(S(kReviewPage));
}

// Picks a first label (0 countdown, 1 gift ready, 2 ad ready) and a second one (3 prize scene, 4
// rating, 5 coins needed). It relies on Init and the timers for the remaining times.
void LabelManager::ShowResultLabels()
{
    LabelInfo::instance->HideAll();
    // A ready gift goes before a ready ad, and the countdown appears when neither is ready.
    if (Seconds(giftRemaining) <= 0)
        firstLabelKind = 1;
    else
        firstLabelKind = Seconds(adRemaining) <= 0 ? 2 : 0;
    if (Coins() >= kPrizeCoins)
        secondLabelKind = 3;
    else if (Cpp(ratingState) == GameLiterals::kNotRated && gamesSinceRatePrompt >= 7)
    {
        gamesSinceRatePrompt = 0;
        secondLabelKind = 4;
    }
    else
    {
        UpdateCoinsNeededLabel();
        secondLabelKind = 5;
    }
    BuildResultLabels();
}

// Early plays get one label in the middle: the first play shows the first label, the second play
// the second. Other counts show both, one above the other.
void LabelManager::BuildResultLabels()
{
    LabelInfo* labels = LabelInfo::instance.Get();
    const Ref<Transform> first = firstLabelKind == 0 ? labels->giftTimerLabel : firstLabelKind == 1 ? labels->giftReadyLabel : labels->adReadyLabel;
    const Ref<Transform> second = secondLabelKind == 3 ? labels->gachaLabel : secondLabelKind == 4 ? labels->rateLabel : labels->coinsNeededLabel;
    Golf::GameManager* game = GameManager::instance.Get();
    // Captures the raw pointer by value; the lambda is used within this call only.
    auto badge = [game](const Ref<Transform>& label) { game->AttachBadge(label->get_gameObject(), 158, -94, 0.01f); };
    // A missing preference reads as 1, so a new player is treated as on the first play.
    const int32_t plays = VeltoEngine::PlayerPrefs::GetInt(S(GameLiterals::kPrefPlayCount), 1);
    if (plays == 2)
    {
        second->set_localPosition(middleSlotPosition);
        Show(second, true);
        if (secondLabelKind == 3)
            badge(second);
        // The coroutine is started on the game manager. The last argument follows the layout: 1
        // for the first label alone, 3 for the second alone, 2 for both.
        StartOn(Ref<GameManager>(game), game->CoSetLabel(true, 3));
    }
    else if (plays == 1)
    {
        first->set_localPosition(middleSlotPosition);
        Show(first, true);
        if (firstLabelKind == 1)
            badge(first);
        StartOn(Ref<GameManager>(game), game->CoSetLabel(true, 1));
    }
    else
    {
        first->set_localPosition(upperSlotPosition);
        Show(first, true);
        // The badge marks the ad on the third play, as it marks the gift on the first and the
        // prize label on the second.
        if (firstLabelKind == 2 && plays == 3)
            badge(first);
        second->set_localPosition(lowerSlotPosition);
        Show(second, true);
        StartOn(Ref<GameManager>(game), game->CoSetLabel(true, 2));
    }
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
// ShowAd finds its callbacks by these method names, so renaming one here breaks the lookup there.
ManagedClassRegistration<LabelManager, MonoBehaviour> s_LabelManager(kGameImage, "", "LabelManager", [](ManagedClassBuilder<LabelManager>& c) {
    c.Field("giftCount", &LabelManager::giftCount)
        .Field("giftReadyText", &LabelManager::giftReadyText)
        .Field("ratingState", &LabelManager::ratingState)
        .Field("gamesSinceRatePrompt", &LabelManager::gamesSinceRatePrompt)
        .Field("giftReadyParts", &LabelManager::giftReadyParts)
        .Field("textBuilder", &LabelManager::textBuilder)
        .Field("firstLabelKind", &LabelManager::firstLabelKind)
        .Field("secondLabelKind", &LabelManager::secondLabelKind)
        .Field("upperSlotPosition", &LabelManager::upperSlotPosition)
        .Field("middleSlotPosition", &LabelManager::middleSlotPosition)
        .Field("lowerSlotPosition", &LabelManager::lowerSlotPosition)
        .Field("timersStopped", &LabelManager::timersStopped)
        .Field("initialised", &LabelManager::initialised)
        .Field("minutesText", &LabelManager::minutesText)
        .StaticField("instance", &LabelManager::instance)
        .Method("Awake", &LabelManager::Awake)
        .Method("OnDestroy", &LabelManager::OnDestroy)
        .Method("Init", &LabelManager::Init)
        .Method("ShowResultLabels", &LabelManager::ShowResultLabels)
        .Method("ClaimGift", &LabelManager::ClaimGift)
        .Method("ShowAd", &LabelManager::ShowAd)
        .Method("GiveAdReward", &LabelManager::GiveAdReward)
        .Method("OnAdRewardSucceeded", &LabelManager::OnAdRewardSucceeded)
        .Method("ShowAdFailedPopup", &LabelManager::ShowAdFailedPopup)
        .Method("GoToGacha", &LabelManager::GoToGacha)
        .Method("OpenReviewPage", &LabelManager::OpenReviewPage)
        .Method("UpdateCoinsNeededLabel", &LabelManager::UpdateCoinsNeededLabel)
        .Method("UpdateGiftReadyText", &LabelManager::UpdateGiftReadyText)
        .Method("CoGiftTimer", &LabelManager::CoGiftTimer)
        .Method("CoAdTimer", &LabelManager::CoAdTimer)
        .Method("WaitForRealSeconds", &LabelManager::WaitForRealSeconds);
});
} // namespace

namespace
{
void OnRoundEvent(RoundEvent event, RoundEventArgs& args)
{
    // Events can arrive before a manager has woken or after it is gone, and are then dropped.
    if (!LabelManager::instance)
        return;
    if (event == RoundEvent::LabelsReady)
        LabelManager::instance->Init();
    else if (event == RoundEvent::RoundOver && args.flag)
        LabelManager::instance->gamesSinceRatePrompt += 1;
}
// Subscribes during static initialisation; the order value places this listener among the others
// for the same event.
[[maybe_unused]] const bool s_Subscribed = (SubscribeRoundEvents(RoundListenerOrder::Labels, &OnRoundEvent), true);
} // namespace

VELTO_GAME_UNIT(LabelManager)
