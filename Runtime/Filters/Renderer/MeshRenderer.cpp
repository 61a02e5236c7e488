// Renderers: the mesh renderer: cached mesh, local bounds from the mesh or its static-batch
// sub-meshes, and drawing through the mesh's device buffers.
#include "Runtime/Filters/Renderer/MeshRenderer.h"

#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshBatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

// Ties a renderer to a mesh, keeps its local bounds current and draws its sub-meshes. m_Mesh is
// the assigned reference, while m_CachedMesh is the resolved pointer that bounds and drawing use;
// UpdateCachedMesh brings the second in line with the first. The renderer registers as a user of
// the cached mesh, and the handlers installed by InitializeClass react when that mesh changes or
// is deleted. Subset indices mark a renderer as part of a static batch and affect both its bounds
// and its batch key.
VELTO_IMPLEMENT_CLASS(MeshRenderer)
VELTO_IMPLEMENT_OBJECT_TRANSFER(MeshRenderer)

namespace
{
void OnMeshChanged(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->TransformChanged();
}

void OnMeshDeleted(Object* receiver, int, MessageData&)
{
    // Drops the cached pointer before it can dangle; Render and UpdateLocalAABB both accept a null
    // mesh.
    static_cast<MeshRenderer*>(receiver)->ForgetCachedMesh();
}

int32_t AccessGetSharedMesh(Component& renderer)
{
    return static_cast<MeshRenderer&>(renderer).GetSharedMesh().GetInstanceID();
}

void AccessSetSharedMesh(Component& renderer, PPtr<Mesh> mesh)
{
    // Goes through the setter so that the cached mesh and user registration follow the new
    // reference.
    static_cast<MeshRenderer&>(renderer).SetSharedMesh(mesh);
}

// Lives at namespace scope because InitializeClass passes out its address, which must remain valid
// afterwards.
const MeshRendererMeshAccess kMeshAccess = {&AccessGetSharedMesh, &AccessSetSharedMesh};
} // namespace

MeshRenderer::MeshRenderer(MemoryLabel label) : Renderer(kRendererMesh, label) {}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshBounds, &OnMeshChanged, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMesh, &OnMeshChanged, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnMeshDeleted, 0);
    SetMeshRendererMeshAccess(&kMeshAccess);
}

void MeshRenderer::CleanupOnDestroy()
{
    // Unregisters while the pointer is still held, so the mesh keeps no reference to a destroyed
    // renderer.
    if (m_CachedMesh)
        m_CachedMesh->RemoveObjectUser(this);
    m_CachedMesh = nullptr;
    Super::CleanupOnDestroy();
}

void MeshRenderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* m = m_Mesh;
    // Assigning the same mesh again changes nothing, which keeps the subset indices of a static
    // batch.
    if (m == m_CachedMesh)
        return;
    // Indices are cleared only when an earlier mesh is replaced. On the first assignment the cache
    // is null, so indices already present survive.
    if (m_CachedMesh)
    {
        ClearSubsetIndices();
        m_CachedMesh->RemoveObjectUser(this);
    }
    m_CachedMesh = m;
    // Called after the pointer is switched, so bounds recomputed from here on see the new mesh.
    TransformChanged();
    if (m)
        m->AddObjectUser(this);
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& out = m_TransformInfo.localAABB;
    if (!m_CachedMesh)
    {
        out = AABB::zero;
        return;
    }
    if (m_SubsetIndices.empty())
    {
        out = m_CachedMesh->GetBounds();
        return;
    }
    const int subMeshes = m_CachedMesh->GetSubMeshCount();
    auto subMeshBounds = [&](int material) {
        const int index = GetSubsetIndex(material);
        // An index outside the mesh yields the zero box instead of reading past the sub-meshes.
        return index >= 0 && index < subMeshes ? m_CachedMesh->GetSubMeshFull(index).localAABB : AABB::zero;
    };
    if (GetMaterialCount() == 1)
    {
        out = subMeshBounds(0);
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // Inverted infinities let the first box set both corners. Boxes spanning x 0 to 1 and 3 to 4
    // give centre 2 and extent 2.
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        const AABB b = subMeshBounds(i);
        lo = Min(lo, b.GetCenter() - b.GetExtent());
        hi = Max(hi, b.GetCenter() + b.GetExtent());
    }
    out = AABB((hi + lo) * 0.5f, (hi - lo) * 0.5f);
}

// Draws one sub-mesh and sets no world matrix, so the caller must have set it.
void MeshRenderer::Render(int subsetIndex, const ShaderChannelBindings& channels)
{
    GfxDevice* device = GetGfxDevice();
    if (!m_CachedMesh || !device)
        return;
    if (m_CustomProperties)
        device->SetShaderProperties(*m_CustomProperties);
    MeshDrawBuffers buffers;
    buffers.Clear();
    if (!m_CachedMesh->GetDrawBuffers(buffers, channels.sourceMask, GetAdditionalVertexStreams(), 0))
        return;
    const int subMeshes = m_CachedMesh->GetSubMeshCount();
    if (subMeshes == 0)
        return;
    // Clamps to the valid range: with 3 sub-meshes, -1 draws 0 and 5 draws 2.
    const int index = subsetIndex < 0 ? 0 : subsetIndex >= subMeshes ? subMeshes - 1 : subsetIndex;
    const DrawBuffersRange range = m_CachedMesh->GetSubMesh(index, false).AsDrawRange();
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                        buffers.vertexDeclaration, channels);
}

void MeshRenderer::RenderMultiple(const RenderNode* nodes, int count, const ShaderChannelBindings& channels)
{
    // count must not be negative, since the cast would turn it into a huge unsigned number.
    RenderMeshesBatched(nodes, uint32_t(count), true, channels);
}

uint32_t MeshRenderer::GetStaticBatchKey() const
{
    // Zero means not statically batched. Renderers with subset indices on the same mesh get equal
    // keys, which lets their nodes join one run.
    return !m_SubsetIndices.empty() && m_CachedMesh ? uint32_t(m_CachedMesh->GetInstanceID()) : 0;
}

void RegisterClass_MeshRenderer()
{
    Object::RegisterClassCallbacks(MeshRenderer::kClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                                   nullptr, nullptr);
}
