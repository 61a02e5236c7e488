// Start positions and directions of new particles for every shape, the procedural bounds of a
// shape, and the cache of a mesh shape.
#include "Runtime/Particles/Modules/ShapeModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Gives new particles a start position and direction drawn from the chosen shape, and works out a
// bounding box from the shape and its directions. Start picks a point and a direction in the
// shape's own space, with SampleMesh and ConeDirection as helpers, and PlaceParticle applies the
// emitter scale and the emission matrix. The draws share one generator, so adding, removing or
// reordering a draw changes what a given seed produces. AwakeFromLoad resolves the mesh, registers
// the owner as its user and has RebuildMeshCache copy its vertices and triangles; Start reads mesh
// data from that copy alone.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// Counts down from a full turn: a draw of 0 gives 6.283, 0.25 gives 4.712 and 1 gives 0.
float Phi(float u) { return (1.0f - u) * kTwoPi; }


// A vector no longer than 1e-5 becomes zero instead of being divided by a tiny length. In
// PlaceParticle this means that a particle without a direction, such as one from a mesh with no
// normals, ends up with zero velocity.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// (x, y) on the unit circle, or (0, 0) when it is too short to normalise.
void UnitCircle(float phi, float& x, float& y)
{
    x = std::cos(phi);
    y = std::sin(phi);
    const float length = std::sqrt(x * x + y * y);
    if (length > 1e-5f)
    {
        x /= length;
        y /= length;
    }
    else
        x = y = 0.0f;
}

// Adding 1 to the second factor lets a shift by 8 replace a division by 255: white leaves a
// channel as it is (200 * 256 >> 8 = 200), zero gives zero, and 128 with 128 gives 16512 >> 8 =
// 64.
Color32 MultiplyColor(Color32 a, Color32 c)
{
    Color32 out;
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t((uint32_t(a[i]) * (uint32_t(c[i]) + 1u)) >> 8);
    return out;
}
} // namespace

// The seed 0 lasts until ResetSeed replaces it, which AwakeFromLoad does as its last step.
ShapeModule::ShapeModule() : ParticleSystemModule(true), random(0)
{
}

// The result is usually shorter than one, because z stays at cosA while x and y shrink towards the
// axis; callers must normalise it before using it as a direction.
void ShapeModule::ConeDirection(float sinA, float cosA, float x, float y, bool randomize, Vector3f& d)
{
    if (!randomize)
    {
        // Reuses the point's place on the base disc, so particles near the axis go straight ahead
        // and those on the rim lean outward by the full angle. At 25 degrees the factors are 0.423
        // for x and y and 0.906 for z. No random number is drawn here.
        d = Vector3f(sinA * x, sinA * y, cosA);
        return;
    }
    const float phi = Phi(random.GetFloat());
    // The square root spreads the points evenly over the disc's area; a plain draw would crowd
    // them at the centre. A distance below 0.5 comes up for a quarter of the draws, matching the
    // quarter of the area that lies there.
    const float s = std::sqrt(1.0f - random.GetFloat());
    d = Vector3f(sinA * std::cos(phi) * s, sinA * std::sin(phi) * s, cosA);
}

