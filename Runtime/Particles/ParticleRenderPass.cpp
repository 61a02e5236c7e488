// The particle render pass: gathering, sorting, render-time modules, camera parameters, the
// billboard writers and the chunked draws.
#include "Runtime/Particles/ParticleRenderPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Geometry/AABBUtility.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Particles/Modules/ModuleUpdates.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// One entry per drawn chunk, in draw order, holding its number of quads. DrawBillboardChunks and
// RenderParticleBatch append to it.
dynamic_array<uint32_t> g_ChunkLog(MemoryLabel::Particles);

ParticleSystem* SystemOf(GameObject& gameObject)
{
    return gameObject.QueryComponent<ParticleSystem>();
}

// Matches the exact class only. A child that passes this test is skipped by VisitRenderedSystems
// together with its whole subtree.
bool HasOwnRenderer(GameObject& gameObject)
{
    return gameObject.FindComponentExact(ParticleSystemRenderer::kClassID) != nullptr;
}

// The drawn system, then depth first every child system without a renderer of its own.
template<class F>
void VisitRenderedSystems(ParticleSystem& system, F f)
{
    // The root comes first whatever its own renderer or game object is, so f runs at least once.
    // Counting and gathering both rely on this fixed order.
    f(system);
    GameObject* gameObject = system.GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (child == nullptr || HasOwnRenderer(*child))
            continue;
        // A child without a particle system ends the descent here: systems deeper below it are not
        // visited.
        if (ParticleSystem* childSystem = SystemOf(*child))
            VisitRenderedSystems(*childSystem, f);
    }
}

Matrix4x4f RotationOnly(const Matrix4x4f& m)
{
    Matrix4x4f r = m;
    // Clears only the translation column; the upper 3x3 stays as it is, including any scale in it.
    r.Get(0, 3) = r.Get(1, 3) = r.Get(2, 3) = 0.0f;
    return r;
}

VertexDeclaration* ParticleDeclaration(const ShaderChannelBindings& channels)
{
    MeshVertexFormat* format = VertexFormatHandle::Get(kParticleVertexChannels);
    return format ? format->GetVertexDeclaration(channels.sourceMask, nullptr) : nullptr;
}

// The world width of the current camera's viewport at its near plane, 0 without a camera.
bool CurrentCameraParameters(bool& orthographic, float& nearPlane, float& width, Vector3f& velocity)
{
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    // Without a camera the output arguments stay untouched, so the caller must set its defaults
    // before the call.
    if (camera == nullptr)
        return false;
    orthographic = camera->GetOrthographic();
    nearPlane = camera->GetNear();
    velocity = camera->GetVelocity();
    const Rectf rect = camera->GetPixelRect();
    // Both points are bottom corners of the viewport at near-plane depth, so their distance is the
    // width there. The size limit in SetCameraData is a fraction of it.
    const Vector3f a = camera->ScreenToWorldPoint(Vector3f(rect.x, rect.y, nearPlane));
    const Vector3f b = camera->ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, nearPlane));
    width = Magnitude(b - a);
    return true;
}

// A chunk of quads; a device without quads gets indexed triangles, two per quad.
ParticleVertex* GetQuadChunk(DynamicVBO& vbo, size_t quads)
{
    // Decides between four vertices alone and four vertices with six indices per quad.
    // ReleaseQuadChunk asks the same capability, so the counts reserved and released agree.
    const bool native = GetGfxCaps().hasNativeQuads;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo.GetChunk(sizeof(ParticleVertex), uint32_t(4 * quads), native ? 0 : uint32_t(6 * quads),
                      native ? kPrimitiveQuads : kPrimitiveTriangles, &vertices, &indices))
        return nullptr;
    if (!native && indices)
        for (size_t q = 0; q < quads; ++q)
        {
            // Indices count from the start of the chunk: quad 1 has b = 4 and gives 4, 5, 6 and 4,
            // 6, 7. At 16 bits a chunk can address at most 16384 quads, the last with b = 65532.
            const uint16_t b = uint16_t(4 * q);
            const uint16_t tri[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
            memcpy(indices + 6 * q, tri, sizeof(tri));
        }
    return static_cast<ParticleVertex*>(vertices);
}

// Must get the same number of quads as GetQuadChunk did, after the vertices are written and before
// the chunk is drawn.
void ReleaseQuadChunk(DynamicVBO& vbo, size_t quads)
{
    vbo.ReleaseChunk(uint32_t(4 * quads), GetGfxCaps().hasNativeQuads ? 0 : uint32_t(6 * quads));
}

