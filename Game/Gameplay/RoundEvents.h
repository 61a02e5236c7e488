// What a round tells the rest of the game. Gameplay raises these and never calls a screen: the
// screens, the sound, the save files and the costumes subscribe. Delivery is at once, inside the
// raise, to every listener in the fixed order of RoundListenerOrder (then in subscription order),
// so a round does the same work in the same order as when gameplay made the calls itself.
#pragma once

#include <cstdint>
#include <vector>

#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/ScreenIds.h"
#include "Game/Gameplay/ScreenRefs.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace Golf
{
enum class RoundEvent : int32_t
{
    // The round.
    ShotTaken,        // the swing struck the ball (value: its sound)
    LastShotCaptured, // a shot on the last life is pictured (snapshot)
    Holed,            // a hole-in paid its coins (value: coins now)
    LifeWon,          // a perfect hole-in gave a life back
    BallOut,          // a life was lost
    RoundOver,        // the result shows; flag: the game just ended (progress saved; reply: costume worn)
    GameCounted,      // one more finished game this session
    BestSnapshotShown, // the best shot's picture (snapshot)
    NewBestShown,     // the dwarfs celebrate a new best
    // The play scene and its tables.
    SceneOpened,      // the saved tables load
    SaveWanted,       // the user table is written
    TableRefused,     // the design table `table` (name, column) takes its built-in copy; reply flag: it did
    // The play screens.
    ScoreShown,       // the score text is due
    BestShown,        // the best score text is due
    CoinsShown,       // value: coins
    GiftCountShown,   // value: gift count
    ElementShown,     // value: UITYPE, flag: shown
    PopupOpened,      // value: POPUP_TYPE
    PopupsHeld,       // flag: no pop-up may open (a tutorial runs)
    PlayModeShown,    // value: UI_ANIM_TYPE
    TitleFaded,       // the title background clears (flag: at once, else faded)
    AdGodLeaves,      // the continue offer's character leaves (flag: its panel closes)
    HudEntered,       // the top bar slides in
    BackgroundTinted, // color
    WindHinted,       // the wind hint of a practice round
    PracticeBanner,   // flag: shown; hiding it also hides the result screens and leave animations
    BadgeAttached,    // object, position: the new-costume badge
    CharacterCue,     // value: CharacterCue, an animation event the screens act on
    // Sound and music.
    SoundCue,         // value: the effect
    MusicStarted,
    WaterfallFaded,   // flag: in
    WaterfallMuted,
    // Costumes, labels, store.
    CostumeCondition, // value: COSTUME_UNLOCK_CONDITION_TYPE, detail: its count
    CostumeWorn,      // the saved costume is put on
    LabelsReady,      // the labels start
    StoreCentered,    // object: the store item in the centre
    StoreSlotNamed,   // object: a store slot; reply text: its costume's name, if it holds one
};

// The animation events of the characters that reach the screens.
enum class CharacterCue : int32_t
{
    ScoreText, GiftObject, CoinAnim, FreeCoinEffect, FreeCoinStop, UseTicket
};

struct RoundEventArgs
{
    int32_t value = 0;
    int32_t detail = 0;
    bool flag = false;
    VeltoEngine::Color color = VeltoEngine::Color(0, 0, 0, 0);
    VeltoEngine::Vector3 position = VeltoEngine::Vector3(0, 0, 0);
    Ref<VeltoEngine::GameObject> object;
    // The screens the raiser is wired to (null: the scene's own).
    UIManager* screens = nullptr;
    Snapshot* snapshot = nullptr;
    // TableRefused.
    Table* table = nullptr;
    const char* name = nullptr;
    const char* column = nullptr;
    // Replies.
    int32_t best = 0;
    int32_t coins = 0;
    int32_t costume = 0;
    Ref<ManagedString> text;
};

// Listeners run in this order; each subscribes once, when its unit starts.
enum class RoundListenerOrder : int32_t
{
    Tables, Sound, Costumes, Labels, Screens, Snapshot, Store
};

typedef void (*RoundListener)(RoundEvent event, RoundEventArgs& args);

// Listeners by order; the game has one (below), a test may keep its own.
class RoundEventBus
{
public:
    void Subscribe(RoundListenerOrder order, RoundListener listener);
    void Raise(RoundEvent event, RoundEventArgs& args) const;

private:
    struct Subscription
    {
        RoundListenerOrder order;
        RoundListener listener;
    };
    std::vector<Subscription> m_Subscriptions;
};

// The game's bus.
void SubscribeRoundEvents(RoundListenerOrder order, RoundListener listener);
void RaiseRoundEvent(RoundEvent event, RoundEventArgs& args);
inline void RaiseRoundEvent(RoundEvent event, RoundEventArgs&& args = {}) { RaiseRoundEvent(event, args); }

// An event for the screens one raiser is wired to, with its value and flag.
inline void RaiseOn(UIManager* screens, RoundEvent event, int32_t value = 0, bool flag = false)
{
    RoundEventArgs args;
    args.screens = screens;
    args.value = value;
    args.flag = flag;
    RaiseRoundEvent(event, args);
}
inline void ShowElement(UIManager* screens, int32_t element, bool shown)
{
    RaiseOn(screens, RoundEvent::ElementShown, element, shown);
}
inline void CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE type, int32_t count)
{
    RoundEventArgs args;
    args.value = static_cast<int32_t>(type);
    args.detail = count;
    RaiseRoundEvent(RoundEvent::CostumeCondition, args);
}
} // namespace Golf
