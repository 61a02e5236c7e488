/*
 * Keeps the renderers that cameras cull in parallel arrays, where one SceneHandle indexes the
 * node, bounds, record, transform copy and state byte of the same renderer. Removal fills the hole
 * with the last node, so handles move and the moved renderer is told its new one. While the
 * culling counter is raised, additions are refused and removals wait for EndCameraRendering.
 * Changes only mark a node; RefreshDirtyBounds and RefreshRecord read the renderer again later.
 * Visibility arrives through the afterCulling callback as bits in the state byte, which
 * EndFrameVisibilityUpdate ages. GetStaticCount is 0, so every node is dynamic.
 */
#include "Runtime/Filters/Scene/RendererScene.h"

#include <algorithm>

#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
StaticSetupObject<RendererScene> g_RendererScene;
StaticSetupObjectRegistration<RendererScene> gRendererSceneRegistration(g_RendererScene, MemoryLabel::Renderer, 16,
                                                                         "RendererScene", "Camera",
                                                                         kStaticSetupCreateAtSetup, 0);

void SceneVisibilityCallback(const IndexList* survivors, const CullingList* lists)
{
    // Only a cull of this scene's own node lists says anything about its nodes.
    RendererScene& scene = GetRendererScene();
    // Survivors are plain indices, so they mean something here only if the cull ran over these
    // very arrays at their present length; the size test also keeps the indices in range. Null
    // lists skip the comparison, and the survivors are then taken as this scene's.
    if (lists != nullptr && (lists[kCullingListStatic].nodes != scene.GetStaticNodes() ||
                             lists[kCullingListDynamic].nodes != scene.GetDynamicNodes() ||
                             lists[kCullingListDynamic].size != scene.GetDynamicCount()))
        return;
    scene.NotifyVisible(survivors[kCullingListStatic].indices, survivors[kCullingListStatic].size,
                                     survivors[kCullingListDynamic].indices, survivors[kCullingListDynamic].size);
}
}

// Overwrites the values in place and leaves tracked and current alone, so a caller that keeps the
// record must set current itself, as RefreshRecord does.
void ReadRendererRecord(const BaseRenderer& renderer, int colorSpace, RendererRecord& out)
{
    out.renderer = const_cast<BaseRenderer*>(&renderer);
    out.sortingKey = renderer.GetSortingKey();
    // Both indices share one word: a baked index of 2 with a realtime index of 0xFFFE gives
    // 0xFFFE0002.
    out.lightmapIndices = uint32_t(renderer.m_LightmapIndex) | (uint32_t(renderer.m_LightmapIndexDynamic) << 16);
    const ShaderPropertyBlock* properties = renderer.GetCustomProperties();
    out.propertyBlockHash = properties ? properties->GetHash() : 0;
    out.staticBatchKey = int32_t(renderer.GetStaticBatchKey());
    out.sortingFudge = renderer.GetSortingFudge();
    // Reset first, because the record is reused and a renderer without instance values would
    // otherwise keep those of an earlier read.
    out.instanceValues = RenderInstanceValues();
    const bool hasInstanceValues = renderer.GetRenderInstanceValues(out.instanceValues);
    out.rendererSortingValue = renderer.GetRendererSortingValue();
    out.castShadows = renderer.m_CastShadows;
    out.rendererType = uint8_t(renderer.GetRendererType());
    out.flags = uint8_t((renderer.CanJoinDynamicBatch() ? kRendererRecordCanJoinDynamicBatch : 0) |
                        (renderer.m_ReflectionProbeUsage > 0 ? kRendererRecordUsesReflectionProbes : 0) |
                        (hasInstanceValues ? kRendererRecordHasInstanceValues : 0));
    out.colorSpace = colorSpace;
    out.materialCount = renderer.GetMaterialCount();
    // materialCount keeps the true count even above kRendererRecordMaterials. With 5 materials the
    // record says 5 but holds slots 0 and 1 only. Entries at or beyond materialCount are not
    // cleared, so readers must check the count first.
    for (int slot = 0; slot < out.materialCount && slot < kRendererRecordMaterials; ++slot)
    {
        out.materialIDs[slot] = renderer.GetMaterialID(slot);
        out.subsetIndices[slot] = uint16_t(renderer.GetSubsetIndex(slot));
    }
}

RendererScene& GetRendererScene()
{
    return *g_RendererScene.GetOrCreate();
}

RendererScene::RendererScene()
    : m_PendingRemovals(MemoryLabel::Renderer), m_Nodes(MemoryLabel::Renderer), m_Bounds(MemoryLabel::Renderer),
      m_Records(MemoryLabel::Renderer), m_RecordTransforms(MemoryLabel::Renderer), m_States(MemoryLabel::Renderer),
      m_QueuedBounds(MemoryLabel::Renderer)
{
    // From here on each afterCulling call reaches NotifyVisible; the destructor has to take the
    // callback out again.
    GlobalCallbacks::Get().afterCulling.Register(&SceneVisibilityCallback);
}

