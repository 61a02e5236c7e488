/*
 * Holds short-lived renderers that draw one subset of a mesh with a given matrix and material.
 * Each class allocates from its own fixed-block pool through its operator new and delete. A mesh
 * renderer registers with its mesh as a user and has to unregister before it goes away or changes
 * mesh. The create function at the end fills in a renderer and adds it to a camera's list or to
 * the scene's.
 */
#include "Runtime/Camera/RenderLoops/IntermediateRenderer.h"

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Geometry/AABBUtility.h"
#include "Runtime/Foundation/Memory/FixedBlockPool.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// Many are made and dropped every frame: one fixed-block pool per class, made at start-up and
// kept to the end of the process, so renderers destroyed during the clean-up still give their
// blocks back.
FixedBlockPool& MeshPool()
{
    static FixedBlockPool pool(sizeof(MeshIntermediateRenderer), 16 * 1024, MemoryLabel::Renderer, 16,
                               "MeshIntermediateRenderer");
    return pool;
}
FixedBlockPool& SortedPool()
{
    static FixedBlockPool pool(sizeof(MeshIntermediateRendererWithDistanceSortingOrder), 16 * 1024,
                               MemoryLabel::Renderer, 16, "MeshIntermediateRendererWithDistanceSortingOrder");
    return pool;
}
// Sprite intermediate renderers are never made; their pool is kept all the same, sized as a mesh
// renderer's, which holds one object reference as they would.
FixedBlockPool& SpritePool()
{
    static FixedBlockPool pool(sizeof(MeshIntermediateRenderer), 16 * 1024, MemoryLabel::Renderer, 16,
                               "SpriteIntermediateRenderer");
    return pool;
}
// Calling the accessors here constructs their static pools at start-up, instead of at the first
// allocation during a frame.
StaticSetupRegistration g_PoolSetup(
    [](void*) {
        MeshPool();
        SortedPool();
        SpritePool();
    },
    nullptr, 0, nullptr);
} // namespace

IntermediateRenderer::~IntermediateRenderer()
{
    // The renderer owns its property block; deleting a null one is harmless.
    delete m_PropertyBlock;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localAABB, int32_t material, int layer,
                                      int castShadows, bool receiveShadows)
{
    m_Material = material;
    // Layers outside 0 to 31 fall back to 0, so both -1 and 32 become layer 0.
    m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
    m_CastShadows = (uint8_t)castShadows;
    m_ReceiveShadows = receiveShadows;
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = (uint32_t)ComputeTransformScaleType(matrix, 1e-5f);
    m_TransformInfo.localAABB = localAABB;
    m_TransformInfo.worldAABB = TransformAABB(localAABB, matrix);
    BecameVisible();
    // The matrix and both bounds were computed just above, so nothing is left to update.
    m_TransformDirty = m_BoundsDirty = false;
}

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    // Otherwise the mesh would later send its events to a destroyed renderer.
    if (m_Mesh)
        m_Mesh->RemoveIntermediateUser(this);
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localAABB,
                                          int32_t material, int layer, int castShadows, bool receiveShadows,
                                          int subset)
{
    // Initialising again with the same mesh keeps the one registration; a different mesh swaps it
    // from the old to the new.
    if (mesh != m_Mesh)
    {
        if (m_Mesh)
            m_Mesh->RemoveIntermediateUser(this);
        if (mesh)
            mesh->AddIntermediateUser(this);
    }
    m_Mesh = mesh;
    // An index out of range draws the first subset: with three submeshes, 3 becomes 0. Without a
    // mesh the index is stored unchecked, as Render then draws nothing.
    if (mesh && (subset < 0 || subset >= mesh->GetSubMeshCount()))
        subset = 0;
    m_SubsetIndex = subset;
    IntermediateRenderer::Initialize(matrix, localAABB, material, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::OnMeshEvent(int event)
{
    if (event == IntermediateMeshUser::kMeshDeleted)
        ForgetMesh();
}

// Ignores the subset passed in and draws the one chosen in Initialize. Custom properties go to the
// device first, so that they apply to this draw.
void MeshIntermediateRenderer::Render(int, const ShaderChannelBindings& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->SetShaderProperties(*m_CustomProperties);
    DrawMeshRaw(channels, *m_Mesh, m_SubsetIndex);
}

// New and delete must use the same pool. A larger derived class needs its own pair, as the blocks
// here are sized for this class.
void* MeshIntermediateRenderer::operator new(size_t size)
{
    return MeshPool().Allocate((uint32_t)size);
}

void MeshIntermediateRenderer::operator delete(void* block)
{
    MeshPool().Deallocate(block);
}

void* MeshIntermediateRendererWithDistanceSortingOrder::operator new(size_t size)
{
    return SortedPool().Allocate((uint32_t)size);
}

void MeshIntermediateRendererWithDistanceSortingOrder::operator delete(void* block)
{
    SortedPool().Deallocate(block);
}

MeshIntermediateRendererWithDistanceSortingOrder* CreateDistanceSortedMeshIntermediateRenderer(
    const Matrix4x4f& matrix, Mesh* mesh, uint16_t sortingOrder, const AABB& localAABB, int32_t material, int layer,
    int castShadows, bool receiveShadows, int subset, Camera* camera)
{
    auto* renderer = new MeshIntermediateRendererWithDistanceSortingOrder();
    renderer->m_SortingOrder = sortingOrder;
    renderer->Initialize(matrix, mesh, localAABB, material, layer, castShadows, receiveShadows, subset);
    // Without a camera the renderer joins the scene's list instead of a single camera's.
    if (camera)
        camera->GetIntermediateRenderers().Add(renderer);
    else
        GetRendererScene().GetIntermediateRenderers().Add(renderer);
    return renderer;
}
