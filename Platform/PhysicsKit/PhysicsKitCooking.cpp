// Cooking: triangle meshes and convex hulls into the kit's byte format, and meshes made from it.
// The format is written in docs/Physics3D.md. A reader trusts nothing it reads: every count is
// checked against the bytes that actually arrive before anything of that size is kept.
#include <cmath>
#include <cstring>

#include <LinearMath/btConvexHullComputer.h>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
namespace
{
// Turns caller arrays into a compact binary stream and turns such a stream back into mesh objects.
// Each stream opens with a magic word and a version, then its counts, then raw arrays with no
// padding between them. The cooking side finishes its checks before its first write, and the
// loading side repeats the range checks on what it reads, using the same constants and
// PointUsable. A change to a limit, a field or their order therefore has to be made in both
// halves. The end of the code separately keeps a count of live controller managers.
constexpr uint32_t kTriangleMagic = 0x4D544B56u;  // "VKTM"
constexpr uint32_t kConvexMagic = 0x56434B56u;    // "VKCV"
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kFlagFlipped = 1;
constexpr uint32_t kMaxVertices = 65535;  // 16-bit indices
constexpr uint32_t kMaxConvexVertices = 256;
// Coordinates beyond this lose every fraction in single precision and overflow the tree's sums.
constexpr float kLargestCoordinate = 1e15f;
constexpr uint32_t kChunk = 4096;

bool PointUsable(const Vec3& p)
{
    return IsFinite(p) && std::fabs(p.x) <= kLargestCoordinate && std::fabs(p.y) <= kLargestCoordinate &&
           std::fabs(p.z) <= kLargestCoordinate;
}

// Words go out in the machine's own byte order, so a stream has to be read on a machine of the
// same endianness.
bool WriteWord(OutputStream& stream, uint32_t value) { return stream.write(&value, 4) == 4; }

bool ReadWord(InputStream& stream, uint32_t& value) { return stream.read(&value, 4) == 4; }

// Reads count elements of T in chunks, so storage follows the bytes that arrive.
template<class T>
bool ReadArray(InputStream& stream, uint64_t count, KitVector<T>& out)
{
    out.clear();
    // The buffer lives on the stack: 4096 elements of a 4-byte type take 16 KiB, so a larger chunk
    // or element costs stack.
    T buffer[kChunk];
    while (count > 0)
    {
        // A count of 10000 is read as 4096, 4096 and then 1808 elements.
        const uint32_t now = count > kChunk ? kChunk : uint32_t(count);
        const uint32_t bytes = now * uint32_t(sizeof(T));
        // A short read fails the whole array but leaves the earlier chunks in out, so callers must
        // drop it on false.
        if (stream.read(buffer, bytes) != bytes)
            return false;
        out.insert(out.end(), buffer, buffer + now);
        count -= now;
    }
    return true;
}

// The indices must already be checked against the point count, because the points are read without
// a test.
bool TriangleHasArea(const Vec3* points, uint16_t a, uint16_t b, uint16_t c)
{
    if (a == b || b == c || a == c)
        return false;
    const btVector3 pa = ToBt(points[a]), pb = ToBt(points[b]), pc = ToBt(points[c]);
    // The cross product's length is twice the area, so zero means the corners coincide or lie on
    // one line. There is no tolerance beyond single precision: edges near 1e-12 square down to
    // zero and count as no area.
    return (pb - pa).cross(pc - pa).length2() > 0.0f;
}
} // namespace

Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params)
{
    if (version != kVersion)
    {
        foundation.error(kInvalidParameter, __FILE__, __LINE__, "CreateCooking: version 0x%08x is not the kit's",
                         version);
        return nullptr;
    }
    return KitNew<Cooking>(Cooking(foundation, params));
}

void Cooking::release() { KitDelete(this); }

