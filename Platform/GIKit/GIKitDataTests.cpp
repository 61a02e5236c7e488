/*
 * Checks how the counted-block readers and the albedo painter treat their bounds, on blocks built
 * in memory rather than read from a stream. Each test keeps the bytes in a local vector or array
 * and points a zeroed object's blocks at them. The object only borrows that storage, so it must
 * not be passed to DeleteDataObject, which frees the blocks. Rewriting the bytes or the header in
 * place sets up the next case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/GIKit/GIKitData.h"

namespace
{
// The count is written as given and not compared with the bytes, so a test can build a block whose
// count is wrong. With no bytes the records pointer is not read.
std::vector<uint8_t> Counted(int32_t count, const void* records, size_t bytes)
{
    std::vector<uint8_t> block(4 + bytes);
    std::memcpy(block.data(), &count, 4);
    if (bytes)
        std::memcpy(block.data() + 4, records, bytes);
    return block;
}
}  // namespace

TEST(GIKitDataTest, InputWorkspacePointsAndTheirBounds)
{
    const GIKit::InputWorkspaceDebugPoint points[2] = { { { 1, 2, 3 }, { 0, 1, 0 } }, { { 4, 5, 6 }, { 0, 0, 1 } } };
    std::vector<uint8_t> block = Counted(2, points, sizeof(points));
    GIKit::InputWorkspace workspace{};
    workspace.blocks[0] = { block.data(), int32_t(block.size()), 0, 5 };
    EXPECT_EQ(2, GIKit::GetNumberOfPointsInInputWorkspace(&workspace));
    GIKit::InputWorkspaceDebugPoint point;
    ASSERT_TRUE(GIKit::GetInputWorkspaceDebugPoint(&workspace, 1, &point));
    EXPECT_EQ(5, point.position[1]);
    EXPECT_FALSE(GIKit::GetInputWorkspaceDebugPoint(&workspace, 2, &point));
    EXPECT_FALSE(GIKit::GetInputWorkspaceDebugPoint(&workspace, -1, &point));
    // Each point takes its own lighting; a point the lighting does not reach is refused.
    const float lighting[6] = { 0.5f, 0.25f, 0, 1, 2, 3 };
    float lit[3];
    ASSERT_TRUE(GIKit::GetInputWorkspaceLitDebugPoint(&workspace, 1, lighting, 2, &point, lit));
    // Point 1 starts at float 3 of the lighting, so its second channel is lighting[4].
    EXPECT_EQ(2.0f, lit[1]);
    EXPECT_EQ(4, point.position[0]);
    EXPECT_FALSE(GIKit::GetInputWorkspaceLitDebugPoint(&workspace, 1, lighting, 1, &point, lit));
    EXPECT_FALSE(GIKit::GetInputWorkspaceLitDebugPoint(&workspace, 0, nullptr, 0, &point, lit));

    // A count the block cannot hold, or a negative one, gives no points.
    for (int32_t count : {3, -1, 0x40000000})
    {
        // The workspace points at these bytes, so rewriting the count is enough. Three points need
        // 4 + 3 * 24 = 76 bytes and the block has 52. 0x40000000 * 24 is a multiple of 2^32, so a
        // size worked out in 32 bits would wrap to 0 and seem to fit.
        std::memcpy(block.data(), &count, 4);
        EXPECT_EQ(0, GIKit::GetNumberOfPointsInInputWorkspace(&workspace)) << count;
    }
    EXPECT_EQ(0, GIKit::GetNumberOfPointsInInputWorkspace(nullptr));
}

TEST(GIKitDataTest, AlbedoMaterialsPaintTheirTexels)
{
    const Hash128 guids[2] = { Hash128(1, 1), Hash128(2, 2) };
    std::vector<uint8_t> materials = Counted(2, guids, sizeof(guids));
    // Texels 1, 2 and 4 belong to material 1, hence the three texels painted below. The last
    // entry, 7, is past the two materials.
    const uint32_t map[6] = { 0, 1, 1, 0, 1, 7 };  // 3 x 2 texels
    GIKit::TextureAlbedoWorkspaceMaterialData albedo{};
    albedo.blocks[0] = { materials.data(), int32_t(materials.size()), 0, 5 };
    albedo.blocks[1] = { const_cast<uint32_t*>(map), int32_t(sizeof(map)), 0, 5 };
    EXPECT_EQ(8u, GIKit::CalcMaterialGuidsLookupWorkspaceSize(&albedo));

    std::vector<uint8_t> image(3 * 2 * 4, 0);
    const uint8_t red[4] = { 255, 0, 0, 255 };
    EXPECT_EQ(3, GIKit::UpdateMaterialInAlbedoTextures(&albedo, guids[1], red, image.data(), 3, 2));
    EXPECT_EQ(255, image[4]);
    EXPECT_EQ(0, image[0]);
    EXPECT_EQ(0, GIKit::UpdateMaterialInAlbedoTextures(&albedo, Hash128(9, 9), red, image.data(), 3, 2));
    // A texel map smaller than the image is not used.
    EXPECT_EQ(0, GIKit::UpdateMaterialInAlbedoTextures(&albedo, guids[0], red, image.data(), 4, 2));
}

TEST(GIKitDataTest, SystemTexelsCountOnlyWhenTheyFillTheOutput)
{
    std::vector<GIKit::SurfacePoint> texels(6);
    for (int i = 0; i < 6; ++i)
        texels[size_t(i)] = { { float(i), 0, 0 }, { 0, 0, -1 } };
    std::vector<uint8_t> block(GIKit::WriteSurfacePointBlock(texels.data(), 6, nullptr));
    GIKit::WriteSurfacePointBlock(texels.data(), 6, block.data());
    GIKit::RadSystemCore core{};
    core.blocks[0] = { block.data(), int32_t(block.size()), 0, 5 };
    GIKit::SurfacePoint texel;
    const struct
    {
        // The block holds six texels throughout and only the header changes. -3 x -2 also
        // multiplies to 6, so comparing the product with the count is not enough to refuse it.
        int32_t width, height, expected;
    } cases[] = { { 3, 2, 6 }, { 2, 3, 6 }, { 4, 2, 0 }, { 2, 2, 0 }, { 0, 6, 0 }, { -3, -2, 0 } };
    for (const auto& c : cases)
    {
        GIKit::SetCoreInfo(core, Hash128(1, 1), 8, c.width, c.height);
        EXPECT_EQ(c.expected, GIKit::GetNumberOfSystemTexels(&core)) << c.width << " x " << c.height;
        EXPECT_EQ(c.expected > 0, GIKit::GetSystemTexel(&core, 5, &texel));
    }
    GIKit::SetCoreInfo(core, Hash128(1, 1), 8, 3, 2);
    ASSERT_TRUE(GIKit::GetSystemTexel(&core, 4, &texel));
    EXPECT_EQ(4, texel.position[0]);
    EXPECT_EQ(-1, texel.normal[2]);
    EXPECT_FALSE(GIKit::GetSystemTexel(&core, 6, &texel));
    EXPECT_EQ(0, GIKit::GetNumberOfSystemTexels(nullptr));
}
