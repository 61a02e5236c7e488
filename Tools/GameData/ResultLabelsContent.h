// The result screen's labels on the play canvas, wired to LabelInfo (after the play canvas is made).
#pragma once

#include "Game/Screens/UIManager.h"
#include "Tools/GameData/SceneBuilder.h"

void AddResultLabels(SceneBuilder& b, const Ref<Golf::UIManager>& ui);

// The label manager's upper, middle and lower slots under the labels' holder (canvas y 150,
// PlayCanvas::kResultLabelsY): 440 x 50 panels between the best score (down to y 160) and the
// result's buttons (from 10), one in the middle or two, upper and lower.
inline constexpr float kResultLabelSlots[3] = {-50.0f, -80.0f, -110.0f};
// A label's panel lies this far from the label's origin, which the label manager puts in its
// slots: the badge it gives a label at (158, -94) then sits on the panel's upper right corner.
inline constexpr float kResultLabelPanelX = -32.0f;
inline constexpr float kResultLabelPanelY = -124.0f;