// Handles the particles from first to the end of the arrays, so older ones keep their state. Their
// velocity must already be set, since PlaceParticle takes the speed from its length, and so must
// position and colour, which are added to and multiplied.
void ShapeModule::Start(const ParticleSystemSettings&, const ParticleSystemRuntime& runtime,
                        ParticleSystemParticles& particles, const Matrix4x4f& emissionMatrix, size_t first)
{
    const size_t count = particles.GetParticleCount();
    const float radians = angle / 360.0f * 2.0f * kPi;
    const float sinA = std::sin(radians);
    const float cosA = std::cos(radians);
    const float R = radius;
    const float L = length;
    // Without this return the vertex pick would take a remainder by zero and SampleMesh would read
    // a triangle that does not exist. The particles then keep the position and velocity they came
    // with.
    if (type == kShapeMesh && (m_CachedMesh == nullptr || m_Vertices.empty() || m_Triangles.empty()))
        return;
    for (size_t i = first; i < count; ++i)
    {
        Vector3f p(0.0f, 0.0f, 0.0f);
        Vector3f d(0.0f, 0.0f, 1.0f);
        // A copy per particle, because the two flat cone shapes clear it: ConeDirection has
        // already honoured randomDirection within the cone's angle, and PlaceParticle would
        // otherwise replace that with a direction from the whole sphere.
        bool randomize = randomDirection;
        switch (type)
        {
            case kShapeSphere:
            case kShapeHemisphere:
            case kShapeSphereShell:
            case kShapeHemisphereShell:
            {
                // A height drawn evenly between -1 and 1, with a random angle around the axis,
                // gives an even spread over the sphere's surface; drawing two angles would crowd
                // the poles.
                const float z = 1.0f - 2.0f * random.GetFloat();
                const float phi = Phi(random.GetFloat());
                // The cube root fills the volume evenly: a draw of 0.125 gives half the radius,
                // and that inner ball holds one eighth of the volume. The shells skip this draw,
                // so they use one random number fewer per particle.
                const float k = (type == kShapeSphere || type == kShapeHemisphere)
                                    ? std::pow(random.GetFloat(), 0.33333334f)
                                    : 1.0f;
                // Rounding can push 1 - z * z just below zero at the poles, where the square root
                // would give not-a-number.
                const float ring = std::sqrt(std::max(1.0f - z * z, 0.0f));
                p = R * k * Vector3f(ring * std::cos(phi), ring * std::sin(phi), z);
                // Mirrors the lower half upward, which keeps the spread even and needs no repeated
                // draws.
                if (type == kShapeHemisphere || type == kShapeHemisphereShell)
                    p.z = std::fabs(p.z);
                d = p;
                break;
            }
            case kShapeCone:
            {
                const float phi = Phi(random.GetFloat());
                const float s = std::sqrt(1.0f - random.GetFloat());
                const float x = std::cos(phi) * s, y = std::sin(phi) * s;
                p = Vector3f(R * x, R * y, 0.0f);
                ConeDirection(sinA, cosA, x, y, randomDirection, d);
                randomize = false;
                break;
            }
            case kShapeConeShell:
            {
                float x, y;
                UnitCircle(Phi(random.GetFloat()), x, y);
                p = Vector3f(R * x, R * y, 0.0f);
                ConeDirection(sinA, cosA, x, y, randomDirection, d);
                randomize = false;
                break;
            }
            case kShapeBox:
            {
                // Separate declarations fix the order of the three draws. Inside the constructor's
                // argument list the compiler could evaluate them in any order, and one seed could
                // then give different boxes of particles.
                const float u1 = random.GetFloat(), u2 = random.GetFloat(), u3 = random.GetFloat();
                p = Vector3f(boxX * 0.5f * (1.0f - 2.0f * u1), boxY * 0.5f * (1.0f - 2.0f * u2),
                             boxZ * 0.5f * (1.0f - 2.0f * u3));
                d = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            }
            case kShapeConeVolume:
            case kShapeConeVolumeShell:
            {
                float x, y;
                const float phi = Phi(random.GetFloat());
                if (type == kShapeConeVolume)
                {
                    const float s = std::sqrt(1.0f - random.GetFloat());
                    x = std::cos(phi) * s;
                    y = std::sin(phi) * s;
                }
                else
                    UnitCircle(phi, x, y);
                // This direction also shapes the volume, so the points fill the cone even when
                // randomDirection makes PlaceParticle replace it afterwards.
                d = Vector3f(sinA * x, sinA * y, cosA);
                const float depth = L * random.GetFloat();
                // The direction is normalised first so that depth is a true distance along the
                // slanted line from the base point, not a height above the base.
                p = Vector3f(R * x, R * y, 0.0f) + depth * NormalizeOrZero(d);
                break;
            }
            case kShapeCircle:
            case kShapeCircleEdge:
            {
                // Converts a share of the arc from degrees to radians: with an arc of 90 the angle
                // runs from 0 to 1.571.
                const float theta = (1.0f - random.GetFloat()) * arc / 360.0f * 2.0f * kPi;
                // The radius is drawn linearly, unlike on the cone's base, so half of a circle's
                // particles start within half the radius.
                const float r = type == kShapeCircle ? R * (1.0f - random.GetFloat()) : R;
                p = Vector3f(std::cos(theta) * r, std::sin(theta) * r, 0.0f);
                d = p;
                break;
            }
            case kShapeSingleSidedEdge:
                p = Vector3f(R * (1.0f - 2.0f * random.GetFloat()), 0.0f, 0.0f);
                d = Vector3f(0.0f, 1.0f, 0.0f);
                break;
            case kShapeMesh:
            {
                Color32 c(255, 255, 255, 255);
                if (placementMode == 0)
                {
                    // Each cached vertex can be picked, including those that no triangle uses, and
                    // triangle sizes play no part.
                    const MeshShapeVertex& v = m_Vertices[random.Get() % uint32_t(m_Vertices.size())];
                    p = v.position;
                    d = v.normal;
                    c = v.color;
                }
                else
                    SampleMesh(p, d, c);
                // The mesh case places its particle itself and skips the shared call below, which
                // would add the offset a second time.
                PlaceParticle(runtime, particles, i, emissionMatrix, p, d, randomize);
                particles.color[i] = MultiplyColor(particles.color[i], c);
                continue;
            }
            default: continue;
        }
        PlaceParticle(runtime, particles, i, emissionMatrix, p, d, randomize);
    }
}

