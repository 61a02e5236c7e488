// Fuzz target of height fields. Input: rows (byte 0), columns (byte 1), flags (byte 2), the height,
// row and column scales (three floats from byte 4), then 4-byte samples to the end, all of them
// handed over as the descriptor's samples. A field that is made goes into a shape that rays cross
// down and along; within sane scales and slopes up to 100 to 1 a downward hit must lie on the
// field's own height there.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/PhysicsKit/fuzz/CookedMeshKit.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

using namespace CookedMeshFuzz;

namespace
{
bool Sane(float scale) { return scale >= 1e-3f && scale <= 1e3f; }

// The steepest rise between neighbouring samples over the cell's side. On cliffs far steeper than
// that, a ray down a cell's edge meets Bullet's triangle test with too little precision to count.
float Steepest(const PhysicsKit::HeightField& field, const float* scales)
{
    float steepest = 0.0f;
    for (uint32_t r = 0; r < field.getNbRows(); ++r)
        for (uint32_t c = 0; c < field.getNbColumns(); ++c)
        {
            const float h = field.getHeight(r, c) * scales[0];
            if (r + 1 < field.getNbRows())
                steepest = std::fmax(steepest, std::fabs(field.getHeight(r + 1, c) * scales[0] - h) / scales[1]);
            if (c + 1 < field.getNbColumns())
                steepest = std::fmax(steepest, std::fabs(field.getHeight(r, c + 1) * scales[0] - h) / scales[2]);
        }
    return steepest;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16)
        return 0;
    Kit& kit = GetKit();
    VELTO_FUZZ_CHECK(kit.physics != nullptr, "the kit did not start");
    const GuardedBuffer body(data + 16, size - 16, GuardedBuffer::kGuardEnd);
    float scales[3];
    std::memcpy(scales, data + 4, sizeof(scales));
    PhysicsKit::HeightFieldDesc desc;
    desc.nbRows = data[0];
    desc.nbColumns = data[1];
    desc.flags = data[2];
    desc.samples = size > 16 ? body.Data() : nullptr;
    desc.sampleCount = uint32_t((size - 16) / sizeof(PhysicsKit::HeightFieldSample));
    PhysicsKit::HeightField* field = kit.physics->createHeightField(desc);
    if (field == nullptr)
        return 0;
    VELTO_FUZZ_CHECK(desc.isValid(), "a refused descriptor made a field");
    VELTO_FUZZ_CHECK(field->getNbRows() * field->getNbColumns() == desc.sampleCount, "the field lost samples");
    PhysicsKit::Material* material = kit.physics->createMaterial(0.5f, 0.5f, 0.0f);
    PhysicsKit::RigidStatic* actor = kit.physics->createRigidStatic(PhysicsKit::Pose());
    const PhysicsKit::Geometry geometry =
        PhysicsKit::Geometry::HeightFieldGeometry(*field, scales[0], scales[1], scales[2]);
    if (PhysicsKit::Shape* shape = actor->createShape(geometry, *material))
    {
        // Heights within 100 x 32768 keep the downward rays inside the kit's longest ray (1e7).
        const bool sane = Sane(scales[0]) && scales[0] <= 100.0f && Sane(scales[1]) && Sane(scales[2]) &&
                          Steepest(*field, scales) <= 100.0f;
        const float top = 40000.0f * (sane ? scales[0] : 1.0f);
        const float rowEnd = float(field->getNbRows() - 1), columnEnd = float(field->getNbColumns() - 1);
        for (int i = 0; i < 4; ++i)
        {
            const float row = rowEnd * (0.13f + 0.23f * float(i)), column = columnEnd * (0.71f - 0.17f * float(i));
            const PhysicsKit::Vec3 origin(row * scales[1], top, column * scales[2]);
            PhysicsKit::QueryHit hit;
            const bool met = PhysicsKit::GeometryQuery::raycast(origin, PhysicsKit::Vec3(0, -1, 0), *shape,
                                                                PhysicsKit::Pose(), 2.0f * top, hit);
            if (!sane)
                continue;
            VELTO_FUZZ_CHECK(met, "a downward ray over the grid missed the field");
            const float expected = field->getHeight(row, column) * scales[0];
            // The hit point carries the rounding of the ray's start, far above.
            VELTO_FUZZ_CHECK(std::fabs(hit.position.y - expected) <= 1e-2f * (1.0f + std::fabs(expected)) + 1e-6f * top,
                             "a ray hit the field off its height");
        }
        // Along the field, slanting down from one corner to the other.
        PhysicsKit::QueryHit hit;
        const PhysicsKit::Vec3 from(-1.0f, top, -1.0f);
        const PhysicsKit::Vec3 to(rowEnd * scales[1] + 1.0f, -top, columnEnd * scales[2] + 1.0f);
        PhysicsKit::Vec3 direction(to.x - from.x, to.y - from.y, to.z - from.z);
        const float length =
            std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        if (std::isfinite(length) && length > 0.0f)
        {
            direction = PhysicsKit::Vec3(direction.x / length, direction.y / length, direction.z / length);
            PhysicsKit::GeometryQuery::raycast(from, direction, *shape, PhysicsKit::Pose(), length, hit);
        }
        PhysicsKit::GeometryQuery::getWorldBounds(geometry, PhysicsKit::Pose());
    }
    actor->release();
    material->release();
    field->release();
    return 0;
}