struct SheetCoordinates
{
    float uLeft, uRight, vBottom, vTop;
};

// Texture rectangle of tile f, counted from the top left, row by row. With 4 by 2 tiles, f = 5 is
// row 1, column 1: u from 0.25 to 0.5, v from 0 to 0.5. tilesX must not be 0; GetTextureSheetTiles
// sees to that.
SheetCoordinates Tile(const ParticleRenderData& d, uint32_t f)
{
    const uint32_t tilesX = uint32_t(d.tilesX);
    // The column wraps but the row does not. With 4 by 2 tiles, f = 8 gives row 2 and v from -0.5
    // to 0, which shows the first tile again only when the texture repeats.
    const uint32_t row = f / tilesX, column = f % tilesX;
    SheetCoordinates s;
    s.uLeft = d.tileWidth * float(column);
    s.uRight = s.uLeft + d.tileWidth;
    s.vBottom = (1.0f - d.tileHeight) - d.tileHeight * float(row);
    s.vTop = s.vBottom + d.tileHeight;
    return s;
}
} // namespace

dynamic_array<uint32_t>& GetParticleChunkLog()
{
    return g_ChunkLog;
}

// Writes four view-space vertices for each particle in [first, end). The vertex of particle first
// goes to out[0], so a caller passes the start of its chunk and not an offset by first. arrays
// must already hold the render-time sizes, colours and frames in the particles' present order.
void WriteBillboardVertices(ParticleVertex* out, const ParticleRenderData& d, const ParticleSystemParticles& particles,
                            const ParticleRenderArrays& arrays, size_t first, size_t end, const Matrix4x4f& pv,
                            const Matrix4x4f& inverseView)
{
    // Velocities are directions and must not pick up the camera's or the system's translation.
    const Matrix4x4f pvRotation = RotationOnly(pv);
    for (size_t i = first; i < end; ++i, out += 4)
    {
        const Vector3f p = pv.MultiplyPoint3(particles.position[i]);
        const float size = arrays.size[i];
        float s = size;
        // View space looks down negative z, and SetCameraData makes the slope negative for a
        // perspective camera. With a slope of -0.6667 and offset 0, a particle at z = -3 may be at
        // most 2 wide.
        const float limit = d.maxSizeOffset + d.maxSizeSlope * p.z;
        // Behind a perspective camera the limit turns negative. Using it would turn the quad
        // inside out, so such particles keep their size.
        if (limit >= 0.0f && limit < s)
            s = limit;
        const float h = 0.5f * s;
        const Color32 color = arrays.color[i];

        // Without frames both sets cover the whole texture and the blend stays 0.
        SheetCoordinates cur{0.0f, 1.0f, 0.0f, 1.0f}, next{0.0f, 1.0f, 0.0f, 1.0f};
        float blend = 0.0f;
        if (d.hasFrames)
        {
            // A frame that is not a number (a stored curve can give one) shows the first tile.
            const float g = d.frameCount * arrays.frame[i];
            // The upper bound is the largest float below 2^32; converting anything larger to
            // uint32_t would be undefined. It also leaves room for f + 1 below without wrapping.
            const float clamped = g >= 0.0f ? std::min(g, 4294967040.0f) : 0.0f;
            const uint32_t f = uint32_t(clamped);
            // The fraction is the weight of the next tile: 8 frames at 0.3 give 2.4, so tile 2
            // blends into tile 3 with 0.4.
            blend = clamped - float(f);
            cur = Tile(d, f);
            next = Tile(d, f + 1);
        }

        Vector3f corner[4], dir[4];
        switch (d.renderMode)
        {
            case kParticleRenderStretch:
            {
                // The streak follows the motion seen from the camera: simulated plus module
                // velocity, turned into view space, less the camera's own velocity times its
                // scale.
                Vector3f vc = pvRotation.MultiplyVector3(particles.velocity[i] + particles.moduleVelocity[i]) -
                              d.cameraVelocity * d.cameraVelocityScale;
                Vector3f tail = p;
                Vector3f side(1.0f, 0.0f, 0.0f);
                const float speed2 = SqrMagnitude(vc);
                // Below this speed the direction is unreliable. The tail then stays on the head,
                // corners 0 and 1 coincide, as do 2 and 3, and the quad has no area.
                if (speed2 > 1e-5f)
                {
                    // The tail lies velocityScale times the speed plus lengthScale times the size
                    // behind the head. For speed 2, size 0.5, velocityScale 0.1 and lengthScale 2,
                    // k is 0.6 and the streak 1.2 long. The size used here is the one before the
                    // camera limit.
                    const float k = d.velocityScale + d.lengthScale * size / std::sqrt(speed2);
                    tail = p - k * vc;
                    // The eye is the origin of view space, so this is the normal of the plane
                    // through the eye and the streak. Its x and y give the direction across the
                    // streak on screen.
                    const Vector3f c = Cross(tail, p);
                    const float l = std::sqrt(c.x * c.x + c.y * c.y);
                    // The length is 0 when the streak points straight at the eye; a zero side
                    // avoids the division and collapses the quad.
                    side = l > 0.0f ? Vector3f(c.x / l, c.y / l, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f);
                }
                corner[0] = p + h * side;
                corner[1] = tail + h * side;
                corner[2] = tail - h * side;
                corner[3] = p - h * side;
                dir[0] = dir[1] = side;
                dir[2] = dir[3] = -side;
                break;
            }
            case kParticleRenderHorizontalBillboard:
            case kParticleRenderVerticalBillboard:
            {
                // The added eighth of a turn moves the directions from the axes onto the
                // diagonals, so at rotation 0 the quad's edges run parallel to axis1 and axis2.
                const float a = particles.rotation[i] + 0.7853982f;
                const float sn = std::sin(a), cs = std::cos(a);
                const Vector3f e1 = d.axis1 * cs + d.axis2 * sn;
                const Vector3f e2 = d.axis2 * cs - d.axis1 * sn;
                dir[0] = e1;
                dir[1] = e2;
                dir[2] = -e1;
                dir[3] = -e2;
                for (int k = 0; k < 4; ++k)
                    corner[k] = p + h * dir[k];
                break;
            }
            default:
            {
                const float a = particles.rotation[i];
                const float sn = std::sin(a), cs = std::cos(a);
                // At rotation 0 the directions are (-1, 1), (1, 1), (1, -1) and (-1, -1):
                // clockwise from the upper left, with edges of length 2h. A growing angle turns
                // them clockwise on screen. Their length is the square root of 2, which normalBend
                // makes up for.
                dir[0] = Vector3f(sn - cs, sn + cs, 0.0f);
                dir[1] = Vector3f(sn + cs, cs - sn, 0.0f);
                dir[2] = -dir[0];
                dir[3] = -dir[1];
                for (int k = 0; k < 4; ++k)
                    corner[k] = p + h * dir[k];
            }
        }
        // Follows the corner order upper left, upper right, lower right, lower left. On a
        // stretched particle u therefore runs from head to tail.
        const float u[4] = {cur.uLeft, cur.uRight, cur.uRight, cur.uLeft};
        const float v[4] = {cur.vTop, cur.vTop, cur.vBottom, cur.vBottom};
        const float nu[4] = {next.uLeft, next.uRight, next.uRight, next.uLeft};
        const float nv[4] = {next.vTop, next.vTop, next.vBottom, next.vBottom};
        // Opposite corners have opposite directions in every mode: two rotations serve four.
        const Vector3f bend0 = d.normalBend * inverseView.MultiplyVector3(dir[0]);
        const Vector3f bend1 = d.normalBend * inverseView.MultiplyVector3(dir[1]);
        // The corners are in view space but the normals are in world space, since the bends went
        // through the inverse view.
        const Vector3f normals[4] = {d.baseNormal + bend0, d.baseNormal + bend1, d.baseNormal - bend0,
                                     d.baseNormal - bend1};
        for (int k = 0; k < 4; ++k)
        {
            ParticleVertex& vertex = out[k];
            vertex.position = corner[k];
            vertex.normal = normals[k];
            vertex.color = color;
            vertex.uv[0] = u[k];
            vertex.uv[1] = v[k];
            // The second set carries the next tile and, in its third component, the blend weight,
            // so a shader can mix the two tiles.
            vertex.uv2[0] = nu[k];
            vertex.uv2[1] = nv[k];
            vertex.uv2[2] = blend;
            vertex.uv2[3] = 0.0f;
        }
    }
}

