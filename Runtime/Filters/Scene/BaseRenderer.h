// What culling and the render loops see of anything drawable: a renderer component's renderer part
// or a one-frame intermediate renderer. Lives below the camera library so that renderer
// components (velto_filters) can derive from it and register with the renderer scene.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Filters/Scene/SceneNode.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

class ShaderPropertyBlock;
class Transform;

// Cached placement used by culling and drawing.
struct TransformInfo
{
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    AABB worldAABB = AABB::zero;
    AABB localAABB = AABB::zero;
    uint32_t transformType = 0;  // bit 2: odd negative scale
};

enum RendererType : uint8_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 4,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererIntermediate = 10,  // distance-sorted mesh intermediate renderer
};

// Per-instance values a renderer kind's multi-instance draw reads, taken from the renderer when
// its render queue entry is built (the renderer is in cache then) and carried to the draw, which
// then need not read the renderer again. objectID names an object the draw still resolves and
// checks (a sprite renderer's sprite); value is used as it is (a sprite renderer's device colour).
struct RenderInstanceValues
{
    int32_t objectID = 0;
    uint32_t value = 0;
};

// RenderNode::flags bit: the node carries its renderer's instance values.
enum : uint32_t { kRenderNodeHasInstanceValues = 8 };

// One drawn subset of a renderer as the batch renderer hands it to RenderMultiple.
struct RenderNode
{
    Matrix4x4f worldMatrix;
    int32_t transformType = 0;
    class BaseRenderer* renderer = nullptr;
    uint32_t subMeshIndex = 0;
    uint32_t flags = 0;
    RenderInstanceValues instance;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType rendererType);
    virtual ~BaseRenderer();

    virtual void Render(int subsetIndex, const ShaderChannelBindings& channels) = 0;
    virtual bool CanJoinDynamicBatch() const { return false; }
    virtual void RenderMultiple(const RenderNode* /*nodes*/, int /*count*/, const ShaderChannelBindings& /*channels*/) {}
    // The values this kind's RenderMultiple reads of the renderer; false when it reads none.
    virtual bool GetRenderInstanceValues(RenderInstanceValues& /*out*/) const { return false; }
    virtual void BecameVisible() { m_IsVisible = true; }
    virtual void BecameInvisible() { m_IsVisible = false; }
    virtual int GetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual int32_t GetMaterialID(int index) const = 0;  // material instance identifier
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual uint32_t GetStaticBatchKey() const { return 0; }
    virtual int32_t GetMeshSortKey() const { return 0; }
    virtual uint16_t GetRendererSortingValue() const { return 0; }
    virtual void UpdateTransformInfo() = 0;
    // The renderer scene moved this renderer's node to another handle.
    virtual void SceneHandleChanged(SceneHandle /*newHandle*/) {}
    // True when the kind tells the renderer scene of every change to what the scene's record of it
    // holds (RendererRecord: placement, sorting, lightmaps, property block, materials, instance
    // values), through RenderDataChanged or the scene's dirty marks, so a frame may read the record
    // instead of the renderer. Asked once, when the renderer joins the scene.
    virtual bool ReportsRenderDataChanges() const { return false; }
    // Something the renderer scene's record of this renderer holds has changed.
    virtual void RenderDataChanged() {}
    // True for the Renderer components (which a caller may then static_cast to); intermediate
    // renderers are none.
    virtual bool IsRendererComponent() const { return false; }

    // Refreshes the transform info first when a dirty flag is set.
    void GetWorldAABB(AABB& out) { out = GetTransformInfo().worldAABB; }
    const AABB& GetWorldAABB() { return GetTransformInfo().worldAABB; }
    const TransformInfo& GetTransformInfo();
    bool IsTransformInfoDirty() const { return m_TransformDirty || m_BoundsDirty; }
    RendererType GetRendererType() const { return m_RendererType; }
    bool IsVisibleInScene() const { return m_IsVisible; }
    ShaderPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    // 0 static, 1 dynamic: the index, -1 for none (0xFFFF).
    int GetLightmapIndex(int which) const;

    void SetTransformDirty() { m_TransformDirty = true; }
    void SetBoundsDirty() { m_BoundsDirty = true; }
    uint32_t GetSortingKey() const { return m_SortingKey; }
    // ((layer value + 0x8000) << 16) | (order + 0x8000)
    void SetSortingLayerAndOrder(int layerValue, int order);

    // Public plain fields, as the culling and the render loops read them.
    Vector4f m_LightmapTilingOffset = Vector4f(1, 1, 0, 0);
    Vector4f m_LightmapTilingOffsetDynamic = Vector4f(1, 1, 0, 0);
    uint16_t m_LightmapIndex = 0xFFFF;                     // "m_LightmapIndex"
    uint16_t m_LightmapIndexDynamic = 0xFFFF;              // "m_LightmapIndexDynamic"
    RendererType m_RendererType;
    uint8_t m_CastShadows = 1;
    bool m_ReceiveShadows = true;
    bool m_IsVisible = false;
    int32_t m_ReflectionProbeUsage = 0;                    // "m_ReflectionProbeUsage"
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    TransformInfo m_TransformInfo;
    ShaderPropertyBlock* m_CustomProperties = nullptr;
    uint32_t m_SortingKey = 0x80008000u;
    int32_t m_LightProbeUsage = 0;
    int32_t m_LightProbeIndex = -1;
    PPtr<Transform> m_ProbeAnchor;
};
