// Tests of strip expansion: degenerate triangles dropped, winding kept by position parity.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Geometry/TriangleStrip.h"

TEST(TriangleStrip, ExpandsWithPositionParity)
{
    // Each case pairs a strip with the exact list expected from it, including strips too short for
    // a triangle and one made of a single repeated index.
    struct Case
    {
        std::vector<uint16_t> strip;
        std::vector<uint16_t> triangles;
    } cases[] = {
        {{}, {}},
        {{0, 1}, {}},
        {{0, 1, 2}, {0, 1, 2}},
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},       // joined by a repeated index: positions 1, 2 dropped
        {{0, 1, 2, 2, 2, 3, 4, 5}, {0, 1, 2, 2, 3, 4, 4, 3, 5}}, // an even restart keeps the order
        {{7, 7, 7, 7}, {}},
    };
    for (const Case& c : cases)
    {
        int count = int(c.strip.size());
        int triangleCount = CountStripTriangles(c.strip.data(), count);
        // The count must match before out is sized from the expected list; otherwise the expansion
        // below could write past its end.
        ASSERT_EQ(size_t(triangleCount) * 3, c.triangles.size()) << count;
        std::vector<uint16_t> out(c.triangles.size());
        StripToTriangleList(c.strip.data(), count, out.data());
        EXPECT_EQ(out, c.triangles) << count;
    }
}

TEST(TriangleStrip, AppendKeepsExistingEntries)
{
    // Position 3 holds (2, 3, 4) and is odd, so it comes out as 3, 2, 4.
    const uint16_t strip[] = {0, 1, 2, 2, 3, 4};
    dynamic_array<uint32_t> triangles(MemoryLabel::Default);
    // Five earlier entries, not a multiple of three, show that appending starts at the current
    // size, whatever it is.
    for (uint32_t i = 0; i < 5; ++i)
        triangles.push_back(100 + i);
    AppendStripAsTriangleList(strip, 6, triangles);
    ASSERT_EQ(triangles.size(), 11u);
    EXPECT_EQ(triangles[4], 104u);
    const uint32_t expected[] = {0, 1, 2, 3, 2, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(triangles[5 + i], expected[i]);
}
