// The particle renderer component: its stored settings, the cached meshes, the bounds it gets
// from the system and its place in the render queue.
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/MeshTriangulation.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Particles/ParticleRenderPass.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Ties a game object's particle system to the renderer: it keeps the draw settings, a private copy
// of the mesh indices and the local bounds, and passes visibility changes on to the system. Awake
// fills the mesh cache, and a mesh's deletion empties its slots again. Bounds arrive through
// SetLocalAABB and are turned into world bounds when the transform info is updated. Render draws
// one system, while RenderMultiple packs neighboring ones into batches; both wait for the particle
// jobs before reading counts.
VELTO_IMPLEMENT_CLASS(ParticleSystemRenderer)
VELTO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystemRenderer)

namespace
{
// Indices are 16-bit: a mesh with more vertices cannot be drawn per particle.
constexpr uint32_t kMaxParticleMeshVertices = 65536;

// Plain function for the message table; it forwards the deleted mesh to the renderer that receives
// the message.
void OnRendererMeshDeleted(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(static_cast<Mesh*>(data.GetObject()));
}

// Finite values only; anything else takes the fallback.
float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label) : Renderer(kRendererParticleSystem, label)
{
    // Stays hidden until UpdateRenderer finds a particle system on the game object.
    SetRenderable(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnRendererMeshDeleted, 0);
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = kParticleRenderBillboard;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_SortMode = kParticleSortNone;
    // Only the stored references are emptied here; the cached meshes and their links last until
    // CacheMeshes runs again.
    for (PPtr<Mesh>& mesh : m_Meshes)
        mesh = PPtr<Mesh>();
    m_LocalBounds = AABB::zero;
}

// The link flag marks the one slot through which a mesh was registered, so a mesh held in several
// slots is unregistered once.
void ParticleSystemRenderer::UnlinkMeshes()
{
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        if (m_UserLinked[j] && m_CachedMeshes[j])
            m_CachedMeshes[j]->RemoveObjectUser(this);
        m_UserLinked[j] = false;
        m_CachedMeshes[j] = nullptr;
    }
}

void ParticleSystemRenderer::CleanupOnDestroy()
{
    // Jobs are finished and the meshes let go of this object before the base class tears it down.
    ParticleSystem::SyncJobs();
    UnlinkMeshes();
    Super::CleanupOnDestroy();
}

void ParticleSystemRenderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    CacheMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_RenderMode < kParticleRenderBillboard || m_RenderMode > kParticleRenderMesh)
    {
        ErrorStringObject("ParticleSystemRenderer: unknown render mode; drawn as billboards", GetInstanceID());
        m_RenderMode = kParticleRenderBillboard;
    }
    if (m_SortMode < kParticleSortNone || m_SortMode > kParticleSortYoungestInFront)
    {
        ErrorStringObject("ParticleSystemRenderer: unknown sort mode; drawn unsorted", GetInstanceID());
        m_SortMode = kParticleSortNone;
    }
    // The finite check has to come before the clamping, because comparisons with NaN are false and
    // std::max would pass it through. A NaN size becomes 0, and a normal direction of 1.7 becomes
    // 1.
    m_MaxParticleSize = std::max(FiniteOr(m_MaxParticleSize, 0.0f), 0.0f);
    m_NormalDirection = std::clamp(FiniteOr(m_NormalDirection, 1.0f), 0.0f, 1.0f);
    m_CameraVelocityScale = FiniteOr(m_CameraVelocityScale, 0.0f);
    m_VelocityScale = FiniteOr(m_VelocityScale, 0.0f);
    m_LengthScale = FiniteOr(m_LengthScale, 2.0f);
    m_SortingFudge = FiniteOr(m_SortingFudge, 0.0f);
}

void ParticleSystemRenderer::CacheMeshes()
{
    // The draw reads the cached indices; no job draws, but the render pass may run after one.
    UnlinkMeshes();
    // Usable meshes are packed to the front, so a cache slot need not match its index in m_Meshes:
    // with an empty first reference, the second mesh lands in slot 0.
    int n = 0;
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        Mesh* mesh = m_Meshes[j].Get();
        if (mesh == nullptr)
            continue;
        // Only the indices of submesh 0 are cached, so meshes with more than one submesh, or none,
        // are passed over.
        if (mesh->GetSubMeshCount() != 1)
            continue;
        if (mesh->GetVertexCount() > kMaxParticleMeshVertices)
        {
            ErrorStringObject("ParticleSystemRenderer: a particle mesh has more than 65536 vertices and is not drawn",
                              GetInstanceID());
            continue;
        }
        // A mesh with missing index data or another topology still takes a slot, but with an empty
        // list.
        dynamic_array<uint16_t>& out = m_CachedIndices[n];
        out.clear();
        const SubMesh& sub = mesh->GetSubMeshFull(0);
        const uint16_t* indices = mesh->GetSubMeshIndexData(0);
        // Drops an incomplete last triangle: of 8 indices, 6 are taken.
        if (indices && sub.topology == kPrimitiveTriangles)
            out.assign(indices, indices + sub.indexCount - sub.indexCount % 3);
        else if (indices && sub.topology == kPrimitiveTriangleStrip)
            AppendStripAsTriangles(indices, sub.indexCount, out);
        // Triangles naming vertices the mesh does not have would read past the particle's copy.
        const uint32_t vertexCount = mesh->GetVertexCount();
        // Filters in place. The write position is never ahead of the read position, so no triangle
        // is overwritten before it has been tested.
        size_t kept = 0;
        for (size_t t = 0; t + 2 < out.size(); t += 3)
            if (out[t] < vertexCount && out[t + 1] < vertexCount && out[t + 2] < vertexCount)
            {
                out[kept] = out[t], out[kept + 1] = out[t + 1], out[kept + 2] = out[t + 2];
                kept += 3;
            }
        out.resize_uninitialized(kept);
        m_CachedMeshes[n] = mesh;
        // Registers once per mesh even if it fills several slots, to match the single removal in
        // UnlinkMeshes.
        bool subscribed = false;
        for (int k = 0; k < n; ++k)
            subscribed |= m_CachedMeshes[k] == mesh && m_UserLinked[k];
        if (!subscribed)
        {
            mesh->AddObjectUser(this);
            m_UserLinked[n] = true;
        }
        ++n;
    }
}

