// The tutorial scene's numbers: its two pop-up kinds (TUIManager::OpenPopup and the stored
// openPopupKind), its buttons by their place in TutorialLiterals::kButtonNames, and its steps
// (TutorialManager::step).
#pragma once

#include <cstdint>

namespace Golf
{
// Numbered as the play scene's quit and first-game pop-ups (POPUP_TYPE).
namespace TutorialPopup
{
enum : int32_t { Quit = 3, Step = 4 };
}
// -1 is a name that is no tutorial button; 1 to 5 have coloured backgrounds.
namespace TutorialButton
{
enum : int32_t { None = -1, Start = 0, StepClose, FreeCoin, StartGame, QuitYes, QuitNo, Count };
}
// The title, the three shooting steps (one on each ground) and the closing step.
namespace TutorialStep
{
enum : int32_t { Title = 0, FirstShot = 1, SecondShot = 2, LastShot = 3, Finish = 4 };
}
} // namespace Golf
