// Test-bench components that only act where a scene places them: a one-shot drag-and-release
// bench with a fan of predicted dots, a UI object that follows the pointer while dragged, and the
// store's outer trigger area that pokes the costume slot entering it.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Physics/Physics.h"

namespace VeltoEngine
{
struct RectTransform;
namespace EventSystems
{
struct BaseEventData;
}
} // namespace VeltoEngine

namespace Golf
{
struct PhysicsTest : VeltoEngine::MonoBehaviour
{
    typedef System::Collections::Generic::List<Ref<VeltoEngine::GameObject>> DotList;

    Ref<VeltoEngine::GameObject> dotPrefab;
    Ref<VeltoEngine::GameObject> markerPrefab;
    Ref<VeltoEngine::Rigidbody2D> body;
    Ref<VeltoEngine::GameObject> marker;
    bool dragging = false;
    bool shotDone = false;
    float power = 25.0f;
    int32_t dotCount = 13;
    Ref<DotList> dots;
    VeltoEngine::Vector3 dragStart = VeltoEngine::Vector3(0, 0, 0);

    void Start();
    void Update();
    void SpawnMarker();
    void Shoot();
    VeltoEngine::Vector2 AimVector(VeltoEngine::Vector3 current);
    VeltoEngine::Vector2 ShotForce(VeltoEngine::Vector3 current);
    void DrawDots(VeltoEngine::Vector3 pos, VeltoEngine::Vector3 velocity);
};

struct PanelDragBehavior : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::RectTransform> cachedTransform;

    void Start();
    void DragToPointer(Ref<VeltoEngine::EventSystems::BaseEventData> data);
};

struct OutterArea : VeltoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    void OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other);
};
} // namespace Golf
