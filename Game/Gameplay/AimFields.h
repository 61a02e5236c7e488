// The stored fields that the play field's and the tutorial's trajectory managers share, in groups
// that each manager inherits in the order it registers its fields: the bundle stores a script's
// fields in that order, and each scene keeps fields of its own between some of the groups.
#pragma once

#include "Game/Gameplay/DottedPath.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Renderer/Renderer.h"

namespace Golf
{
struct PointInfo;

namespace AimFields
{
// The two sets of dots the path is drawn into and the camera the aim is measured in.
struct DotSets
{
    typedef System::Array<Ref<PointInfo>> DotSet;

    Ref<DotSet> currentDots;
    Ref<DotSet> dotsA;
    Ref<DotSet> dotsB;
    Ref<VeltoEngine::Camera> aimCamera;
};

// Where the cancel effect shows.
struct CancelAnchor
{
    Ref<VeltoEngine::Transform> cancelAnchor;
};

// The cancel zones and aim marks, and the drag from the anchor to the pointer.
struct Drag
{
    Ref<VeltoEngine::Animator> zoneAnimatorA;
    Ref<VeltoEngine::Animator> zoneAnimatorB;
    Ref<VeltoEngine::GameObject> aimObjectA;
    Ref<VeltoEngine::GameObject> aimObjectB;
    Ref<VeltoEngine::GameObject> cancelEffect;
    VeltoEngine::Vector3 anchorWorld = VeltoEngine::Vector3(0, 0, 0);
    bool isAiming = false;
    float power = 1.7f;
    VeltoEngine::Vector3 lastPointer = VeltoEngine::Vector3(0, 0, 0);
    VeltoEngine::Vector3 currentPointer = VeltoEngine::Vector3(0, 0, 0);
    bool stopDrawing = false;
    VeltoEngine::Color shotDotColor = VeltoEngine::Color(1, 1, 1, 0.5f);
    bool cancelled = false;
    VeltoEngine::Vector3 cancelEffectPos = VeltoEngine::Vector3(0, 0, 0);

    // The drag from `from` to `to`, scaled by the power.
    VeltoEngine::Vector2 AimVector(VeltoEngine::Vector3 from, VeltoEngine::Vector3 to) const
    {
        return VeltoEngine::Vector2(to.x - from.x, to.y - from.y) * power;
    }
};

// Which dot set is drawn next and the anchor on the screen.
struct DotToggle
{
    int32_t dotSetToggle = 1;
    VeltoEngine::Vector3 anchorScreen = VeltoEngine::Vector3(0, 0, 0);
};

// The zones' armed marks, the tilt and shake watch, the quick-tap watch; then the unstored press
// state and path drawer.
struct Watch
{
    bool zoneArmedA = false;
    bool zoneArmedB = false;
    float tiltRate = 0.5f;
    float smoothedTilt = 0.0f;
    int32_t shakeCount = 0;
    float shakeSample = 0.0f;
    int32_t shakeDirection = 0;
    float shakeTime = 0.0f;
    bool quickTap = false;
    float pressTime = 0.0f;

    // The current press began over a UI element that takes pointer events: it belongs to that
    // element, so neither it nor its release aims.
    bool pressOnUi = false;
    DottedPath dottedPath;
};
} // namespace AimFields
} // namespace Golf