// Fills one entry per particle with its index and an integer key for ascending order. matrix must
// take the particles' space to view space; only the distance mode uses it.
void BuildParticleSortKeys(const Matrix4x4f& matrix, const ParticleSystemParticles& particles, int mode,
                           ParticleSortEntry* entries)
{
    const size_t count = particles.GetParticleCount();
    // The third row yields view-space z. Translation is left out because it shifts all keys alike.
    // Far particles have the most negative z, so ascending order draws them first.
    const Vector3f row(matrix.Get(2, 0), matrix.Get(2, 1), matrix.Get(2, 2));
    // Keys are integers, so the factor keeps differences down to 1/40000 of a unit or second. For
    // youngest in front, ages of 2 and 0.5 seconds become -80000 and -20000: the older is drawn
    // first and the younger over it.
    const float scale = mode == kParticleSortYoungestInFront ? -40000.0f : 40000.0f;
    for (size_t i = 0; i < count; ++i)
    {
        float key = mode == kParticleSortDistance ? Dot(row, particles.position[i]) * 40000.0f
                                                  : (particles.startLifetime[i] - particles.lifetime[i]) * scale;
        // Keys outside the int range (or not a number) sort at its ends.
        key = key == key ? std::clamp(key, -2147483520.0f, 2147483520.0f) : 0.0f;
        entries[i] = ParticleSortEntry{int32_t(i), int32_t(key)};
    }
}

