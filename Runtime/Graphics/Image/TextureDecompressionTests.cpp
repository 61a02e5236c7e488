// Tests of the software decoders and the padded-copy helpers, from hand-built blocks.
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> Decode(int format, int w, int h, const std::vector<uint8_t>& blocks, int rowPixels, int destH)
{
    std::vector<uint8_t> out(size_t(rowPixels) * destH * 4, 0xEE);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, w, h, blocks.data(), rowPixels, destH, out.data()));
    return out;
}

TEST(TextureDecompressionTests, PvrtcOpaqueAndPunchThroughBlocks)
{
    // 4 x 4 at 4 bits per texel: a 2 x 2 grid of blocks, 32 bytes. Colour A and B are opaque red.
    std::vector<uint8_t> blocks(32);
    for (int b = 0; b < 4; ++b)
    {
        const uint32_t modulation = 0, color = 0xFC00FC00u;
        memcpy(&blocks[b * 8], &modulation, 4);
        memcpy(&blocks[b * 8 + 4], &color, 4);
    }
    std::vector<uint8_t> out = Decode(kTexFormatPVRTC_RGBA4, 4, 4, blocks, 4, 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((std::vector<uint8_t>(out.begin() + i * 4, out.begin() + i * 4 + 4)),
                  (std::vector<uint8_t>{255, 0, 0, 255}));
    // Mode 1 with every modulation value 2: punch-through, alpha 0.
    for (int b = 0; b < 4; ++b)
    {
        const uint32_t modulation = 0xAAAAAAAAu, color = 0xFC00FC01u;
        memcpy(&blocks[b * 8], &modulation, 4);
        memcpy(&blocks[b * 8 + 4], &color, 4);
    }
    out = Decode(kTexFormatPVRTC_RGBA4, 4, 4, blocks, 4, 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i * 4 + 3], 0);
    // 2 bits per texel, mode 0 with all bits set: colour B everywhere (white B over black A).
    std::vector<uint8_t> twoBit(32);
    for (int b = 0; b < 4; ++b)
    {
        const uint32_t modulation = 0xFFFFFFFFu, color = 0xFFFF8000u;
        memcpy(&twoBit[b * 8], &modulation, 4);
        memcpy(&twoBit[b * 8 + 4], &color, 4);
    }
    out = Decode(kTexFormatPVRTC_RGB2, 16, 8, twoBit, 16, 8);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[(7 * 16 + 15) * 4 + 2], 255);
}

TEST(TextureDecompressionTests, EtcIndividualDifferentialAndEacAlpha)
{
    // Individual mode: both sub-blocks 0x8 -> 136, table 0, indices 0 -> +2.
    std::vector<uint8_t> individual = {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> out = Decode(kTexFormatETC2_RGB, 4, 4, individual, 4, 4);
    EXPECT_EQ((std::vector<uint8_t>(out.begin(), out.begin() + 4)), (std::vector<uint8_t>{138, 138, 138, 255}));
    // Differential: base 16 (-> 132), no delta, index 3 (msb and lsb set) of table 0 -> -8.
    std::vector<uint8_t> differential = {0x80, 0x80, 0x80, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
    out = Decode(kTexFormatETC_RGB4, 4, 4, differential, 4, 4);
    EXPECT_EQ(out[0], 124);
    // RGBA8: EAC alpha base 100, multiplier 1, table 0, index 0 -> -3.
    std::vector<uint8_t> rgba8 = {100, 0x10, 0, 0, 0, 0, 0, 0};
    rgba8.insert(rgba8.end(), individual.begin(), individual.end());
    out = Decode(kTexFormatETC2_RGBA8, 4, 4, rgba8, 4, 4);
    EXPECT_EQ(out[3], 97);
    // Punch-through, not opaque: index 2 (msb set, lsb clear) is transparent black.
    std::vector<uint8_t> punch = {0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    out = Decode(kTexFormatETC2_RGBA1, 4, 4, punch, 4, 4);
    EXPECT_EQ((std::vector<uint8_t>(out.begin(), out.begin() + 4)), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(TextureDecompressionTests, PartialBlocksAreClippedAndNeverOverread)
{
    // A 6 x 6 ETC image is 18 bytes but covers 2 x 2 blocks; the missing bytes read as zero.
    const int size = CalculateImageSize(6, 6, kTexFormatETC2_RGB);
    ASSERT_EQ(size, 18);
    std::vector<uint8_t> exact(size_t(size), 0);
    std::vector<uint8_t> out(6 * 6 * 4 + 4, 0xEE);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 6, 6, exact.data(), 6, 6, out.data()));
    EXPECT_EQ(out[6 * 6 * 4], 0xEE);
    EXPECT_EQ(out[(5 * 6 + 5) * 4 + 3], 255);
}

TEST(TextureDecompressionTests, DxtBlocksAndUndecodableFormats)
{
    // DXT1: white and black end points, indices 0, 1, 2, 3 along the first row.
    std::vector<uint8_t> dxt1 = {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0, 0, 0};
    std::vector<uint8_t> out = Decode(kTexFormatDXT1, 4, 4, dxt1, 4, 4);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[8], 170);
    EXPECT_EQ(out[12], 85);
    uint8_t dummy[64];
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatATC_RGB4, 4, 4, dxt1.data(), 4, 4, dummy));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatASTC_RGB_4x4, 4, 4, dxt1.data(), 4, 4, dummy));
}

TEST(TextureDecompressionTests, PaddingHelpers)
{
    // Two DXT1 blocks (8 x 4) into a 16 x 8 destination: one row of 4 blocks, then a zero row.
    std::vector<uint8_t> source(16, 0x11), dest(64, 0x77);
    PadCompressedBlocks(kTexFormatDXT1, source.data(), 8, 4, dest.data(), 16, 8, true);
    EXPECT_EQ(dest[15], 0x11);
    EXPECT_EQ(dest[16], 0);
    EXPECT_EQ(dest[63], 0);

    uint8_t pixels[16];
    for (int i = 0; i < 16; ++i)
        pixels[i] = uint8_t(i);
    ImageReference image(4, 4, 4, kTexFormatAlpha8, pixels);
    ExtendImageEdges(image, 3, 2);
    EXPECT_EQ(pixels[3], 2);
    EXPECT_EQ(pixels[7], 6);
    EXPECT_EQ(pixels[8], 4);
    EXPECT_EQ(pixels[11], 6);
    EXPECT_EQ(pixels[15], 6);
}
} // namespace
