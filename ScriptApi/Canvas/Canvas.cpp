// Script API: RectTransform, RectTransformUtility, DrivenRectTransformTracker, Canvas,
// CanvasGroup and CanvasRenderer.
#include "ScriptApi/Canvas/Canvas.h"

#include "Platform/Managed/ManagedEngineClasses.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
using System::Collections::Generic::List;

// The highest vertex count that either SetVertices form passes on. Both compare with a strict
// greater-than, so 65535 is still accepted and 65536 is refused. The warning text below repeats
// the number and has to change with it.
constexpr int32_t kMaxVertices = 65535;

// Joins the class prefix to the method signature through adjacent string literals, so the first
// cell below is looked up as "VeltoEngine.RectTransform::INTERNAL_get_rect(VeltoEngine.Rect&)".
// The C++ function type is not derived from that string, so the two must be kept in agreement by
// hand: the object comes first, and a managed "&" becomes a C++ reference.
#define VELTO_RECT_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.RectTransform::" name)
VELTO_RECT_CALL(s_GetRect, void (*)(RectTransform*, Rect&), "INTERNAL_get_rect(VeltoEngine.Rect&)");
VELTO_RECT_CALL(s_GetAnchorMin, void (*)(RectTransform*, Vector2&), "INTERNAL_get_anchorMin(VeltoEngine.Vector2&)");
// Setters also pass the vector by reference. The signature string looks the same for input and
// output, and only the const in the C++ type marks this one as input.
VELTO_RECT_CALL(s_SetAnchorMin, void (*)(RectTransform*, const Vector2&), "INTERNAL_set_anchorMin(VeltoEngine.Vector2&)");
VELTO_RECT_CALL(s_GetAnchorMax, void (*)(RectTransform*, Vector2&), "INTERNAL_get_anchorMax(VeltoEngine.Vector2&)");
VELTO_RECT_CALL(s_SetAnchorMax, void (*)(RectTransform*, const Vector2&), "INTERNAL_set_anchorMax(VeltoEngine.Vector2&)");
VELTO_RECT_CALL(s_GetAnchoredPosition, void (*)(RectTransform*, Vector2&),
                "INTERNAL_get_anchoredPosition(VeltoEngine.Vector2&)");
VELTO_RECT_CALL(s_SetAnchoredPosition, void (*)(RectTransform*, const Vector2&),
                "INTERNAL_set_anchoredPosition(VeltoEngine.Vector2&)");
VELTO_RECT_CALL(s_GetSizeDelta, void (*)(RectTransform*, Vector2&), "INTERNAL_get_sizeDelta(VeltoEngine.Vector2&)");
VELTO_RECT_CALL(s_SetSizeDelta, void (*)(RectTransform*, const Vector2&), "INTERNAL_set_sizeDelta(VeltoEngine.Vector2&)");
VELTO_RECT_CALL(s_GetPivot, void (*)(RectTransform*, Vector2&), "INTERNAL_get_pivot(VeltoEngine.Vector2&)");
VELTO_RECT_CALL(s_SetPivot, void (*)(RectTransform*, const Vector2&), "INTERNAL_set_pivot(VeltoEngine.Vector2&)");
#undef VELTO_RECT_CALL

#define VELTO_CANVAS_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Canvas::" name)
VELTO_CANVAS_CALL(s_GetRenderMode, int32_t (*)(Canvas*), "get_renderMode()");
// Managed booleans cross the boundary as int32_t, here and in the other cells for flags. The
// wrappers turn them into bool by comparing with zero, or send 1 or 0.
VELTO_CANVAS_CALL(s_GetIsRootCanvas, int32_t (*)(Canvas*), "get_isRootCanvas()");
VELTO_CANVAS_CALL(s_GetWorldCamera, Object* (*)(Canvas*), "get_worldCamera()");
VELTO_CANVAS_CALL(s_GetScaleFactor, float (*)(Canvas*), "get_scaleFactor()");
VELTO_CANVAS_CALL(s_SetScaleFactor, void (*)(Canvas*, float), "set_scaleFactor(System.Single)");
VELTO_CANVAS_CALL(s_GetReferencePixelsPerUnit, float (*)(Canvas*), "get_referencePixelsPerUnit()");
VELTO_CANVAS_CALL(s_SetReferencePixelsPerUnit, void (*)(Canvas*, float), "set_referencePixelsPerUnit(System.Single)");
VELTO_CANVAS_CALL(s_GetPixelPerfect, int32_t (*)(Canvas*), "get_pixelPerfect()");
VELTO_CANVAS_CALL(s_GetRenderOrder, int32_t (*)(Canvas*), "get_renderOrder()");
VELTO_CANVAS_CALL(s_GetSortingOrder, int32_t (*)(Canvas*), "get_sortingOrder()");
VELTO_CANVAS_CALL(s_GetCachedSortingLayerValue, int32_t (*)(Canvas*), "get_cachedSortingLayerValue()");
// A static managed method: there is no object parameter, unlike the instance calls above.
VELTO_CANVAS_CALL(s_GetDefaultCanvasMaterial, Object* (*)(), "GetDefaultCanvasMaterial()");
VELTO_CANVAS_CALL(s_GetDefaultCanvasTextMaterial, Object* (*)(), "GetDefaultCanvasTextMaterial()");
#undef VELTO_CANVAS_CALL