void SortParticleKeys(ParticleSortEntry* entries, size_t count)
{
    // Particles with equal keys come out in no guaranteed order, because std::sort is not stable.
    std::sort(entries, entries + count, [](const ParticleSortEntry& a, const ParticleSortEntry& b) { return a.key < b.key; });
}

// Reorders particles, and the arrays when given, in place by following the permutation's cycles.
// The entries must hold each index from 0 to count - 1 exactly once, and their keys are used up.
void ApplyParticleSortOrder(ParticleSortEntry* entries, ParticleSystemParticles& particles, ParticleRenderArrays* arrays)
{
    const size_t count = particles.GetParticleCount();
    // The key slot of entry k becomes the sorted position of particle k.
    for (size_t j = 0; j < count; ++j)
    {
        // Only index is read in this loop, so overwriting keys of entries not yet reached does no
        // harm. Sorted indices 2, 0, 1 become target positions 1, 2, 0.
        const int32_t k = entries[j].index;
        entries[size_t(k)].key = int32_t(j);
    }
    for (size_t i = 0; i < count; ++i)
        while (size_t(entries[i].key) != i)
        {
            // Read before the swap, which changes entries[i]. Each swap puts one particle in its
            // final place: A, B, C with targets 1, 2, 0 becomes B, A, C and then C, A, B.
            const size_t t = size_t(entries[i].key);
            std::swap(entries[i], entries[t]);
            particles.Swap(i, t);
            // Null when the arrays are filled only after sorting, as PrepareOwnParticles does.
            // Arrays already filled must move with their particles, or colours and sizes would
            // land on the wrong ones.
            if (arrays)
            {
                std::swap(arrays->color[i], arrays->color[t]);
                std::swap(arrays->size[i], arrays->size[t]);
                if (arrays->HasFrames())
                    std::swap(arrays->frame[i], arrays->frame[t]);
            }
        }
}

void SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& particles, int mode, ParticleRenderArrays* arrays)
{
    const size_t count = particles.GetParticleCount();
    if (count < 2)
        return;
    dynamic_array<ParticleSortEntry> entries(MemoryLabel::TempAlloc);
    // The entries need no initial values because BuildParticleSortKeys writes each of them.
    entries.resize_uninitialized(count);
    BuildParticleSortKeys(matrix, particles, mode, entries.data());
    SortParticleKeys(entries.data(), count);
    ApplyParticleSortOrder(entries.data(), particles, arrays);
}

// RenderParticleSystem takes this total and compares it with the system's own count to see whether
// children have to be gathered.
size_t CountRenderedParticles(ParticleSystem& system)
{
    size_t n = 0;
    VisitRenderedSystems(system, [&](ParticleSystem& s) { n += s.GetParticleCount(); });
    return n;
}

