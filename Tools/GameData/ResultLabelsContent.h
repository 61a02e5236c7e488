// The result screen's labels on the play canvas, wired to LabelInfo (after the play canvas is made).
#pragma once

#include "Game/Screens/UIManager.h"
#include "Tools/GameData/SceneBuilder.h"

void AddResultLabels(SceneBuilder& b, const Ref<Golf::UIManager>& ui);