ManagedInternalCall<void (*)(CanvasGroup*, float)> s_SetAlpha("VeltoEngine.CanvasGroup::set_alpha(System.Single)");
ManagedInternalCall<int32_t (*)(CanvasGroup*)> s_GetInteractable("VeltoEngine.CanvasGroup::get_interactable()");
ManagedInternalCall<int32_t (*)(CanvasGroup*)> s_GetBlocksRaycasts("VeltoEngine.CanvasGroup::get_blocksRaycasts()");
ManagedInternalCall<int32_t (*)(CanvasGroup*)> s_GetIgnoreParentGroups("VeltoEngine.CanvasGroup::get_ignoreParentGroups()");

#define VELTO_RENDERER_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.CanvasRenderer::" name)
VELTO_RENDERER_CALL(s_SetColor, void (*)(CanvasRenderer*, const Color&),
                    "INTERNAL_CALL_SetColor(VeltoEngine.CanvasRenderer,VeltoEngine.Color&)");
// The colour comes back by value here, while s_SetColor sends it by reference. The two cells
// follow different signature forms and are not interchangeable in style.
VELTO_RENDERER_CALL(s_GetColor, Color (*)(CanvasRenderer*), "GetColor()");
VELTO_RENDERER_CALL(s_SetIsMask, void (*)(CanvasRenderer*, int32_t), "set_isMask(System.Boolean)");
VELTO_RENDERER_CALL(s_SetMaterial, void (*)(CanvasRenderer*, Object*, Object*),
                    "SetMaterial(VeltoEngine.Material,VeltoEngine.Texture)");
// Takes the whole managed list as a plain object, with no count beside it. The list's own count is
// therefore the only way for the caller to limit what is sent.
VELTO_RENDERER_CALL(s_SetVerticesInternal, void (*)(CanvasRenderer*, ManagedObject*), "SetVerticesInternal(System.Object)");
// The array form carries its count separately, so an array longer than the vertices in use can be
// passed.
VELTO_RENDERER_CALL(s_SetVerticesInternalArray, void (*)(CanvasRenderer*, ManagedArray*, int32_t),
                    "SetVerticesInternalArray(VeltoEngine.UIVertex[],System.Int32)");
VELTO_RENDERER_CALL(s_Clear, void (*)(CanvasRenderer*), "Clear()");
VELTO_RENDERER_CALL(s_GetAbsoluteDepth, int32_t (*)(CanvasRenderer*), "get_absoluteDepth()");
#undef VELTO_RENDERER_CALL

// The literals are joined without any separator, so the full signature holds no space after its
// commas. A space added at a break would change the name being looked up.
ManagedInternalCall<int32_t (*)(RectTransform*, const Vector2&, Object*)> s_RectangleContainsScreenPoint(
    "VeltoEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(VeltoEngine.RectTransform,"
    "VeltoEngine.Vector2&,VeltoEngine.Camera)");
// The hit set calls work on an opaque native handle, declared as System.IntPtr on the managed side
// and void* here. RectangleHitSet is its owner: it creates the handle in Query and gives it back
// in its destructor.
ManagedInternalCall<void* (*)()> s_CreateHitSet("VeltoEngine.RectTransformUtility::INTERNAL_CreateHitSet()");
ManagedInternalCall<void (*)(void*)> s_DestroyHitSet("VeltoEngine.RectTransformUtility::INTERNAL_DestroyHitSet(System.IntPtr)");
ManagedInternalCall<int32_t (*)(void*, int32_t)> s_QueryHitSet(
    "VeltoEngine.RectTransformUtility::INTERNAL_QueryHitSet(System.IntPtr,System.Int32)");
ManagedInternalCall<void (*)(void*)> s_BeginHitSet("VeltoEngine.RectTransformUtility::INTERNAL_BeginHitSet(System.IntPtr)");
ManagedInternalCall<void (*)(void*, RectTransform*)> s_AddToHitSet(
    "VeltoEngine.RectTransformUtility::INTERNAL_AddToHitSet(System.IntPtr,VeltoEngine.RectTransform)");
ManagedInternalCall<int32_t (*)(void*)> s_EndHitSet("VeltoEngine.RectTransformUtility::INTERNAL_EndHitSet(System.IntPtr)");
// The last System.IntPtr is the caller's int32_t buffer for the indices, not another handle.
ManagedInternalCall<int32_t (*)(void*, const Vector2&, Object*, int32_t*)> s_CollectHits(
    "VeltoEngine.RectTransformUtility::INTERNAL_CollectHits(System.IntPtr,VeltoEngine.Vector2&,VeltoEngine.Camera,"
    "System.IntPtr)");
