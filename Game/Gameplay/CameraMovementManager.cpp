#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/GameUnit.h"

#include <cmath>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/Screen/Screen.h"

using namespace Golf;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
const Vector3 kHome(0.0f, 0.0f, -10.0f);
} // namespace

void CameraSize::Awake()
{
    const float size = SizeFor(VeltoEngine::Screen::get_width(), VeltoEngine::Screen::get_height());
    VeltoEngine::Camera::get_main()->set_orthographicSize(size);
    Ref<VeltoEngine::Camera> own = get_gameObject()->GetComponent<VeltoEngine::Camera>();
    if (own)
        own->set_orthographicSize(size);
}

void CameraMovementManager::Start()
{
    defaultSize = mainCamera->get_orthographicSize();
    cameraTransform = mainCamera->get_transform();
}

void CameraMovementManager::FollowTarget(Ref<VeltoEngine::Transform> target, float size)
{
    followTarget = target;
    targetSize = size;
    if (following)
    {
        highBallView = false;
        return;
    }
    following = true;
    StartOn(this, CoCameraMovement());
}

void CameraMovementManager::StartHeightCheck() { StartOn(this, CoCheckBallHeight()); }

ManagedCoroutine CameraMovementManager::CoCheckBallHeight()
{
    co_yield nullptr;
    if (!GameManager::instance->ballInPlay)
        co_return;
    co_yield Wait(0.1f);
    if (ballTransform->get_position().y > 3.5f)
    {
        highBallView = true;
        FollowTarget(ballTransform, defaultSize);
        co_return;
    }
    StartOn(this, CoCheckBallHeight());
}

ManagedCoroutine CameraMovementManager::CoCameraMovement()
{
    co_yield nullptr;
    const Vector3 camera = cameraTransform->get_position();
    const float dt = VeltoEngine::Time::get_deltaTime();
    if (highBallView || aimView)
    {
        targetPosition = Vector3(camera.x, followTarget->get_position().y, camera.z);
        if (highBallView)
        {
            if (targetPosition.y < 0.0f)
                targetPosition.y = 0.0f;
            else if (targetPosition.y > 8.5f)
                targetPosition.y = 8.5f;
        }
        else
        {
            targetPosition.y -= 3.6f;
            if (targetPosition.y > 4.5f)
                targetPosition.y = 4.5f;
        }
    }
    else
        targetPosition = followTarget->get_position();
    const Vector2 p = Vector2::Lerp(Vector2(camera.x, camera.y), Vector2(targetPosition.x, targetPosition.y), followSpeed * dt);
    newPosition = Vector3(p.x, p.y, -10.0f);
    cameraTransform->set_position(newPosition);
    const float size = mainCamera->get_orthographicSize();
    if (size != targetSize)
        mainCamera->set_orthographicSize(VeltoEngine::Mathf::Lerp(size, targetSize, followSpeed * dt));
    if (following)
    {
        StartOn(this, CoCameraMovement());
        co_return;
    }
    returnSpeed = (aimView || shotFired || shaken) ? 3.5f : 60.0f;
    highBallView = aimView = shotFired = shaken = false;
    StartOn(this, CoSetDefaultCamera());
}

ManagedCoroutine CameraMovementManager::CoSetDefaultCamera()
{
    co_yield nullptr;
    if (following)
        co_return;
    const float t = returnSpeed * VeltoEngine::Time::get_deltaTime();
    newPosition = Vector3::Lerp(cameraTransform->get_position(), kHome, t);
    newPosition.z = -10.0f;
    cameraTransform->set_position(newPosition);
    mainCamera->set_orthographicSize(VeltoEngine::Mathf::Lerp(mainCamera->get_orthographicSize(), defaultSize, t));
    if (std::fabs(newPosition.x) < 0.005f && std::fabs(newPosition.y) < 0.005f)
    {
        VeltoEngine::Debug::Log(Ref<ManagedObject>(ManagedStringNew(GameLiterals::kCameraHomeLine)));
        cameraTransform->set_position(kHome);
        mainCamera->set_orthographicSize(defaultSize);
        co_return;
    }
    StartOn(this, CoSetDefaultCamera());
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<CameraSize, MonoBehaviour> s_CameraSize(kGameImage, "", "CameraSize", [](ManagedClassBuilder<CameraSize>& c) {
    c.Method("Awake", &CameraSize::Awake);
});
ManagedClassRegistration<CameraMovementManager, MonoBehaviour> s_Camera(
    kGameImage, "", "CameraMovementManager", [](ManagedClassBuilder<CameraMovementManager>& c) {
        c.Field("mainCamera", &CameraMovementManager::mainCamera)
            .Field("ballTransform", &CameraMovementManager::ballTransform)
            .Field("followSpeed", &CameraMovementManager::followSpeed)
            .Field("returnSpeed", &CameraMovementManager::returnSpeed)
            .Field("defaultSize", &CameraMovementManager::defaultSize)
            .Field("cameraTransform", &CameraMovementManager::cameraTransform)
            .Field("following", &CameraMovementManager::following)
            .Field("highBallView", &CameraMovementManager::highBallView)
            .Field("aimView", &CameraMovementManager::aimView)
            .Field("shotFired", &CameraMovementManager::shotFired)
            .Field("shaken", &CameraMovementManager::shaken)
            .Field("targetPosition", &CameraMovementManager::targetPosition)
            .Field("newPosition", &CameraMovementManager::newPosition)
            .Field("followTarget", &CameraMovementManager::followTarget)
            .Field("targetSize", &CameraMovementManager::targetSize)
            .Method("Start", &CameraMovementManager::Start)
            .Method("FollowTarget", &CameraMovementManager::FollowTarget)
            .Method("CoCheckBallHeight", &CameraMovementManager::CoCheckBallHeight)
            .Method("CoCameraMovement", &CameraMovementManager::CoCameraMovement)
            .Method("CoSetDefaultCamera", &CameraMovementManager::CoSetDefaultCamera)
            .Method("StartHeightCheck", &CameraMovementManager::StartHeightCheck);
    });
} // namespace

VELTO_GAME_UNIT(CameraMovementManager)
