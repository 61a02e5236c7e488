// Script API bindings of the UI module: Canvas, CanvasGroup, CanvasRenderer and the native helpers
// of RectTransformUtility (hit test and pixel snapping).
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Canvas/RectTransformUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"

using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

namespace
{
// SetColor takes the color by reference and GetColor returns it by value, so the native layout has
// to match the script struct: four floats of 4 bytes make 16. Another size would make both sides
// read the wrong bytes.
static_assert(sizeof(ColorRGBA) == 16, "a script Color crosses as four floats");

// These three resolve self to a reference, so the instance calls below have no null branch of
// their own. Arguments that may be null go through ScriptingObjectToNativeOrNull instead.
Canvas& SelfCanvas(ScriptingObjectPtr self) { return ScriptingObjectToNative<Canvas>(self); }
CanvasGroup& SelfGroup(ScriptingObjectPtr self) { return ScriptingObjectToNative<CanvasGroup>(self); }
CanvasRenderer& SelfRenderer(ScriptingObjectPtr self) { return ScriptingObjectToNative<CanvasRenderer>(self); }

// Canvas

int32_t GetRenderMode(ScriptingObjectPtr self) { return SelfCanvas(self).GetRenderMode(); }
ScriptingBool GetIsRootCanvas(ScriptingObjectPtr self) { return SelfCanvas(self).IsRootCanvas(); }
ScriptingObjectPtr GetWorldCamera(ScriptingObjectPtr self) { return GetScriptingObject(SelfCanvas(self).GetCamera()); }
float GetScaleFactor(ScriptingObjectPtr self) { return SelfCanvas(self).GetScaleFactor(); }
// The value is handed on as it came; any bound on it is the canvas's business, not the binding's.
void SetScaleFactor(ScriptingObjectPtr self, float value) { SelfCanvas(self).SetScaleFactor(value); }
float GetReferencePixelsPerUnit(ScriptingObjectPtr self) { return SelfCanvas(self).GetReferencePixelsPerUnit(); }
void SetReferencePixelsPerUnit(ScriptingObjectPtr self, float value) { SelfCanvas(self).SetReferencePixelsPerUnit(value); }
ScriptingBool GetPixelPerfect(ScriptingObjectPtr self) { return SelfCanvas(self).IsPixelPerfect(); }
int32_t GetRenderOrder(ScriptingObjectPtr self)
{
    // Self is resolved before the manager is looked up, so that happens even when there is no
    // manager and the answer is 0.
    Canvas& canvas = SelfCanvas(self);
    UI::CanvasManager* manager = UI::GetCanvasManagerPtr();
    return manager ? manager->GetCanvasIndex(canvas) : 0;
}
int32_t GetSortingOrder(ScriptingObjectPtr self) { return SelfCanvas(self).GetSortingOrder(); }
int32_t GetCachedSortingLayerValue(ScriptingObjectPtr self) { return SelfCanvas(self).GetCachedSortingLayerValue(); }
// The two default materials belong to no canvas, so these calls take no self.
ScriptingObjectPtr GetDefaultCanvasMaterial() { return GetScriptingObject(UI::GetDefaultUIMaterial()); }
ScriptingObjectPtr GetDefaultCanvasTextMaterial() { return GetScriptingObject(UI::GetDefaultUITextMaterial()); }

// CanvasGroup

void SetAlpha(ScriptingObjectPtr self, float value) { SelfGroup(self).SetAlpha(value); }
ScriptingBool GetInteractable(ScriptingObjectPtr self) { return SelfGroup(self).GetInteractable(); }
ScriptingBool GetBlocksRaycasts(ScriptingObjectPtr self) { return SelfGroup(self).GetBlocksRaycasts(); }
ScriptingBool GetIgnoreParentGroups(ScriptingObjectPtr self) { return SelfGroup(self).GetIgnoreParentGroups(); }

// CanvasRenderer

void SetColor(ScriptingObjectPtr self, const ColorRGBA& color) { SelfRenderer(self).SetColor(color); }
ColorRGBA GetColor(ScriptingObjectPtr self) { return SelfRenderer(self).GetColor(); }
// Any non-zero byte from the script counts as true.
void SetIsMask(ScriptingObjectPtr self, ScriptingBool value) { SelfRenderer(self).SetIsMask(value != 0); }
void SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, ScriptingObjectPtr texture)
{
    // A null material or texture is passed on as null, so a script can set one without the other.
    CanvasRenderer& renderer = SelfRenderer(self);
    renderer.SetMaterial(ScriptingObjectToNativeOrNull<Velto::Material>(material),
                         ScriptingObjectToNativeOrNull<Texture>(texture));
}

