// The play scene's weather and effects in the bundle: ten clouds with the wind sign, the splatters
// and the splash, the background, hit and trail particle systems, the effect objects the scripts
// show (the new best, the fifth effect, the perfect dwarf, the gained lives, the wind), and the
// hole effects' parts.
#pragma once

#include <cstdint>
#include <functional>

#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/Weather.h"
#include "Tools/GameData/ParticleLooks.h"

class GameObject;
class Object;
class ParticleSystem;

struct WeatherContentKit
{
    // Makes a game object at (x, y) under parent (none for a root).
    std::function<GameObject&(const char* name, float x, float y, GameObject* parent)> make;
    // Draws a square or a disc of one colour on the object, width by height units.
    std::function<void(GameObject& go, uint8_t r, uint8_t g, uint8_t b, bool disc, float width, float height, int order)> draw;
    // Draws a picture of size pixels a side on the object, width by height units, each pixel's
    // RGBA written by pixel (rows from the bottom).
    std::function<void(GameObject& go, int size, const std::function<void(int x, int y, uint8_t* rgba)>& pixel, float width,
                       float height, int order)>
        drawPicture;
    // Adds a drawn particle system of the look to the object.
    std::function<ParticleSystem&(GameObject& go, const ParticleLook& look)> particles;
    // The object the weather follows, so it stays in view: the main camera.
    GameObject* camera;
    // Stores an asset (the wind sign's clips) with the scene.
    std::function<void(::Object& asset)> addAsset;
};

struct WeatherScripts
{
    Ref<Golf::CloudManager> clouds;
    Ref<Golf::StageManager> stage;
    Ref<Golf::ParticleManager> particles;
    Ref<Golf::SplatterManager> splatter;
    Ref<Golf::Ball_Lenth> trail;
    Ref<Golf::BallManager> ball;
    Ref<Golf::fx_Effect> holeEffect;
    Ref<Golf::fx_Effect> perfectEffect;
    Ref<Golf::fx_CoinSet> coinSet;
};

void AddWeatherContent(const WeatherContentKit& kit, const WeatherScripts& scripts);
