#include "Tools/GameData/WeatherContent.h"

#include <cmath>
#include <string>
#include <utility>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tools/GameData/ParticleLooks.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace
{
template<class T>
T& Add(GameObject& go)
{
    T* component = Object::Produce<T>();
    component->Reset();
    go.AppendComponentNoMessages(component);
    return *component;
}
template<class T>
Ref<T> Wrap(Object& object)
{
    return Ref<T>(static_cast<T*>(GetScriptingObject(&object)));
}
Ref<VeltoEngine::GameObject> Hidden(GameObject& go)
{
    go.SetSelfActiveFlag(false);
    return Wrap<VeltoEngine::GameObject>(go);
}

// Where the weather sits in the camera's view (the camera's size script shows about 15.5 units up
// and down from its centre and 9 to each side on a tall screen): rain and snow start above the top
// edge, fireflies and leaves hover over the turf, whose top is 3.5 below the camera's home.
constexpr float kWeatherDepth = 9.0f;
constexpr float kWeatherTop = 16.5f;
constexpr float kWeatherWidth = 20.0f;
constexpr float kFieldBand = -0.5f;
// The view's places of the result's score and the life icons.
constexpr float kBestHeight = 9.0f;
constexpr float kLifeIcon2X = -5.9f, kLifeIcon3X = -4.0f, kLifeIconY = 13.5f;
// The wind sign's arrow: its picture's side, its width (its height is half that) and where its
// head starts, as a fraction of the width.
constexpr int kWindArrowPixels = 64;
constexpr float kWindArrowWidth = 1.8f;
constexpr float kWindArrowHeadStart = 0.6f;

// A stopped particle system of the look on its own object at (x, y) under parent, hidden unless it
// is to run from the start.
Ref<VeltoEngine::ParticleSystem> Particles(const WeatherContentKit& kit, const std::string& name, const ParticleLook& look,
                                           GameObject* parent, float x, float y, bool active)
{
    GameObject& go = kit.make(name.c_str(), x, y, parent);
    if (parent == kit.camera)
        go.FindTransform()->SetLocalPosition(Vector3f(x, y, kWeatherDepth));
    ParticleSystem& system = kit.particles(go, look);
    go.SetSelfActiveFlag(active);
    return Wrap<VeltoEngine::ParticleSystem>(system);
}

// A hidden effect object drawn as a particle system that plays when the object is activated.
Ref<VeltoEngine::GameObject> Effect(const WeatherContentKit& kit, const char* name, const ParticleLook& look, GameObject* parent,
                                    float x, float y)
{
    return Particles(kit, name, look, parent, x, y, false)->get_gameObject();
}

// The wind value's drift along x: none, then levels 1-3 toward -x and toward +x.
float WindDrift(int wind, float perLevel)
{
    if (wind >= 1 && wind <= 3)
        return -perLevel * float(wind);
    if (wind >= 4 && wind <= 6)
        return perLevel * float(wind - 3);
    return 0.0f;
}

// One background system per wind value, drifting with it.
Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> Systems(const WeatherContentKit& kit, const char* name, ParticleLook look,
                                                             float perLevel)
{
    constexpr int kWindValues = 7;
    auto array = System::Array<Ref<VeltoEngine::ParticleSystem>>::New(kWindValues);
    const float still = look.driftX;
    for (int i = 0; i < kWindValues; ++i)
    {
        look.driftX = still + WindDrift(i, perLevel);
        (*array)[i] = Particles(kit, name + std::to_string(i), look, kit.camera, 0, kFieldBand, false);
    }
    return array;
}

ParticleLook FireflyLook()
{
    ParticleLook look;
    // Mint, so that no blend with the trail's orange comes near the aim dots' yellow.
    look.r = 160;
    look.g = 255;
    look.b = 140;
    look.size = 0.3f;
    look.lifetime = 4.0f;
    look.rate = 10.0f;
    look.shape = ParticleLook::Shape::Box;
    look.boxX = kWeatherWidth;
    look.boxY = 6.0f;
    look.jitterX = look.jitterY = 0.25f;
    look.fadeIn = true;
    look.maxParticles = 80;
    return look;
}

ParticleLook NinjaLeafLook()
{
    ParticleLook look;
    look.r = 170;
    look.g = 80;
    look.b = 200;
    look.size = 0.35f;
    look.lifetime = 5.0f;
    look.rate = 8.0f;
    look.shape = ParticleLook::Shape::Box;
    look.boxX = kWeatherWidth;
    look.boxY = 8.0f;
    look.driftY = -0.6f;
    look.jitterX = look.jitterY = 0.2f;
    look.fadeIn = true;
    look.maxParticles = 40;
    return look;
}

// Rain and snow fall in their own axes from above the view, so their lean tilts the fall; the
// costume's colour set gives their colour.
ParticleLook RainLook()
{
    ParticleLook look;
    look.size = 0.12f;
    look.lifetime = 3.0f;
    look.rate = 100.0f;
    look.shape = ParticleLook::Shape::Box;
    look.boxX = kWeatherWidth;
    look.boxY = 0.5f;
    look.driftY = -11.0f;
    look.jitterY = 1.5f;
    look.stretch = true;
    look.maxParticles = 400;
    return look;
}

ParticleLook SnowLook()
{
    ParticleLook look;
    look.texture = ParticleLook::Texture::Flake;
    look.size = 0.3f;
    look.lifetime = 13.0f;
    look.rate = 25.0f;
    look.shape = ParticleLook::Shape::Box;
    look.boxX = kWeatherWidth;
    look.boxY = 0.5f;
    look.driftY = -2.5f;
    look.jitterX = look.jitterY = 0.3f;
    look.maxParticles = 400;
    return look;
}

// The burst of a perfect hole-in; the costume's colour set gives its colour.
ParticleLook HitLook()
{
    ParticleLook look;
    look.size = 0.45f;
    look.lifetime = 1.0f;
    look.speed = 3.0f;
    look.burst = 30;
    look.looping = false;
    look.shape = ParticleLook::Shape::Circle;
    look.radius = 0.3f;
    look.order = kBurstOrder;
    return look;
}
Ref<System::Array<Ref<VeltoEngine::Transform>>> Clouds(const WeatherContentKit& kit, const char* name, int count, float scale)
{
    auto array = System::Array<Ref<VeltoEngine::Transform>>::New(count);
    for (int i = 0; i < count; ++i)
    {
        GameObject& cloud = kit.make((name + std::to_string(i)).c_str(), 0, 0, nullptr);
        kit.draw(cloud, 250, 250, 255, true, 2.4f * scale, 1.2f * scale, -5);
        cloud.SetSelfActiveFlag(false);
        (*array)[i] = Wrap<VeltoEngine::Transform>(*cloud.FindTransform());
    }
    return array;
}
// The wind sign's arrow, pointing to +x: a shaft over the left three fifths, the head's triangle
// over the rest, its base the picture's full height.
void WindArrowPixel(int x, int y, uint8_t* rgba)
{
    const float u = (x + 0.5f) / kWindArrowPixels, v = std::fabs((y + 0.5f) / kWindArrowPixels - 0.5f);
    const bool head = u >= kWindArrowHeadStart && v <= 0.5f * (1.0f - u) / (1.0f - kWindArrowHeadStart);
    const bool shaft = u < kWindArrowHeadStart && v <= 0.17f;
    rgba[0] = 235, rgba[1] = 90, rgba[2] = 60;
    rgba[3] = head || shaft ? 255 : 0;
}
} // namespace

