// Renderers: the mesh renderer (class 23), which draws the mesh its game object's mesh filter
// names, one sub-mesh per material, and follows the mesh's change notifications.
#pragma once

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/Renderer.h"

class MeshRenderer : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(MeshRenderer, 23, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit MeshRenderer(MemoryLabel label);
    ~MeshRenderer() override;

    static void InitializeClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void UpdateLocalAABB() override;

    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    bool CanJoinDynamicBatch() const override { return true; }
    void RenderMultiple(const RenderNode* nodes, int count, const ShaderChannelBindings& channels) override;
    uint32_t GetStaticBatchKey() const override;
    uint32_t GetMeshHandle() const { return m_CachedMesh ? m_CachedMesh->GetMeshHandle() : 0; }

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh) { m_AdditionalVertexStreams = mesh; }
    void UpdateCachedMesh();
    // The mesh told its users it is going away.
    void ForgetCachedMesh() { m_CachedMesh = nullptr; }

private:
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}

void RegisterClass_MeshRenderer();