// The first vector is input and the last one is output, though both are "Vector2&" in the
// signature.
ManagedInternalCall<void (*)(const Vector2&, Transform*, Canvas*, Vector2&)> s_PixelAdjustPoint(
    "VeltoEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(VeltoEngine.Vector2&,VeltoEngine.Transform,"
    "VeltoEngine.Canvas,VeltoEngine.Vector2&)");
ManagedInternalCall<Rect (*)(RectTransform*, Canvas*)> s_PixelAdjustRect(
    "VeltoEngine.RectTransformUtility::PixelAdjustRect(VeltoEngine.RectTransform,VeltoEngine.Canvas)");
// Belongs to Camera, not to the classes of this unit. It is bound here because
// RectTransformUtility::ScreenPointToRay needs it.
ManagedInternalCall<Ray (*)(Object*, const Vector3&)> s_CameraScreenPointToRay(
    "VeltoEngine.Camera::INTERNAL_CALL_ScreenPointToRay(VeltoEngine.Camera,VeltoEngine.Vector3&)");

// Copies the text into a new managed string and sends it to the script log together with the
// object it concerns. The callers use kind 0 for corner arrays that are too short and kind 2 for
// the vertex limit warning.
void Log(int32_t kind, const char* text, Object* context)
{
    // Being a function-local static, this cell is constructed on the first message and reused
    // afterwards.
    static ManagedInternalCall<void (*)(int32_t, ManagedString*, ManagedObject*)> s_Log(
        "VeltoEngine.Debug::Internal_Log(System.Int32,System.String,VeltoEngine.Object)");
    s_Log(kind, ManagedStringNew(text), context);
}

// Shared by the list and array forms of SetVertices.
const char kVertexLimitWarning[] = "A CanvasRenderer takes at most 65535 vertices; the vertices were not set.";

// Returns a reference, so the layout code can both read and assign one component: AxisOf(v, 1) = 5
// changes v.y and leaves v.x alone. Any axis other than 0 selects y.
float& AxisOf(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// A script reference can be non-null while the engine object behind it is already destroyed, so
// both conditions are tested. The null test comes first and keeps an empty reference out of the
// second one.
bool IsLive(const Ref<Object>& object) { return object && Object::IsNativeObjectAlive(object); }

// Narrows a Transform to a RectTransform. The result is an empty reference when the input is null,
// is a plain Transform, or has lost its native object, so callers need a single test to cover all
// three cases.
Ref<RectTransform> AsLiveRectTransform(Ref<Transform> transform)
{
    // Must come before the class test, which works on the object itself.
    if (!transform)
        return Ref<RectTransform>();
    ManagedClass* rect = ManagedClassOf<RectTransform>();
    // The instance test is what makes the unchecked static_cast below valid.
    if (!ManagedObjectIsInstance(transform.Get(), rect) || !Object::IsNativeObjectAlive(Ref<Object>(transform.Get())))
        return Ref<RectTransform>();
    return Ref<RectTransform>(static_cast<RectTransform*>(transform.Get()));
}
} // namespace

// RectTransform

Rect RectTransform::get_rect()
{
    // The engine fills this local through the reference. The vector getters below work the same
    // way.
    Rect r;
    s_GetRect(this, r);
    return r;
}
Vector2 RectTransform::get_anchorMin() { Vector2 v; s_GetAnchorMin(this, v); return v; }
void RectTransform::set_anchorMin(Vector2 value) { s_SetAnchorMin(this, value); }
Vector2 RectTransform::get_anchorMax() { Vector2 v; s_GetAnchorMax(this, v); return v; }
void RectTransform::set_anchorMax(Vector2 value) { s_SetAnchorMax(this, value); }
Vector2 RectTransform::get_anchoredPosition() { Vector2 v; s_GetAnchoredPosition(this, v); return v; }
void RectTransform::set_anchoredPosition(Vector2 value) { s_SetAnchoredPosition(this, value); }
Vector2 RectTransform::get_sizeDelta() { Vector2 v; s_GetSizeDelta(this, v); return v; }
void RectTransform::set_sizeDelta(Vector2 value) { s_SetSizeDelta(this, value); }
Vector2 RectTransform::get_pivot() { Vector2 v; s_GetPivot(this, v); return v; }
void RectTransform::set_pivot(Vector2 value) { s_SetPivot(this, value); }

void RectTransform::add_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler)
{
    // Combining yields a delegate that has to be stored back, or the new handler would be lost.
    // The result is typed as a general object, hence the cast to the event's own delegate type.
    s_ReapplyDrivenProperties = CastObject<ReapplyDrivenProperties>(
        Ref<ManagedObject>(ManagedDelegateCombine(s_ReapplyDrivenProperties.Get(), handler.Get())));
}

void RectTransform::remove_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler)
{
    // The mirror of the add method: the delegate that remains after removal replaces the stored
    // one.
    s_ReapplyDrivenProperties = CastObject<ReapplyDrivenProperties>(
        Ref<ManagedObject>(ManagedDelegateRemove(s_ReapplyDrivenProperties.Get(), handler.Get())));
}

