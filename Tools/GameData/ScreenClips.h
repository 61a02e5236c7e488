// The controllers of the play canvas's animators, shared by the bundle writer's canvas and the
// tests' one: the screens whose clips carry the relayed events (the coin panel's entry shows the
// gift, the gift box opens into the free-coin roll, the roll's end stops it, the practice ticket
// is used as it flies off, the costume pop-up's exit hides it), the coin counter's pop and the
// logo leaving at play start; any other name is a plain trigger
// controller (with a shown path: state 0 shows that child, the others hide it).
#pragma once

#include <string>
#include <vector>

#include "Game/GameLiterals.h"
#include "Tools/GameData/TriggerController.h"

namespace screenclips
{
// Controller names the canvas gives these animators; their states are the triggers the screens
// fire.
inline constexpr const char* kCoinPanelController = "CoinPanel";
inline constexpr const char* kGiftBoxController = "GiftBox";
inline constexpr const char* kFreeCoinRollController = "FreeCoinRoll";
inline constexpr const char* kCoinCounterController = "CoinCounter";
inline constexpr const char* kPracticeTicketController = "PracticeTicket";
// The home screen's logo, shown until play starts; the score takes its place at once.
inline constexpr const char* kTitleLogoController = "TitleLogo";
inline constexpr const char* kLogo = "Logo";
// The costume pop-up's animator sits on its manager's object, the panel below it; its show and
// hide triggers.
inline constexpr const char* kCostumePopupController = "CostumeGetPopup";
inline constexpr const char* kCostumePanel = "CostumeGetPanel";
inline constexpr const char* kPopupShow = "PopupShow";
inline constexpr const char* kPopupHide = "PopupHide";
// The animated children below each animator.
inline constexpr const char* kGiftContent = "Gift";
inline constexpr const char* kBox = "Box";
inline constexpr const char* kRollCoin = "RollCoin";
inline constexpr const char* kCoinIcon = "CoinIcon";
inline constexpr const char* kTicket = "Ticket";
// When the events come, in seconds into their clips.
inline constexpr float kGiftShown = 0.25f;
inline constexpr float kGiftOpens = 0.7f;
inline constexpr float kRollStops = 1.5f;
inline constexpr float kTicketUsed = 0.2f;

inline AnimatorController& Controller(const char* name, const std::vector<const char*>& states, const char* shownPath,
                                      std::vector<AnimationClip*>& made)
{
    using namespace GameLiterals;
    const std::string n(name);
    auto clip = [&](const char* state, float length, const std::vector<ClipTrack>& tracks,
                    const std::vector<ClipEvent>& events = {}) {
        made.push_back(&MakeTrackClip((n + "." + state).c_str(), length, tracks, events));
        return made.back();
    };
    // The coin panel comes in (its only state plays each time the panel is shown) and shows the
    // gift as it settles.
    if (n == kCoinPanelController)
        return MakeTriggerController(name, {kAppear}, 1,
                                     {clip(kAppear, 0.3f, {ScaleTrack(kGiftContent, {{0.6f, 0.6f, 1}, {1.1f, 1.1f, 1}, {1, 1, 1}})},
                                           {{kGiftShown, "GiftObjectEvent"}})});
    // The claimed gift: the box pops up, shakes and bursts open, which starts the free-coin roll,
    // then goes back to nothing.
    if (n == kGiftBoxController)
        return MakeTriggerController(
            name, {kPlayerNormalState, kGiftTrigger}, 0,
            {clip(kPlayerNormalState, 1.0f, {ActiveTrack(kBox, false)}),
             clip(kGiftTrigger, 1.0f,
                  {ScaleTrack(kBox, {{0, 0, 1}, {1.2f, 1.2f, 1}, {1, 1, 1}, {1.15f, 0.9f, 1}, {1.6f, 1.6f, 1}, {0, 0, 1}}),
                   ActiveTrack(kBox, true)},
                  {{kGiftOpens, "FreeCoinEffectEvent"}})},
            {false, true});
    // The roll: a coin spins over the panel's number until the roll's end stops it; the screen
    // then fires the normal state, which hides the coin.
    if (n == kFreeCoinRollController)
        return MakeTriggerController(
            name, {kPlayerNormalState, kFreeCoinRoll}, 0,
            {clip(kPlayerNormalState, 1.0f, {ActiveTrack(kRollCoin, false)}),
             clip(kFreeCoinRoll, kRollStops,
                  {ScaleTrack(kRollCoin, {{1, 1, 1}, {-1, 1, 1}, {1, 1, 1}, {-1, 1, 1}, {1, 1, 1}, {-1, 1, 1}, {1, 1, 1}}),
                   ActiveTrack(kRollCoin, true)},
                  {{kRollStops, "FreeCoinStopEvent"}})});
    // The coin counter pops: the counter (which the free-coin close shrinks to nothing) comes back
    // at full size and its icon swells and settles. At rest it is held at full size, so a counter
    // shrunk while the top bar was hidden is whole again when the bar comes in.
    if (n == kCoinCounterController)
        return MakeTriggerController(
            name, {kPlayerNormalState, kCoinTrigger}, 0,
            {clip(kPlayerNormalState, 1.0f, {ScaleTrack("", {{1, 1, 1}, {1, 1, 1}})}), clip(kCoinTrigger, 0.4f,
                           {ScaleTrack("", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}),
                            ScaleTrack(kCoinIcon, {{1, 1, 1}, {1.6f, 1.6f, 1}, {0.9f, 0.9f, 1}, {1, 1, 1}})})},
            {false, true});
    // Practice start: the ticket flies up off the practice button and is used as it leaves.
    if (n == kPracticeTicketController)
        return MakeTriggerController(
            name, {kPlayerNormalState, kLeave}, 0,
            {clip(kPlayerNormalState, 1.0f, {ActiveTrack(kTicket, false)}),
             clip(kLeave, 0.6f,
                  {PositionTrack(kTicket, {{0, 0, 0}, {0, 60, 0}, {0, 160, 0}}),
                   ScaleTrack(kTicket, {{1, 1, 1}, {1.3f, 1.3f, 1}, {0, 0, 1}}), ActiveTrack(kTicket, true)},
                  {{kTicketUsed, "UseTicketEvent"}})});
    // The costume pop-up swells in; going it shrinks away and its end hides the panel.
    if (n == kCostumePopupController)
        return MakeTriggerController(
            name, {"Idle", kPopupShow, kPopupHide}, 1,
            {nullptr, clip(kPopupShow, 0.3f, {ScaleTrack(kCostumePanel, {{0.3f, 0.3f, 1}, {1.1f, 1.1f, 1}, {1, 1, 1}})}),
             clip(kPopupHide, 0.3f, {ScaleTrack(kCostumePanel, {{1, 1, 1}, {1.1f, 1.1f, 1}, {0, 0, 1}})}, {{0.3f, "HidePanel"}})});
    // The logo goes in the frame play starts, without a blend, so it is never drawn under the
    // score that comes in where it stood.
    if (n == kTitleLogoController)
        return MakeShowingTriggerController(name, {kPlayerNormalState, kPlayButtonTrigger}, kLogo, made, 0.0f);
    if (shownPath)
        return MakeShowingTriggerController(name, states, shownPath, made);
    return MakeTriggerController(name, states, 0);
}
} // namespace screenclips
