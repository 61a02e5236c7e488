// The raycaster of a canvas's graphics: the graphics the canvas drew whose rectangle holds the
// pointer and whose own test passes, topmost first, optionally hidden by colliders in front or
// skipped when they face away from the camera.
#pragma once

#include <cstdint>
#include <vector>

#include "UI/Core/Graphic.h"
#include "UI/EventSystem/Raycasters.h"

namespace VeltoEngine
{
namespace UI
{
struct GraphicRaycaster : EventSystems::BaseRaycaster
{
    enum class BlockingObjects : int32_t
    {
        None = 0,
        TwoD = 1,
        ThreeD = 2,
        All = 3,
    };
    typedef System::Collections::Generic::List<Ref<Graphic>> GraphicList;
    typedef System::Collections::Generic::List<EventSystems::RaycastResult> ResultList;

    bool m_IgnoreReversedGraphics = true;
    BlockingObjects m_BlockingObjects = BlockingObjects::None;
    int32_t m_BlockingMask = -1;
    Ref<Canvas> m_Canvas;
    Ref<GraphicList> m_RaycastResults;

    static inline Ref<GraphicList> s_SortedGraphics;

    GraphicRaycaster();

    bool get_ignoreReversedGraphics() const { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    BlockingObjects get_blockingObjects() const { return m_BlockingObjects; }
    void set_blockingObjects(BlockingObjects value) { m_BlockingObjects = value; }
    void OnEnable();
    Ref<Canvas> get_canvas();
    int32_t get_sortOrderPriority();
    int32_t get_renderOrderPriority();
    Ref<Camera> get_eventCamera();
    void Raycast(Ref<EventSystems::PointerEventData> eventData, Ref<ResultList> resultAppendList);
    static void Raycast(Ref<Canvas> canvas, Ref<Camera> eventCamera, Vector2 pointerPosition, Ref<GraphicList> results);
    // The static raycast, answering the depths of the graphics it appended, in their order (valid
    // until the next raycast).
    static const std::vector<int32_t>& RaycastKeepingDepths(Ref<Canvas> canvas, Ref<Camera> eventCamera,
                                                            Vector2 pointerPosition, Ref<GraphicList> results);
};
}
}
