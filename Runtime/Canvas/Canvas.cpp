// Canvas: fields and stored form, parent and nested bookkeeping, root rect sizing to the screen
// or camera, the record-list rebuild with masks and placeholders, absolute depth, batch update
// and bounds; also the canvas-group alpha walks.
#include "Runtime/Canvas/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace UI
{
VELTO_IMPLEMENT_CLASS(Canvas)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Canvas)

namespace
{
// The cast relies on the handler being registered under Canvas::kClassID, and the int on its
// registration with kMessageDataInt; the int is the mask of change bits.
void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(data.GetData<int32_t>());
}

void OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnHierarchyChanged();
}

// Null when the component has no game object, so callers have to test the result.
Transform* TransformOf(const Component& component)
{
    return component.GetGameObjectPtr() ? component.GetGameObject().FindTransform() : nullptr;
}

void BroadcastDimensionsChange(Component& component)
{
    if (Transform* t = TransformOf(component))
    {
        MessageData data;
        t->BroadcastEngineMessage(kOnRectTransformDimensionsChange, data);
    }
}

void BroadcastHierarchyChanged(Component& component)
{
    if (Transform* t = TransformOf(component))
    {
        MessageData data;
        t->BroadcastEngineMessage(kOnCanvasHierarchyChanged, data);
    }
}

// Goes depth first, with a transform's own renderers before those of its children, so the output
// follows the hierarchy order. It does not stop at nested canvases: RebuildRendererList needs
// their renderers to find the place of each nested canvas among its own.
void CollectRenderers(Transform& transform, dynamic_array<CanvasRenderer*>& out)
{
    if (GameObject* go = transform.GetGameObjectPtr())
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (go->GetComponentClassIDAtIndex(i) == CanvasRenderer::kClassID)
                out.push_back(static_cast<CanvasRenderer*>(go->GetComponentPtrAtIndex(i)));
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRenderers(transform.GetChild(i), out);
}

bool IsAncestorOrSelf(Transform* ancestor, Transform* t)
{
    for (; t; t = t->GetParent())
        if (t == ancestor)
            return true;
    return false;
}

// The screen size hook is optional; without it the window rectangle of the camera registry is
// used.
void ScreenSize(float& width, float& height)
{
    width = height = 0.0f;
    if (GetPlayerLoopServices().getScreenSize)
        GetPlayerLoopServices().getScreenSize(width, height);
    else
    {
        const Rectf& window = GetCameraRegistry().GetWindowRect();
        width = window.width;
        height = window.height;
    }
}
} // namespace

// Multiplies the alpha of the enabled groups from start up to, but not including, stop, then the
// inherited alpha. Groups of 0.5 and 0.8 under an inherited 0.5 give 0.2.
float GetGroupAlpha(Transform* start, Transform* stop, float inheritedAlpha)
{
    float a = 1.0f;
    for (Transform* t = start; t && t != stop; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        Component* c = go ? go->FindComponentDerivedFrom(CanvasGroup::kClassID) : nullptr;
        if (CanvasGroup* group = static_cast<CanvasGroup*>(c); group && group->GetEnabled())
        {
            a *= group->GetAlpha();
            // Returns without inheritedAlpha, so groups further up and the canvases above have no
            // effect. The group's own alpha is already in the product.
            if (group->GetIgnoreParentGroups())
                return a;
        }
    }
    return a * inheritedAlpha;
}

// Each canvas covers only the stretch from its own transform to its parent canvas. The parent's
// transform is the stop, and its group is counted once, in the parent's own call.
float GetCanvasAlpha(Canvas& canvas)
{
    Transform* own = TransformOf(canvas);
    if (Canvas* parent = canvas.GetParentCanvas())
        return GetGroupAlpha(own, TransformOf(*parent), GetCanvasAlpha(*parent));
    return GetGroupAlpha(own, nullptr, 1.0f);
}

