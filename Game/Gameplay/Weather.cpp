/*
 * Places the clouds, shows the wind sign and runs the splash, weather and hit effects of a play
 * scene. The parts share one saved wind number under kPrefWind: ParticleManager::SetWeather writes
 * it, while the cloud code and the weather coroutines read it back. That number picks the sign's
 * clip, the tilt of rain and snow, and which firefly or ninja system plays. Effects that need
 * time, such as a splat or a fade between systems, run as coroutines started on their manager. The
 * registrations at the end bind the classes, fields and methods to their script names.
 */
#include "Game/Gameplay/Weather.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/StageManager.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using VeltoEngine::Vector3;
typedef System::Array<Ref<VeltoEngine::Transform>> Transforms;
typedef System::Array<Ref<VeltoEngine::ParticleSystem>> Systems;

// The wind sign's clips, one per wind level.
const char* const kWindSignClips[] = {"WindLevel1", "WindLevel2", "WindLevel3"};

// The number packs direction and level together: 0 is no wind and also the default, 1 to 3 are
// levels 1 to 3 in direction 0, and 4 to 6 are the same levels in direction 1.
int32_t WindPref() { return VeltoEngine::PlayerPrefs::GetInt(S(GameLiterals::kPrefWind), 0); }

Ref<System::Array<Vector3>> Points(std::initializer_list<Vector3> points)
{
    Ref<System::Array<Vector3>> array = System::Array<Vector3>::New(int32_t(points.size()));
    int32_t i = 0;
    for (const Vector3& p : points)
        (*array)[i++] = p;
    return array;
}
} // namespace

// Each layout must hold five points, because PlaceClouds reads indexes 0 to 4 from whichever one
// it draws.
CloudManager::CloudManager()
{
    layoutA = Points({{-4.83f, 2.91f, 11}, {8.36f, 3.56f, 11}, {5.5f, 2.66f, 11}, {-8.57f, 1.8f, 11}, {7.46f, 1.82f, 11}});
    layoutB = Points({{-7.23f, 3.52f, 11}, {6.79f, 3.56f, 11}, {8.87f, 2.66f, 11}, {-5.95f, 1.8f, 11}, {4.95f, 1.82f, 11}});
    layoutC = Points({{-7.12f, 3.52f, 11}, {7.73f, 3.56f, 11}, {-5.7f, 2.66f, 11}, {6.49f, 1.8f, 11}, {-8.71f, 1.82f, 11}});
}

void CloudManager::PlaceClouds()
{
    for (Ref<Transforms>* group : {&lowCloudsA, &lowCloudsB, &highCloudsA, &highCloudsB})
        for (int32_t i = 0; i < (*group)->get_Length(); ++i)
            (**group)[i]->get_gameObject()->SetActive(true);
    // Only direction 1 is restored from the saved number; lower values leave signDirection as it
    // was. RestoreClouds later turns the sign by this field, so it has to be set before that call.
    if (WindPref() >= 4)
        signDirection = 1;
    // One draw picks two different layouts, so the low and high rows never share a pattern: 0
    // gives A below B, 1 gives B below C, 2 gives C below A.
    const int32_t r = VeltoEngine::Random::Range(0, 3);
    Ref<System::Array<Vector3>> low = r == 0 ? layoutA : r == 1 ? layoutB : layoutC;
    Ref<System::Array<Vector3>> high = r == 0 ? layoutB : r == 1 ? layoutC : layoutA;
    // The five points are split over two groups: k 0 to 2 go to slots 0 to 2 of the A group, k 3
    // and 4 to slots 0 and 1 of the B group. The A groups therefore need at least three clouds and
    // the B groups two.
    for (int32_t k = 0; k < 5; ++k)
    {
        const Vector3 p = (*low)[k];
        (k < 3 ? (*lowCloudsA)[k] : (*lowCloudsB)[k - 3])->set_position(p);
        // High clouds reuse the same kind of layout raised by 5.8, so a point at y 2.91 ends up at
        // 8.71.
        const Vector3 q = (*high)[k];
        (k < 3 ? (*highCloudsA)[k] : (*highCloudsB)[k - 3])->set_position(Vector3(q.x, q.y + 5.8f, q.z));
    }
}

