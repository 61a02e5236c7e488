// Script API: the canvas's script face: RectTransform with its layout helpers, the static
// RectTransformUtility, the marker DrivenRectTransformTracker, and the components Canvas,
// CanvasGroup and CanvasRenderer with the will-render and reapply-driven-properties events.
#pragma once

#include "Platform/Managed/ManagedCollections.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Text/Text.h"

namespace VeltoEngine
{
struct RectTransform : Transform
{
    enum Edge : int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };
    enum Axis : int32_t { Horizontal = 0, Vertical = 1 };
    struct ReapplyDrivenProperties : System::MulticastDelegate {};
    static inline Ref<ReapplyDrivenProperties> s_ReapplyDrivenProperties;

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);

    static void add_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler);
    static void remove_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler);
    static void SendReapplyDrivenProperties(Ref<RectTransform> driven);
    void GetLocalCorners(Ref<System::Array<Vector3>> corners);
    void GetWorldCorners(Ref<System::Array<Vector3>> corners);
    void SetInsetAndSizeFromParentEdge(int32_t edge, float inset, float size);
    void SetSizeWithCurrentAnchors(int32_t axis, float size);
    Vector2 GetParentSize();
};

// Carries nothing: the driven-property record is not kept in the player.
struct DrivenRectTransformTracker
{
    uint8_t m_Unused;
    void Add(Ref<Object> driver, Ref<RectTransform> rectTransform, int32_t drivenProperties);
    void Clear();
};

struct Canvas : Behaviour
{
    struct WillRenderCanvases : System::MulticastDelegate {};
    static inline Ref<WillRenderCanvases> s_WillRenderCanvases;

    int32_t get_renderMode();
    bool get_isRootCanvas();
    // A Camera or null.
    Ref<Object> get_worldCamera();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    int32_t get_sortingOrder();
    int32_t get_cachedSortingLayerValue();
    // Materials.
    static Ref<Object> GetDefaultCanvasMaterial();
    static Ref<Object> GetDefaultCanvasTextMaterial();
    static void add_willRenderCanvases(Ref<WillRenderCanvases> handler);
    static void remove_willRenderCanvases(Ref<WillRenderCanvases> handler);
    static void SendWillRenderCanvases();
    static void ForceUpdateCanvases() { SendWillRenderCanvases(); }
};

struct CanvasGroup : Behaviour
{
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    bool IsRaycastLocationValid(Vector2 screenPoint, Ref<Object> eventCamera);
};

struct CanvasRenderer : Component
{
    void SetColor(Color color);
    Color GetColor();
    void set_isMask(bool value);
    // A Material and a Texture, each may be null.
    void SetMaterial(Ref<Object> material, Ref<Object> texture);
    void SetVertices(Ref<System::Collections::Generic::List<UIVertex>> vertices);
    void SetVertices(Ref<System::Array<UIVertex>> vertices, int32_t size);
    void Clear();
    int32_t get_absoluteDepth();
};

struct RectTransformUtility : ManagedObject
{
    // Cameras are passed as objects: null or a Camera.
    static bool RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Object> camera);
    static Vector2 PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas);
    static Rect PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas);
    static Ray ScreenPointToRay(Ref<Object> camera, Vector2 screenPos);
    static bool ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Object> camera,
                                                   Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Object> camera,
                                                   Vector2& localPoint);
    static void FlipLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive);
    static Vector2 GetTransposed(Vector2 input) { return Vector2(input.y, input.x); }
};

// Many rect transforms tested together against screen points, as RectangleContainsScreenPoint
// tests each (a canvas's graphics). The engine keeps each rectangle's shape while no transform
// changes; until it has them, Query says to test one at a time.
class RectangleHitSet
{
public:
    enum State
    {
        kSkip = 0,
        // Begin, Add every rect transform of the list in order, then End.
        kMake = 1,
        kReady = 2,
    };
    RectangleHitSet() = default;
    RectangleHitSet(const RectangleHitSet&) = delete;
    RectangleHitSet& operator=(const RectangleHitSet&) = delete;
    ~RectangleHitSet();
    // listVersion moves on whenever the list changes.
    State Query(uint32_t listVersion);
    void Begin();
    void Add(Ref<RectTransform> rect);
    // False when the shapes could not be kept; test one at a time.
    bool End();
    // The list indices whose rectangles hold the point, in order, into out (room for the whole
    // list); answers their count.
    int32_t Collect(Vector2 screenPoint, Ref<Object> camera, int32_t* out);

private:
    void* m_Native = nullptr;
};
} // namespace VeltoEngine