Canvas::Canvas(MemoryLabel label)
    : Behaviour(label), m_RenderMode(kRenderModeWorld), m_PlaneDistance(100.0f), m_PixelPerfect(false),
      m_ReceivesEvents(true), m_OverrideSorting(false), m_OverridePixelPerfect(false), m_SortingLayerID(0),
      m_SortingOrder(0), m_ScaleFactor(1.0f), m_ReferencePixelsPerUnit(100.0f), m_ParentCanvas(nullptr),
      m_PlaceAmongSiblings(0.0f), m_NestedCanvases(label), m_BoundsDirty(true), m_CachedSortingLayerValue(0)
{
    // Back pointer from the batching data to the canvas that holds it.
    m_Data.canvas = this;
}

// The renderer slots live outside the canvas, so they are emptied before the list that points to
// them goes away.
Canvas::~Canvas()
{
    DetachAllRenderers();
    ClearBatchedMeshes(m_Meshes);
}

// The manager is created along with the class, but the other methods still test its pointer for
// null before use.
void Canvas::InitializeClass()
{
    CanvasManager::Create();
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageDataInt);
    GameObject::RegisterMessageHandler(kClassID, kOnCanvasHierarchyChanged, &OnCanvasHierarchyChangedMessage,
                                       kMessageDataNone);
}

void Canvas::CleanupClass()
{
    CanvasManager::Destroy();
}

// Beyond the base class, this sets the same fields that Transfer stores. Runtime state such as the
// scale factor, the parent and the lists is left alone.
void Canvas::Reset()
{
    Super::Reset();
    m_RenderMode = kRenderModeWorld;
    m_Camera = PPtr<Camera>();
    m_PlaneDistance = 100.0f;
    m_PixelPerfect = false;
    m_ReceivesEvents = true;
    m_OverrideSorting = false;
    m_OverridePixelPerfect = false;
    m_SortingLayerID = 0;
    m_SortingOrder = 0;
}

// The order of the calls is the stored layout, so moving, adding or removing one changes how
// existing data is read. The limits are applied only while reading; writing stores the fields as
// they are.
template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", 2048);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    // Closes the run of four bool fields, so the alignment padding comes after the last of them
    // and not between them.
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect", AlignAfter);
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    if (transfer.IsReading())
    {
        if (m_RenderMode < kRenderModeOverlay || m_RenderMode > kRenderModeWorld)
        {
            ErrorStringObject(FormatString("Canvas render mode %d is out of range 0-2; world space is used", m_RenderMode),
                              GetInstanceID());
            m_RenderMode = kRenderModeWorld;
        }
        // The distance goes into the scale and the position of a camera canvas, and a NaN or
        // infinity would spread from there into its transform.
        if (!std::isfinite(m_PlaneDistance))
        {
            ErrorStringObject("Canvas plane distance must be finite; 100 is used", GetInstanceID());
            m_PlaneDistance = 100.0f;
        }
    }
}

bool Canvas::IsActiveAndEnabled() const
{
    return GetEnabled() && GetGameObjectPtr() && GetGameObject().IsActive();
}

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas)
        c = c->m_ParentCanvas;
    return *c;
}

Camera* Canvas::GetCamera()
{
    return GetRootCanvas().m_Camera;
}

void Canvas::SetCamera(Camera* camera)
{
    m_Camera = PPtr<Camera>(camera ? camera->GetInstanceID() : 0);
}

// The root's mode counts for the whole tree. A root in camera mode whose camera is missing or no
// longer resolves acts as an overlay, so callers that need the effective mode ask here and do not
// read m_RenderMode.
int Canvas::GetRenderMode()
{
    Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kRenderModeCamera && static_cast<Camera*>(root.m_Camera) == nullptr)
        return kRenderModeOverlay;
    return root.m_RenderMode;
}

