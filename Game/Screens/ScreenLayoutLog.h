// A developer's view of the screen layout: with VELTO_GAME_LAYOUT_FILE naming a file, the canvas
// this sits on appends the screen rects (pixels, origin at the bottom left) of its active buttons
// (the screens' relayed ones and click buttons) and of its marked parts (the logo, the score, the
// best score, the snapshot card, the badge; the prize machine's coins, draw hint and result panel)
// in every frame where they differ from the last ones written, so a layout can be checked at each
// screen size.
// Without the variable it does nothing. A block:
//   frame <n> <canvas>
//   screen <width> <height>
//   button|part <name> <canvas child it lies under> <left> <bottom> <right> <top> <alpha>
//   end
#pragma once

#include <string>

#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
inline constexpr const char* kLayoutFileVariable = "VELTO_GAME_LAYOUT_FILE";
// The parts reported beside the buttons, by object name.
inline constexpr const char* kLayoutParts[] = {"Logo", "ScoreText", "BestScoreText", "Preview", "Badge", "CoinsText", "DrawHint", "ResultPanel"};

struct ScreenLayoutLog : VeltoEngine::MonoBehaviour
{
    void LateUpdate();

private:
    std::string m_Last;
    bool m_Refused = false;
};
} // namespace Golf
