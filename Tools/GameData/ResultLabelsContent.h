// The result screen's labels on the play canvas, wired to LabelInfo (after the play canvas is made).
#pragma once

#include "Game/Screens/UIManager.h"
#include "Tools/GameData/SceneBuilder.h"

void AddResultLabels(SceneBuilder& b, const Ref<Golf::UIManager>& ui);

// The label manager's upper, middle and lower slots under the labels' holder (canvas y 150,
// PlayCanvas::kResultLabelsY): 440 x 50 labels between the best score (down to y 160) and the
// result's buttons (from 10).
inline constexpr float kResultLabelSlots[3] = {-50.0f, -80.0f, -110.0f};
