// The camera steps that the play field's and the tutorial's camera movers take alike: following
// a target, the frame's move toward it, and the way home. Each step reads and writes the mover's
// own stored fields.
#pragma once

#include <cmath>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace Golf::CameraSteps
{
inline const VeltoEngine::Vector3 kHome(0.0f, 0.0f, -10.0f);

template<typename Mover>
void TakeCamera(Mover& mover)
{
    mover.defaultSize = mover.mainCamera->get_orthographicSize();
    mover.cameraTransform = mover.mainCamera->get_transform();
}

// A new target while following only leaves the high-ball view; otherwise the follow starts.
template<typename Mover>
void FollowTarget(Mover& mover, Ref<VeltoEngine::Transform> target, float size)
{
    mover.followTarget = target;
    mover.targetSize = size;
    if (mover.following)
    {
        mover.highBallView = false;
        return;
    }
    mover.following = true;
    StartOn(&mover, mover.CoCameraMovement());
}

// Once the ball is above 3.5 the camera follows it at the default size. Whether it is.
template<typename Mover>
bool FollowHighBall(Mover& mover)
{
    if (mover.ballTransform->get_position().y > 3.5f)
    {
        mover.highBallView = true;
        mover.FollowTarget(mover.ballTransform, mover.defaultSize);
        return true;
    }
    return false;
}

// One frame's move toward the target: a high ball is followed in height only, within 0 to 8.5; an
// aim's highest dot in height only, 3.6 lower and at most 4.5.
template<typename Mover>
void MoveTowardTarget(Mover& mover)
{
    using VeltoEngine::Vector2;
    using VeltoEngine::Vector3;
    const Vector3 camera = mover.cameraTransform->get_position();
    const float dt = VeltoEngine::Time::get_deltaTime();
    if (mover.highBallView || mover.aimView)
    {
        mover.targetPosition = Vector3(camera.x, mover.followTarget->get_position().y, camera.z);
        if (mover.highBallView)
            mover.targetPosition.y = VeltoEngine::Mathf::Clamp(mover.targetPosition.y, 0.0f, 8.5f);
        else
        {
            mover.targetPosition.y -= 3.6f;
            if (mover.targetPosition.y > 4.5f)
                mover.targetPosition.y = 4.5f;
        }
    }
    else
        mover.targetPosition = mover.followTarget->get_position();
    const Vector2 p = Vector2::Lerp(Vector2(camera.x, camera.y), Vector2(mover.targetPosition.x, mover.targetPosition.y),
                                    mover.followSpeed * dt);
    mover.newPosition = Vector3(p.x, p.y, -10.0f);
    mover.cameraTransform->set_position(mover.newPosition);
    const float size = mover.mainCamera->get_orthographicSize();
    if (size != mover.targetSize)
        mover.mainCamera->set_orthographicSize(VeltoEngine::Mathf::Lerp(size, mover.targetSize, mover.followSpeed * dt));
}

// One frame of the way home at the return speed. Whether the camera is home (then it is placed
// there exactly, at the default size).
template<typename Mover>
bool StepHome(Mover& mover)
{
    const float t = mover.returnSpeed * VeltoEngine::Time::get_deltaTime();
    mover.newPosition = VeltoEngine::Vector3::Lerp(mover.cameraTransform->get_position(), kHome, t);
    mover.newPosition.z = -10.0f;
    mover.cameraTransform->set_position(mover.newPosition);
    mover.mainCamera->set_orthographicSize(VeltoEngine::Mathf::Lerp(mover.mainCamera->get_orthographicSize(), mover.defaultSize, t));
    if (std::fabs(mover.newPosition.x) < 0.005f && std::fabs(mover.newPosition.y) < 0.005f)
    {
        VeltoEngine::Debug::Log(Ref<ManagedObject>(S(GameLiterals::kCameraHomeLine).Get()));
        mover.cameraTransform->set_position(kHome);
        mover.mainCamera->set_orthographicSize(mover.defaultSize);
        return true;
    }
    return false;
}
} // namespace Golf::CameraSteps
