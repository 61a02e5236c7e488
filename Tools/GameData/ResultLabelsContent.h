// The result screen's labels on the play canvas, wired to LabelInfo (after the play canvas is made).
#pragma once

#include "Game/Screens/UIManager.h"
#include "Tools/GameData/SceneBuilder.h"

void AddResultLabels(SceneBuilder& b, const Ref<Golf::UIManager>& ui);

// The labels' holder on the canvas (y), and the label manager's upper, middle and lower slots in
// it: 440 x 50 labels between the best score (down to y 160) and the result's buttons (from 10).
inline constexpr float kResultLabelHolderY = 150.0f;
inline constexpr float kResultLabelSlots[3] = {-50.0f, -80.0f, -110.0f};