// Picks a triangle in proportion to its area, then a point on it as three weights a, b and w that
// add up to 1. Position, normal and colour are blended with the same weights.
void ShapeModule::SampleMesh(Vector3f& p, Vector3f& d, Color32& c)
{
    const float target = (1.0f - random.GetFloat()) * m_TotalArea;
    size_t chosen = 0;
    float sum = 0.0f;
    // Takes the first triangle whose running sum reaches the target. With areas 3 and 1, a target
    // of 2 picks the first and 3.6 the second. The areas are sorted from large to small, so the
    // walk tends to end early. If rounding leaves the sum short of the target, the choice stays at
    // 0, the largest triangle.
    for (size_t t = 0; t < m_Triangles.size(); ++t)
    {
        sum += m_Triangles[t].area;
        if (sum >= target)
        {
            chosen = t;
            break;
        }
    }
    float a = random.GetFloat();
    float b = random.GetFloat();
    // Two free draws cover a parallelogram; the half outside the triangle is turned back into it.
    // For example 0.8 and 0.6 become 0.2 and 0.4, which leaves 0.4 for w.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    float w = 1.0f - a - b;
    if (placementMode == 1)
    {
        // Bit 0 picks the edge of the first and third vertex; bit 1 splits the other two.
        const uint32_t e = random.Get();
        if (e & 1u)
        {
            // The dropped weight is shared equally by the two others, so the sum stays 1: weights
            // 0.2, 0.4 and 0.4 become 0.4, 0 and 0.6.
            a += b * 0.5f;
            w += b * 0.5f;
            b = 0.0f;
        }
        else if (e & 2u)
        {
            b += a * 0.5f;
            w += a * 0.5f;
            a = 0.0f;
        }
        else
        {
            a += w * 0.5f;
            b += w * 0.5f;
            w = 0.0f;
        }
    }
    // The indices need no check here, since RebuildMeshCache drops triangles that point past the
    // vertices.
    const MeshShapeTriangle& tri = m_Triangles[chosen];
    const MeshShapeVertex& v0 = m_Vertices[tri.indices[0]];
    const MeshShapeVertex& v1 = m_Vertices[tri.indices[1]];
    const MeshShapeVertex& v2 = m_Vertices[tri.indices[2]];
    p = a * v0.position + b * v1.position + w * v2.position;
    d = a * v0.normal + b * v1.normal + w * v2.normal;
    ColorRGBA mixed(0, 0, 0, 0);
    const ColorRGBA c0 = v0.color.ToColorRGBA(), c1 = v1.color.ToColorRGBA(), c2 = v2.color.ToColorRGBA();
    mixed.r = a * c0.r + b * c1.r + w * c2.r;
    mixed.g = a * c0.g + b * c1.g + w * c2.g;
    mixed.b = a * c0.b + b * c1.b + w * c2.b;
    mixed.a = a * c0.a + b * c1.a + w * c2.a;
    c = mixed.ToColorRGBA32();
}