RendererScene::~RendererScene()
{
    m_Intermediate.Clear(0);
    GlobalCallbacks::Get().afterCulling.Unregister(&SceneVisibilityCallback);
}

// Appends one entry to each of the five parallel arrays, which must stay equal in length. The new
// handle is the last index, and it holds until a removal moves the node.
SceneHandle RendererScene::AddRenderer(BaseRenderer* renderer, int layer)
{
    if (m_CullingCounter > 0 || renderer == nullptr)
        return kInvalidSceneHandle;
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    AABB bounds;
    // Bounds are read at once, so the node can be culled without first passing through the queue.
    renderer->GetWorldAABB(bounds);
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    // Read on the first frame that sees the node.
    RendererRecord record;
    record.renderer = renderer;
    // An untracked record never becomes current, so GetCurrentRecord returns null for it and its
    // users read the renderer itself.
    record.tracked = renderer->ReportsRenderDataChanges();
    m_Records.push_back(record);
    m_RecordTransforms.push_back(renderer->m_TransformInfo);
    m_States.push_back(0);
    return (SceneHandle)m_Nodes.size() - 1;
}

SceneHandle RendererScene::AddRenderer(BaseRenderer* renderer)
{
    return renderer ? AddRenderer(renderer, renderer->GetLayer()) : kInvalidSceneHandle;
}

// Returns the renderer that was at the handle, or null for a handle out of range. The result looks
// the same whether the node went at once or was only queued.
BaseRenderer* RendererScene::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    if (m_CullingCounter > 0)
    {
        // The node stays in its slot, still pointing at the renderer, so the indices of the
        // running cull keep their meaning. Clearing current stops its record from being used
        // meanwhile.
        m_PendingRemovals.push_back(handle);
        m_Nodes[handle].pendingRemoval = true;
        m_Records[handle].current = false;
        return m_Nodes[handle].renderer;
    }
    return RemoveNow(handle);
}

