// The rebuild protocol and its registry: elements queue themselves for the layout or the graphic
// pass, and once a frame, just before the canvases render, the registry runs the layout stages
// (parents before children) and then the graphic stages. GraphicRegistry records the graphics that
// draw into each canvas.
#pragma once

#include <cstdint>

#include "ScriptApi/Canvas/Canvas.h"
#include "UI/Utility/IndexedSet.h"

namespace VeltoEngine
{
namespace UI
{
enum class CanvasUpdate : int32_t { Prelayout = 0, Layout = 1, PostLayout = 2, PreRender = 3, LatePreRender = 4, MaxUpdateValue = 5 };

// The interface tag of ICanvasElement; its slots are declared only (see UI/UIVirtual.h).
struct ICanvasElement
{
    void Rebuild(CanvasUpdate executing);
    Ref<Transform> get_transform();
    bool IsDestroyed();
};

// Calls of the element's own implementation.
void CanvasElementRebuild(ManagedObject* element, CanvasUpdate stage);
Ref<Transform> CanvasElementTransform(ManagedObject* element);
bool CanvasElementIsDestroyed(ManagedObject* element);

struct CanvasUpdateRegistry : ManagedObject
{
    bool m_PerformingLayoutUpdate = false;
    bool m_PerformingGraphicUpdate = false;
    Collections::IndexedSet<ManagedObject> m_LayoutRebuildQueue;
    Collections::IndexedSet<ManagedObject> m_GraphicRebuildQueue;

    static inline Ref<CanvasUpdateRegistry> s_Instance;

    CanvasUpdateRegistry();

    static Ref<CanvasUpdateRegistry> get_instance();
    static void RegisterCanvasElementForLayoutRebuild(Ref<ManagedObject> element);
    static void RegisterCanvasElementForGraphicRebuild(Ref<ManagedObject> element);
    static void UnRegisterCanvasElementForRebuild(Ref<ManagedObject> element);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();
    static bool ObjectValidForUpdate(Ref<ManagedObject> element);
    static int32_t ParentCount(Ref<Transform> child);
    static int32_t SortLayoutList(Ref<ManagedObject> a, Ref<ManagedObject> b);

    void PerformUpdate();
    void InternalRegisterCanvasElementForLayoutRebuild(Ref<ManagedObject> element);
    void InternalRegisterCanvasElementForGraphicRebuild(Ref<ManagedObject> element);
    void InternalUnRegisterCanvasElementForLayoutRebuild(Ref<ManagedObject> element);
    void InternalUnRegisterCanvasElementForGraphicRebuild(Ref<ManagedObject> element);

private:
    void RunStages(Collections::IndexedSet<ManagedObject>& queue, CanvasUpdate first, CanvasUpdate last);
};

struct Graphic;

struct GraphicRegistry : ManagedObject
{
    typedef Collections::IndexedSet<Graphic> GraphicSet;
    // A canvas's set, held by the map, and its graphics' rectangles for raycasts.
    struct SetHolder : ManagedObject
    {
        GraphicSet m_Set;
        // Moves on with every change of the set.
        uint32_t m_Version = 0;
        RectangleHitSet m_Hits;
    };
    Ref<System::Collections::Generic::Dictionary<Ref<Canvas>, Ref<SetHolder>>> m_Graphics;

    static inline Ref<GraphicRegistry> s_Instance;
    static inline GraphicSet s_EmptyList;

    GraphicRegistry();

    static Ref<GraphicRegistry> get_instance();
    static void RegisterGraphicForCanvas(Ref<Canvas> canvas, Ref<Graphic> graphic);
    static void UnregisterGraphicForCanvas(Ref<Canvas> canvas, Ref<Graphic> graphic);
    static const GraphicSet& GetGraphicsForCanvas(Ref<Canvas> canvas);
    // The canvas's graphics' rectangles, in the set's order, tested together; null while they are
    // tested one at a time.
    static RectangleHitSet* GetHitSetForCanvas(Ref<Canvas> canvas);
};
} // namespace UI
} // namespace VeltoEngine
