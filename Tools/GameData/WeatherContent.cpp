#include "Tools/GameData/WeatherContent.h"

#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Particles/ParticleSystem.h"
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

// A stopped particle system on its own object, hidden unless it is to run from the start.
Ref<VeltoEngine::ParticleSystem> Particles(const WeatherContentKit& kit, const std::string& name, bool active)
{
    GameObject& go = kit.make(name.c_str(), 0, 0, nullptr);
    ParticleSystem& system = Add<ParticleSystem>(go);
    system.Stop();
    go.SetSelfActiveFlag(active);
    return Wrap<VeltoEngine::ParticleSystem>(system);
}
Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> Systems(const WeatherContentKit& kit, const char* name, int count)
{
    auto array = System::Array<Ref<VeltoEngine::ParticleSystem>>::New(count);
    for (int i = 0; i < count; ++i)
        (*array)[i] = Particles(kit, name + std::to_string(i), false);
    return array;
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
} // namespace

void AddWeatherContent(const WeatherContentKit& kit, const WeatherScripts& s)
{
    s.clouds->stageManager = s.stage;
    s.clouds->lowCloudsA = Clouds(kit, "LowCloudA", 3, 1.0f);
    s.clouds->lowCloudsB = Clouds(kit, "LowCloudB", 2, 0.8f);
    s.clouds->highCloudsA = Clouds(kit, "HighCloudA", 3, 1.2f);
    s.clouds->highCloudsB = Clouds(kit, "HighCloudB", 2, 0.9f);
    GameObject& sign = kit.make("WindSign", 0, 0, nullptr);
    kit.draw(sign, 235, 90, 60, false, 0.8f, 0.3f, 6);
    s.clouds->windSign = Wrap<VeltoEngine::Animation>(Add<Animation>(sign));
    sign.SetSelfActiveFlag(false);
    s.clouds->windEffect = Hidden(kit.make("WindEffect", 0, 0, nullptr));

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

    s.particles->firstEffect = Hidden(kit.make("BestEffect", 0, 0, nullptr));
    s.particles->fifthEffect = Hidden(kit.make("FifthEffect", 0, 0, nullptr));
    s.particles->perfectEffect = Hidden(kit.make("PerfectDwarfEffect", 0, 0, nullptr));
    s.particles->lifeGainEffect2 = Hidden(kit.make("LifeGainEffect2", 0, 0, nullptr));
    s.particles->lifeGainEffect3 = Hidden(kit.make("LifeGainEffect3", 0, 0, nullptr));
    s.particles->fireflyEffects = Systems(kit, "Fireflies", 7);
    s.particles->ninjaEffects = Systems(kit, "NinjaLeaves", 7);
    s.particles->rainEffect = Particles(kit, "Rain", false);
    s.particles->snowEffect = Particles(kit, "Snow", false);
    s.particles->hitEffect = Particles(kit, "HitParticles", true);

    // The trail reads the ball's body through the ball's transform: a script component stored
    // later in the file would not be read yet.
    GameObject& trailObject = *static_cast<GameObject*>(s.trail->get_gameObject()->m_CachedPtr);
    ParticleSystem& trail = Add<ParticleSystem>(trailObject);
    trail.Stop();
    s.trail->trail = Wrap<VeltoEngine::ParticleSystem>(trail);
    s.trail->ball = Ref<VeltoEngine::Component>(s.ball->get_transform().Get());

    for (const Ref<Golf::fx_Effect>* effect : {&s.holeEffect, &s.perfectEffect})
    {
        (*effect)->fireworks = System::Array<Ref<VeltoEngine::GameObject>>::New(0);
        (*effect)->particles = Particles(kit, "HoleParticles", true);
    }
    s.coinSet->anchor = Wrap<VeltoEngine::Transform>(*kit.make("CoinAnchor", 0, 0, nullptr).FindTransform());
    s.coinSet->coins = System::Array<Ref<VeltoEngine::GameObject>>::New(0);
}