// Moves the particle by the scaled and transformed point and turns its velocity to the new
// direction while keeping the speed it had. The emitter scale affects the point but not the
// direction.
void ShapeModule::PlaceParticle(const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles, size_t i,
                                const Matrix4x4f& emissionMatrix, Vector3f p, Vector3f d, bool randomize)
{
    if (randomize)
    {
        const float z = 1.0f - 2.0f * random.GetFloat();
        const float phi = Phi(random.GetFloat());
        const float ring = std::sqrt(std::max(1.0f - z * z, 0.0f));
        d = Vector3f(ring * std::cos(phi), ring * std::sin(phi), z);
    }
    d = NormalizeOrZero(d);
    const Vector3f offset = emissionMatrix.MultiplyVector3(Scale(p, runtime.emitterScale));
    particles.position[i] += offset;
    particles.velocity[i] = emissionMatrix.MultiplyVector3(Magnitude(particles.velocity[i]) * d);
    if (particles.hasRotationAxis)
    {
        // The cross product of the z axis and the direction, so the particle spins about an axis
        // at right angles to its path. It shrinks to nothing as the direction nears z: below a
        // length of 0.1 the offset is tried instead, and then the fixed y axis, which keeps
        // Normalize from a near-zero vector.
        Vector3f axis(-d.y, d.x, 0.0f);
        auto squared = [](const Vector3f& v) { return double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z; };
        if (squared(axis) <= 0.01)
            axis = Cross(Vector3f(0.0f, 0.0f, 1.0f), offset);
        if (squared(axis) <= 0.01)
            axis = Vector3f(0.0f, 1.0f, 0.0f);
        particles.rotationAxis[i] = Normalize(axis);
    }
}