// Climbs to the nearest canvas that overrides the setting, or to the root, and answers with that
// canvas's value. The root needs no override flag for its value to count.
bool Canvas::IsPixelPerfect()
{
    Canvas* c = this;
    while (c->m_ParentCanvas && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

float Canvas::GetScaleFactor() { return GetRootCanvas().m_ScaleFactor; }
float Canvas::GetReferencePixelsPerUnit() { return GetRootCanvas().m_ReferencePixelsPerUnit; }

void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    // An infinite scale shrinks every rectangle to nothing; keep the last usable one.
    if (!std::isfinite(value))
        return;
    // Zero and negative factors become 0.0001, since UpdateCanvasRectTransform divides by the
    // factor. Clamping before the comparison means that a repeated 0 changes nothing after the
    // first call.
    value = std::max(value, 0.0001f);
    if (value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    root.UpdateCanvasRectTransform(true);
    BroadcastDimensionsChange(root);
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    if (!std::isfinite(value))
        return;
    value = std::max(value, 0.0001f);
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    // No new rect sizing is needed, because UpdateCanvasRectTransform does not read this value;
    // the layouts below are only told to refresh.
    BroadcastDimensionsChange(root);
}

void Canvas::UpdateCanvasRectTransform(bool placeCamera)
{
    // Sizes root canvases only. A world-space canvas keeps the rect it was given, and a nested one
    // has a parent and skips the block.
    if (m_RenderMode != kRenderModeWorld && m_ParentCanvas == nullptr)
    {
        RectTransform* rect = DynamicCastToRectTransform(TransformOf(*this));
        if (rect)
        {
            int placed = 0;
            rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
            rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
            rect->SetPivot(Vector2f(0.5f, 0.5f));
            const int mode = GetRenderMode();
            float w = 0.0f, h = 0.0f, s = m_ScaleFactor;
            // Chosen by the effective mode, so a camera canvas without a camera gets null here and
            // is sized to the screen like an overlay.
            Camera* camera = mode == kRenderModeCamera ? static_cast<Camera*>(m_Camera) : nullptr;
            if (camera)
            {
                const Rectf pixels = camera->GetPixelRect();
                w = pixels.width;
                h = pixels.height;
                // u is the number of world units per pixel at the canvas. An orthographic size of
                // 5 over 1000 pixels gives 2 * 5 / 1000 = 0.01. In perspective the visible height
                // at the plane distance is used: distance 100, a 60 degree field of view and 600
                // pixels give about 0.192. A height of zero or NaN keeps u at 1 and avoids the
                // division.
                float u = 1.0f;
                if (h != 0.0f && !std::isnan(h))
                    u = camera->GetOrthographic()
                            ? 2.0f * camera->GetOrthographicSize() / h
                            : 2.0f * m_PlaneDistance * std::tan(camera->GetFov() * 0.5f * float(M_PI) / 180.0f) / h;
                s = u * m_ScaleFactor;
            }
            else
                ScreenSize(w, h);
            // Size and scale cancel out: 1920 pixels at a factor of 2 give a rect 960 wide, which
            // an overlay scale of 2 brings back to 1920.
            const Vector2f size(w / m_ScaleFactor, h / m_ScaleFactor);
            if (rect->GetSizeDelta().x != size.x || rect->GetSizeDelta().y != size.y)
                rect->SetSizeDelta(size);
            const Vector3f scale(s, s, s);
            if (!(rect->GetLocalScale() == scale))
                rect->SetLocalScaleDeferred(scale);
            if (!camera)
            {
                // With the anchors at the origin and the pivot in the middle, half the screen size
                // puts the lower left corner at the origin: (960, 540) for 1920 x 1080.
                rect->SetAnchoredPosition(Vector2f(w * 0.5f, h * 0.5f));
                const Quaternionf& q = rect->GetLocalRotation();
                if (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || q.w != 1.0f)
                    rect->SetLocalRotationDeferred(Quaternionf::identity());
            }
            else if (placeCamera)
                placed = PlaceInFrontOfCamera();
            // Scale and rotation were written deferred; their change bits go out together.
            if (rect->GetPendingChangeMask() != 0)
                rect->SendPendingTransformChanged();
            // The placement wrote position and rotation without notification, so the bits it
            // returned are sent here, after the pending ones.
            if (placed)
                rect->SendTransformChanged(placed);
        }
    }
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateCanvasRectTransform(placeCamera);
}

// Moves the root canvas to the plane distance along the camera's forward axis and gives it the
// camera's rotation. It returns 0x01 for a changed position and 0x02 for a changed rotation, and
// the caller has to send them. A camera at (0, 1, -10) without rotation and a distance of 100 put
// the canvas at (0, 1, 90).
int Canvas::PlaceInFrontOfCamera()
{
    if (m_ParentCanvas || GetRenderMode() != kRenderModeCamera)
        return 0;
    Camera* camera = m_Camera;
    Transform* own = TransformOf(*this);
    Transform* cameraTransform = camera ? TransformOf(*camera) : nullptr;
    // A camera at or below the canvas would move along with it, so each placement would ask for
    // another one.
    if (!own || !cameraTransform || IsAncestorOrSelf(own, cameraTransform))
        return 0;
    Vector3f cameraPosition;
    Quaternionf cameraRotation;
    cameraTransform->GetPositionAndRotation(cameraPosition, cameraRotation);
    const Vector3f target = cameraPosition + RotateVectorByQuat(cameraRotation, Vector3f(0.0f, 0.0f, m_PlaneDistance));
    int changed = 0;
    Vector3f position;
    Quaternionf rotation;
    own->GetPositionAndRotation(position, rotation);
    if (!(position == target))
    {
        own->SetPositionWithoutNotification(target);
        changed |= 0x01;
    }
    if (rotation.x != cameraRotation.x || rotation.y != cameraRotation.y || rotation.z != cameraRotation.z ||
        rotation.w != cameraRotation.w)
    {
        own->SetRotationWithoutNotification(cameraRotation);
        changed |= 0x02;
    }
    return changed;
}

void Canvas::UpdateParentCanvas()
{
    Canvas* parent = nullptr;
    Transform* own = TransformOf(*this);
    // Starts at the transform's parent so that the canvas does not find itself. A canvas that is
    // inactive or disabled is passed over, and the search goes on above it.
    for (Transform* t = own ? own->GetParent() : nullptr; t;)
    {
        Canvas* found = FindCanvasInParents(t->GetGameObjectPtr());
        if (found == nullptr)
            break;
        if (found->IsActiveAndEnabled())
        {
            parent = found;
            break;
        }
        Transform* at = TransformOf(*found);
        t = at ? at->GetParent() : nullptr;
    }
    if (parent == m_ParentCanvas)
        return;
    // Both chains are marked, the old one through m_ParentCanvas and the new one through parent,
    // because each ancestor's box includes the boxes of the canvases nested in it.
    for (Canvas* c = this; c; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
    for (Canvas* c = parent; c; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
    CanvasManager* manager = GetCanvasManagerPtr();
    // A canvas is listed in one place: with the manager when it is a root or overrides sorting,
    // otherwise with its parent. Removal has to look at the old parent, so m_ParentCanvas is
    // assigned only after both moves.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager)
            manager->RemoveCanvas(*this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(*this);
    if (parent == nullptr || m_OverrideSorting)
    {
        if (manager)
            manager->AddCanvas(*this);
    }
    else
        parent->AddNestedCanvas(*this);
    m_ParentCanvas = parent;
}

void Canvas::AddNestedCanvas(Canvas& canvas)
{
    // A canvas listed twice would be given depths and bounds twice.
    if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &canvas) == m_NestedCanvases.end())
        m_NestedCanvases.push_back(&canvas);
    m_Data.listDirty = true;
}

void Canvas::RemoveNestedCanvas(Canvas& canvas)
{
    auto at = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &canvas);
    if (at != m_NestedCanvases.end())
        m_NestedCanvases.erase(at);
    m_Data.listDirty = true;
}

// Null owners belong to the records of nested canvases and have no slot to empty. Both arrays are
// cleared together because entry i of one describes entry i of the other.
void Canvas::DetachAllRenderers()
{
    for (CanvasRendererSlot* slot : m_Data.owners)
        if (slot)
            slot->Empty();
    m_Data.owners.clear();
    m_Data.records.clear();
}

// Adds a placeholder that marks where a nested canvas lies among this canvas's own records. Its
// matrix leads from the nested canvas's local space to the root canvas, through the cached
// worldToRootCanvas, and its bounds are the flat rect at z = 0.
void Canvas::AppendNestedCanvasRecord(Canvas& nested)
{
    CanvasRendererRecord r;
    r.nestedCanvas = true;
    if (Transform* t = TransformOf(nested))
        MultiplyMatrices3x4(m_Data.worldToRootCanvas, t->GetLocalToWorldMatrix(), r.transform);
    if (RectTransform* rect = DynamicCastToRectTransform(TransformOf(nested)))
    {
        const Rectf box = rect->GetRect();
        r.localBoundsMin = Vector3f(box.x, box.y, 0.0f);
        r.localBoundsMax = Vector3f(box.x + box.width, box.y + box.height, 0.0f);
        r.canvasRect = TransformLocalBoundsToCanvasRect(r.localBoundsMin, r.localBoundsMax, r.transform);
    }
    m_Data.records.push_back(r);
    // The null keeps owners in step with records and marks the entry as a nested canvas.
    m_Data.owners.push_back(nullptr);
}

void Canvas::RebuildRendererList()
{
    if (!m_Data.listDirty)
        return;
    dynamic_array<CanvasRenderer*> renderers(MemoryLabel::TempAlloc);
    if (Transform* own = TransformOf(*this))
        CollectRenderers(*own, renderers);
    DetachAllRenderers();
    // -1 means that no placeholder was added yet; the loop below relies on it to add at most one
    // for each nested canvas.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_PlaceAmongSiblings = -1.0f;
    dynamic_array<CanvasRenderer*> masks(MemoryLabel::TempAlloc);
    int sibling = 0;
    for (CanvasRenderer* r : renderers)
    {
        Transform* rt = TransformOf(*r);
        // Closes every open mask that does not enclose the next renderer, innermost first, by
        // attaching it a second time with true. For a mask A with a child B and a sibling C, the
        // calls are A false, B false, A true, C false.
        while (!masks.empty())
        {
            CanvasRenderer* top = masks.back();
            if (top == r || IsAncestorOrSelf(TransformOf(*top), rt))
                break;
            top->AttachToCanvas(*this, true);
            masks.pop_back();
        }
        if (r->GetIsMask())
            masks.push_back(r);
        Canvas* c = r->AttachToCanvas(*this, false);
        // The renderer went to a canvas further down. Climbing to the one directly below this
        // canvas finds whose placeholder is due, also when the renderer lies several canvases
        // deep.
        if (c && c != this)
        {
            while (c->m_ParentCanvas && c->m_ParentCanvas != this)
                c = c->m_ParentCanvas;
            // A canvas that overrides sorting keeps this canvas as its parent but is not in the
            // list, so it gets no placeholder.
            if (c->m_ParentCanvas == this && c->m_PlaceAmongSiblings == -1.0f &&
                std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), c) != m_NestedCanvases.end())
            {
                AppendNestedCanvasRecord(*c);
                c->m_PlaceAmongSiblings = float(sibling++);
            }
        }
    }
    // Masks still open after the last renderer are closed here, again innermost first.
    while (!masks.empty())
    {
        masks.back()->AttachToCanvas(*this, true);
        masks.pop_back();
    }
    const bool overlay = GetRenderMode() == kRenderModeOverlay;
    // Orders by sorting layer, which an overlay ignores, then by sorting order, then by place. A
    // canvas without a placeholder counts as infinitely far and comes last; two of these compare
    // equal and keep their order because the sort is stable.
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), [overlay](Canvas* a, Canvas* b) {
        if (!overlay && a->m_CachedSortingLayerValue != b->m_CachedSortingLayerValue)
            return a->m_CachedSortingLayerValue < b->m_CachedSortingLayerValue;
        if (a->m_SortingOrder != b->m_SortingOrder)
            return a->m_SortingOrder < b->m_SortingOrder;
        const float pa = a->m_PlaceAmongSiblings < 0.0f ? INFINITY : a->m_PlaceAmongSiblings;
        const float pb = b->m_PlaceAmongSiblings < 0.0f ? INFINITY : b->m_PlaceAmongSiblings;
        return pa < pb;
    });
    // Started from the sorting canvas and not from this one, because a changed number of records
    // here shifts the depths of whatever is numbered later in the same run.
    SortingCanvas().AssignAbsoluteDepths();
    m_Data.batchesDirty = true;
    // Cleared last, so a mark set on this canvas during its own rebuild does not cause a second
    // one.
    m_Data.listDirty = false;
}

