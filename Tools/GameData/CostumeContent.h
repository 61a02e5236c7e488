// The built-in costume, unlock-condition and gift tables of the bundle, as tab-separated text, and
// the play scene's costume wearing.
#pragma once

#include <vector>

#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Screens/Costumes.h"
#include "Tools/GameData/SceneBuilder.h"

namespace Velto
{
class Material;
}

// Costumes by id: name, unlock condition (condition rows; "1" marks the prize machine), colour set,
// effect index, store position, capsule rank and prize weight.
const char* CostumeTableText();
// Condition rows 0-14: the threshold and two more values, the description format and the costume.
const char* ConditionTableText();
// Gift rows 0-20: the seconds to the next gift after that many claims.
const char* GiftTableText();

struct CostumeWearingParts
{
    Ref<Golf::ParticleManager> particles;
    Ref<Golf::BallManager> ball;
    // The figure's material, which takes the worn costume's texture.
    Velto::Material* figureMaterial;
    // The costume sprites in id order: their textures are the costume textures.
    std::vector<Sprite*> costumeSprites;
};
// Wires the costume manager (made early, so it is awake when the round applies the worn costume):
// the costume textures, the colour sets' colours, the tinted background systems, and one ball
// effect per trail index under the manager's object until a costume takes it onto the ball.
void AddCostumeWearing(SceneBuilder& b, const Ref<Golf::CostumeManager>& costumes, const CostumeWearingParts& parts);
