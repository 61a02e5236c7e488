// The shot: the swing of the figure, the wait for it to reach the ball, the impulse, and the start
// of everything that watches a flying ball.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Physics/Physics.h"

namespace Golf
{
struct GameManager;
struct StageManager;
struct BallManager;
struct PlayerManager;
struct DwarfManager;
struct CameraMovementManager;
struct FailCheckMachine;
struct Ball_Lenth;
struct Snapshot;

struct PuttingManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Rigidbody2D> ballBody;
    Ref<GameManager> gameManager;
    Ref<StageManager> stageManager;
    Ref<BallManager> ballManager;
    Ref<PlayerManager> playerManager;
    Ref<DwarfManager> dwarfManager;
    Ref<CameraMovementManager> cameraMovementManager;
    Ref<FailCheckMachine> failCheckMachine;
    Ref<Ball_Lenth> ballTrail;
    Ref<Snapshot> snapshot;
    Ref<VeltoEngine::GameObject> splatterSmall;
    Ref<VeltoEngine::GameObject> splatterMedium;
    Ref<VeltoEngine::GameObject> splatterLarge;

    ManagedCoroutine CoPutting(float fx, float fy);
    ManagedCoroutine CoSplatterEffect(float fx, float fy);
    void Shoot(float fx, float fy);
};
} // namespace Golf