// The box comes out in the renderer's space. Its previous content does not matter, since the first
// system visited overwrites it.
void CalculateRendererBounds(ParticleSystem& root, MinMaxAABB& box, bool, const Matrix4x4f& rendererToWorld)
{
    Matrix4x4f worldToRenderer;
    InvertMatrix4x4General3D(rendererToWorld, worldToRenderer);
    bool first = true;
    VisitRenderedSystems(root, [&](ParticleSystem& s) {
        const ParticleSystemRuntime& runtime = s.GetRuntime();
        const Vector3f c = (runtime.boundsMin + runtime.boundsMax) * 0.5f;
        const Vector3f e = (runtime.boundsMax - runtime.boundsMin) * 0.5f;
        AABB local(c, e);
        // A system that does not move with its transform has its bounds in world space. The root's
        // own local bounds are already in the right space and pass through unchanged.
        if (!s.GetSettings().moveWithTransform)
            local = TransformAABB(local, worldToRenderer);
        else if (&s != &root)
        {
            // A local child's particles live in its own space: through the world into the root's.
            Matrix4x4f toRenderer;
            MultiplyMatrices3x4(worldToRenderer, s.GetRuntime().localToWorld, toRenderer);
            local = TransformAABB(local, toRenderer);
        }
        if (first)
            box = MinMaxAABB(local.GetMin(), local.GetMax());
        else
        {
            box.Encapsulate(local.GetMin());
            box.Encapsulate(local.GetMax());
        }
        first = false;
    });
}

void ParticleSystem::RenderTimeModules(const ParticleSystemParticles& particles, ParticleRenderArrays& arrays,
                                       size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i)
    {
        // Modules work on these copies, so the simulated colour and size stay as they are and
        // drawing twice does not apply a module twice. The arrays must reach at least to end.
        arrays.color[i] = particles.color[i];
        arrays.size[i] = particles.size[i];
    }
    if (m_ColorModule->enabled)
        UpdateColorModule(*m_ColorModule, particles, arrays.color.data(), first, end);
    if (m_ColorBySpeedModule->enabled)
        UpdateColorBySpeedModule(*m_ColorBySpeedModule, particles, arrays.color.data(), first, end);
    if (m_SizeModule->enabled)
        EvaluateSizeModule(*m_SizeModule, particles, arrays.size.data(), first, end);
    if (m_SizeBySpeedModule->enabled)
        EvaluateSizeBySpeedModule(*m_SizeBySpeedModule, particles, arrays.size.data(), first, end);
    // In a combined draw, systems without this module keep the frame 0 their slots were
    // initialised with.
    if (m_UVModule->enabled && arrays.HasFrames())
        UpdateUVModule(*m_UVModule, particles, arrays.frame.data(), first, end);
}

void ParticleSystem::GetTextureSheetTiles(int32_t& tilesX, int32_t& tilesY) const
{
    tilesX = tilesY = 1;
    if (m_UVModule->enabled)
    {
        // A stored count of 0 or less becomes 1, because the tile size and Tile both divide by it.
        tilesX = std::max(m_UVModule->tilesX, 1);
        tilesY = std::max(m_UVModule->tilesY, 1);
    }
}

