// The play camera: CameraSize fits the orthographic size to the screen so every device shows the
// same world width; CameraMovementManager follows what is worth following (a high ball, a slow
// ball near the start, the dwarfs' spot, a high aim) and glides home to (0, 0, -10) afterwards.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Vector.h"

namespace Golf
{
struct CameraSize : VeltoEngine::MonoBehaviour
{
    // Half the visible world width.
    static constexpr float kHalfWidth = 8.88905f;
    static float SizeFor(int32_t width, int32_t height) { return kHalfWidth * (float)height / (float)width; }
    void Awake();
};

struct CameraMovementManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Camera> mainCamera;
    Ref<VeltoEngine::Transform> ballTransform;
    float followSpeed = 2.0f;
    float returnSpeed = 3.5f;
    float defaultSize = 0.0f;
    Ref<VeltoEngine::Transform> cameraTransform;
    bool following = false;
    bool highBallView = false;
    bool aimView = false;
    bool shotFired = false;
    bool shaken = false;
    VeltoEngine::Vector3 targetPosition = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 newPosition = VeltoEngine::Vector3(0, 0, 0);
    Ref<VeltoEngine::Transform> followTarget;
    float targetSize = 0.0f;

    void Start();
    void FollowTarget(Ref<VeltoEngine::Transform> target, float size);
    ManagedCoroutine CoCheckBallHeight();
    ManagedCoroutine CoCameraMovement();
    ManagedCoroutine CoSetDefaultCamera();
    void StartHeightCheck();
};
} // namespace Golf
