// The one global set of renderer components that cameras cull, addressed by SceneHandle.
#pragma once

#include <cstdint>

#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/IntermediateRenderers.h"
#include "Runtime/Filters/Scene/SceneNode.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// RendererRecord::flags bits.
enum : uint8_t
{
    kRendererRecordCanJoinDynamicBatch = 1,
    kRendererRecordUsesReflectionProbes = 2,
    kRendererRecordHasInstanceValues = 4,
};
// Material slots a record holds; a renderer's further slots are read from the renderer.
enum { kRendererRecordMaterials = 2 };

// What culling and the render queues read of a renderer each frame. The scene keeps one beside each
// node (with a copy of the renderer's transform info), so that a frame over many renderers reads
// these short records in order instead of reaching into every renderer object; it is read again
// from the renderer after any change the renderer's kind reports, and every frame for kinds that
// report none.
struct RendererRecord
{
    BaseRenderer* renderer = nullptr;
    uint32_t sortingKey = 0x80008000u;
    // Baked index in the low half, realtime in the high half.
    uint32_t lightmapIndices = 0xFFFFFFFFu;
    // The property block's hash, 0 without one.
    uint32_t propertyBlockHash = 0;
    int32_t staticBatchKey = 0;
    float sortingFudge = 0.0f;
    RenderInstanceValues instanceValues;
    uint16_t rendererSortingValue = 0;
    uint8_t castShadows = 0;
    uint8_t rendererType = 0;
    uint8_t flags = 0;
    // The renderer reports its changes; current: nothing changed since the record was read.
    bool tracked = false;
    bool current = false;
    // The colour space the instance values were read in (a sprite's device colour depends on it).
    int32_t colorSpace = 0;
    int32_t materialCount = 0;
    int32_t materialIDs[kRendererRecordMaterials] = {};
    uint16_t subsetIndices[kRendererRecordMaterials] = {};
};

// Reads the record's values (not its tracking state) from the renderer.
void ReadRendererRecord(const BaseRenderer& renderer, int colorSpace, RendererRecord& out);

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();

    // Component calls: activate -> AddRenderer (keep the handle; -1 while culling: add again later),
    // deactivate -> RemoveRenderer (then BecameInvisible if it was visible), transform change ->
    // MarkDirty, layer change -> SetLayer, LOD change -> SetLOD; a renderer moved to another
    // slot is told through the handle-changed callback.
    SceneHandle AddRenderer(BaseRenderer* renderer, int layer);
    SceneHandle AddRenderer(BaseRenderer* renderer);  // layer from GetLayer()
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    void MarkDirty(SceneHandle handle);
    void SetLayer(SceneHandle handle, int layer);
    void SetLOD(SceneHandle handle, uint16_t lodGroup, uint32_t lodMask);
    void SetNeedsWillRender(SceneHandle handle, bool needs);
    // Deferred update of a renderer: stores fresh bounds now and clears the queued flag.
    void SetBounds(SceneHandle handle, const AABB& bounds);
    void RefreshDirtyBounds();

    // The record of the node at handle when it still holds this renderer's values read in this
    // colour space, else null (read the renderer). handle may be anything.
    const RendererRecord* GetCurrentRecord(int32_t handle, const BaseRenderer* renderer, int colorSpace) const
    {
        if (handle < 0 || handle >= GetNodeCount())
            return nullptr;
        const RendererRecord& record = m_Records[handle];
        return record.current && record.renderer == renderer && record.colorSpace == colorSpace ? &record : nullptr;
    }
    // The renderer's transform info as the record last read it.
    const TransformInfo& GetRecordTransform(SceneHandle handle) const { return m_RecordTransforms[handle]; }
    // Reads the record of a reporting renderer again, with its transform info (which must be up to
    // date); the record is current afterwards. Does nothing for other renderers.
    void RefreshRecord(SceneHandle handle, int colorSpace);
    // The renderer changed something its record holds (MarkDirty says so too).
    void MarkRecordChanged(SceneHandle handle);

    void BeginCulling() { ++m_CullingCounter; }
    void EndCulling() { --m_CullingCounter; }
    bool IsCulling() const { return m_CullingCounter > 0; }

    // Once per frame from the player loop, ahead of input: the queued bounds refresh.
    void ApplyPendingUpdates();
    void BeginCameraRendering();
    void EndCameraRendering();
    // Once per frame from the player loop: became-invisible calls and state ageing.
    void EndFrameVisibilityUpdate();
    // After culling: the survivors of the static and dynamic lists (indices into each list).
    void NotifyVisible(const int32_t* staticSurvivors, int staticCount, const int32_t* dynamicSurvivors,
                       int dynamicCount);

    int GetCount() const { return GetNodeCount(); }
    int GetNodeCount() const { return (int)m_Nodes.size(); }
    int GetStaticCount() const { return 0; }
    int GetDynamicCount() const { return GetNodeCount() - GetStaticCount(); }
    const SceneNode* GetStaticNodes() const { return m_Nodes.data(); }
    const AABB* GetStaticBounds() const { return m_Bounds.data(); }
    const SceneNode* GetDynamicNodes() const { return m_Nodes.data() + GetStaticCount(); }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + GetStaticCount(); }
    SceneNode& GetNode(SceneHandle h) { return m_Nodes[h]; }
    uint8_t GetState(SceneHandle h) const { return m_States[h]; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_Intermediate; }

private:
    BaseRenderer* RemoveNow(SceneHandle handle);

    IntermediateRenderers m_Intermediate;
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<RendererRecord> m_Records;
    dynamic_array<TransformInfo> m_RecordTransforms;
    dynamic_array<uint8_t> m_States;
    dynamic_array<int32_t> m_QueuedBounds;
    int32_t m_CullingCounter = 0;
    bool m_NeedsRebuild = false;
};

RendererScene& GetRendererScene();