// Takes the vertices out of a script list without copying them first: it finds the field that
// holds the backing array through the list's class, then reads the array reference and the count
// directly from the object's memory.
void SetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    CanvasRenderer& renderer = SelfRenderer(self);
    // A null list and a class without that field share one path: both leave itemsField null and
    // give the renderer zero vertices. That differs from a refused count, which keeps the last
    // vertices.
    ScriptingFieldPtr itemsField = list ? GetGenericListItemsField(GetScriptingObjectClass(list)) : nullptr;
    if (itemsField == nullptr)
    {
        renderer.SetVertices(nullptr, 0);
        return;
    }
    // Both values are copied out of the raw object. The count is expected directly behind the
    // array reference: with the field at offset 16 and 8-byte references, items fills bytes 16 to
    // 23 and size bytes 24 to 27. A list class with its fields in another order would give a wrong
    // count here.
    const char* bytes = reinterpret_cast<const char*>(list);
    const int32_t offset = GetScriptingFieldOffset(itemsField);
    ScriptingArrayPtr items = nullptr;
    int32_t size = 0;
    memcpy(&items, bytes + offset, sizeof(items));
    memcpy(&size, bytes + offset + sizeof(items), sizeof(size));
    // The count is the list's own field: it never reaches past its backing array.
    const uint64_t length = items ? GetScriptingArrayLength(items) : 0;
    // Both the array's length and the used count are passed: a backing array of 8 with 5 vertices
    // in use gives 8 and 5. Element 0 is addressed only when the array has one, and the stride is
    // the native UIVertex, so the script struct must have the same size and field order.
    renderer.SetVerticesChecked(
        length ? static_cast<const UIVertex*>(ScriptingArrayElementAddress(items, 0, sizeof(UIVertex))) : nullptr,
        length, size);
}

// A negative size sets nothing rather than clearing what is drawn.
void SetVerticesInternalArray(ScriptingObjectPtr self, ScriptingArrayPtr array, int32_t size)
{
    CanvasRenderer& renderer = SelfRenderer(self);
    // A null array counts as length 0 with a null pointer, while size still goes to the renderer
    // for it to judge.
    const uint64_t length = array ? GetScriptingArrayLength(array) : 0;
    // Here size is the script's own argument, not a list's field, so it may disagree with the
    // array; the renderer receives both to compare them. Its answer is dropped, so the script is
    // not told when a count is refused.
    renderer.SetVerticesChecked(
        length ? static_cast<const UIVertex*>(ScriptingArrayElementAddress(array, 0, sizeof(UIVertex))) : nullptr,
        length, size);
}

void Clear(ScriptingObjectPtr self) { SelfRenderer(self).Clear(); }
int32_t GetAbsoluteDepth(ScriptingObjectPtr self) { return SelfRenderer(self).GetAbsoluteDepth(); }

// RectTransformUtility

ScriptingBool RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f& point, ScriptingObjectPtr camera)
{
    // The UI:: prefix is needed, since the plain name would find this wrapper. A null rect answers
    // true, and a null camera selects the test in world x and y.
    return UI::RectangleContainsScreenPoint(ScriptingObjectToNativeOrNull<UI::RectTransform>(rect), point,
                                            ScriptingObjectToNativeOrNull<Camera>(camera));
}

