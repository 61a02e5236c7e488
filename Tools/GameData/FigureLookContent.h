// The play-scene figure's parts that the worn costume recolours: its shirt (torso and arm) takes
// the colour set's first colour through the costume manager's first set material, its cap the
// second through the second set material; the parts are drawn white under those materials.
#pragma once

#include "Game/Screens/Costumes.h"

class GameObject;
class SceneBuilder;

// After the figure's parts are built.
void AddFigureLook(SceneBuilder& b, GameObject& figure, const Ref<Golf::CostumeManager>& costumes);
