// Renderers: scene membership, cached transform and bounds, materials,
// lightmaps and sorting of the Renderer component.
#include "Runtime/Filters/Renderer/Renderer.h"

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/RendererAnimationBinding.h"
#include "Runtime/Foundation/Geometry/AABBUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

// Keeps each renderer component in step with the renderer scene. Awake and SetRenderable queue a
// renderer on a pending list shared by the whole process; ProcessPendingUpdates drains that list,
// and UpdateRenderer then joins the scene and pushes bounds, layer and message state, or leaves
// it. Once in the scene, a renderer reports edits through its handle: moves and extent changes
// mark the node dirty, other draw state marks the record changed. Most notifications do nothing
// while the handle is invalid, because RefreshSceneNode writes the current state on entry.
VELTO_IMPLEMENT_ABSTRACT_CLASS(Renderer)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Renderer)

namespace
{
// The pending-update list: newest at the tail.
Renderer* s_PendingHead = nullptr;
// Head and tail are both null when the list is empty; SetPendingUpdate is the code that moves
// them.
Renderer* s_PendingTail = nullptr;
// Held as an instance ID and not as a pointer, so each use looks the object up again; 0 means
// there is none yet.
int32_t s_IdentityTransformID = 0;
// Bit of the game object's supported-messages mask: some component implements OnWillRenderObject.
enum { kWillRenderMessageBit = 16 };

// InitializeClass registers this handler under the Renderer class ID, which is what makes the
// downcast of the receiver valid.
void OnTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void OnLayersChanged(Object* receiver, int, MessageData&)
{
    Renderer& r = *static_cast<Renderer*>(receiver);
    // Outside the scene there is no node to update; the layer is read afresh when RefreshSceneNode
    // runs.
    if (r.GetSceneHandle() != kInvalidSceneHandle)
        GetRendererScene().SetLayer(r.GetSceneHandle(), r.GetLayer());
}

// Writes 0 when there is no tag manager, so the output is set on both paths; the return value
// tells whether it came from the manager.
bool SortingLayerValue(int id, uint16_t& out)
{
    TagManager* tags = GetTagManagerPtr();
    out = tags ? uint16_t(tags->GetSortingLayerValue(uint32_t(id))) : 0;
    return tags != nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Renderer

Renderer::Renderer(RendererType type, MemoryLabel label) : Component(label), BaseRenderer(type)
{
    m_ReflectionProbeUsage = 1;
    m_LightProbeUsage = 1;
}

// The property block belongs to the renderer. The virtual call to RenderDataChanged inside
// ClearPropertyBlock resolves to Renderer's own version here, since derived parts are already
// destroyed.
Renderer::~Renderer() { ClearPropertyBlock(); }

void Renderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, kMessageDataInt);
    GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChanged, 0);
    // Material slots and material property values become animatable.
    RegisterRendererAnimationBindings();
}

void Renderer::PostInitializeClass() {}

// Forgetting the ID makes the next GetIdentityTransform call create a new object.
void Renderer::CleanupClass() { s_IdentityTransformID = 0; }

Transform* Renderer::GetIdentityTransform()
{
    // Made on first use: the object system must be up, which class set-up cannot rely on here.
    Transform* t = PPtr<Transform>(s_IdentityTransformID);
    // Covers both the first call and a transform that no longer resolves from its ID.
    if (!t)
    {
        GameObject& go = CreateGameObjectWithComponents("", "Transform", nullptr);
        go.SetHideFlags(61);
        t = go.QueryComponent<Transform>();
        // A failed query stores 0, so the next call tries again.
        s_IdentityTransformID = t ? t->GetInstanceID() : 0;
    }
    return t;
}

// Both the pending list and the scene are given plain pointers to this object, so it must leave
// both before it dies. Leaving the scene can send a message, hence the base clean-up comes last.
void Renderer::CleanupOnDestroy()
{
    SetPendingUpdate(false);
    RemoveFromScene();
    Super::CleanupOnDestroy();
}

void Renderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Fields written straight into the object (animated values, a read) come with an Awake.
    RenderDataChanged();
    // Passing the current value leaves the field alone but compares wanted and actual scene
    // membership again, which picks up a changed m_Enabled.
    if (!(awakeMode & 1))
        SetRenderable(m_Renderable);
    // The mask 13 tests bits 0, 2 and 3. The layer value is looked up again here because Transfer
    // carries only the layer ID.
    if (awakeMode & 13)
        SortingLayerValue(m_SortingLayerID, m_SortingLayer);
    GameObject* go = GetGameObjectPtr();
    // An active object is queued even when disabled: UpdateRenderer checks ShouldBeInScene itself.
    // The key is built after this, once the layer value is current.
    SetPendingUpdate(go && go->IsActive());
    UpdateSortingKey();
}

// A read can deliver subset indices and materials of different lengths; this restores equal
// lengths.
void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    SyncSubsetIndices();
}

void Renderer::SmartReset() { SetMaterialCount(1); }

void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    Super::SupportedMessagesDidChange(mask);
    if (m_SceneHandle != kInvalidSceneHandle)
        GetRendererScene().SetNeedsWillRender(m_SceneHandle, (mask & kWillRenderMessageBit) != 0);
}

// Leaving the scene is immediate and tells a visible renderer that it became invisible; unlinking
// keeps a queued update from running later.
void Renderer::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
    RemoveFromScene();
    SetPendingUpdate(false);
}

// The flag is set before anyone is told, so listeners already read the new state. The event goes
// first and the message second; BecameInvisible uses the reverse order.
void Renderer::BecameVisible()
{
    m_IsVisible = true;
    InvokeEvent(0);
    MessageData data;
    SendEngineMessage(kOnBecameVisible, data);
}

void Renderer::BecameInvisible()
{
    m_IsVisible = false;
    MessageData data;
    SendEngineMessage(kOnBecameInvisible, data);
    InvokeEvent(1);
}

int Renderer::GetLayer() const
{
    const GameObject* go = GetGameObjectPtr();
    return go ? int(go->GetLayer()) : 0;
}

// A non-empty subset mapping means the geometry is placed relative to the static batch root, or to
// the identity transform when no root is set, and not to the object's own transform. The last path
// needs a game object.
Transform& Renderer::GetRenderTransform() const
{
    if (!m_SubsetIndices.empty())
    {
        if (Transform* root = m_StaticBatchRoot)
            return *root;
        return *GetIdentityTransform();
    }
    return GetGameObject().GetTransform();
}

// The matrix and the local box are refreshed only when their dirty flags are set. The world box
// depends on both, so it is computed last.
void Renderer::UpdateTransformInfo()
{
    Transform& t = GetRenderTransform();
    if (m_TransformDirty)
        m_TransformInfo.transformType = int32_t(t.CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix));
    if (m_BoundsDirty)
        UpdateLocalAABB();
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

// The first call spells out the implicit mapping before changing one entry: with three materials,
// SetSubsetIndex(1, 5) yields 0, 5, 2. An index out of range changes no entry, but the mapping
// still becomes explicit, which also changes the result of GetRenderTransform.
void Renderer::SetSubsetIndex(int index, int value)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = uint32_t(i);
    }
    if (index >= 0 && size_t(index) < m_SubsetIndices.size())
        m_SubsetIndices[size_t(index)] = uint32_t(value);
    BoundsChanged();
}

void Renderer::SyncSubsetIndices()
{
    // An empty array stays empty, as it already means that slot i draws subset i.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize_uninitialized(m_Materials.size());
    // Added slots map to their own number: indices 4, 7 grown to three materials become 4, 7, 2.
    // Shrinking just drops the tail.
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
    BoundsChanged();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear();
    BoundsChanged();
}

// Negative and unchanged counts are ignored. New slots must be filled here because the resize
// leaves their memory uninitialised.
void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    const size_t old = m_Materials.size();
    m_Materials.resize_uninitialized(size_t(count));
    for (size_t i = old; i < m_Materials.size(); ++i)
        m_Materials[i] = PPtr<Velto::Material>();
    SyncSubsetIndices();
    BoundsChanged();
}

// An index beyond the slots passes a null material on. If the returned material differs from the
// stored one, the list grows to fit: with one slot and index 3 the count becomes 4, and slots 1
// and 2 stay null.
Velto::Material* Renderer::GetAndInstantiateMaterial(int index, bool quiet)
{
    Velto::Material* m = index >= 0 && index < GetMaterialCount() ? (Velto::Material*)GetMaterial(index) : nullptr;
    Velto::Material* c = Velto::Material::GetInstantiatedMaterial(m, GetInstanceID(), quiet);
    if (c != m)
    {
        SetMaterialCount(std::max(GetMaterialCount(), index + 1));
        m_Materials[size_t(index)] = PPtr<Velto::Material>(c);
        RenderDataChanged();
    }
    return c;
}