// Clears every slot holding the mesh but does not close the gaps, so readers of the cache must
// expect null between valid entries.
void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    ParticleSystem::SyncJobs();
    for (int j = 0; j < kMaxMeshes; ++j)
        if (m_CachedMeshes[j] == mesh)
        {
            if (m_UserLinked[j])
                mesh->RemoveObjectUser(this);
            m_UserLinked[j] = false;
            m_CachedMeshes[j] = nullptr;
        }
}

// Looked up on each call rather than stored, so no pointer to a removed system is kept. Null
// without a game object.
ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->OnBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->OnBecameInvisible();
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = m_LocalBounds;
}

void ParticleSystemRenderer::UpdateRenderer()
{
    // Without a system the pending update is withdrawn, and the renderable state is left as it
    // was.
    if (GetParticleSystem())
    {
        SetRenderable(true);
        TransformChanged();
    }
    else
        SetPendingUpdate(false);
    Super::UpdateRenderer();
}

// Applies position and rotation but no scale. Absolute matrix entries give the half-size of the
// axis-aligned box around the rotated one: extents (2, 1, 1) turned 90 degrees about z become (1,
// 2, 1).
AABB ParticleSystemRenderer::GetWorldAABB() const
{
    const Transform& t = GetGameObject().GetTransform();
    Matrix4x4f m;
    m.SetTR(t.GetPosition(), t.GetRotation());
    Vector3f extent;
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(m.Get(row, 0)) * m_LocalBounds.m_Extent.x +
                      std::fabs(m.Get(row, 1)) * m_LocalBounds.m_Extent.y +
                      std::fabs(m.Get(row, 2)) * m_LocalBounds.m_Extent.z;
    return AABB(m.MultiplyPoint3(m_LocalBounds.m_Center), extent);
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    // Billboards are written in camera space and meshes set their own world matrix.
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.transformType = 0;
    m_TransformInfo.localAABB = m_LocalBounds;
    m_TransformInfo.worldAABB = GetWorldAABB();
    // Local and world bounds were both refreshed above, so neither flag may stay set.
    m_TransformDirty = m_BoundsDirty = false;
}

// Stores the new box first, then marks the derived bounds stale and queues the update that
// recomputes them.
void ParticleSystemRenderer::SetLocalAABB(const AABB& bounds)
{
    m_LocalBounds = bounds;
    BoundsChanged();
    SetPendingUpdate(true);
}

void ParticleSystemRenderer::Render(int, const ShaderChannelBindings& channels)
{
    // The particle arrays may still be written by jobs, so they must finish before the count is
    // taken.
    ParticleSystem::SyncJobs();
    ParticleSystem* system = GetParticleSystem();
    if (system == nullptr)
        return;
    const size_t n = CountRenderedParticles(*system);
    if (n == 0)
        return;
    RenderParticleSystem(*system, *this, channels, nullptr, n);
}

// Gathers neighboring nodes until the next would exceed the chunk limit. If the limit were 1000,
// counts of 600, 300 and 400 would give one batch of 900 and one of 400. All nodes must belong to
// particle renderers, as the cast is unchecked.
void ParticleSystemRenderer::RenderMultiple(const RenderNode* nodes, int count, const ShaderChannelBindings& channels)
{
    ParticleSystem::SyncJobs();
    int first = 0;
    size_t total = 0;
    for (int i = 0; i < count;)
    {
        ParticleSystemRenderer* r = static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(nodes[i].renderer));
        ParticleSystem* system = r->GetParticleSystem();
        const size_t c = system ? CountRenderedParticles(*system) : 0;
        if (total + c <= kMaxParticlesPerChunk)
        {
            total += c;
            ++i;
            continue;
        }
        // The index is not advanced: after the flush the same node is tried again with an empty
        // total.
        if (total > 0)
        {
            RenderParticleBatch(nodes + first, i - first, total, channels);
            first = i;
            total = 0;
            continue;
        }
        // Reached only when this node alone exceeds the limit, so it gets a call of its own.
        RenderParticleBatch(nodes + i, 1, c, channels);
        first = ++i;
        total = 0;
    }
    // Draws what the loop left open; a rest made up of empty systems is skipped.
    if (count > first && total > 0)
        RenderParticleBatch(nodes + first, count - first, total, channels);
}

// Hands over InitializeClass as a callback, through which the mesh deletion handler gets
// registered.
void RegisterClass_ParticleSystemRenderer()
{
    Object::RegisterClassCallbacks(ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClass,
                                   &ParticleSystemRenderer::InitializeClass, nullptr, nullptr);
}
