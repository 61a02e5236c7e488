// Encoding round trips through the engine's own decoders: DXT1/3/5 at block-aligned, ragged and
// one-texel sizes, within a tolerance of the source; formats without an encoder write nothing.
#include "Runtime/Graphics/Image/TextureCompression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

namespace
{
// Two-colour cells of 4 texels beside a smooth gradient, alpha falling across the image.
std::vector<uint8_t> Pattern(int width, int height)
{
    // The product is taken in size_t from the first factor on, so it is not computed in int.
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // Cells line up with the 4 x 4 blocks, so red and blue are constant inside a block and
            // only green and alpha vary there. Texels 0 to 3 of the first row are unlit (red 20,
            // blue 200), texels 4 to 7 lit (red 230, blue 40).
            const bool lit = ((x / 4 + y / 4) & 1) != 0;
            p[0] = lit ? 230 : 20;
            // The divisor is at least 1, so a one-texel image gives green 0 and, below, alpha 255
            // instead of dividing by zero. At width 6, x = 1 gives 51.
            p[1] = uint8_t(255 * x / std::max(1, width - 1));
            p[2] = lit ? 40 : 200;
            p[3] = uint8_t(255 - 255 * y / std::max(1, height - 1));
        }
    return rgba;
}

TEST(TextureCompressionTests, DxtFormatsDecodeBackCloseToTheSource)
{
    struct Case
    {
        int format;
        int width, height;
        // DXT5 alpha interpolates 8 steps between a block's extremes; DXT3 stores 4 bits.
        int colourTolerance, alphaTolerance; // -1: alpha decodes opaque
    };
    const Case cases[] = {
        {kTexFormatDXT1, 16, 8, 24, -1}, {kTexFormatDXT1, 6, 5, 24, -1}, {kTexFormatDXT5, 16, 8, 24, 16},
        {kTexFormatDXT5, 6, 5, 24, 16},   {kTexFormatDXT5, 1, 1, 8, 8},   {kTexFormatDXT3, 8, 8, 24, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height);
        ASSERT_TRUE(CanCompressTextureFormat(c.format));
        const std::vector<uint8_t> source = Pattern(c.width, c.height);
        // One guard byte follows the level. For DXT1 at 6 x 5 the encoder writes 2 x 2 blocks of 8
        // bytes, so byte 32 must still be 0xCD afterwards.
        std::vector<uint8_t> blocks(size_t(CalculateImageSize(c.width, c.height, c.format)) + 1, 0xCD);
        ASSERT_TRUE(CompressTextureLevel(c.format, source.data(), c.width, c.height, blocks.data()));
        EXPECT_EQ(0xCD, blocks.back()) << "wrote past the level";
        std::vector<uint8_t> decoded(source.size());
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, blocks.data(), c.width, c.height,
                                                  decoded.data()));
        int worstColour = 0, worstAlpha = 0;
        for (size_t i = 0; i < source.size(); i += 4)
        {
            for (int k = 0; k < 3; ++k)
                worstColour = std::max(worstColour, std::abs(int(source[i + k]) - int(decoded[i + k])));
            // DXT1 is encoded as opaque, so its decoded alpha is held against 255 with no
            // tolerance, not against the falling alpha of the source.
            const int alpha = c.alphaTolerance < 0 ? 255 : source[i + 3];
            worstAlpha = std::max(worstAlpha, std::abs(alpha - int(decoded[i + 3])));
        }
        EXPECT_LE(worstColour, c.colourTolerance);
        EXPECT_LE(worstAlpha, c.alphaTolerance < 0 ? 0 : c.alphaTolerance);
    }
}

TEST(TextureCompressionTests, FormatsWithoutAnEncoderWriteNothing)
{
    const std::vector<uint8_t> source = Pattern(8, 8);
    for (int format : {int(kTexFormatPVRTC_RGBA4), int(kTexFormatPVRTC_RGB4), int(kTexFormatETC_RGB4),
                       int(kTexFormatRGBA32)})
    {
        EXPECT_FALSE(CanCompressTextureFormat(format)) << format;
        std::vector<uint8_t> out(64, 0xCD);
        EXPECT_FALSE(CompressTextureLevel(format, source.data(), 8, 8, out.data())) << format;
        // The whole buffer is compared because a false result alone would not show that the
        // encoder left the destination untouched.
        EXPECT_EQ(std::vector<uint8_t>(64, 0xCD), out) << format;
    }
}
} // namespace
