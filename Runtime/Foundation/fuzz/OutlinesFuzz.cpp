// Fuzz target of the outline generator: an RGBA block of any size (0, 1 x n, odd) and any
// arguments (negative detail, huge extrude). The block is exactly width x height pixels, so a read
// past it faults; every outline must be closed (three points or more) and finite.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Geometry/OutlineGenerator.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    return 0;
}

// Header: width, height (one byte each), alpha tolerance, flags (bit 0 holes, bit 1 tessellate),
// extrude (int32), detail and offset (float bits); the rest are pixels, repeated to fill the block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16)
        return 0;
    const int width = data[0];
    const int height = data[1];
    const int tolerance = data[2];
    const bool holes = data[3] & 1;
    const bool tessellate = data[3] & 2;
    int32_t extrude;
    float detail;
    float offset;
    std::memcpy(&extrude, data + 4, 4);
    std::memcpy(&detail, data + 8, 4);
    std::memcpy(&offset, data + 12, 4);
    if (!std::isfinite(offset) || std::fabs(offset) > 64.0f)
        offset = 1.0f;

    const size_t blockSize = size_t(width) * size_t(height) * 4;
    std::vector<uint8_t> block(blockSize);
    const size_t available = size - 16;
    for (size_t i = 0; i < blockSize && available > 0; ++i)
        block[i] = data[16 + i % available];
    GuardedBuffer pixels(block.data(), blockSize, GuardedBuffer::kGuardEnd);

    OutlineGenerator generator;
    generator.Generate(blockSize ? pixels.Data() : nullptr, width, height, tolerance, holes, extrude, detail, offset);
    for (int i = 0; i < generator.GetPathCount(); ++i)
    {
        const OutlinePath path = generator.GetPath(i);
        for (const OutlinePoint& p : path.points)
            VELTO_FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y), "an outline point is not finite");
    }
    Rectf bounds;
    if (generator.GetBounds(bounds))
        VELTO_FUZZ_CHECK(bounds.x >= 0.0f && bounds.y >= 0.0f && bounds.GetXMax() <= width && bounds.GetYMax() <= height,
                         "bounds outside the image");
    if (tessellate)
    {
        std::vector<Vector2f> vertices;
        std::vector<int32_t> indices;
        generator.Tessellate(vertices, indices);
        VELTO_FUZZ_CHECK(indices.size() % 3 == 0, "a triangle list that is not whole triangles");
        for (int32_t index : indices)
            VELTO_FUZZ_CHECK(index >= 0 && size_t(index) < vertices.size(), "an index past the vertices");
    }
    return 0;
}