// A hit set lives as long as the script-side list that owns it.
void* CreateHitSet() { return new UI::RectangleHitSet(); }
// The pointer must come from CreateHitSet, and the cast must name the same type for the right
// destructor to run. Deleting null does nothing, but the other hit-set calls dereference the
// pointer, so they need a live set.
void DestroyHitSet(void* set) { delete static_cast<UI::RectangleHitSet*>(set); }
int32_t QueryHitSet(void* set, int32_t listVersion)
{
    // The cast keeps the bits, so a script counter that wraps to negative values still gives
    // distinct versions: -1 becomes 4294967295. The state crosses as its number, 0 to skip, 1 to
    // make, 2 when ready, so the script side has to use the same values.
    return static_cast<UI::RectangleHitSet*>(set)->Query(uint32_t(listVersion));
}
void BeginHitSet(void* set) { static_cast<UI::RectangleHitSet*>(set)->Begin(); }
void AddToHitSet(void* set, ScriptingObjectPtr rect)
{
    // A null rect is added too instead of being left out. The indices CollectHits writes are
    // positions in the script's list, and one skipped entry would shift all that follow.
    static_cast<UI::RectangleHitSet*>(set)->Add(ScriptingObjectToNativeOrNull<UI::RectTransform>(rect));
}
// After false there are no shapes to collect from, so the caller has to test this round one
// rectangle at a time.
ScriptingBool EndHitSet(void* set) { return static_cast<UI::RectangleHitSet*>(set)->End(); }
int32_t CollectHits(void* set, const Vector2f& point, ScriptingObjectPtr camera, int32_t* out)
{
    // Collecting leaves the set unchanged, so one set that is ready can serve many points. When
    // rectangles 1 and 4 hold the point, the answer is 2 and out starts with 1, 4.
    return static_cast<const UI::RectangleHitSet*>(set)->Collect(point, ScriptingObjectToNativeOrNull<Camera>(camera), out);
}

void PixelAdjustPoint(const Vector2f& point, ScriptingObjectPtr transform, ScriptingObjectPtr canvas, Vector2f& out)
{
    // The result is complete before it is assigned, so point and out may be the same variable.
    out = UI::PixelAdjustPoint(point, ScriptingObjectToNativeOrNull<Transform>(transform),
                               ScriptingObjectToNativeOrNull<Canvas>(canvas));
}

Rectf PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas)
{
    return UI::PixelAdjustRect(ScriptingObjectToNativeOrNull<UI::RectTransform>(rect),
                               ScriptingObjectToNativeOrNull<Canvas>(canvas));
}
} // namespace

void RegisterBindings_UI()
{
    // Each row ties a script method's full name to a function above. The name has to equal the
    // script declaration letter for letter, and the function's parameters have to match it in
    // order and type. The functions have internal linkage, so one without a row cannot be reached
    // from scripts. The table is static and therefore stays valid after this function returns.
    static const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::get_renderMode", &GetRenderMode),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::get_isRootCanvas", &GetIsRootCanvas),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::get_worldCamera", &GetWorldCamera),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::get_scaleFactor", &GetScaleFactor),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::set_scaleFactor", &SetScaleFactor),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::get_referencePixelsPerUnit", &GetReferencePixelsPerUnit),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::set_referencePixelsPerUnit", &SetReferencePixelsPerUnit),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::get_pixelPerfect", &GetPixelPerfect),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::get_renderOrder", &GetRenderOrder),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::get_sortingOrder", &GetSortingOrder),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::get_cachedSortingLayerValue", &GetCachedSortingLayerValue),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::GetDefaultCanvasMaterial", &GetDefaultCanvasMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.Canvas::GetDefaultCanvasTextMaterial", &GetDefaultCanvasTextMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasGroup::set_alpha", &SetAlpha),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasGroup::get_interactable", &GetInteractable),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasGroup::get_blocksRaycasts", &GetBlocksRaycasts),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasGroup::get_ignoreParentGroups", &GetIgnoreParentGroups),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &SetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasRenderer::GetColor", &GetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasRenderer::set_isMask", &SetIsMask),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasRenderer::SetMaterial", &SetMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasRenderer::SetVerticesInternal", &SetVerticesInternal),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasRenderer::SetVerticesInternalArray", &SetVerticesInternalArray),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasRenderer::Clear", &Clear),
        VELTO_INTERNAL_CALL("VeltoEngine.CanvasRenderer::get_absoluteDepth", &GetAbsoluteDepth),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                            &RectangleContainsScreenPoint),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint", &PixelAdjustPoint),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::INTERNAL_CreateHitSet", &CreateHitSet),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::INTERNAL_DestroyHitSet", &DestroyHitSet),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::INTERNAL_QueryHitSet", &QueryHitSet),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::INTERNAL_BeginHitSet", &BeginHitSet),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::INTERNAL_AddToHitSet", &AddToHitSet),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::INTERNAL_EndHitSet", &EndHitSet),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::INTERNAL_CollectHits", &CollectHits),
        VELTO_INTERNAL_CALL("VeltoEngine.RectTransformUtility::PixelAdjustRect", &PixelAdjustRect),
    };
    RegisterInternalCallList(kCalls);
}