// A canvas that overrides sorting is not in its parent's nested list, so the climb ends there and
// its depths start again from 0.
Canvas& Canvas::SortingCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return *c;
}

void Canvas::AssignAbsoluteDepths()
{
    AssignAbsoluteDepthsFrom(0);
}

// Numbers the slots of this canvas and the canvases nested in it, starting at counter, and returns
// the next free number so that the caller can go on without a repeat. Two filled slots and no
// nested canvas, called with 5, take 5 and 6 and return 7.
int Canvas::AssignAbsoluteDepthsFrom(int counter)
{
    size_t nested = 0;
    int j = 0;
    for (CanvasRendererSlot* slot : m_Data.owners)
    {
        if (slot)
        {
            while (slot->recordIndex > j && nested < m_NestedCanvases.size())
            {
                counter = m_NestedCanvases[nested++]->AssignAbsoluteDepthsFrom(counter);
                ++j;
            }
            slot->absoluteDepth = counter++;
        }
        ++j;
    }
    // Nested canvases the loop did not reach, such as those without any renderer, are numbered
    // here after all the slots.
    while (nested < m_NestedCanvases.size())
        counter = m_NestedCanvases[nested++]->AssignAbsoluteDepthsFrom(counter);
    return counter;
}

// The order counts: the list is rebuilt first, then the manager writes out pending renderer
// changes, and only then are batches built from the records. Returns whether there is anything to
// draw.
bool Canvas::UpdateBatches()
{
    const float alpha = GetCanvasAlpha(*this);
    RebuildRendererList();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->FlushDirtyRenderers(this);
    if (m_Data.batchesDirty)
    {
        // A fully transparent canvas passes a record count of 0 and so batches nothing, while its
        // records stay in place for when the alpha rises again.
        BuildBatches(m_Data.records.data(), alpha > 0.0f ? int(m_Data.records.size()) : 0, m_Meshes, alpha);
        m_Data.batchesDirty = false;
        SetBoundsDirtyUpwards();
    }
    int batches = 0;
    // Counted on every call, also when nothing was rebuilt, because the meshes of the last build
    // remain valid.
    for (auto& [index, entry] : m_Meshes)
        batches += entry.GetBatchCount();
    return batches > 0;
}