namespace
{
// Mesh particles turn about their own axes; every drawn system needs them.
void EnableRotationAxes(ParticleSystem& system)
{
    VisitRenderedSystems(system, [](ParticleSystem& s) {
        if (!s.GetParticles().HasRotationAxis())
            s.GetParticles().EnableRotationAxis();
        if (!s.GetNewParticles().HasRotationAxis())
            s.GetNewParticles().EnableRotationAxis();
    });
}

// The system and its renderer-less children in one buffer, in world space, with their render-time
// colours and sizes; sorted when the renderer asks.
void GatherCombinedParticles(ParticleSystem& system, const ParticleSystemRenderer& renderer, const Matrix4x4f& view,
                             bool meshMode, size_t count, ParticleSystemParticles& buffer,
                             ParticleRenderArrays& arrays)
{
    // One system with a texture sheet is enough to need the frame array for the whole buffer.
    bool anyFrames = false;
    VisitRenderedSystems(system, [&](ParticleSystem& s) { anyFrames |= s.GetUVModule().enabled; });
    if (anyFrames)
        arrays.frame.resize_initialized(count, 0.0f);
    // Must come before Append, which is told to take the axes along in mesh mode.
    if (meshMode)
        buffer.EnableRotationAxis();
    size_t offset = 0;
    VisitRenderedSystems(system, [&](ParticleSystem& s) {
        ParticleSystemParticles& source = s.GetParticles();
        const size_t c = source.GetParticleCount();
        // The count was taken by the same walk; a system that grew since is left out.
        if (c == 0 || c > count - offset)
            return;
        // The buffer grows first so that Append has slots to fill from offset on.
        buffer.SetParticleCount(offset + c);
        buffer.Append(source, offset, meshMode, false);
        // Brings local particles to world space, so one matrix serves the whole buffer. Systems
        // that do not move with their transform are there already.
        if (s.GetSettings().moveWithTransform)
        {
            const Matrix4x4f m = s.GetGameObject().GetTransform().GetLocalToWorldMatrixNoScale();
            for (size_t i = offset; i < offset + c; ++i)
            {
                buffer.position[i] = m.MultiplyPoint3(buffer.position[i]);
                buffer.velocity[i] = m.MultiplyVector3(buffer.velocity[i]);
                buffer.moduleVelocity[i] = m.MultiplyVector3(buffer.moduleVelocity[i]);
                if (meshMode)
                    buffer.rotationAxis[i] = m.MultiplyVector3(buffer.rotationAxis[i]);
            }
        }
        // Runs on this system's range alone, with its own modules, and before sorting mixes the
        // systems' particles.
        s.RenderTimeModules(buffer, arrays, offset, offset + c);
        offset += c;
    });
    // The buffer is in world space, so the view alone is enough for the keys. The arrays are
    // filled by now and have to be sorted along.
    if (renderer.GetSortMode() != kParticleSortNone)
        SortParticles(view, buffer, renderer.GetSortMode(), &arrays);
}

// The system's own particles, sorted in place when the renderer asks, with their render-time colours
// and sizes.
void PrepareOwnParticles(ParticleSystem& system, const ParticleSystemRenderer& renderer, const Matrix4x4f& view,
                         const Matrix4x4f& localToWorld, size_t count, ParticleRenderArrays& arrays)
{
    // No copy is made: sorting changes the order of the system's own particle storage.
    ParticleSystemParticles& particles = system.GetParticles();
    if (system.GetUVModule().enabled)
        arrays.frame.resize_initialized(count, 0.0f);
    if (renderer.GetSortMode() != kParticleSortNone)
    {
        Matrix4x4f vm;
        MultiplyMatrices3x4(view, localToWorld, vm);
        SortParticles(vm, particles, renderer.GetSortMode(), nullptr);
    }
    // Comes after sorting, so the arrays match the new order and SortParticles needed none.
    system.RenderTimeModules(particles, arrays, 0, count);
}

// The renderer's scales, the size limit from the camera, and the camera's velocity in view space.
void SetCameraData(ParticleRenderData& d, ParticleSystemRenderer& renderer, const Matrix4x4f& viewRotation)
{
    d.cameraVelocityScale = renderer.GetCameraVelocityScale();
    d.velocityScale = renderer.GetVelocityScale();
    d.lengthScale = renderer.GetLengthScale();
    bool orthographic = false;
    float nearPlane = 0.3f, width = 0.0f;
    Vector3f cameraVelocity(0.0f, 0.0f, 0.0f);
    if (CurrentCameraParameters(orthographic, nearPlane, width, cameraVelocity))
    {
        // The limit is a share of the viewport width and grows with distance in perspective: width
        // 0.4, maximum size 0.5 and near plane 0.3 give 0.2 at the near plane and a slope of
        // -0.6667. An orthographic view has the same limit at every depth.
        const float limit = width * renderer.GetMaxParticleSize();
        d.maxSizeSlope = orthographic ? 0.0f : -limit / nearPlane;
        d.maxSizeOffset = orthographic ? limit : 0.0f;
    }
    d.cameraVelocity = viewRotation.MultiplyVector3(cameraVelocity);
}

// The renderer's cached meshes and the texture sheet's tiles.
void SetMeshAndSheetData(ParticleRenderData& d, ParticleSystemRenderer& renderer, const ParticleSystem& system,
                         const ParticleRenderArrays& arrays)
{
    // Stops at the first empty slot, so meshes must be cached without gaps. Only pointers to the
    // renderer's index data are kept; the cache must not change while d is in use.
    for (int slot = 0; slot < ParticleSystemRenderer::kMaxMeshes && renderer.GetCachedMesh(slot); ++slot)
    {
        d.meshIndices[slot] = renderer.GetCachedIndices(slot).data();
        d.meshIndexCounts[slot] = int32_t(renderer.GetCachedIndices(slot).size());
    }
    system.GetTextureSheetTiles(d.tilesX, d.tilesY);
    // In 64 bits: a stored sheet can have any tile counts.
    const int64_t frames = int64_t(d.tilesX) * int64_t(d.tilesY);
    d.frameCount = float(frames);
    d.tileWidth = 1.0f / float(d.tilesX);
    d.tileHeight = 1.0f / float(d.tilesY);
    d.hasFrames = arrays.HasFrames();
}

// The billboard's axes and normal for the render mode; returns the inverse view's rotation.
Matrix4x4f SetBillboardAxes(ParticleRenderData& d, const ParticleSystemRenderer& renderer, const Matrix4x4f& view,
                            const Matrix4x4f& viewRotation, int mode)
{
    // The starting pair spans the ground plane of the world, as horizontal billboards need it.
    Vector3f axis1(-1.0f, 0.0f, 0.0f), axis2(0.0f, 0.0f, 1.0f);
    if (mode == kParticleRenderVerticalBillboard)
    {
        // Builds a level world axis from the view, so a vertical billboard turns with the camera
        // but stays upright.
        const Vector3f dz = viewRotation.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        const Vector3f a(dz.z, 0.0f, -dz.x);
        const float l = Magnitude(a);
        // The length is near 0 when the camera looks straight up or down with its side along world
        // x. The axis is then left zero, which gives a quad without area.
        axis1 = l > 1e-5f ? a / l : Vector3f(0.0f, 0.0f, 0.0f);
        axis2 = Vector3f(0.0f, 1.0f, 0.0f);
    }
    // WriteBillboardVertices adds the axes to view-space positions, so they must be in view space
    // too.
    d.axis1 = viewRotation.MultiplyVector3(axis1);
    d.axis2 = viewRotation.MultiplyVector3(axis2);
    Vector3f facing(0.0f, 0.0f, 1.0f);
    if (mode == kParticleRenderHorizontalBillboard || mode == kParticleRenderVerticalBillboard)
    {
        const Vector3f c = Cross(d.axis1, d.axis2);
        const float l = Magnitude(c);
        facing = viewRotation.MultiplyVector3(l > 1e-5f ? c / l : Vector3f(0.0f, 0.0f, 0.0f));
    }
    // Turns the normal direction into an angle: 1 gives a quarter turn, so the normals are the
    // facing one with almost no bend; 0 gives no base normal, and they point outwards to the
    // corners.
    const float a = 1.5707964f * renderer.GetNormalDirection();
    Matrix4x4f inverseView;
    InvertMatrix4x4General3D(view, inverseView);
    const Matrix4x4f inverseRotation = RotationOnly(inverseView);
    d.baseNormal = inverseRotation.MultiplyVector3(facing * std::sin(a));
    // Sine and cosine keep the combined normal at unit length. A plain billboard's corner
    // directions are 1.4142 long, hence the extra factor.
    d.normalBend = std::cos(a) * (mode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
    return inverseRotation;
}

// Billboards through the dynamic buffer, a chunk at a time, drawn in view space with an identity view.
void DrawBillboardChunks(GfxDevice& device, const ShaderChannelBindings& channels, const ParticleRenderData& d,
                         const ParticleSystemParticles& drawn, const ParticleRenderArrays& arrays, size_t count,
                         const Matrix4x4f& particleToCamera, const Matrix4x4f& inverseRotation)
{
    DynamicVBO* vbo = GetDynamicVBO(device);
    if (vbo == nullptr)
        return;
    const Matrix4x4f identity;
    for (size_t done = 0; done < count;)
    {
        // The last chunk takes the rest: with a limit of 1000, 2500 particles would be drawn as
        // 1000, 1000 and 500.
        const size_t k = std::min(count - done, kMaxParticlesPerChunk);
        ParticleVertex* vertices = GetQuadChunk(*vbo, k);
        // Chunks drawn before a failed request stay drawn; the remaining particles are left out.
        if (vertices == nullptr)
            break;
        WriteBillboardVertices(vertices, d, drawn, arrays, done, done + k, particleToCamera, inverseRotation);
        ReleaseQuadChunk(*vbo, k);
        // The vertices are already in view space, and the real view would transform them a second
        // time. It is put back after each chunk.
        device.SetViewMatrix(identity.GetPtr());
        vbo->DrawChunk(channels, ParticleDeclaration(channels));
        device.SetViewMatrix(d.view.GetPtr());
        g_ChunkLog.push_back(uint32_t(k));
        done += k;
    }
}
} // namespace

// Draws one system, or with a chunk only writes its vertices and leaves releasing and drawing to
// the caller. The chunk must have room for 4 * count vertices. A count above the system's own
// means its children are included; any other count is replaced by the system's own.
void RenderParticleSystem(ParticleSystem& system, ParticleSystemRenderer& renderer, const ShaderChannelBindings& channels,
                          ParticleVertex* chunk, size_t count)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const Matrix4x4f V = device->GetViewMatrix();
    const int mode = renderer.GetRenderMode();
    const bool meshMode = mode == kParticleRenderMesh;
    const size_t own = system.GetParticleCount();
    const bool combined = count > own;
    if (!combined)
        count = own;
    if (count == 0)
        return;
    // Has to precede gathering, which reads the axes of each source system in mesh mode.
    if (meshMode)
        EnableRotationAxes(system);

