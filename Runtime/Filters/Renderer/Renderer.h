// Renderers: Renderer (class 25), the component base of every renderer: materials, lightmaps,
// sorting, cached transform and bounds, and membership in the renderer scene that cameras cull.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Serialize/MathTransfers.h"

// Joins the component life cycle to the interface through which the renderer scene calls back.
// Setters of draw state write a field and then signal: BoundsChanged for the slot count, the
// subset mapping or a move, RenderDataChanged for materials, lightmaps and sorting.
// SetPendingUpdate queues a renderer, and ProcessPendingUpdates later runs the virtual
// UpdateRenderer, which gets or drops the scene handle. Transfer fills fields directly, so Awake
// has to follow a read to rebuild derived values such as the sorting key.
class Transform;
class ShaderPropertyBlock;
namespace Velto
{
class Material;
}

class Renderer : public Component, public BaseRenderer
{
    VELTO_DECLARE_OBJECT_CLASS(Renderer, 25, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    Renderer(RendererType type, MemoryLabel label);
    ~Renderer() override;

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void SmartReset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int deactivateMode) override;

    // BaseRenderer
    void BecameVisible() override;
    void BecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    // The index is not checked here; callers stay below GetMaterialCount.
    int32_t GetMaterialID(int index) const override { return m_Materials[size_t(index)].GetInstanceID(); }
    // Without an explicit mapping, material slot and subset number are the same.
    int GetSubsetIndex(int index) const override
    {
        return m_SubsetIndices.empty() ? index : int(m_SubsetIndices[size_t(index)]);
    }
    void UpdateTransformInfo() override;
    // Only replaces the stored handle; nothing is added to or removed from the scene.
    void SceneHandleChanged(SceneHandle newHandle) override { SetSceneHandle(newHandle); }
    void RenderDataChanged() override;
    bool IsRendererComponent() const override { return true; }
    // Called by UpdateTransformInfo when the bounds are dirty; a renderer with geometry overrides
    // it to fill the local box.
    virtual void UpdateLocalAABB() {}
    virtual void SetSubsetIndex(int index, int value);
    virtual void UpdateRenderer();
    virtual void AddToScene();
    virtual void RemoveFromScene();

    PPtr<Velto::Material> GetMaterial(int index) const { return m_Materials[size_t(index)]; }
    // Replaces the material of an existing slot and never grows the list; SetMaterialCount does
    // that.
    void SetMaterial(int32_t instanceID, int index)
    {
        m_Materials[size_t(index)] = PPtr<Velto::Material>(instanceID);
        RenderDataChanged();
    }
    void SetMaterialCount(int count);
    Velto::Material* GetAndInstantiateMaterial(int index, bool quiet);
    void SyncSubsetIndices();
    void ClearSubsetIndices();
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    void SetRenderable(bool renderable);
    bool IsRenderable() const { return m_Renderable; }
    bool ShouldBeInScene() const;
    // Repeating the current state is a no-op, so callers need not test IsPendingUpdate first.
    void SetPendingUpdate(bool pending);
    bool IsPendingUpdate() const { return m_PendingLinked; }
    void BoundsChanged();
    void TransformChanged();
    Transform& GetRenderTransform() const;
    void RefreshSceneNode();
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(SceneHandle handle) { m_SceneHandle = handle; }
    bool IsVisible() const { return m_IsVisible; }

    void SetLightmapIndex(int value, int which);
    void SetSortingLayerName(const char* name);
    void SetSortingLayerID(int id);
    int GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingOrder(int order);
    int GetSortingOrder() const { return m_SortingOrder; }

    ShaderPropertyBlock& GetOrCreatePropertyBlock();
    void ClearPropertyBlock();

    // The renderers waiting for their scene update, newest first.
    static void ProcessPendingUpdates();
    static Transform* GetIdentityTransform();

protected:
    void UpdateSortingKey();

    // Valid only while the renderer is in the scene; code here uses it as the test for membership.
    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    dynamic_array<PPtr<Velto::Material>> m_Materials;
    // Either empty, meaning slot i draws subset i, or as long as m_Materials. Call
    // SyncSubsetIndices after changing the slot count.
    dynamic_array<uint32_t> m_SubsetIndices;
    // Consulted only while m_SubsetIndices is non-empty.
    PPtr<Transform> m_StaticBatchRoot;
    // Links of the pending list, meaningful only while m_PendingLinked is true. They own nothing.
    Renderer* m_PendingPrev = nullptr;
    Renderer* m_PendingNext = nullptr;
    bool m_PendingLinked = false;
    bool m_Enabled = true;
    // A second switch beside m_Enabled: both must be true for scene membership. This one is not
    // transferred.
    bool m_Renderable = true;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    // Derived from m_SortingLayerID through the tag manager and not transferred; it feeds the
    // upper half of the sorting key.
    uint16_t m_SortingLayer = 0;
};

// The order of the calls, the names and the alignment steps define the stored layout, so reading
// and writing share this one function.
template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Align();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0x800001 | 0x200000);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", 0x800001 | 0x200000);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    // Stored as a bool although the field is a number: usage 1 is written as true, and any other
    // value is written as false and reads back as 0.
    bool useLightProbes = m_LightProbeUsage == 1;
    transfer.Transfer(useLightProbes, "m_UseLightProbes");
    // Skipped when writing, so saving an object does not collapse its usage value to 0 or 1.
    if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
        m_LightProbeUsage = useLightProbes ? 1 : 0;
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
    // The fields were filled without their setters, so the scene record is told here.
    if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
        RenderDataChanged();
}

// The first renderer of the game object and its world bounds; false (and zero bounds) when
// there is none or its bounds have no extent.
bool GetRendererWorldBounds(const GameObject& gameObject, AABB& out);
// The renderer's local bounds in the space of the game object's transform.
bool GetRendererBoundsInTransformSpace(const GameObject& gameObject, AABB& out);

void RegisterClass_Renderer();