void RectTransform::SendReapplyDrivenProperties(Ref<RectTransform> driven)
{
    // The field is null until a handler is added, and then there is nobody to call. The driven
    // transform is passed to the handlers as their argument.
    if (s_ReapplyDrivenProperties)
        ManagedDelegateCall(Ref<System::Delegate>(s_ReapplyDrivenProperties.Get()), driven);
}

// Writes the rectangle's corners in the transform's own space with z at 0, in the order lower
// left, upper left, upper right, lower right. A rect with minimum (-50, -25), width 100 and height
// 50 gives (-50, -25), (-50, 25), (50, 25), (50, -25). Elements after the fourth are left as they
// were.
void RectTransform::GetLocalCorners(Ref<System::Array<Vector3>> corners)
{
    // The null test has to come first, because the length is read from the array. A bad array is
    // only logged, and nothing is written to it.
    if (!corners || corners->get_Length() < 4)
    {
        Log(0, "Calling GetLocalCorners with an array that is null or has less than 4 elements.", this);
        return;
    }
    const Rect r = get_rect();
    Vector3* out = corners->Elements();
    out[0] = Vector3(r.m_XMin, r.m_YMin, 0.0f);
    out[1] = Vector3(r.m_XMin, r.m_YMin + r.m_Height, 0.0f);
    out[2] = Vector3(r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0.0f);
    out[3] = Vector3(r.m_XMin + r.m_Width, r.m_YMin, 0.0f);
}

// Uses the caller's array as working space: GetLocalCorners fills the first four elements, then
// each is replaced by its world position. The corner order therefore stays the same.
void RectTransform::GetWorldCorners(Ref<System::Array<Vector3>> corners)
{
    // Tested here as well as in GetLocalCorners, which would only return early and leave the loop
    // below to run on an array that is null or too short. It also lets the message name the method
    // that was called.
    if (!corners || corners->get_Length() < 4)
    {
        Log(0, "Calling GetWorldCorners with an array that is null or has less than 4 elements.", this);
        return;
    }
    GetLocalCorners(corners);
    Vector3* out = corners->Elements();
    for (int i = 0; i < 4; ++i)
        out[i] = TransformPoint(out[i]);
}

// Pins the rectangle to one parent edge at a given distance and size, changing a single axis. With
// inset 10, size 100 and a pivot of 0.5, Left gives a position of 10 + 0.5 * 100 = 60, and Right
// gives -10 - 0.5 * 100 = -60.
void RectTransform::SetInsetAndSizeFromParentEdge(int32_t edge, float inset, float size)
{
    // Top and Bottom work on y; any other edge value is treated as horizontal.
    const int32_t axis = (edge == Top || edge == Bottom) ? 1 : 0;
    // Top and Right are the edges at anchor 1, the other two at anchor 0.
    const bool end = edge == Top || edge == Right;
    // The whole vector is read, one component replaced and the vector written back, which
    // preserves the other axis. The steps below repeat this pattern.
    Vector2 anchor = get_anchorMin();
    AxisOf(anchor, axis) = end ? 1.0f : 0.0f;
    set_anchorMin(anchor);
    anchor = get_anchorMax();
    AxisOf(anchor, axis) = end ? 1.0f : 0.0f;
    set_anchorMax(anchor);
    // With both anchors now on the same edge, the anchor span on this axis is zero, so the size
    // delta equals the size itself.
    Vector2 sizeDelta = get_sizeDelta();
    AxisOf(sizeDelta, axis) = size;
    set_sizeDelta(sizeDelta);
    Vector2 position = get_anchoredPosition();
    Vector2 pivot = get_pivot();
    // The position places the pivot relative to the anchored edge, so the part of the size between
    // that edge and the pivot is added to the inset. From a far edge that part is 1 - pivot and
    // the direction into the parent is negative, which is why both terms change sign.
    AxisOf(position, axis) =
        end ? -inset - (1.0f - AxisOf(pivot, axis)) * size : inset + AxisOf(pivot, axis) * size;
    set_anchoredPosition(position);
}

// Gives the rectangle an absolute size on one axis without moving its anchors. The size delta is
// what remains after the stretch from the anchors: with a parent width of 800, anchors at 0.25 and
// 0.75 and a wanted size of 300, it becomes 300 - 800 * 0.5 = -100.
void RectTransform::SetSizeWithCurrentAnchors(int32_t axis, float size)
{
    Vector2 sizeDelta = get_sizeDelta();
    // Zero when there is no usable parent, so the size delta then becomes the wanted size itself.
    Vector2 parent = GetParentSize();
    Vector2 anchorMax = get_anchorMax(), anchorMin = get_anchorMin();
    AxisOf(sizeDelta, axis) = size - AxisOf(parent, axis) * (AxisOf(anchorMax, axis) - AxisOf(anchorMin, axis));
    set_sizeDelta(sizeDelta);
}