// A direction other than 0 or 1 keeps the last rotation and mirroring, but the sign is still moved
// and shown.
void CloudManager::ShowSign(int32_t direction)
{
    if (direction == 1 || direction == 0)
    {
        windEffect->get_transform()->set_eulerAngles(direction == 1 ? rightRotation : leftRotation);
        // Switching off first makes the effect go through a fresh enable even when it is already
        // active; SetActive(true) alone would change nothing then.
        windEffect->SetActive(false);
        windEffect->SetActive(true);
        windSign->get_transform()->set_localScale(Vector3(direction == 1 ? 1.0f : -1.0f, 1, 1));
    }
    // The sign follows the current ground, standing 1.2 above its wind point at a fixed z of -1,
    // so the stage manager must already have a current ground.
    const Vector3 p = stageManager->CurrentGroundInfo()->windPoint->get_position();
    signPosition = Vector3(p.x, p.y + 1.2f, -1);
    windSign->get_transform()->set_position(signPosition);
    windSign->get_gameObject()->SetActive(true);
}

void CloudManager::PlayClip(int32_t clip)
{
    // Clip numbers start at 1 and the array at 0. Anything outside 1 to 3 is ignored, which
    // RestoreClouds uses by passing 0.
    if (clip >= 1 && clip <= 3)
        windSign->Play(S(kWindSignClips[clip - 1]));
}

void CloudManager::SetCloudMode(int32_t level, int32_t direction)
{
    windLevel = level;
    signDirection = direction;
    if (level == 0)
    {
        windSign->get_gameObject()->SetActive(false);
        return;
    }
    // The sign is activated before its clip is played, since ShowSign is what switches its object
    // on.
    ShowSign(direction);
    PlayClip(level);
}

void CloudManager::RestoreClouds()
{
    const int32_t n = WindPref();
    if (n <= 0)
        return;
    ShowSign(signDirection);
    // Strips the direction from the saved number to get the level: 2 and 5 both give clip 2, as (5
    // - 1) % 3 + 1 = 2. Above 6 no clip is chosen.
    PlayClip(n > 6 ? 0 : (n - 1) % 3 + 1);
}

void SplatterManager::Splat(int32_t kind, Vector3 position)
{
    Ref<VeltoEngine::GameObject> effect;
    if (kind == 1)
        effect = splashEffect;
    else if (kind == 0)
    {
        // Takes the first idle splatter of the first two; when both are showing, the third is used
        // without checking whether it is busy.
        if (!(*splatterEffects)[0]->get_activeSelf())
            effect = (*splatterEffects)[0];
        else if (!(*splatterEffects)[1]->get_activeSelf())
            effect = (*splatterEffects)[1];
        else
            effect = (*splatterEffects)[2];
    }
    else
        return;
    StartOn(this, CoSetSplatterEffect(effect, position));
}

// The parameters are taken by value so that the coroutine frame still owns the effect and position
// after the wait.
ManagedCoroutine SplatterManager::CoSetSplatterEffect(Ref<VeltoEngine::GameObject> effect, Vector3 position)
{
    effect->get_transform()->set_position(position);
    effect->SetActive(true);
    co_yield Wait(1.0f);
    effect->SetActive(false);
}

ParticleManager::ParticleManager()
{
    // Indexed by the saved wind number: 0 is upright, 1 to 3 lean further to negative z angles, 4
    // to 6 mirror them. The order must match WindValue, for example 5 gives 14 degrees.
    weatherAngles = Points({{0, 0, 0}, {0, 0, -8}, {0, 0, -14}, {0, 0, -21}, {0, 0, 8}, {0, 0, 14}, {0, 0, 21}});
}

// Inverse of the level sum in RestoreClouds for levels 1 to 3: direction 1 with level 2 is stored
// as 5, direction 0 with level 2 as 2. Other directions store 0, no wind.
int32_t ParticleManager::WindValue(int32_t direction, int32_t level)
{
    return direction == 1 ? level + 3 : direction == 0 ? level : 0;
}