bool Renderer::ShouldBeInScene() const
{
    const GameObject* go = GetGameObjectPtr();
    return m_Enabled && m_Renderable && go && go->IsActive();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetRenderable(m_Renderable);
}

// Leaving the scene happens at once, while joining waits for ProcessPendingUpdates.
void Renderer::SetRenderable(bool renderable)
{
    m_Renderable = renderable;
    const bool wanted = ShouldBeInScene();
    const bool present = m_SceneHandle != kInvalidSceneHandle;
    // A renderer enabled and then disabled before the next pass returns here and stays queued;
    // UpdateRenderer sees that it is no longer wanted and adds nothing.
    if (wanted == present)
        return;
    if (present)
    {
        RemoveFromScene();
        SetPendingUpdate(false);
        InvokeEvent(1);
    }
    else
        SetPendingUpdate(true);
}

void Renderer::SetPendingUpdate(bool pending)
{
    // The flag is needed because a lone list member has two null links, just like a renderer that
    // is not linked.
    if (pending == m_PendingLinked)
        return;
    if (pending)
    {
        m_PendingPrev = s_PendingTail;
        m_PendingNext = nullptr;
        if (s_PendingTail)
            s_PendingTail->m_PendingNext = this;
        else
            s_PendingHead = this;
        s_PendingTail = this;
    }
    else
    {
        // A missing neighbour means this is an end of the list, so head or tail moves instead.
        // Removing C from A, B, C clears B's next link and makes B the tail.
        if (m_PendingPrev)
            m_PendingPrev->m_PendingNext = m_PendingNext;
        else
            s_PendingHead = m_PendingNext;
        if (m_PendingNext)
            m_PendingNext->m_PendingPrev = m_PendingPrev;
        else
            s_PendingTail = m_PendingPrev;
        m_PendingPrev = m_PendingNext = nullptr;
    }
    m_PendingLinked = pending;
}

void Renderer::ProcessPendingUpdates()
{
    // Renderers that link themselves again during the pass wait for the next one.
    std::vector<Renderer*> batch;
    // Walks from the tail, so renderers queued as A, B, C are updated as C, B, A.
    for (Renderer* r = s_PendingTail; r; r = r->m_PendingPrev)
        batch.push_back(r);
    for (Renderer* r : batch)
    {
        // Unlinking comes first; otherwise a request made inside UpdateRenderer would be ignored
        // as already linked and then lost.
        r->SetPendingUpdate(false);
        r->UpdateRenderer();
    }
}

void Renderer::UpdateRenderer()
{
    if (ShouldBeInScene())
    {
        // The handle must exist before the refresh, which returns early without one.
        AddToScene();
        RefreshSceneNode();
    }
    else
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        m_SceneHandle = GetRendererScene().AddRenderer(this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    // Visibility is read before the scene drops the node. Listeners are told after the handle is
    // cleared, so a nested RemoveFromScene returns at once.
    const bool wasVisible = m_IsVisible;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = kInvalidSceneHandle;
    if (wasVisible)
        BecameInvisible();
}

void Renderer::RefreshSceneNode()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    RendererScene& scene = GetRendererScene();
    scene.SetBounds(m_SceneHandle, GetWorldAABB());
    const GameObject* go = GetGameObjectPtr();
    scene.SetNeedsWillRender(m_SceneHandle, go && (go->GetSupportedMessages() & kWillRenderMessageBit) != 0);
    scene.SetLayer(m_SceneHandle, GetLayer());
    scene.SetLOD(m_SceneHandle, 0, 0);
}

// The flag is set even outside the scene, so the next UpdateTransformInfo recomputes the local
// box.
void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    if (m_SceneHandle != kInvalidSceneHandle)
        GetRendererScene().MarkDirty(m_SceneHandle);
}

// A move also dirties the bounds, because the world box and the scene node depend on the matrix.
void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    BoundsChanged();
}

void Renderer::RenderDataChanged()
{
    if (m_SceneHandle != kInvalidSceneHandle)
        GetRendererScene().MarkRecordChanged(m_SceneHandle);
}