// Answers (0, 0) when the parent is absent, destroyed, or a Transform that is not a RectTransform.
Vector2 RectTransform::GetParentSize()
{
    Ref<RectTransform> parent = AsLiveRectTransform(get_parent());
    if (!parent)
        return Vector2(0.0f, 0.0f);
    const Rect r = parent->get_rect();
    return Vector2(r.m_Width, r.m_Height);
}

// DrivenRectTransformTracker

void DrivenRectTransformTracker::Add(Ref<Object>, Ref<RectTransform>, int32_t) {}
// Empty like Add: no driven property is recorded, so there is nothing to release. Both are still
// registered below, so scripts can call them.
void DrivenRectTransformTracker::Clear() {}

// Canvas

int32_t Canvas::get_renderMode() { return s_GetRenderMode(this); }
bool Canvas::get_isRootCanvas() { return s_GetIsRootCanvas(this) != 0; }
Ref<Object> Canvas::get_worldCamera() { return s_GetWorldCamera(this); }
float Canvas::get_scaleFactor() { return s_GetScaleFactor(this); }
void Canvas::set_scaleFactor(float value) { s_SetScaleFactor(this, value); }
float Canvas::get_referencePixelsPerUnit() { return s_GetReferencePixelsPerUnit(this); }
void Canvas::set_referencePixelsPerUnit(float value) { s_SetReferencePixelsPerUnit(this, value); }
bool Canvas::get_pixelPerfect() { return s_GetPixelPerfect(this) != 0; }
int32_t Canvas::get_renderOrder() { return s_GetRenderOrder(this); }
int32_t Canvas::get_sortingOrder() { return s_GetSortingOrder(this); }
int32_t Canvas::get_cachedSortingLayerValue() { return s_GetCachedSortingLayerValue(this); }
Ref<Object> Canvas::GetDefaultCanvasMaterial() { return s_GetDefaultCanvasMaterial(); }
Ref<Object> Canvas::GetDefaultCanvasTextMaterial() { return s_GetDefaultCanvasTextMaterial(); }

void Canvas::add_willRenderCanvases(Ref<WillRenderCanvases> handler)
{
    // Same scheme as the reapply event: the combined delegate replaces the stored one.
    s_WillRenderCanvases = CastObject<WillRenderCanvases>(
        Ref<ManagedObject>(ManagedDelegateCombine(s_WillRenderCanvases.Get(), handler.Get())));
}

void Canvas::remove_willRenderCanvases(Ref<WillRenderCanvases> handler)
{
    s_WillRenderCanvases = CastObject<WillRenderCanvases>(
        Ref<ManagedObject>(ManagedDelegateRemove(s_WillRenderCanvases.Get(), handler.Get())));
}

// Calls the handlers without arguments. ForceUpdateCanvases forwards here, so a script can also
// trigger the event, and handlers must not assume a single call per frame.
void Canvas::SendWillRenderCanvases()
{
    if (s_WillRenderCanvases)
        ManagedDelegateCall(Ref<System::Delegate>(s_WillRenderCanvases.Get()));
}

// CanvasGroup

void CanvasGroup::set_alpha(float value) { s_SetAlpha(this, value); }
bool CanvasGroup::get_interactable() { return s_GetInteractable(this) != 0; }
bool CanvasGroup::get_blocksRaycasts() { return s_GetBlocksRaycasts(this) != 0; }
bool CanvasGroup::get_ignoreParentGroups() { return s_GetIgnoreParentGroups(this) != 0; }
// Ignores both the point and the camera: the answer is the group's blocksRaycasts flag, the same
// for every location.
bool CanvasGroup::IsRaycastLocationValid(Vector2, Ref<Object>) { return get_blocksRaycasts(); }

// CanvasRenderer

void CanvasRenderer::SetColor(Color color) { s_SetColor(this, color); }
Color CanvasRenderer::GetColor() { return s_GetColor(this); }
void CanvasRenderer::set_isMask(bool value) { s_SetIsMask(this, value ? 1 : 0); }
void CanvasRenderer::SetMaterial(Ref<Object> material, Ref<Object> texture)
{
    // An empty reference is handed on as a null pointer, so either argument may be left out.
    s_SetMaterial(this, material.Get(), texture.Get());
}

// Sends the list to the engine as it stands. A list over the limit is emptied in place, so the
// caller sees its own list cleared.
void CanvasRenderer::SetVertices(Ref<List<UIVertex>> vertices)
{
    // A null list raises a managed exception here, before its count is read.
    if (!vertices)
        ManagedRaiseFormat("System", "NullReferenceException", "%s", "vertices");
    if (vertices->get_Count() > kMaxVertices)
    {
        Log(2, kVertexLimitWarning, this);
        // The engine call takes no count, so emptying the list is how the oversized data is kept
        // back. The call below still runs, with an empty list.
        vertices->Clear();
    }
    s_SetVerticesInternal(this, vertices.Get());
}