// The shape's box is widened by the range of directions: b times that range is added to the box,
// while a times it is taken on its own from the origin.
void ShapeModule::CalculateProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& emitterScale,
                                            float a, float b) const
{
    const float R = radius;
    const float radians = angle / 360.0f * 2.0f * kPi;
    const float sinA = std::sin(radians), cosA = std::cos(radians);
    Vector3f lo, hi;
    switch (type)
    {
        case kShapeSphere:
        case kShapeSphereShell: lo = Vector3f(-R, -R, -R); hi = Vector3f(R, R, R); break;
        case kShapeHemisphere:
        case kShapeHemisphereShell: lo = Vector3f(-R, -R, 0.0f); hi = Vector3f(R, R, R); break;
        case kShapeCone:
        case kShapeConeShell: lo = Vector3f(-R, -R, -0.0f); hi = Vector3f(R, R, 0.0f); break;
        case kShapeConeVolume:
        case kShapeConeVolumeShell:
        {
            const float h = R + length * sinA;
            lo = Vector3f(-h, -h, -0.0f);
            hi = Vector3f(h, h, length * cosA);
            break;
        }
        case kShapeBox:
            hi = Vector3f(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f);
            lo = -hi;
            break;
        case kShapeMesh:
            lo = hi = Vector3f(0.0f, 0.0f, 0.0f);
            // Uses the box of submesh 0, the same submesh that fills the cache; without a mesh the
            // box is a single point.
            if (m_CachedMesh && m_CachedMesh->GetSubMeshCount() > 0)
            {
                const AABB& box = m_CachedMesh->GetSubMeshFull(0).localAABB;
                lo = box.GetMin();
                hi = box.GetMax();
            }
            break;
        case kShapeCircle:
        case kShapeCircleEdge: lo = Vector3f(-R, -R, -0.1f); hi = Vector3f(R, R, 0.1f); break;
        default: lo = Vector3f(-R, -0.1f, -0.1f); hi = Vector3f(R, 0.1f, 0.1f); break;
    }
    lo = Scale(lo, emitterScale);
    hi = Scale(hi, emitterScale);

    Vector3f dmin(-1.0f, -1.0f, -1.0f), dmax(1.0f, 1.0f, 1.0f);
    const bool cone = type == kShapeCone || type == kShapeConeShell;
    // The flat cones are left out because their random directions stay within the cone's angle.
    // For the other shapes a random direction can point anywhere, so the range stays the full -1
    // to 1 and the signs of a and b no longer matter.
    if (randomDirection && !cone)
    {
        a = std::fabs(a);
        b = std::fabs(b);
    }
    else if (type == kShapeHemisphere || type == kShapeHemisphereShell)
        dmin.z = 0.0f;
    else if (cone || type == kShapeConeVolume || type == kShapeConeVolumeShell)
    {
        dmin = Vector3f(-sinA, -sinA, 0.0f);
        dmax = Vector3f(sinA, sinA, 1.0f);
    }
    else if (type == kShapeBox)
    {
        dmin = Vector3f(0.0f, 0.0f, 0.0f);
        dmax = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (type == kShapeSingleSidedEdge)
    {
        dmin = Vector3f(0.0f, 0.0f, 0.0f);
        dmax = Vector3f(0.0f, 1.0f, 0.0f);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        const float mn = lo[axis], mx = hi[axis];
        // Listing the plain edge keeps the shape itself inside when b is negative, and both
        // products with a are needed because a negative a swaps them. A box 1 deep along z with a
        // and b at 5 gives -0.5 to 5.5.
        boundsMin[axis] = std::min({mn + b * dmin[axis], mn, a * dmin[axis], a * dmax[axis]});
        boundsMax[axis] = std::max({mx + b * dmax[axis], mx, a * dmin[axis], a * dmax[axis]});
    }
}

void ShapeModule::AwakeFromLoad(ParticleSystem* owner, const ParticleSystemSettings& settings)
{
    // Must come before the two assignments: it unregisters the old owner from the old mesh, and
    // both pointers are about to be overwritten.
    LeaveMeshUsers();
    m_Owner = owner;
    m_CachedMesh = m_Mesh.Get();
    // A reference that is set and points to an available object, yet gives no mesh, refers to an
    // object of another type. An empty reference stays silent.
    if (m_CachedMesh == nullptr && !m_Mesh.IsNull() && IsObjectAvailable(m_Mesh.GetInstanceID()))
        ErrorString("The particle system's shape mesh is not a mesh; the shape emits nothing from it");
    if (m_CachedMesh && m_Owner)
        m_CachedMesh->AddObjectUser(m_Owner);
    RebuildMeshCache();
    ResetSeed(settings);
}

void ShapeModule::RebuildMeshCache()
{
    // The update job reads the cache without a lock.
    if (m_Owner)
        ParticleSystem::SyncJobs();
    if (m_CachedMesh == nullptr)
    {
        m_Vertices.clear();
        m_Triangles.clear();
        m_TotalArea = 0.0f;
        return;
    }
    Mesh& mesh = *m_CachedMesh;
    if (mesh.GetSubMeshCount() == 0)
    {
        m_Vertices.clear();
        m_Triangles.clear();
        m_TotalArea = 0.0f;
        return;
    }
    const int topology = mesh.GetSubMeshFull(0).topology;
    if (topology != kPrimitiveTriangles && topology != kPrimitiveTriangleStrip)
    {
        // Clearing the mesh pointer is what stops emission here, as the arrays are left as they
        // were and Start tests the pointer first. A later rebuild finds no mesh until
        // AwakeFromLoad resolves it again.
        LeaveMeshUsers();
        return;
    }
    const uint32_t vertexCount = mesh.GetVertexCount();
    dynamic_array<int32_t> indices(MemoryLabel::TempAlloc);
    mesh.GetSubMeshTriangles(indices, 0);
    m_Triangles.clear();
    m_TotalArea = 0.0f;

    dynamic_array<Vector3f> positions(MemoryLabel::TempAlloc);
    positions.resize_uninitialized(vertexCount);
    if (vertexCount)
        mesh.GetVertices(positions.data());
    // Comparing t + 2 with the size avoids subtracting from an unsigned size that may be 0, and it
    // ignores an incomplete last triple.
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        MeshShapeTriangle tri;
        bool valid = true;
        for (int k = 0; k < 3; ++k)
        {
            const int32_t index = indices[t + size_t(k)];
            // Indices past the vertices would be read by every emission.
            if (index < 0 || uint32_t(index) >= vertexCount || index > 0xFFFF)
                valid = false;
            tri.indices[k] = uint16_t(index);
        }
        if (!valid)
            continue;
        const Vector3f& p0 = positions[tri.indices[0]];
        // Half the length of the cross product of two edges: edges of 2 and 1 at a right angle
        // give an area of 1.
        tri.area = 0.5f * Magnitude(Cross(positions[tri.indices[1]] - p0, positions[tri.indices[2]] - p0));
        m_TotalArea += tri.area;
        m_Triangles.push_back(tri);
    }
    std::sort(m_Triangles.begin(), m_Triangles.end(),
              [](const MeshShapeTriangle& x, const MeshShapeTriangle& y) { return x.area > y.area; });

    // The new elements hold no defined values, so the loop at the end must write all three fields
    // of each one.
    m_Vertices.resize_uninitialized(vertexCount);
    dynamic_array<Vector3f> normals(MemoryLabel::TempAlloc);
    dynamic_array<ColorRGBA> colors(MemoryLabel::TempAlloc);
    const uint32_t channels = mesh.GetAvailableChannels();
    const bool hasNormals = (channels & kChannelMaskNormal) != 0;
    const bool hasColors = (channels & kChannelMaskColor) != 0;
    if (hasNormals && vertexCount)
    {
        normals.resize_uninitialized(vertexCount);
        mesh.GetNormals(normals.data());
    }
    if (hasColors && vertexCount)
    {
        colors.resize_uninitialized(vertexCount);
        mesh.GetColors(colors.data());
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        m_Vertices[v].position = positions[v];
        // A zero normal leaves the particle without speed unless randomDirection is set, and the
        // white default makes MultiplyColor keep the particle's own colour.
        m_Vertices[v].normal = hasNormals ? normals[v] : Vector3f(0.0f, 0.0f, 0.0f);
        m_Vertices[v].color = hasColors ? colors[v].ToColorRGBA32() : Color32(255, 255, 255, 255);
    }
}

