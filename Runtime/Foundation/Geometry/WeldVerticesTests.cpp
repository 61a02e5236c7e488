// Vertex welding.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Geometry/WeldVertices.h"

TEST(WeldVertices, AQuadOfTwoTrianglesWeldsToFourVertices)
{
    // Entries 3 and 4 repeat entries 0 and 2. The survivors are 0, 1, 2 and 5, so old vertex 5
    // moves to slot 3.
    std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 5};
    std::vector<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_FLOAT_EQ(positions[3].y, 1.0f);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // The indices were 0 to 5 in order, so after welding they equal the remap table itself.
    EXPECT_EQ(remap, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST(WeldVertices, DistinctVerticesChangeNothing)
{
    std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Index 2 appears twice, but only repeated positions lead to a weld.
    std::vector<uint16_t> indices = {0, 1, 2, 2};
    std::vector<uint16_t> remap;
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2}));

    std::vector<Vector3f> none;
    std::vector<uint16_t> noIndices;
    // With no vertices, the unique count equals the input count at 0, so this too reports no
    // change.
    EXPECT_FALSE(WeldVertices(none, noIndices, remap));
}