BaseRenderer* RendererScene::RemoveNow(SceneHandle handle)
{
    BaseRenderer* removed = m_Nodes[handle].renderer;
    if (handle < GetStaticCount())
    {
        m_States[handle] = 0;
        m_Nodes[handle].renderer = nullptr;
        m_Nodes[handle].queuedForBounds = false;
        m_Records[handle] = RendererRecord();
        return removed;
    }
    // Swap with the last: of nodes 0, 1 and 2, removing 0 moves 2 into slot 0 and leaves 1 where
    // it was. Removing the last node only shortens the arrays.
    SceneHandle last = GetNodeCount() - 1;
    if (handle != last && m_Nodes[last].renderer != nullptr)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Records[handle] = m_Records[last];
        m_RecordTransforms[handle] = m_RecordTransforms[last];
        m_States[handle] = m_States[last];
        // The queue holds handles, not renderers, so the moved node needs an entry under its new
        // handle. The entry for its old handle stays behind and is sorted out by
        // RefreshDirtyBounds.
        if (m_Nodes[handle].queuedForBounds)
            m_QueuedBounds.push_back(handle);
        if (BaseRenderer* moved = m_Nodes[handle].renderer)
            moved->SceneHandleChanged(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Records.pop_back();
    m_RecordTransforms.pop_back();
    m_States.pop_back();
    return removed;
}

// Cheap to call repeatedly: the flag in the node keeps a handle from being queued again while it
// waits. The record is invalidated before that early return because RefreshRecord may have made it
// current while the bounds were still queued.
void RendererScene::MarkDirty(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
        return;
    // Placement and bounds are part of the record.
    m_Records[handle].current = false;
    SceneNode& node = m_Nodes[handle];
    if (node.queuedForBounds)
        return;
    node.queuedForBounds = true;
    m_QueuedBounds.push_back(handle);
}

void RendererScene::SetLayer(SceneHandle handle, int layer)
{
    if (handle >= 0 && handle < GetNodeCount())
        m_Nodes[handle].layer = layer;
}

void RendererScene::SetLOD(SceneHandle handle, uint16_t lodGroup, uint32_t lodMask)
{
    if (handle < 0 || handle >= GetNodeCount())
        return;
    m_Nodes[handle].lodDataSet = 0;
    m_Nodes[handle].lodGroup = lodGroup;
    m_Nodes[handle].lodMask = lodMask;
}

void RendererScene::SetNeedsWillRender(SceneHandle handle, bool needs)
{
    if (handle >= 0 && handle < GetNodeCount())
        m_Nodes[handle].willRender = needs;
}

void RendererScene::SetBounds(SceneHandle handle, const AABB& bounds)
{
    if (handle < 0 || handle >= GetNodeCount())
        return;
    m_Bounds[handle] = bounds;
    // The queue entry is left in place; with the flag cleared, RefreshDirtyBounds passes over it
    // and does not replace these bounds.
    m_Nodes[handle].queuedForBounds = false;
}

// The handle must be valid, as it is not checked here. The colour space is stored with the values,
// so asking GetCurrentRecord for another one returns null until the record is read again.
void RendererScene::RefreshRecord(SceneHandle handle, int colorSpace)
{
    RendererRecord& record = m_Records[handle];
    if (!record.tracked || record.renderer == nullptr)
        return;
    ReadRendererRecord(*record.renderer, colorSpace, record);
    m_RecordTransforms[handle] = record.renderer->m_TransformInfo;
    record.current = true;
}

void RendererScene::MarkRecordChanged(SceneHandle handle)
{
    if (handle >= 0 && handle < GetNodeCount())
        m_Records[handle].current = false;
}

void RendererScene::RefreshDirtyBounds()
{
    for (int32_t handle : m_QueuedBounds)
    {
        // Handles can go stale between queueing and refresh. One past the end belonged to a node
        // that was removed or moved, and one whose flag is clear was already refreshed or given
        // bounds by SetBounds.
        if (handle >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[handle];
        if (!node.queuedForBounds)
            continue;
        if (node.renderer)
            node.renderer->GetWorldAABB(m_Bounds[handle]);
        node.queuedForBounds = false;
    }
    m_QueuedBounds.clear();
}

void RendererScene::ApplyPendingUpdates()
{
    if (m_CullingCounter == 0)
        RefreshDirtyBounds();
}

void RendererScene::BeginCameraRendering()
{
    if (!m_NeedsRebuild)
        return;
    m_NeedsRebuild = false;
    // Without an occlusion module the rebuild only refreshes bounds and drops empty slots.
    RefreshDirtyBounds();
    for (SceneHandle h = GetNodeCount() - 1; h >= 0; --h)
    {
        m_Nodes[h].occlusionIndex = -1;
        if (m_Nodes[h].renderer == nullptr)
            RemoveNow(h);
    }
}

// Carries out the removals queued during culling. It must follow the matching EndCulling, since
// RemoveNow moves nodes and changes indices.
void RendererScene::EndCameraRendering()
{
    if (m_PendingRemovals.empty())
        return;
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    // Highest first, so moving the last node never disturbs a handle still to be removed.
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
    {
        int32_t h = m_PendingRemovals[i];
        // The same handle may have been queued twice, and equal values are neighbours after the
        // sort. For 3, 3, 7 this removes 7, then 3 once; a second removal of 3 would hit whichever
        // node had moved into the slot.
        if (i + 1 < m_PendingRemovals.size() && m_PendingRemovals[i + 1] == h)
            continue;
        if (h < GetNodeCount())
        {
            m_Nodes[h].pendingRemoval = false;
            RemoveNow(h);
        }
    }
    m_PendingRemovals.clear();
}

void RendererScene::NotifyVisible(const int32_t* staticSurvivors, int staticCount, const int32_t* dynamicSurvivors,
                                  int dynamicCount)
{
    for (int i = 0; i < staticCount; ++i)
        m_States[staticSurvivors[i]] |= kSceneNodeVisible;
    // Dynamic survivors count from the start of the dynamic list, so the static count turns them
    // into handles.
    for (int i = 0; i < dynamicCount; ++i)
        m_States[GetStaticCount() + dynamicSurvivors[i]] |= kSceneNodeVisible;
    // The raised counter makes BecameVisible handlers that add or remove renderers take the
    // refused or deferred path, so the loop's indices stay put.
    BeginCulling();
    for (int h = 0; h < GetNodeCount(); ++h)
    {
        // Equality, not a bit test: only a node seen now, unseen last frame and not yet told has
        // exactly this value. After the call the state is 1 | 4 = 5, so a second camera in the
        // frame changes nothing; a node also seen last frame has 3 and is skipped.
        if (m_States[h] != kSceneNodeVisible)
            continue;
        if (BaseRenderer* r = m_Nodes[h].renderer)
            r->BecameVisible();
        if (h < GetNodeCount())
            m_States[h] |= kSceneNodeBecameVisibleSent;
    }
    EndCulling();
}

void RendererScene::EndFrameVisibilityUpdate()
{
    for (int h = 0; h < GetNodeCount(); ++h)
    {
        // A state of exactly 2 means seen last frame and by no camera since. A node seen in both
        // frames has 3 and gets no call.
        if (m_States[h] == kSceneNodeVisibleLastFrame && m_Nodes[h].renderer)
            m_Nodes[h].renderer->BecameInvisible();
        // The culling counter is not raised here, so a handler may remove its renderer at once and
        // shorten the arrays; hence the range check. Ageing moves the visible bit to last frame
        // and drops the rest: 5 becomes 2, 3 becomes 2, and 2 becomes 0.
        if (h < GetNodeCount())
            m_States[h] = (uint8_t)((m_States[h] & kSceneNodeVisible) << 1);
    }
}