void Canvas::SetBoundsDirtyUpwards()
{
    for (Canvas* c = this; c; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
}

// Rebuilds the box only when it is marked dirty, and asks the nested canvases in the same way.
// Code that changes the meshes therefore has to call SetBoundsDirtyUpwards, or the ancestors keep
// their old boxes.
const MinMaxAABB& Canvas::GetBounds()
{
    if (m_BoundsDirty)
    {
        m_Bounds.Init();
        for (auto& [index, entry] : m_Meshes)
            if (entry.mesh && entry.GetBatchCount() > 0 && !entry.refused)
            {
                const AABB& b = entry.mesh->GetBounds();
                m_Bounds.Encapsulate(MinMaxAABB(b));
            }
        for (Canvas* nested : m_NestedCanvases)
        {
            const MinMaxAABB& b = nested->GetBounds();
            // A nested canvas that draws nothing still has the empty box from Init, which must not
            // be merged.
            if (b.IsValid())
                m_Bounds.Encapsulate(b);
        }
        m_BoundsDirty = false;
    }
    return m_Bounds;
}

Matrix4x4f Canvas::GetRootWorldToLocal()
{
    Transform* t = TransformOf(GetRootCanvas());
    return t ? t->GetWorldToLocalMatrix() : Matrix4x4f();
}

Matrix4x4f Canvas::GetRootLocalToWorld()
{
    Transform* t = TransformOf(GetRootCanvas());
    return t ? t->GetLocalToWorldMatrix() : Matrix4x4f();
}

void Canvas::RefreshWorldToRootCanvas()
{
    m_Data.worldToRootCanvas = GetRootWorldToLocal();
}

void Canvas::OnTransformChanged(int mask)
{
    if (!IsActiveAndEnabled())
        return;
    // The parent search runs first, so that bit 0x80 marks the list of the new parent and not that
    // of the old one.
    if (mask & 0x20)
        UpdateParentCanvas();
    if ((mask & 0x80) && m_ParentCanvas)
        m_ParentCanvas->SetListDirty();
    // The matrix is taken from the root, which may have changed with the parent above.
    RefreshWorldToRootCanvas();
    if (m_ParentCanvas)
        m_ParentCanvas->SetBatchesDirty();
}

void Canvas::OnHierarchyChanged()
{
    if (IsActiveAndEnabled())
        UpdateParentCanvas();
}

void Canvas::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    m_Data.batchesDirty = true;
    m_Data.listDirty = true;
    if (IsActiveAndEnabled() && awakeMode == 0)
    {
        UpdateCanvasRectTransform(true);
        BroadcastDimensionsChange(*this);
    }
    // Mode 0 does not refresh the cached layer value; it needs one of the bits 0x01, 0x04 or 0x08.
    // The value is cached because sorting compares it often.
    if (awakeMode & (0x01 | 0x04 | 0x08))
        if (TagManager* tags = GetTagManagerPtr())
            m_CachedSortingLayerValue = int16_t(tags->GetSortingLayerValue(uint32_t(m_SortingLayerID)));
}

