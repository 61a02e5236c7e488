// One-frame renderers made by code for a single frame: a mesh with one material, drawn by one
// camera or by every camera, allocated from fixed-block pools.
#pragma once

#include <cstdint>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"

class Camera;

class IntermediateRenderer : public BaseRenderer
{
public:
    explicit IntermediateRenderer(RendererType type) : BaseRenderer(type) {}
    ~IntermediateRenderer() override;

    // A layer outside 0..31 becomes 0; the transform info is set here once.
    void Initialize(const Matrix4x4f& matrix, const AABB& localAABB, int32_t material, int layer, int castShadows,
                    bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return m_Material; }
    void UpdateTransformInfo() override {}

    virtual uint32_t GetLayerMask() const { return 1u << m_Layer; }
    virtual Mesh* GetMesh() const { return nullptr; }
    virtual void ForgetMesh() = 0;

    ShaderPropertyBlock* m_PropertyBlock = nullptr;

protected:
    int32_t m_Material = 0;
    int32_t m_Layer = 0;
};

class MeshIntermediateRenderer : public IntermediateRenderer, public IntermediateMeshUser
{
public:
    explicit MeshIntermediateRenderer(RendererType type = kRendererMesh) : IntermediateRenderer(type) {}
    ~MeshIntermediateRenderer() override;

    // A subset outside the mesh's sub-meshes becomes 0.
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localAABB, int32_t material, int layer,
                    int castShadows, bool receiveShadows, int subset);

    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    bool CanJoinDynamicBatch() const override { return m_Mesh != nullptr; }
    int GetSubsetIndex(int) const override { return m_SubsetIndex; }
    Mesh* GetMesh() const override { return m_Mesh; }
    void ForgetMesh() override { m_Mesh = nullptr; }
    void OnMeshEvent(int event) override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    Mesh* m_Mesh = nullptr;
    int32_t m_SubsetIndex = 0;
};

class MeshIntermediateRendererWithDistanceSortingOrder : public MeshIntermediateRenderer
{
public:
    MeshIntermediateRendererWithDistanceSortingOrder() : MeshIntermediateRenderer(kRendererIntermediate) {}
    uint16_t GetRendererSortingValue() const override { return m_SortingOrder; }
    uint16_t m_SortingOrder = 0;

    static void* operator new(size_t size);
    static void operator delete(void* block);
};

// Adds a distance-sorted mesh renderer to the camera's one-frame list, or with no camera to the
// scene's (drawn by every camera).
MeshIntermediateRendererWithDistanceSortingOrder* CreateDistanceSortedMeshIntermediateRenderer(
    const Matrix4x4f& matrix, Mesh* mesh, uint16_t sortingOrder, const AABB& localAABB, int32_t material, int layer,
    int castShadows, bool receiveShadows, int subset, Camera* camera);