// Unlike LeaveMeshUsers, this makes no call on the mesh; it waits for the jobs and then drops the
// pointer and the cache.
void ShapeModule::DidDeleteMesh()
{
    if (m_Owner)
        ParticleSystem::SyncJobs();
    m_CachedMesh = nullptr;
    m_Vertices.clear();
    m_Triangles.clear();
    m_TotalArea = 0.0f;
}

// Keeps the cached arrays and does not wait for jobs, so the caller must see to that first. A
// second call does nothing, as the pointer is then null.
void ShapeModule::LeaveMeshUsers()
{
    if (m_CachedMesh && m_Owner)
        m_CachedMesh->RemoveObjectUser(m_Owner);
    m_CachedMesh = nullptr;
}

void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, 0, int32_t(kShapeTypeCount - 1));
    placementMode = std::clamp(placementMode, 0, 2);
    angle = ClampParticleValue(angle, 0.0f, 90.0f);
    radius = ClampParticleValue(radius, 0.01f, 3.4e38f);
    // The test is written so that not-a-number fails it and becomes 0, as negative sizes do;
    // infinity is cut to 3.4e38.
    for (float* v : {&length, &boxX, &boxY, &boxZ})
        *v = *v > 0.0f ? std::min(*v, 3.4e38f) : 0.0f;
    arc = ClampParticleValue(arc, 0.0f, 360.0f);
}
