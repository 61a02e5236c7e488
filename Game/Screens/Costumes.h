// Costume unlocks and wearing: the play events counted toward the unlock conditions, the unlock
// check over the condition table, and the wearing of a costume (texture, colour set, background
// and ball-trail effects).
#pragma once

#include <vector>

#include "Game/Gameplay/ScreenIds.h"
#include "Platform/Managed/ManagedCollections.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Material/Material.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Particles/ParticleSystem.h"

namespace Golf
{
struct ParticleManager;
struct BallManager;

struct ConditionCostumeManager : VeltoEngine::MonoBehaviour
{
    int32_t consecutiveCount = 0;
    int32_t eventCount = 0;
    Ref<System::Collections::Hashtable> conditionValues;
    static inline Ref<ConditionCostumeManager> Instance;

    void Awake();
    void OnDestroy();
    // Counts one play event on the scene's instance and runs the unlock check for it.
    static void CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE type, int32_t value);
    void Count(int32_t type, int32_t value);
};

struct CostumeManager : VeltoEngine::MonoBehaviour
{
    typedef System::Array<Ref<VeltoEngine::Texture>> Textures;
    typedef System::Array<VeltoEngine::Color> Colours;

    Ref<ParticleManager> particleManager;
    Ref<BallManager> ballManager;
    Ref<VeltoEngine::Transform> ballEffectParent;
    Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> ballEffects;
    int32_t currentCostumeId = 0;
    Ref<VeltoEngine::Material> costumeMaterial;
    Ref<VeltoEngine::Material> setColourMaterialA;
    Ref<VeltoEngine::Material> setTextureMaterial1;
    Ref<VeltoEngine::Material> setTextureMaterial2;
    Ref<VeltoEngine::Material> setTextureMaterial3;
    Ref<VeltoEngine::Material> setTextureMaterial4;
    Ref<VeltoEngine::Material> setColourMaterialB;
    Ref<VeltoEngine::Material> effectTextureMaterial1;
    Ref<VeltoEngine::Material> effectTextureMaterial2;
    Ref<System::Array<Ref<VeltoEngine::Material>>> tintMaterials;
    Ref<VeltoEngine::Material> setColourMaterialC;
    Ref<Textures> costumeTextures;
    Ref<Colours> setColoursA;
    Ref<Textures> setTextures1;
    Ref<Textures> setTextures2;
    Ref<Textures> setTextures3;
    Ref<Textures> setTextures4;
    Ref<Colours> setColoursB;
    Ref<Textures> effectTextures1;
    Ref<Textures> effectTextures2;
    Ref<Colours> setColoursC;
    Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> tintParticles;
    Ref<VeltoEngine::ParticleSystem> tintParticle;
    VeltoEngine::Vector3 ballEffectOffset = VeltoEngine::Vector3(0, 0, 1);
    static inline Ref<CostumeManager> instance;

    void Awake() { instance = this; }
    void OnDestroy();
    static void CheckUnlock(int32_t type, Ref<System::Collections::Hashtable> values);
    void ApplySavedCostume();
    void SetCostume(int32_t id);
    ManagedCoroutine CoSetCostume();
    void ApplyColourSet(int32_t set);
    void ApplyEffect(int32_t effect);

    // Records a costume as owned in the saved list (and the store's, when there is one) and saves;
    // false when it was owned already.
    static bool RecordOwned(int32_t id);
    // The condition table's costume candidates of an event, in row order, before the owned test.
    static std::vector<int32_t> Candidates(int32_t type, int32_t counted);

private:
    void Wear(int32_t id);
};
} // namespace Golf
