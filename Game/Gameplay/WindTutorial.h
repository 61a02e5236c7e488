// The wind tutorial: the first windy ground locks aiming, closes a spotlight onto the ground's
// start point, opens it again and then shows the wind pop-up.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Material/Material.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"

namespace Golf
{
struct GameManager;
struct StageManager;
struct UIManager;

struct WindTutorialManager : VeltoEngine::MonoBehaviour
{
    Ref<GameManager> gameManager;
    Ref<StageManager> stageManager;
    Ref<UIManager> uiManager;
    Ref<VeltoEngine::GameObject> spotlightObject;
    Ref<VeltoEngine::Transform> spotlight;
    Ref<VeltoEngine::Material> spotlightMaterial;
    VeltoEngine::Vector3 spotPosition = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 spotScale = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Color spotColor = VeltoEngine::Color(0, 0, 0, 0);

    void StartWindTutorial();
    ManagedCoroutine CoWindTutorial();
};
} // namespace Golf
