// The play scene's weather: the background clouds and the wind sign, the splatter where the ball
// lands or splashes, and the background particle effects that follow the wind of the ground.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animation.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Particles/ParticleSystem.h"

namespace Golf
{
struct StageManager;

struct CloudManager : VeltoEngine::MonoBehaviour
{
    Ref<StageManager> stageManager;
    Ref<VeltoEngine::Animation> windSign;
    Ref<System::Array<Ref<VeltoEngine::Transform>>> lowCloudsA;
    Ref<System::Array<Ref<VeltoEngine::Transform>>> lowCloudsB;
    Ref<System::Array<Ref<VeltoEngine::Transform>>> highCloudsA;
    Ref<System::Array<Ref<VeltoEngine::Transform>>> highCloudsB;
    Ref<VeltoEngine::GameObject> windEffect;
    int32_t windLevel = 0;
    int32_t signDirection = 0;
    VeltoEngine::Vector3 signPosition = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 leftRotation = VeltoEngine::Vector3(0, 180, 0);
    VeltoEngine::Vector3 rightRotation = VeltoEngine::Vector3(0, 0, 0);
    Ref<System::Array<VeltoEngine::Vector3>> layoutA;
    Ref<System::Array<VeltoEngine::Vector3>> layoutB;
    Ref<System::Array<VeltoEngine::Vector3>> layoutC;

    CloudManager();
    void Start() { PlaceClouds(); }
    void PlaceClouds();
    void SetCloudMode(int32_t level, int32_t direction);
    void RestoreClouds();

private:
    // Turns and restarts the wind effect, flips the sign and puts it above the ground's wind point.
    void ShowSign(int32_t direction);
    void PlayClip(int32_t clip);
};

struct SplatterManager : VeltoEngine::MonoBehaviour
{
    Ref<System::Array<Ref<VeltoEngine::GameObject>>> splatterEffects;
    Ref<VeltoEngine::GameObject> splashEffect;

    void Splat(int32_t kind, VeltoEngine::Vector3 position);
    ManagedCoroutine CoSetSplatterEffect(Ref<VeltoEngine::GameObject> effect, VeltoEngine::Vector3 position);
};

struct ParticleManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::GameObject> firstEffect;
    Ref<VeltoEngine::GameObject> fifthEffect;
    Ref<VeltoEngine::GameObject> perfectEffect;
    Ref<VeltoEngine::GameObject> lifeGainEffect2;
    Ref<VeltoEngine::GameObject> lifeGainEffect3;
    Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> fireflyEffects;
    Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> ninjaEffects;
    Ref<VeltoEngine::ParticleSystem> rainEffect;
    Ref<VeltoEngine::ParticleSystem> snowEffect;
    Ref<VeltoEngine::ParticleSystem> hitEffect;
    int32_t currentEffect = 0;
    VeltoEngine::Vector3 hitPosition = VeltoEngine::Vector3(0, 0, 0);
    Ref<System::Array<VeltoEngine::Vector3>> weatherAngles;

    ParticleManager();
    void PlayEffect(int32_t id);
    void StopEffect();
    void SetWeather(int32_t direction, int32_t level);
    void PlayHitEffect(float x, float y);
    ManagedCoroutine CoPlayFirefly();
    ManagedCoroutine CoPlayRain();
    ManagedCoroutine CoPlaySnow();
    ManagedCoroutine CoPlayNinja();

    // The wind value a direction and a level store: 0 none, 1-3 toward -x, 4-6 toward +x.
    static int32_t WindValue(int32_t direction, int32_t level);

private:
    ManagedCoroutine CrossFade(Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> systems);
    ManagedCoroutine Lean(Ref<VeltoEngine::ParticleSystem> system);
    void StopSystems(const Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>>& systems);
    void StopLeaning(const Ref<VeltoEngine::ParticleSystem>& system);
};
} // namespace Golf