// currentEffect remembers a single id for StopEffect and SetWeather, so a running effect should be
// stopped before another id replaces it. Id 1 is not recorded, so neither of those methods touches
// it.
void ParticleManager::PlayEffect(int32_t id)
{
    switch (id)
    {
    case 1: firstEffect->SetActive(true); break;
    case 2: currentEffect = 2; StartOn(this, CoPlayFirefly()); break;
    case 3: currentEffect = 3; StartOn(this, CoPlayRain()); break;
    case 4: currentEffect = 4; StartOn(this, CoPlaySnow()); break;
    case 5: currentEffect = 5; fifthEffect->SetActive(true); break;
    case 6: currentEffect = 6; StartOn(this, CoPlayNinja()); break;
    default: break;
    }
}

void ParticleManager::StopSystems(const Ref<Systems>& systems)
{
    for (int32_t i = 0; i < systems->get_Length(); ++i)
    {
        Ref<VeltoEngine::ParticleSystem> system = (*systems)[i];
        system->Stop(true);
        // Stop only ends emission; Clear removes the particles still alive, and passing true
        // includes child systems.
        system->Clear(true);
        system->get_gameObject()->SetActive(false);
    }
}

void ParticleManager::StopLeaning(const Ref<VeltoEngine::ParticleSystem>& system)
{
    system->Stop(true);
    system->Clear(true);
    system->get_gameObject()->SetActive(false);
    // Goes back to the upright angle, so no tilt from the last wind remains on the hidden system.
    system->get_transform()->set_localEulerAngles((*weatherAngles)[0]);
}

// currentEffect keeps its value here, so a later SetWeather plays the same effect again.
void ParticleManager::StopEffect()
{
    switch (currentEffect)
    {
    case 2: StopSystems(fireflyEffects); break;
    case 6: StopSystems(ninjaEffects); break;
    case 3: StopLeaning(rainEffect); break;
    case 4: StopLeaning(snowEffect); break;
    case 5: fifthEffect->SetActive(false); break;
    default: break;
    }
}

void ParticleManager::SetWeather(int32_t direction, int32_t level)
{
    // Saved before the switch because the coroutines read the wind from the preference, not from
    // arguments. Effect 5 has no wind variants and falls to the default.
    VeltoEngine::PlayerPrefs::SetInt(S(GameLiterals::kPrefWind), WindValue(direction, level));
    switch (currentEffect)
    {
    case 2: StartOn(this, CoPlayFirefly()); break;
    case 3: StartOn(this, CoPlayRain()); break;
    case 4: StartOn(this, CoPlaySnow()); break;
    case 6: StartOn(this, CoPlayNinja()); break;
    default: break;
    }
}

void ParticleManager::PlayHitEffect(float x, float y)
{
    hitPosition = Vector3(x, y, -3);
    hitEffect->get_transform()->set_position(hitPosition);
    // Stopping first lets a hit that follows quickly start the effect again at the new position.
    hitEffect->Stop(true);
    hitEffect->Play(true);
}

ManagedCoroutine ParticleManager::CoPlayFirefly() { return CrossFade(fireflyEffects); }
ManagedCoroutine ParticleManager::CoPlayNinja() { return CrossFade(ninjaEffects); }
ManagedCoroutine ParticleManager::CoPlayRain() { return Lean(rainEffect); }
ManagedCoroutine ParticleManager::CoPlaySnow() { return Lean(snowEffect); }

// The array index is the wind number. With wind 2 while system 1 is active, system 2 starts,
// system 1 stops emitting, and its object is switched off after the wait so its last particles can
// die out in view.
ManagedCoroutine ParticleManager::CrossFade(Ref<Systems> systems)
{
    const int32_t w = WindPref();
    int32_t previous = -1;
    for (int32_t i = 0; i < systems->get_Length(); ++i)
    {
        Ref<VeltoEngine::ParticleSystem> system = (*systems)[i];
        if (i == w)
        {
            system->get_gameObject()->SetActive(true);
            system->Play(true);
        }
        else if (system->get_gameObject()->get_activeSelf())
            previous = i;
    }
    // Nothing else was active, as on the first start or when the wind is unchanged, so there is
    // nothing to fade and the coroutine ends after one yield.
    if (previous < 0)
    {
        co_yield nullptr;
        co_return;
    }
    Ref<VeltoEngine::ParticleSystem> fading = (*systems)[previous];
    fading->Stop(true);
    co_yield Wait(5.0f);
    fading->get_gameObject()->SetActive(false);
}

