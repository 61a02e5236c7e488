// Game tests: the weather and effect scripts dressed the way the play scene dresses them: ten
// clouds, the wind sign and its effect, three splatters and a splash, the background and hit
// particle systems, the ball's trail, the hole effects and the coins of a hole.
#pragma once

#include <functional>
#include <string>

#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/Weather.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace GameTesting
{
// Makes a game object with a transform and, when component names one, that component; the fixture
// keeps it for its tear-down.
using WeatherObjectMaker = std::function<::GameObject&(const char* name, const char* component)>;

// Fills in the object references of the scripts under test through one function per script, each
// built on the small makers Obj, Particle, Transforms and Systems. Objects that a script is meant
// to show start inactive, so a test that later finds one active knows the script did it.
struct WeatherDress
{
    // Must be set before any member that builds an object is called, because they all go through
    // it.
    WeatherObjectMaker make;

    // The cast is unchecked, so T has to be the script type that matches the native object passed
    // in.
    template<class T>
    Ref<T> Wrap(::Object& object)
    {
        return Ref<T>(static_cast<T*>(GetScriptingObject(&object)));
    }
    // The active state is set through the script wrapper, after the object has been made without
    // an extra component.
    Ref<VeltoEngine::GameObject> Obj(const char* name, bool active = true)
    {
        ::GameObject& go = make(name, nullptr);
        Ref<VeltoEngine::GameObject> script = Wrap<VeltoEngine::GameObject>(go);
        script->SetActive(active);
        return script;
    }
    // A stopped, inactive particle system.
    Ref<VeltoEngine::ParticleSystem> Particle(const char* name, bool active = false)
    {
        ::GameObject& go = make(name, "ParticleSystem");
        ::ParticleSystem* native = go.QueryComponent<::ParticleSystem>();
        // Stopping and clearing leaves no emission or live particles from creation, so a later
        // IsPlaying can be credited to the script under test.
        native->Stop();
        native->Clear();
        Ref<VeltoEngine::ParticleSystem> system = Wrap<VeltoEngine::ParticleSystem>(*native);
        // Switches the whole game object, which is the flag the tests read to tell whether an
        // effect is shown.
        system->get_gameObject()->SetActive(active);
        return system;
    }
    // Each name gets its index appended, so "LowA" with a count of 3 makes LowA0, LowA1 and LowA2,
    // all inactive until the clouds are placed.
    Ref<System::Array<Ref<VeltoEngine::Transform>>> Transforms(const char* name, int count)
    {
        auto array = System::Array<Ref<VeltoEngine::Transform>>::New(count);
        for (int i = 0; i < count; ++i)
            (*array)[i] = Obj((name + std::to_string(i)).c_str(), false)->get_transform();
        return array;
    }
    // Same numbering as Transforms, but each entry is a stopped particle system on an inactive
    // object.
    Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> Systems(const char* name, int count)
    {
        auto array = System::Array<Ref<VeltoEngine::ParticleSystem>>::New(count);
        for (int i = 0; i < count; ++i)
            (*array)[i] = Particle((name + std::to_string(i)).c_str());
        return array;
    }

    void Clouds(const Ref<Golf::CloudManager>& clouds, const Ref<Golf::StageManager>& stage)
    {
        clouds->stageManager = stage;
        // Three A clouds and two B clouds make five per height. The B clouds continue the count
        // after the A clouds, so entry 1 of a B array belongs to layout entry 3 + 1 = 4.
        clouds->lowCloudsA = Transforms("LowA", 3);
        clouds->lowCloudsB = Transforms("LowB", 2);
        clouds->highCloudsA = Transforms("HighA", 3);
        clouds->highCloudsB = Transforms("HighB", 2);
        ::GameObject& sign = make("WindSign", "Animation");
        clouds->windSign = Wrap<VeltoEngine::GameObject>(sign)->GetComponent<VeltoEngine::Animation>();
        // Hidden at first, so the sign being active later proves that a wind was shown.
        clouds->windSign->get_gameObject()->SetActive(false);
        clouds->windEffect = Obj("WindEffect", false);
    }
    void Splatter(const Ref<Golf::SplatterManager>& splatter)
    {
        // Three entries matter to the splatter test, which fills them all and then expects a
        // fourth splat to reuse the last.
        splatter->splatterEffects = System::Array<Ref<VeltoEngine::GameObject>>::New(3);
        for (int i = 0; i < 3; ++i)
            (*splatter->splatterEffects)[i] = Obj(("Splatter" + std::to_string(i)).c_str(), false);
        splatter->splashEffect = Obj("Splash", false);
    }
    void Particles(const Ref<Golf::ParticleManager>& particles)
    {
        particles->firstEffect = Obj("FirstEffect", false);
        particles->fifthEffect = Obj("FifthEffect", false);
        particles->perfectEffect = Obj("PerfectEffect", false);
        particles->lifeGainEffect2 = Obj("LifeGain2", false);
        particles->lifeGainEffect3 = Obj("LifeGain3", false);
        // Seven systems cover the stored wind values 0 to 6, and the value is the index: direction
        // 1 with level 1 is stored as 4 and selects Firefly4.
        particles->fireflyEffects = Systems("Firefly", 7);
        particles->ninjaEffects = Systems("Ninja", 7);
        particles->rainEffect = Particle("Rain");
        particles->snowEffect = Particle("Snow");
        // Unlike the other systems here, this one stays active and is merely stopped.
        particles->hitEffect = Particle("Hit", true);
    }
    void Effects(const Ref<Golf::Ball_Lenth>& trail, const Ref<VeltoEngine::Component>& ball, const Ref<Golf::fx_Effect>& holeEffect,
                 const Ref<Golf::fx_Effect>& perfectEffect, const Ref<Golf::fx_CoinSet>& coinSet)
    {
        // The ball is handed in by the caller, while the particle system is added below to the
        // trail's own game object.
        trail->ball = ball;
        ::GameObject& own = *static_cast<::GameObject*>(trail->get_gameObject()->m_CachedPtr);
        ::ParticleSystem* system = static_cast<::ParticleSystem*>(::GameObject::AddComponentByClassID(own, ::ParticleSystem::kClassID, nullptr));
        system->Stop();
        trail->trail = Wrap<VeltoEngine::ParticleSystem>(*system);
        // Looping over pointers lets both effects be dressed by the same lines without copying the
        // references.
        for (const Ref<Golf::fx_Effect>* effect : {&holeEffect, &perfectEffect})
        {
            (*effect)->fireworks = System::Array<Ref<VeltoEngine::GameObject>>::New(0);
            (*effect)->particles = Particle("EffectParticles", true);
        }
        coinSet->anchor = Obj("CoinAnchor")->get_transform();
        // Empty rather than null, so the array can be asked for its length; the coin test puts
        // four real coins in its place.
        coinSet->coins = System::Array<Ref<VeltoEngine::GameObject>>::New(0);
    }
};

// Keeps the particle system's class linked into the test program.
inline const bool g_WeatherParticlesLinked = (KeepRegistrationsLinked({&RegisterClass_ParticleSystem, &RegisterBindings_ParticleSystem}), true);
} // namespace GameTesting