bool Cooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const
{
    if (desc.points == nullptr || desc.triangles == nullptr || desc.pointCount == 0 || desc.triangleCount == 0)
    {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "cookTriangleMesh: no points or no triangles");
        return false;
    }
    // With at most 65535 points the highest index is 65534, which fits the 16-bit indices.
    if (desc.pointCount > kMaxVertices)
    {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "cookTriangleMesh: %u points are more than %u",
                            desc.pointCount, kMaxVertices);
        return false;
    }
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        if (!PointUsable(desc.points[i]))
        {
            m_Foundation->error(kInvalidParameter, __FILE__, __LINE__,
                                "cookTriangleMesh: point %u is not finite or too large", i);
            return false;
        }
    // The product is taken in 64 bits because 1431655766 triangles times 3 would wrap to 2 in 32
    // bits, and nearly all indices would go unchecked.
    const uint64_t indexCount = uint64_t(desc.triangleCount) * 3;
    for (uint64_t i = 0; i < indexCount; ++i)
        if (desc.triangles[i] >= desc.pointCount)
        {
            m_Foundation->error(kInvalidParameter, __FILE__, __LINE__,
                                "cookTriangleMesh: index %u is past the %u points", desc.triangles[i], desc.pointCount);
            return false;
        }
    // The two arrays run in parallel: remap[k] is the caller's number for the triangle at
    // kept[3k]. If triangle 1 of three is dropped, remap holds 0 and 2.
    KitVector<uint16_t> kept;
    KitVector<uint32_t> remap;
    for (uint32_t t = 0; t < desc.triangleCount; ++t)
    {
        const uint16_t* tri = desc.triangles + size_t(t) * 3;
        if (!TriangleHasArea(desc.points, tri[0], tri[1], tri[2]))
            continue;
        kept.push_back(tri[0]);
        // Swapping the last two corners reverses the winding and so the normal. The stored indices
        // already carry the flip, so a reader must not swap them again.
        kept.push_back(desc.flipNormals ? tri[2] : tri[1]);
        kept.push_back(desc.flipNormals ? tri[1] : tri[2]);
        remap.push_back(t);
    }
    if (remap.empty())
    {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "cookTriangleMesh: every triangle is degenerate");
        return false;
    }
    // The chain stops at the first failed write, so false can leave a partial stream behind. Four
    // points and two triangles make 20 header bytes, 48 of points, 12 of indices and 8 of remap,
    // 88 in all.
    bool ok = WriteWord(stream, kTriangleMagic) && WriteWord(stream, kFormatVersion) &&
              WriteWord(stream, desc.pointCount) && WriteWord(stream, uint32_t(remap.size())) &&
              WriteWord(stream, desc.flipNormals ? kFlagFlipped : 0u);
    ok = ok && stream.write(desc.points, desc.pointCount * 12u) == desc.pointCount * 12u;
    ok = ok && stream.write(kept.data(), uint32_t(kept.size() * 2)) == kept.size() * 2;
    ok = ok && stream.write(remap.data(), uint32_t(remap.size() * 4)) == remap.size() * 4;
    return ok;
}

bool Cooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const
{
    if (desc.points == nullptr || desc.pointCount == 0)
    {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "cookConvexMesh: no points");
        return false;
    }
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        if (!PointUsable(desc.points[i]))
        {
            m_Foundation->error(kInvalidParameter, __FILE__, __LINE__,
                                "cookConvexMesh: point %u is not finite or too large", i);
            return false;
        }
    // Zero means no limit of the caller's own: 0 and 300 both give 256, while 64 stays 64.
    const uint32_t limit = desc.vertexLimit == 0 || desc.vertexLimit > kMaxConvexVertices ? kMaxConvexVertices
                                                                                         : desc.vertexLimit;
    btConvexHullComputer hull;
    // The two zeros ask for no shrinking, so the hull keeps its full size. Points inside it do not
    // appear among its vertices.
    hull.compute(&desc.points[0].x, int(sizeof(Vec3)), int(desc.pointCount), 0.0f, 0.0f);
    KitVector<Vec3> vertices;
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back(FromBt(hull.vertices[i]));
    if (vertices.size() > limit)
    {
        // The support points of evenly spread directions, then their hull: at most the limit.
        KitVector<Vec3> chosen;
        for (uint32_t d = 0; d < limit; ++d)
        {
            // Heights sit at the middle of equal bands, which spreads the directions evenly over
            // the sphere. A limit of 4 gives 0.75, 0.25, -0.25 and -0.75.
            const float y = 1.0f - 2.0f * (float(d) + 0.5f) / float(limit);
            // The clamp keeps a rounding error near the poles from handing sqrt a negative number.
            const float r = std::sqrt(std::fmax(0.0f, 1.0f - y * y));
            const float phi = 2.399963f * float(d);
            const btVector3 direction(r * std::cos(phi), y, r * std::sin(phi));
            size_t best = 0;
            // Coordinates are at most 1e15 in size, so every real dot product beats this start
            // value. On a tie the earlier vertex stays.
            float bestDot = -1e30f;
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                const float dot = ToBt(vertices[i]).dot(direction);
                if (dot > bestDot)
                {
                    bestDot = dot;
                    best = i;
                }
            }
            // Several directions can pick the same corner, so fewer than limit points may be
            // chosen. Exact comparison is enough because the points are copies from one array.
            bool seen = false;
            for (const Vec3& c : chosen)
                seen = seen || (c.x == vertices[best].x && c.y == vertices[best].y && c.z == vertices[best].z);
            if (!seen)
                chosen.push_back(vertices[best]);
        }
        // The limit is at least 1 here, so chosen is never empty and its first element can be
        // addressed.
        hull.compute(&chosen[0].x, int(sizeof(Vec3)), int(chosen.size()), 0.0f, 0.0f);
        vertices.clear();
        for (int i = 0; i < hull.vertices.size() && vertices.size() < limit; ++i)
            vertices.push_back(FromBt(hull.vertices[i]));
    }
    // This also catches a vertexLimit of 1 or 2, which can never yield enough vertices. The
    // minimum of 3 is the one createConvexMesh demands.
    if (vertices.size() < 3)
    {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "cookConvexMesh: the points make no hull");
        return false;
    }
    const uint32_t count = uint32_t(vertices.size());
    // Only the corners are stored, no faces: a box with 8 corners takes 12 + 96 = 108 bytes.
    return WriteWord(stream, kConvexMagic) && WriteWord(stream, kFormatVersion) && WriteWord(stream, count) &&
           stream.write(vertices.data(), count * 12u) == count * 12u;
}

