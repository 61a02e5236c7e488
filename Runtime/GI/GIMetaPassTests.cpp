#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIMetaPass.h"
#include "Runtime/Lighting/Light.h"

namespace
{
// RGBA texels from (value, alpha) pairs in the red channel.
std::vector<uint8_t> Image(std::initializer_list<std::pair<int, int>> texels)
{
    std::vector<uint8_t> bytes;
    for (auto [value, alpha] : texels)
        bytes.insert(bytes.end(), { uint8_t(value), 0, 0, uint8_t(alpha) });
    return bytes;
}
}  // namespace

TEST(GIMetaPassTest, DilationFillsEmptyTexelsFromTheirOwnChartOnly)
{
    // 3 x 3: the corner (0, 0) is empty; of its three neighbours one is empty too.
    const std::vector<uint8_t> image = Image({ { 0, 0 }, { 100, 255 }, { 9, 255 },
                                               { 200, 255 }, { 0, 0 }, { 9, 255 },
                                               { 9, 255 }, { 9, 255 }, { 9, 255 } });
    std::vector<uint8_t> out(9 * 4, 0xEE);
    GIMetaPass::DilateAndDownsample(image.data(), 3, 3, 0, 1, out.data(), nullptr);
    EXPECT_EQ(150, out[0]);  // (100 + 200) / 2: the empty neighbour adds nothing
    EXPECT_EQ(255, out[3]);
    EXPECT_EQ(100, out[4]);  // a full texel is copied

    // With charts, the corner's neighbours lie in another chart: it stays empty.
    GIEcmData charts;
    std::vector<uint32_t> ids = { 1, 2, 2, 2, 2, 2, 2, 2, 2 };
    charts.data = ids.data();
    charts.width = charts.height = 3;
    GIMetaPass::DilateAndDownsample(image.data(), 3, 3, 0, 1, out.data(), &charts);
    EXPECT_EQ(0, out[3]);
    EXPECT_NE(0, out[4 * 4 + 3]);  // the centre fills from its own chart

    // Half-transparent neighbours weigh by alpha and leave the mean alpha.
    const std::vector<uint8_t> faint = Image({ { 0, 0 }, { 255, 51 } });
    std::vector<uint8_t> two(8);
    GIMetaPass::DilateAndDownsample(faint.data(), 2, 1, 0, 1, two.data(), nullptr);
    EXPECT_EQ(255, two[0]);  // the colour is not darkened by its alpha
    EXPECT_EQ(51, two[3]);
}

TEST(GIMetaPassTest, DownsamplingAveragesBlocksByShifts)
{
    const std::vector<uint8_t> image = Image({ { 1, 255 }, { 2, 255 }, { 3, 255 }, { 5, 255 } });
    uint8_t out[4];
    GIMetaPass::DilateAndDownsample(image.data(), 2, 2, 1, 1, out, nullptr);
    EXPECT_EQ(2, out[0]);  // (1 + 2 + 3 + 5) >> 2
    EXPECT_EQ(255, out[3]);
}

TEST(GIMetaPassTest, ClassesMatchExactly)
{
    Light* light = Object::Produce<Light>();
    EXPECT_EQ(light, FindObjectOfExactClass(light->GetInstanceID(), Light::kClassID));
    EXPECT_EQ(nullptr, FindObjectOfExactClass(light->GetInstanceID(), 23));
    EXPECT_EQ(nullptr, FindObjectOfExactClass(0, Light::kClassID));
    EXPECT_EQ(-1, FindMetaPass(nullptr));
    DeleteObject(light);
}