void Canvas::AddToManager()
{
    // Registered as a root at first. When the parent search finds a canvas above,
    // UpdateParentCanvas takes it out of the manager again and lists it with that parent.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddCanvas(*this);
    BroadcastHierarchyChanged(*this);
    // Comes after the broadcast, since OnHierarchyChanged is what settles m_ParentCanvas and with
    // it the root.
    RefreshWorldToRootCanvas();
    if (m_ParentCanvas)
    {
        m_ParentCanvas->m_Data.batchesDirty = true;
        m_ParentCanvas->m_Data.listDirty = true;
    }
    m_Data.batchesDirty = true;
    m_Data.listDirty = true;
}

void Canvas::RemoveFromManager()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    // The same rule as in UpdateParentCanvas decides which list holds the canvas, so it leaves the
    // one it was added to.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager)
            manager->RemoveCanvas(*this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(*this);
    // Kept in a local because the member is cleared before the parent's list is marked.
    Canvas* parent = m_ParentCanvas;
    // The canvases below look past this one while it is out of the manager.
    BroadcastHierarchyChanged(*this);
    m_ParentCanvas = nullptr;
    if (parent)
        parent->SetListDirty();
    ClearBatchedMeshes(m_Meshes);
    DetachAllRenderers();
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    m_ScaleFactor = std::isfinite(m_ScaleFactor) ? std::max(m_ScaleFactor, 0.001f) : 1.0f;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas)
    {
        // m_OverrideSorting may have been changed since the canvas was listed. The list it is
        // actually in is compared with the flag, and the canvas is moved between parent and
        // manager when they disagree.
        const bool listed =
            std::find(m_ParentCanvas->m_NestedCanvases.begin(), m_ParentCanvas->m_NestedCanvases.end(), this) !=
            m_ParentCanvas->m_NestedCanvases.end();
        if (listed && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveNestedCanvas(*this);
            if (manager)
                manager->AddCanvas(*this);
        }
        else if (!listed && !m_OverrideSorting && IsAddedToManager())
        {
            if (manager)
                manager->RemoveCanvas(*this);
            m_ParentCanvas->AddNestedCanvas(*this);
        }
    }
    // Sorting order may have changed with the fields, and an overlay's place in the manager
    // depends on it.
    if (GetRenderMode() == kRenderModeOverlay && manager)
        manager->SortCanvases();
    if (GameObject* go = GetGameObjectPtr())
        if (DynamicCastToRectTransform(go->FindTransform()) == nullptr)
            WarningStringObject("A canvas needs a RectTransform on its game object", GetInstanceID());
}
} // namespace UI

void RegisterClass_Canvas()
{
    using UI::Canvas;
    Object::RegisterClassCallbacks(Canvas::kClassID, &Canvas::RegisterClass, &Canvas::InitializeClass, nullptr,
                                   &Canvas::CleanupClass);
}