    // Combined particles are already in world space.
    Matrix4x4f M;
    // M stays the identity for systems simulated in world space.
    if (!combined && system.GetSettings().moveWithTransform)
        if (Transform* t = system.GetGameObject().QueryComponent<Transform>())
            M = t->GetLocalToWorldMatrixNoScale();

    ParticleRenderArrays arrays;
    arrays.capacity = count;
    // Needs no initial values: RenderTimeModules copies colour and size into the range before a
    // module reads them.
    arrays.color.resize_uninitialized(count);
    arrays.size.resize_uninitialized(count);
    ParticleSystemParticles buffer;
    ParticleSystemParticles* drawn = &system.GetParticles();
    if (combined)
    {
        GatherCombinedParticles(system, renderer, V, meshMode, count, buffer, arrays);
        drawn = &buffer;
    }
    else
        PrepareOwnParticles(system, renderer, V, M, count, arrays);

    ParticleRenderData d;
    d.view = V;
    d.renderer = &renderer;
    d.renderMode = mode;
    const Matrix4x4f VR = RotationOnly(V);
    SetCameraData(d, renderer, VR);
    SetMeshAndSheetData(d, renderer, system, arrays);
    const Matrix4x4f inverseRotation = SetBillboardAxes(d, renderer, V, VR, mode);

