// The tutorial scene's own texts: its buttons' names, the triggers and states of its animators and
// the free-coin roll's closing text. The bundle writer and the tests take them from here.
#pragma once

namespace TutorialLiterals
{
// The buttons, numbered 0 to 5: the start button, then buttons 1 to 5 (the step pop-up's close,
// the free coin, the start of the game, the quit pop-up's confirm and cancel).
inline constexpr const char* kButtonNames[6] = {"TutorialStart", "StepClose", "FreeCoin", "StartGame", "QuitYes", "QuitNo"};

// Animator triggers. The idle trigger is the figure's trigger 0.
inline constexpr const char* kTitleIn = "TitleIn";
inline constexpr const char* kTitleOut = "TitleOut";
inline constexpr const char* kTitleUp = "TitleUp";
inline constexpr const char* kStartPress = "Pressed";
inline constexpr const char* kIdle = "Normal";
inline constexpr const char* kFreeCoinPanelOpen = "Open";
inline constexpr const char* kCoinTrigger = "Coin";
inline constexpr const char* kRollTrigger = "Roll";

// The closing animation's state.
inline constexpr const char* kFinishState = "Finish";
// The free-coin roll's text once it stops.
inline constexpr const char* kFreeCoinResult = "+100";
} // namespace TutorialLiterals