// Sends the first size elements of the array. Over the limit only the count drops to 0, and the
// caller's array keeps its contents, unlike in the list form.
void CanvasRenderer::SetVertices(Ref<System::Array<UIVertex>> vertices, int32_t size)
{
    if (size > kMaxVertices)
    {
        Log(2, kVertexLimitWarning, this);
        size = 0;
    }
    s_SetVerticesInternalArray(this, vertices.Get(), size);
}

void CanvasRenderer::Clear() { s_Clear(this); }
int32_t CanvasRenderer::get_absoluteDepth() { return s_GetAbsoluteDepth(this); }

// RectTransformUtility

bool RectTransformUtility::RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Object> camera)
{
    // A null camera is passed through as a null pointer.
    return s_RectangleContainsScreenPoint(rect.Get(), screenPoint, camera.Get()) != 0;
}

RectangleHitSet::~RectangleHitSet()
{
    // A set that was never queried has no handle to return. Copying is deleted in the class, so no
    // second object can release the same handle.
    if (m_Native)
        s_DestroyHitSet(m_Native);
}

// Has to be the first call on a set, since it creates the native handle that Begin, Add, End and
// Collect use without testing it. The answer tells the caller whether to test one at a time, build
// the set, or collect.
RectangleHitSet::State RectangleHitSet::Query(uint32_t listVersion)
{
    if (!m_Native)
        m_Native = s_CreateHitSet();
    // The cast only fits the version to the signed parameter of the internal call. The engine's
    // integer is converted straight to State, so the enum values have to match what the engine
    // returns.
    return State(s_QueryHitSet(m_Native, int32_t(listVersion)));
}

void RectangleHitSet::Begin() { s_BeginHitSet(m_Native); }
// The order of these calls matters, because Collect reports hits as positions in the list.
void RectangleHitSet::Add(Ref<RectTransform> rect) { s_AddToHitSet(m_Native, rect.Get()); }
bool RectangleHitSet::End() { return s_EndHitSet(m_Native) != 0; }

int32_t RectangleHitSet::Collect(Vector2 screenPoint, Ref<Object> camera, int32_t* out)
{
    // The buffer's capacity is not passed along, so the engine cannot be told of a shorter one.
    // The caller has to provide one slot for each added rectangle.
    return s_CollectHits(m_Native, screenPoint, camera.Get(), out);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas)
{
    // Filled by the engine through the last argument, whereas PixelAdjustRect gets its result by
    // value.
    Vector2 out(0.0f, 0.0f);
    s_PixelAdjustPoint(point, elementTransform.Get(), canvas.Get(), out);
    return out;
}

Rect RectTransformUtility::PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas)
{
    return s_PixelAdjustRect(rectTransform.Get(), canvas.Get());
}

// With a live camera the engine builds the ray. Without one, screen coordinates are taken directly
// as world x and y: the point (200, 150) gives a ray from (200, 150, -100) along +z, which meets a
// plane at z = 0 after 100 units, at (200, 150, 0).
Ray RectTransformUtility::ScreenPointToRay(Ref<Object> camera, Vector2 screenPos)
{
    // A destroyed camera is treated like a missing one.
    if (IsLive(camera))
        return s_CameraScreenPointToRay(camera.Get(), Vector3(screenPos.x, screenPos.y, 0.0f));
    return Ray(Vector3(screenPos.x, screenPos.y, -100.0f), Vector3(0.0f, 0.0f, 1.0f));
}

// Finds where the screen ray meets the plane of the rectangle. The plane has no borders, so a true
// result does not mean that the point lies inside the rectangle. The rect must not be null.
bool RectTransformUtility::ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                              Ref<Object> camera, Vector3& worldPoint)
{
    // Set first, so the output is defined as zero when the method returns false.
    worldPoint = Vector3(0.0f, 0.0f, 0.0f);
    const Ray ray = ScreenPointToRay(camera, screenPoint);
    // The plane passes through the transform's position and faces its local -z. For an unrotated
    // rectangle that is towards the ray used when there is no camera, which travels along +z.
    const Plane plane(rect->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), rect->get_position());
    float enter = 0.0f;
    if (!plane.Raycast(ray, enter))
        return false;
    // Raycast left the distance along the ray in enter; this turns it into a point.
    worldPoint = ray.GetPoint(enter);
    return true;
}

// Builds on the world version and converts its hit into the rectangle's own space, measured from
// the transform's origin. It fails in the same cases.
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                              Ref<Object> camera, Vector2& localPoint)
{
    localPoint = Vector2(0.0f, 0.0f);
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world))
        return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    // The hit lies on the plane through the origin of this space at right angles to its z axis, so
    // local z is zero apart from rounding and can be dropped.
    localPoint = Vector2(local.x, local.y);
    return true;
}