    Matrix4x4f PV;
    MultiplyMatrices3x4(V, M, PV);
    // Meshes get V and M separately and do not use the chunk; billboards need only the product.
    if (meshMode)
        RenderParticleMeshes(renderer, *drawn, arrays, V, M, channels);
    else if (chunk)
        WriteBillboardVertices(chunk, d, *drawn, arrays, 0, count, PV, inverseRotation);
    else
        DrawBillboardChunks(*device, channels, d, *drawn, arrays, count, PV, inverseRotation);
}

// Draws a group of nodes that share one material setup: the first renderer's properties apply to
// them all. total must be the sum of their rendered particle counts, and each node's renderer must
// be a ParticleSystemRenderer, because the casts do not check it.
void RenderParticleBatch(const RenderNode* nodes, int n, size_t total, const ShaderChannelBindings& channels)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || n <= 0)
        return;
    ParticleSystemRenderer* first = static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(nodes[0].renderer));
    if (first->GetCustomProperties())
        device->SetShaderProperties(*first->GetCustomProperties());
    const Matrix4x4f saved = device->GetViewMatrix();
    DynamicVBO* vbo = GetDynamicVBO(*device);
    ParticleVertex* shared = nullptr;
    // A group that fits goes into one chunk and one draw. Otherwise shared stays null and each
    // system draws its own chunks.
    if (total <= kMaxParticlesPerChunk)
    {
        shared = vbo ? GetQuadChunk(*vbo, total) : nullptr;
        if (shared == nullptr)
            return;
    }
    size_t offset = 0;
    for (int i = 0; i < n; ++i)
    {
        ParticleSystemRenderer* r = static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(nodes[i].renderer));
        ParticleSystem* system = r->GetParticleSystem();
        if (system == nullptr)
            continue;
        const size_t c = CountRenderedParticles(*system);
        if (c == 0)
            continue;
        // The group's count was taken just before: a shared chunk never takes more than it holds.
        if (shared && offset + c > total)
            break;
        // Four vertices per particle: after a system of 300 the next one starts at vertex 1200.
        RenderParticleSystem(*system, *r, channels, shared ? shared + offset * 4 : nullptr, c);
        offset += c;
    }
    if (shared)
    {
        // Released only after the last system has written its part, then drawn once for the whole
        // group under an identity view.
        ReleaseQuadChunk(*vbo, total);
        const Matrix4x4f identity;
        device->SetViewMatrix(identity.GetPtr());
        vbo->DrawChunk(channels, ParticleDeclaration(channels));
        // Two triangles and four vertices per quad. A single node saves no draw call, so it is not
        // counted as a batch.
        if (n >= 2)
            device->AddBatchStats(int(2 * total), int(4 * total), n);
        device->SetViewMatrix(saved.GetPtr());
        g_ChunkLog.push_back(uint32_t(total));
    }
}
