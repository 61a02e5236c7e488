// Page snapping over a scroll view: the active children of a container are pages spread evenly
// over the normalized range 0 to 1, and the view glides to the nearest page after a drag or once
// it has almost come to rest.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine::UI
{
struct ScrollRect;
}
namespace VeltoEngine::EventSystems
{
struct PointerEventData;
}
namespace Golf
{
struct ScrollRectSnap : VeltoEngine::MonoBehaviour
{
    Ref<System::Array<float>> pagePositions;
    int32_t pageCount = 1;
    float pageStep = 0.0f;
    Ref<VeltoEngine::UI::ScrollRect> scrollRect;
    Ref<VeltoEngine::Component> pageContainer;
    float snapSpeed = 1.0f;
    bool lerpHorizontal = false;
    float horizontalTarget = 0.0f;
    bool snapHorizontal = true;
    bool lerpVertical = false;
    float verticalTarget = 0.0f;
    bool snapVertical = false;
    float velocityThreshold = 0.0f;
    Ref<VeltoEngine::Coroutine> watcher;

    void Start() { StartSnap(); }
    void Update();
    void StartSnap();
    void SnapToPage(int32_t index);
    void GoToPage(int32_t index);
    void OnDragStarted(Ref<VeltoEngine::EventSystems::PointerEventData> eventData);
    void OnDragEnded();
    // On the scroll view's object, the view's own drag start and end reach the two above.
    void OnBeginDrag(Ref<VeltoEngine::EventSystems::PointerEventData> eventData) { OnDragStarted(eventData); }
    void OnEndDrag(Ref<VeltoEngine::EventSystems::PointerEventData>) { OnDragEnded(); }
    ManagedCoroutine CheckVelocityAndSnap();
    static int32_t NearestPage(Ref<System::Array<float>> positions, float value);

    int32_t ActivePages();
    float PagePosition(int32_t index);
};
} // namespace Golf