// Mirrors the layout along one axis. On that axis a pivot of 0.2 becomes 0.8, a position of 30
// becomes -30, and anchors 0.1 to 0.4 become 0.6 to 0.9. The size delta is untouched, since
// mirroring does not alter a length.
void RectTransformUtility::FlipLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive)
{
    // A null or destroyed rect ends the call without a message.
    if (!rect || !Object::IsNativeObjectAlive(Ref<Object>(rect.Get())))
        return;
    // Children are handled before the rect itself, and ones that are not live rect transforms are
    // skipped together with everything below them. They are always flipped with keepPositioning
    // false, even when the outer rect keeps its place, because their placement inside the parent
    // has to be mirrored.
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (Ref<RectTransform> child = AsLiveRectTransform(rect->GetChild(i)))
                FlipLayoutOnAxis(child, axis, false, true);
    Vector2 pivot = rect->get_pivot();
    AxisOf(pivot, axis) = 1.0f - AxisOf(pivot, axis);
    rect->set_pivot(pivot);
    // In this mode only the pivot of the outer rect changes; its position and anchors stay as they
    // are.
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    AxisOf(position, axis) = -AxisOf(position, axis);
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin(), anchorMax = rect->get_anchorMax();
    // Both values are saved first because each new anchor is computed from the opposite old one.
    // Without the exchange, anchors 0.1 and 0.4 would turn into a minimum of 0.9 and a maximum of
    // 0.6.
    const float a = AxisOf(anchorMin, axis), b = AxisOf(anchorMax, axis);
    AxisOf(anchorMin, axis) = 1.0f - b;
    AxisOf(anchorMax, axis) = 1.0f - a;
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

// Exchanges the horizontal and vertical layout by swapping x and y in each property: a size delta
// of (160, 30) becomes (30, 160). Calling it twice with the same arguments restores the values.
void RectTransformUtility::FlipLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive)
{
    if (!rect || !Object::IsNativeObjectAlive(Ref<Object>(rect.Get())))
        return;
    // As in FlipLayoutOnAxis, descendants are always changed in full, whatever was asked for the
    // outer rect.
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (Ref<RectTransform> child = AsLiveRectTransform(rect->GetChild(i)))
                FlipLayoutAxes(child, false, true);
    rect->set_pivot(GetTransposed(rect->get_pivot()));
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    // Unlike FlipLayoutOnAxis, the size delta has already been changed at this point as well as
    // the pivot; only position and anchors are kept.
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}

