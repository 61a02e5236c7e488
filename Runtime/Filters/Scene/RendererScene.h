// The one global set of renderer components that cameras cull, addressed by SceneHandle.
#pragma once

#include <cstdint>

#include "Runtime/Filters/Scene/IntermediateRenderers.h"
#include "Runtime/Filters/Scene/SceneNode.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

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
    dynamic_array<uint8_t> m_States;
    dynamic_array<int32_t> m_QueuedBounds;
    int32_t m_CullingCounter = 0;
    bool m_NeedsRebuild = false;
};

RendererScene& GetRendererScene();