TriangleMesh* Physics::createTriangleMesh(InputStream& stream)
{
    uint32_t magic = 0, version = 0, vertexCount = 0, triangleCount = 0, flags = 0;
    auto fail = [this](const char* why) -> TriangleMesh* {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "createTriangleMesh: %s", why);
        return nullptr;
    };
    if (!ReadWord(stream, magic) || magic != kTriangleMagic || !ReadWord(stream, version) || version != kFormatVersion)
        return fail("the data is not a cooked triangle mesh");
    if (!ReadWord(stream, vertexCount) || !ReadWord(stream, triangleCount) || !ReadWord(stream, flags))
        return fail("the data ends in its header");
    // The triangle limit keeps three indices per triangle within a signed int: 715827882 times 3
    // is 2147483646.
    if (vertexCount == 0 || vertexCount > kMaxVertices || triangleCount == 0 || triangleCount > 0x7FFFFFFFu / 3)
        return fail("the counts are out of range");
    KitVector<float> points;
    KitVector<uint16_t> indices;
    KitVector<uint32_t> remap;
    // The arrays must be read in the order cookTriangleMesh writes them, since nothing in the
    // stream marks where one ends.
    if (!ReadArray(stream, uint64_t(vertexCount) * 3, points) || !ReadArray(stream, uint64_t(triangleCount) * 3, indices) ||
        !ReadArray(stream, triangleCount, remap))
        return fail("the data ends before its counts say");
    for (uint32_t i = 0; i < vertexCount; ++i)
        if (!PointUsable(Vec3(points[i * 3], points[i * 3 + 1], points[i * 3 + 2])))
            return fail("a point is not finite or too large");
    // MakeTriangleMesh takes int indices, so the 16-bit ones are widened in the same pass that
    // checks their range.
    KitVector<int> wide(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (indices[i] >= vertexCount)
            return fail("an index is past the points");
        wide[i] = indices[i];
    }
    // Keeps every stored triangle number representable as a non-negative signed 32-bit value.
    for (uint32_t r : remap)
        if (r > 0x7FFFFFFFu)
            return fail("a remapped triangle index is out of range");
    // The casts do what std::move does and let the callee take over the storage, so the vectors
    // must not be used after this call.
    return MakeTriangleMesh(static_cast<KitVector<float>&&>(points), static_cast<KitVector<int>&&>(wide),
                            static_cast<KitVector<uint32_t>&&>(remap));
}

ConvexMesh* Physics::createConvexMesh(InputStream& stream)
{
    uint32_t magic = 0, version = 0, count = 0;
    auto fail = [this](const char* why) -> ConvexMesh* {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "createConvexMesh: %s", why);
        return nullptr;
    };
    if (!ReadWord(stream, magic) || magic != kConvexMagic || !ReadWord(stream, version) || version != kFormatVersion)
        return fail("the data is not a cooked convex mesh");
    if (!ReadWord(stream, count) || count < 3 || count > kMaxConvexVertices)
        return fail("the vertex count is out of range");
    KitVector<float> points;
    // At most 256 vertices means 768 floats, so this is always a single chunk.
    if (!ReadArray(stream, uint64_t(count) * 3, points))
        return fail("the data ends before its count says");
    for (uint32_t i = 0; i < count; ++i)
        if (!PointUsable(Vec3(points[i * 3], points[i * 3 + 1], points[i * 3 + 2])))
            return fail("a point is not finite or too large");
    return MakeConvexMesh(static_cast<KitVector<float>&&>(points));
}
namespace
{
uint32_t g_LiveControllerManagers = 0;
}

ControllerManager* CreateControllerManager(Scene& scene)
{
    ControllerManager* manager = KitNew<ControllerManager>(ControllerManager(scene));
    // A failed allocation is not counted, so each increment pairs with one release().
    if (manager)
        ++g_LiveControllerManagers;
    return manager;
}

void ControllerManager::release()
{
    // The count drops only here, so a manager destroyed by any route other than release() would
    // stay counted.
    --g_LiveControllerManagers;
    KitDelete(this);
}

uint32_t GetLiveControllerManagerCount() { return g_LiveControllerManagers; }
} // namespace PhysicsKit
