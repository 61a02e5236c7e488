// The play scene's stage: which ground comes next and with what wind, by the difficulty rows of
// the stage tables; the slide to the next ground after a hole-in; the ball put back after a
// failure; practice; and the developer's automatic advance.
#pragma once

#include "Platform/Managed/ManagedCollections.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Material/Material.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"

namespace Golf
{
struct GameManager;
struct UIManager;
struct BallManager;
struct PlayerManager;
struct CloudManager;
struct ParticleManager;
struct CameraMovementManager;
struct WindTutorialManager;
struct GroundInfo;
struct DwarfManager;

struct StageManager : VeltoEngine::MonoBehaviour
{
    typedef System::Collections::Generic::List<Ref<GroundInfo>> GroundList;

    float nextFieldDelay = 0.7f;
    Ref<GameManager> gameManager;
    Ref<UIManager> uiManager;
    Ref<BallManager> ballManager;
    Ref<PlayerManager> playerManager;
    Ref<CloudManager> cloudManager;
    Ref<ParticleManager> particleManager;
    Ref<CameraMovementManager> cameraMovementManager;
    Ref<WindTutorialManager> windTutorialManager;
    Ref<System::Array<Ref<GroundInfo>>> grounds;
    Ref<VeltoEngine::GameObject> fieldRoot;
    Ref<VeltoEngine::GameObject> storageRoot;
    Ref<VeltoEngine::GameObject> playerObject;
    Ref<VeltoEngine::Behaviour> windZone;
    Ref<VeltoEngine::Material> playerMaterial;
    Ref<VeltoEngine::Transform> cloudLayer;
    Ref<VeltoEngine::Material> cloudMaterialA;
    Ref<VeltoEngine::Material> cloudMaterialB;
    int32_t stageNumber = 0;
    float windForce = 0.0f;
    bool perfectShot = true;
    int32_t windDirection = 0;
    bool practiceMode = false;
    int32_t currentGround = 0;
    int32_t nextGround = 0;
    VeltoEngine::Vector3 ballSpot = VeltoEngine::Vector3(0, 0, 0);
    bool windActive = false;
    int32_t fieldsPlayed = 0;
    Ref<System::Array<Ref<GroundList>>> groups;
    int32_t cursorA = -1;
    int32_t cursorB = -1;
    int32_t cursorC = -1;
    float ballGravityScale = 0.99f;
    float slideX = 0.0f;
    float slideTargetX = 0.0f;
    int32_t rowIndex = 0;
    int32_t rowLastStage = 5;
    int32_t groupA = 1;
    int32_t chanceA = 100;
    int32_t groupB = 2;
    int32_t chanceB = 0;
    int32_t groupC = 3;
    int32_t windChance1 = 0;
    int32_t windChance2 = 0;
    int32_t windChance3 = 0;
    VeltoEngine::Color opaqueColor = VeltoEngine::Color(1, 1, 1, 1);
    VeltoEngine::Color hiddenColor = VeltoEngine::Color(1, 1, 1, 0);
    VeltoEngine::Color fadeColor = VeltoEngine::Color(1, 1, 1, 0);
    // True while an automatic advance chain runs (one press of the developer key starts one).
    bool autoModeRunning = false;
    Ref<DwarfManager> dwarfManager;

    void Awake();
    void Update();
    void NewStage();
    void ContinueStage();
    void NextField();
    void ResetBall();
    void EnableWindZone();
    void DisableWindZone();
    VeltoEngine::Vector3 GetStartPosition();
    bool IsAwayFromStart(VeltoEngine::Vector3 p);
    void SetPlayerVisible(bool visible);
    ManagedCoroutine CoInitPracticeMode();
    ManagedCoroutine CoSetPractice();
    ManagedCoroutine CoNextField();
    ManagedCoroutine CoCloudMove();
    ManagedCoroutine CoSetVisiblePlayer();
    ManagedCoroutine AutoMode();
    void PrepareNextField(int32_t current);
    void ShuffleGroups();
    void SetWind(bool on, int32_t level);
    void ExtraLifeOfferCheck();
    Ref<GroundInfo> CurrentGroundInfo();
    void StandDwarfsOn(Ref<GroundInfo> ground);
    // Refuses a ground or stage table the rolls cannot run on (logged) and puts the built-in copy
    // in its place.
    void CheckTables();

private:
    void CopyRow(int32_t row);
    void PlaceBallOnTee(bool lift);
    void HideDotSets();
};
} // namespace Golf