// The unsigned cast sends other negative values to the error branch: -2 becomes 4294967294. So
// 70000 logs an error and is stored as 0xFFFF, the same value as -1. Any non-zero selector picks
// the dynamic index.
void Renderer::SetLightmapIndex(int value, int which)
{
    uint16_t stored;
    if (value == -1)
        stored = 0xFFFF;
    else if (uint32_t(value) <= 65535)
        stored = uint16_t(value);
    else
    {
        stored = 0xFFFF;
        ErrorStringObject(FormatString("Lightmap index must be less than %d", 65535), GetInstanceID());
    }
    (which == 0 ? m_LightmapIndex : m_LightmapIndexDynamic) = stored;
    RenderDataChanged();
}

void Renderer::SetSortingLayerName(const char* name)
{
    TagManager* tags = GetTagManagerPtr();
    // A null or empty name, or no tag manager, selects layer ID 0.
    const int id = tags && name && *name ? int(tags->GetSortingLayerUniqueIDFromName(EngineString(name))) : 0;
    SetSortingLayerID(id);
}

void Renderer::SetSortingLayerID(int id)
{
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    SortingLayerValue(id, m_SortingLayer);
    UpdateSortingKey();
}

void Renderer::SetSortingOrder(int order)
{
    // Only 16 bits are kept, giving a range of -32768 to 32767.
    m_SortingOrder = int16_t(order);
    UpdateSortingKey();
}

void Renderer::UpdateSortingKey()
{
    // Flipping the top bit of each half makes signed values compare correctly as one unsigned
    // number, with the layer outranking the order. Layer 0 with order 0 gives 0x80008000, order -1
    // gives 0x80007FFF, and layer 0xFFFF with order 5 gives 0x7FFF8005, which sorts before both.
    m_SortingKey = (uint32_t(uint16_t(m_SortingLayer ^ 0x8000)) << 16) | (uint32_t(m_SortingOrder + 0x8000) & 0xFFFF);
    RenderDataChanged();
}

// The renderer keeps ownership, and the reference is valid until ClearPropertyBlock. The change is
// signalled once per call, so fetch the block again for later edits.
ShaderPropertyBlock& Renderer::GetOrCreatePropertyBlock()
{
    if (!m_CustomProperties)
        m_CustomProperties = new ShaderPropertyBlock();
    // The caller is about to change the block.
    RenderDataChanged();
    return *m_CustomProperties;
}

void Renderer::ClearPropertyBlock()
{
    delete m_CustomProperties;
    m_CustomProperties = nullptr;
    RenderDataChanged();
}

// ---------------------------------------------------------------------------------------------
// Bounds queries of the geometry helpers

bool GetRendererWorldBounds(const GameObject& gameObject, AABB& out)
{
    Renderer* r = static_cast<Renderer*>(gameObject.FindComponentDerivedFrom(Renderer::kClassID));
    if (r)
    {
        out = r->GetWorldAABB();
        const Vector3f& e = out.GetExtent();
        // Only a box flat in all three axes is rejected; a quad with extent (1, 1, 0) still
        // counts.
        if (e.x != 0.0f || e.y != 0.0f || e.z != 0.0f)
            return true;
    }
    out = AABB::zero;
    return false;
}

bool GetRendererBoundsInTransformSpace(const GameObject& gameObject, AABB& out)
{
    Renderer* r = static_cast<Renderer*>(gameObject.FindComponentDerivedFrom(Renderer::kClassID));
    if (r)
    {
        const TransformInfo& info = r->GetTransformInfo();
        const Vector3f& e = info.localAABB.GetExtent();
        if (e.x != 0.0f || e.y != 0.0f || e.z != 0.0f)
        {
            // For an unbatched renderer the two matrices cancel out. With a static batch, the
            // render matrix comes from the batch root or the identity transform, and the product
            // brings the box into this object's space.
            const Matrix4x4f m = gameObject.GetTransform().GetWorldToLocalMatrix() * info.worldMatrix;
            out = TransformAABB(info.localAABB, m);
            return true;
        }
    }
    out = AABB::zero;
    return false;
}

void RegisterClass_Renderer()
{
    Object::RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                                   &Renderer::PostInitializeClass, &Renderer::CleanupClass);
}
