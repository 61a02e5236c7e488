// The costumes' generated pictures and the store's lock look: one sprite per costume of the
// bundle's costume table (a figure in its colour set's two colours), a picture card per costume,
// the padlock and score badge, and the locked material that draws a costume not yet owned dark.
#pragma once

#include <vector>

#include "Game/Gameplay/Characters.h"
#include "Tools/GameData/SceneBuilder.h"

class Sprite;
namespace Velto
{
class Material;
}

// Puts an image container holding the costume sprites ("Costume_00", "Costume_01", ... so that
// ordinal order is id order) and pictures ("00_Card", ...) on the persistent root and hands it to
// the root's manager.
// The costume sprites are answered in id order.
std::vector<Sprite*> AddCostumeImages(SceneBuilder& b, GameObject& root, const Ref<Golf::DontDestroyManager>& manager);

struct StoreLockLook
{
    Velto::Material* lockedMaterial;
    Sprite* padlock;
    Sprite* scoreBadge;
};
// The locked material (the built-in UI shader with a dark tint) and the two lock pictures, stored
// with the scene's assets.
StoreLockLook MakeStoreLockLook(SceneBuilder& b);