// Rain and snow use one system for all winds and tilt it instead of fading between several. The
// saved number must be a valid index into weatherAngles, 0 to 6.
ManagedCoroutine ParticleManager::Lean(Ref<VeltoEngine::ParticleSystem> system)
{
    const int32_t w = WindPref();
    system->get_transform()->set_localEulerAngles((*weatherAngles)[w]);
    system->get_gameObject()->SetActive(true);
    system->Play(true);
    co_yield nullptr;
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
// The strings are the names under which members are looked up, so renaming a C++ member must leave
// its string alone. Helpers such as ShowSign and PlayClip are not registered and are called only
// from C++.
ManagedClassRegistration<CloudManager, MonoBehaviour> s_Clouds(kGameImage, "", "CloudManager", [](ManagedClassBuilder<CloudManager>& c) {
    c.Field("stageManager", &CloudManager::stageManager)
        .Field("windSign", &CloudManager::windSign)
        .Field("lowCloudsA", &CloudManager::lowCloudsA)
        .Field("lowCloudsB", &CloudManager::lowCloudsB)
        .Field("highCloudsA", &CloudManager::highCloudsA)
        .Field("highCloudsB", &CloudManager::highCloudsB)
        .Field("windEffect", &CloudManager::windEffect)
        .Field("windLevel", &CloudManager::windLevel)
        .Field("signDirection", &CloudManager::signDirection)
        .Field("signPosition", &CloudManager::signPosition)
        .Field("leftRotation", &CloudManager::leftRotation)
        .Field("rightRotation", &CloudManager::rightRotation)
        .Field("layoutA", &CloudManager::layoutA)
        .Field("layoutB", &CloudManager::layoutB)
        .Field("layoutC", &CloudManager::layoutC)
        .Method("Start", &CloudManager::Start)
        .Method("PlaceClouds", &CloudManager::PlaceClouds)
        .Method("SetCloudMode", &CloudManager::SetCloudMode)
        .Method("RestoreClouds", &CloudManager::RestoreClouds);
});
ManagedClassRegistration<SplatterManager, MonoBehaviour> s_Splatter(kGameImage, "", "SplatterManager",
    [](ManagedClassBuilder<SplatterManager>& c) {
        c.Field("splatterEffects", &SplatterManager::splatterEffects)
            .Field("splashEffect", &SplatterManager::splashEffect)
            .Method("Splat", &SplatterManager::Splat)
            .Method("CoSetSplatterEffect", &SplatterManager::CoSetSplatterEffect);
    });
ManagedClassRegistration<ParticleManager, MonoBehaviour> s_Particles(kGameImage, "", "ParticleManager",
    [](ManagedClassBuilder<ParticleManager>& c) {
        c.Field("firstEffect", &ParticleManager::firstEffect)
            .Field("fifthEffect", &ParticleManager::fifthEffect)
            .Field("perfectEffect", &ParticleManager::perfectEffect)
            .Field("lifeGainEffect2", &ParticleManager::lifeGainEffect2)
            .Field("lifeGainEffect3", &ParticleManager::lifeGainEffect3)
            .Field("fireflyEffects", &ParticleManager::fireflyEffects)
            .Field("ninjaEffects", &ParticleManager::ninjaEffects)
            .Field("rainEffect", &ParticleManager::rainEffect)
            .Field("snowEffect", &ParticleManager::snowEffect)
            .Field("hitEffect", &ParticleManager::hitEffect)
            .Field("currentEffect", &ParticleManager::currentEffect)
            .Field("hitPosition", &ParticleManager::hitPosition)
            .Field("weatherAngles", &ParticleManager::weatherAngles)
            .Method("PlayEffect", &ParticleManager::PlayEffect)
            .Method("StopEffect", &ParticleManager::StopEffect)
            .Method("SetWeather", &ParticleManager::SetWeather)
            .Method("PlayHitEffect", &ParticleManager::PlayHitEffect)
            .Method("CoPlayFirefly", &ParticleManager::CoPlayFirefly)
            .Method("CoPlayRain", &ParticleManager::CoPlayRain)
            .Method("CoPlaySnow", &ParticleManager::CoPlaySnow)
            .Method("CoPlayNinja", &ParticleManager::CoPlayNinja);
    });
} // namespace

VELTO_GAME_UNIT(Weather)