namespace
{
// Binds the C++ members to the names that scripts use. The template arguments give the class and
// its managed base, and a method absent from this list is not bound by this registration.
ManagedClassRegistration<RectTransform, Transform> s_RectTransform(kManagedEngineImageName, "VeltoEngine", "RectTransform",
                                                                   [](ManagedClassBuilder<RectTransform>& c) {
    // Binds the address of the C++ static, so the script field and the event methods above share
    // one stored delegate.
    c.StaticField("reapplyDrivenProperties", &RectTransform::s_ReapplyDrivenProperties)
        .Method("get_rect", &RectTransform::get_rect)
        .Method("get_anchorMin", &RectTransform::get_anchorMin)
        .Method("set_anchorMin", &RectTransform::set_anchorMin)
        .Method("get_anchorMax", &RectTransform::get_anchorMax)
        .Method("set_anchorMax", &RectTransform::set_anchorMax)
        .Method("get_anchoredPosition", &RectTransform::get_anchoredPosition)
        .Method("set_anchoredPosition", &RectTransform::set_anchoredPosition)
        .Method("get_sizeDelta", &RectTransform::get_sizeDelta)
        .Method("set_sizeDelta", &RectTransform::set_sizeDelta)
        .Method("get_pivot", &RectTransform::get_pivot)
        .Method("set_pivot", &RectTransform::set_pivot)
        .Method("add_reapplyDrivenProperties", &RectTransform::add_reapplyDrivenProperties)
        .Method("remove_reapplyDrivenProperties", &RectTransform::remove_reapplyDrivenProperties)
        .Method("SendReapplyDrivenProperties", &RectTransform::SendReapplyDrivenProperties)
        .Method("GetLocalCorners", &RectTransform::GetLocalCorners)
        .Method("GetWorldCorners", &RectTransform::GetWorldCorners)
        .Method("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge)
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
        .Method("GetParentSize", &RectTransform::GetParentSize);
});
// The slash marks a type nested in RectTransform. The delegate adds no members of its own, so
// there is no builder function.
ManagedClassRegistration<RectTransform::ReapplyDrivenProperties, System::MulticastDelegate> s_ReapplyDelegate(
    kManagedEngineImageName, "VeltoEngine", "RectTransform/ReapplyDrivenProperties", nullptr);
// Registered as a value type, in line with the plain struct that has no managed base.
ManagedValueTypeRegistration<DrivenRectTransformTracker> s_Tracker(kManagedEngineImageName, "VeltoEngine",
                                                                   "DrivenRectTransformTracker",
                                                                   [](ManagedClassBuilder<DrivenRectTransformTracker>& c) {
    c.Method("Add", &DrivenRectTransformTracker::Add).Method("Clear", &DrivenRectTransformTracker::Clear);
});
ManagedClassRegistration<Canvas, Behaviour> s_Canvas(kManagedEngineImageName, "VeltoEngine", "Canvas",
                                                     [](ManagedClassBuilder<Canvas>& c) {
    c.StaticField("willRenderCanvases", &Canvas::s_WillRenderCanvases)
        .Method("get_renderMode", &Canvas::get_renderMode)
        .Method("get_isRootCanvas", &Canvas::get_isRootCanvas)
        .Method("get_worldCamera", &Canvas::get_worldCamera)
        .Method("get_scaleFactor", &Canvas::get_scaleFactor)
        .Method("set_scaleFactor", &Canvas::set_scaleFactor)
        .Method("get_referencePixelsPerUnit", &Canvas::get_referencePixelsPerUnit)
        .Method("set_referencePixelsPerUnit", &Canvas::set_referencePixelsPerUnit)
        .Method("get_pixelPerfect", &Canvas::get_pixelPerfect)
        .Method("get_renderOrder", &Canvas::get_renderOrder)
        .Method("get_sortingOrder", &Canvas::get_sortingOrder)
        .Method("get_cachedSortingLayerValue", &Canvas::get_cachedSortingLayerValue)
        .Method("GetDefaultCanvasMaterial", &Canvas::GetDefaultCanvasMaterial)
        .Method("GetDefaultCanvasTextMaterial", &Canvas::GetDefaultCanvasTextMaterial)
        .Method("add_willRenderCanvases", &Canvas::add_willRenderCanvases)
        .Method("remove_willRenderCanvases", &Canvas::remove_willRenderCanvases)
        .Method("SendWillRenderCanvases", &Canvas::SendWillRenderCanvases)
        .Method("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
});
ManagedClassRegistration<Canvas::WillRenderCanvases, System::MulticastDelegate> s_WillRenderDelegate(
    kManagedEngineImageName, "VeltoEngine", "Canvas/WillRenderCanvases", nullptr);
ManagedClassRegistration<CanvasGroup, Behaviour> s_CanvasGroup(kManagedEngineImageName, "VeltoEngine", "CanvasGroup",
                                                               [](ManagedClassBuilder<CanvasGroup>& c) {
    c.Method("set_alpha", &CanvasGroup::set_alpha)
        .Method("get_interactable", &CanvasGroup::get_interactable)
        .Method("get_blocksRaycasts", &CanvasGroup::get_blocksRaycasts)
        .Method("get_ignoreParentGroups", &CanvasGroup::get_ignoreParentGroups)
        .Method("IsRaycastLocationValid", &CanvasGroup::IsRaycastLocationValid);
});
ManagedClassRegistration<CanvasRenderer, Component> s_CanvasRenderer(kManagedEngineImageName, "VeltoEngine",
                                                                     "CanvasRenderer",
                                                                     [](ManagedClassBuilder<CanvasRenderer>& c) {
    // SetVertices is overloaded, so its address alone is ambiguous. These two pointer types let
    // the casts below choose the list or the array form.
    typedef void (CanvasRenderer::*ListForm)(Ref<List<UIVertex>>);
    typedef void (CanvasRenderer::*ArrayForm)(Ref<System::Array<UIVertex>>, int32_t);
    c.Method("SetColor", &CanvasRenderer::SetColor)
        .Method("GetColor", &CanvasRenderer::GetColor)
        .Method("set_isMask", &CanvasRenderer::set_isMask)
        .Method("SetMaterial", &CanvasRenderer::SetMaterial)
        .Method("SetVertices", static_cast<ListForm>(&CanvasRenderer::SetVertices))
        .Method("SetVertices", static_cast<ArrayForm>(&CanvasRenderer::SetVertices))
        .Method("Clear", &CanvasRenderer::Clear)
        .Method("get_absoluteDepth", &CanvasRenderer::get_absoluteDepth);
});
// Only static functions are bound here. RectangleHitSet has no registration beside it, and its
// callers use it from C++.
ManagedClassRegistration<RectTransformUtility> s_RectTransformUtility(kManagedEngineImageName, "VeltoEngine",
                                                                      "RectTransformUtility",
                                                                      [](ManagedClassBuilder<RectTransformUtility>& c) {
    c.Method("RectangleContainsScreenPoint", &RectTransformUtility::RectangleContainsScreenPoint)
        .Method("PixelAdjustPoint", &RectTransformUtility::PixelAdjustPoint)
        .Method("PixelAdjustRect", &RectTransformUtility::PixelAdjustRect)
        .Method("ScreenPointToRay", &RectTransformUtility::ScreenPointToRay)
        .Method("ScreenPointToWorldPointInRectangle", &RectTransformUtility::ScreenPointToWorldPointInRectangle)
        .Method("ScreenPointToLocalPointInRectangle", &RectTransformUtility::ScreenPointToLocalPointInRectangle)
        .Method("FlipLayoutOnAxis", &RectTransformUtility::FlipLayoutOnAxis)
        .Method("FlipLayoutAxes", &RectTransformUtility::FlipLayoutAxes)
        .Method("GetTransposed", &RectTransformUtility::GetTransposed);
});
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(Canvas)