void AddWeatherContent(const WeatherContentKit& kit, const WeatherScripts& s)
{
    s.clouds->stageManager = s.stage;
    s.clouds->lowCloudsA = Clouds(kit, "LowCloudA", 3, 1.0f);
    s.clouds->lowCloudsB = Clouds(kit, "LowCloudB", 2, 0.8f);
    s.clouds->highCloudsA = Clouds(kit, "HighCloudA", 3, 1.2f);
    s.clouds->highCloudsB = Clouds(kit, "HighCloudB", 2, 0.9f);
    // The sign is an arrow pointing to +x, drawn on a child: the clouds give the sign itself its
    // facing as its scale (-1 for a leftward wind), which the child's drawn size would replace.
    GameObject& sign = kit.make("WindSign", 0, 0, nullptr);
    kit.drawPicture(kit.make("WindArrow", 0, 0, &sign), kWindArrowPixels, WindArrowPixel, kWindArrowWidth, kWindArrowWidth * 0.5f, 6);
    // The sign sways in the wind, quicker and wider for each level: the clips the clouds play by
    // the level's name. They turn the sign only (its facing is its scale, its place its position).
    Animation& signAnimation = Add<Animation>(sign);
    signAnimation.SetPlayAutomatically(false);
    const struct
    {
        const char* name;
        float period, degrees;
    } sways[] = {{"WindLevel1", 1.2f, 6.0f}, {"WindLevel2", 0.8f, 10.0f}, {"WindLevel3", 0.5f, 15.0f}};
    for (const auto& sway : sways)
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->Reset();
        clip->SetName(sway.name);
        clip->SetLegacy(true);
        clip->SetWrapMode(2);
        const float half = sway.degrees * 3.14159265f / 360.0f;
        QuaternionCurve turn;
        for (const auto& key : {std::pair<float, float>{0.0f, -half}, {sway.period * 0.5f, half}, {sway.period, -half}})
            turn.curve.AddKey(KeyframeTpl<Quaternionf>(key.first, Quaternionf(0, 0, std::sin(key.second), std::cos(key.second))));
        clip->GetRotationCurves().push_back(turn);
        kit.addAsset(*clip);
        signAnimation.GetAnimations().push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
    }
    s.clouds->windSign = Wrap<VeltoEngine::Animation>(signAnimation);
    sign.SetSelfActiveFlag(false);
    s.clouds->windEffect = Effect(kit, "WindEffect", WindStreaksLook(), kit.camera, 0, 0);

    s.splatter->splatterEffects = System::Array<Ref<VeltoEngine::GameObject>>::New(3);
    for (int i = 0; i < 3; ++i)
    {
        GameObject& mark = kit.make(("Splatter" + std::to_string(i)).c_str(), 0, 0, nullptr);
        kit.draw(mark, 120, 90, 50, true, 0.5f, 0.2f, 4);
        (*s.splatter->splatterEffects)[i] = Hidden(mark);
    }
    GameObject& splash = kit.make("Splash", 0, 0, nullptr);
    kit.draw(splash, 90, 160, 240, true, 0.8f, 0.5f, 6);
    s.splatter->splashEffect = Hidden(splash);

    // The new best bursts above the result's score; the dwarf's sparkles are moved to the camera's
    // centre by their script; the life pluses rise by the second and third life icons (top left).
    s.particles->firstEffect = Effect(kit, "BestEffect", BestFireworksLook(), kit.camera, 0, kBestHeight);
    s.particles->fifthEffect = Effect(kit, "FifthEffect", FifthSparklesLook(), kit.camera, 0, kFieldBand);
    s.particles->perfectEffect = Effect(kit, "PerfectDwarfEffect", PerfectSparklesLook(), nullptr, 0, 0);
    s.particles->lifeGainEffect2 = Effect(kit, "LifeGainEffect2", LifeGainLook(), kit.camera, kLifeIcon2X, kLifeIconY);
    s.particles->lifeGainEffect3 = Effect(kit, "LifeGainEffect3", LifeGainLook(), kit.camera, kLifeIcon3X, kLifeIconY);
    s.particles->fireflyEffects = Systems(kit, "Fireflies", FireflyLook(), 0.35f);
    s.particles->ninjaEffects = Systems(kit, "NinjaLeaves", NinjaLeafLook(), 0.7f);
    s.particles->rainEffect = Particles(kit, "Rain", RainLook(), kit.camera, 0, kWeatherTop, false);
    s.particles->snowEffect = Particles(kit, "Snow", SnowLook(), kit.camera, 0, kWeatherTop, false);
    s.particles->hitEffect = Particles(kit, "HitParticles", HitLook(), nullptr, 0, 0, true);

    AttachBallTrail(kit.particles, s.trail, *static_cast<GameObject*>(s.ball->get_gameObject()->m_CachedPtr));
    for (const Ref<Golf::fx_Effect>* effect : {&s.holeEffect, &s.perfectEffect})
    {
        (*effect)->fireworks = System::Array<Ref<VeltoEngine::GameObject>>::New(0);
        AttachHoleSparks(kit.particles, [&](const char* name, GameObject& parent) -> GameObject& { return kit.make(name, 0, 0, &parent); }, *effect);
    }
    s.coinSet->anchor = Wrap<VeltoEngine::Transform>(*kit.make("CoinAnchor", 0, 0, nullptr).FindTransform());
    s.coinSet->coins = System::Array<Ref<VeltoEngine::GameObject>>::New(0);
}
