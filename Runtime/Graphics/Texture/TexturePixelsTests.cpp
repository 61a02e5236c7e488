// Tests of Texture2D pixel access: addressing, rectangle checks and their messages, bilinear
// sampling, compressed reads and read-back rectangles.
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Drives Texture2D pixel reads and writes through small textures whose bytes can be worked out by
// hand. The fixture installs a recording device and makes one reset texture; each test then gives
// that texture a size and format, fills its bytes directly and compares what the accessors return.
// Refusals are checked by their log text, and read-backs by the rectangles the device recorded.
class TexturePixelsTest : public ::testing::Test
{
protected:
    TexturePixelsTest() : texture(Object::Produce<Texture2D>(MemoryLabel::Texture)) { texture->Reset(); }
    ~TexturePixelsTest() override { DeleteObject(texture); }
    // Declared before the texture so that the device is installed when the texture is made, and
    // still there when the destructor body deletes it.
    TextureDeviceScope scope;
    Texture2D* texture;
};

TEST_F(TexturePixelsTest, SetPixelWrapsOrClampsLikeSampling)
{
    // Four texels in one row, 16 bytes. While wrapping, x = -1 lands on texel 3, whose red is byte
    // 12; once clamped it lands on texel 0, whose green is byte 1.
    ASSERT_TRUE(texture->InitTexture(4, 1, kTexFormatRGBA32));
    memset(texture->GetTextureData()->GetData(), 0, 16);
    texture->SetPixel(0, -1, 0, ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(texture->GetTextureData()->GetData()[12], 255);
    texture->SetWrapMode(1);
    texture->SetPixel(0, -1, 0, ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(texture->GetTextureData()->GetData()[1], 255);
    TextureLogCapture log;
    texture->SetPixel(3, 0, 0, ColorRGBA());
    EXPECT_TRUE(log.Contains("SetPixel called on an undefined image (valid values are 0 - 0"));
}

TEST_F(TexturePixelsTest, RectangleChecks)
{
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    TextureLogCapture log;
    // One colour short of 4 x 4. The write must be refused as a whole, so the first byte keeps the
    // 0xCD fill.
    std::vector<ColorRGBA> colors(15);
    texture->SetPixels(0, 0, 4, 4, 15, colors.data());
    EXPECT_TRUE(log.Contains("Array size must be at least width*height"));
    EXPECT_EQ(texture->GetTextureData()->GetData()[0], 0xCD);
    ColorRGBA out[4];
    // Row 5 plus height 1 passes the 4 rows, and those are the numbers in the message.
    EXPECT_FALSE(texture->GetPixels(-2, 5, 4, 1, 0, out));
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (5 + 1 > 4)"));
    // A rectangle of zero width succeeds, since there is nothing to read.
    EXPECT_TRUE(texture->GetPixels(0, 0, 0, 3, 0, out));
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 3, out));
    EXPECT_TRUE(log.Contains("Invalid mip level"));
}

TEST_F(TexturePixelsTest, BilinearSamplingWrapsAndBlends)
{
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32));
    uint8_t* p = texture->GetTextureData()->GetData();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            uint8_t* texel = p + (y * 2 + x) * 4;
            texel[0] = x ? 255 : 0;
            texel[1] = texel[2] = 0;
            texel[3] = 255;
        }
    // Sample positions are u times the width with no half-texel shift: 0.25 * 2 = 0.5 lies midway
    // between black column 0 and red column 1, while 0.5 * 2 = 1 is column 1 itself.
    EXPECT_FLOAT_EQ(texture->GetPixelBilinear(0, 0.25f, 0.25f).r, 0.5f);
    EXPECT_FLOAT_EQ(texture->GetPixelBilinear(0, 0.5f, 0.5f).r, 1.0f);
    EXPECT_FLOAT_EQ(texture->GetPixelBilinear(0, 0.75f, 0.25f).r, 0.5f); // column 1 with wrapped column 0
    texture->SetWrapMode(1);
    // Clamped, the neighbour of column 1 is column 1 again, so no black is mixed in.
    EXPECT_FLOAT_EQ(texture->GetPixelBilinear(0, 0.75f, 0.25f).r, 1.0f);
}

TEST_F(TexturePixelsTest, RGB565ReadsAtTheRightOffset)
{
    ASSERT_TRUE(texture->InitTexture(4, 1, kTexFormatRGB565));
    // Words 1 and 2 are full red and full green. Reading from x = 1 must skip one 2-byte texel; a
    // wrong texel size would start elsewhere.
    const uint16_t words[4] = {0, 0xF800, 0x07E0, 0};
    memcpy(texture->GetTextureData()->GetData(), words, 8);
    ColorRGBA out[2];
    ASSERT_TRUE(texture->GetPixels(1, 0, 2, 1, 0, out));
    EXPECT_FLOAT_EQ(out[0].r, 1.0f);
    EXPECT_FLOAT_EQ(out[1].g, 1.0f);
    EXPECT_FLOAT_EQ(out[1].r, 0.0f);
}

TEST_F(TexturePixelsTest, CompressedLevelsDecodeOrReportAnError)
{
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT5, kTextureCreateMipmap));
    memset(texture->GetTextureData()->GetData(), 0, size_t(texture->GetTextureData()->GetDataSize()));
    TextureLogCapture log;
    std::vector<Color32> level(16);
    // Level 2 of an 8 x 8 texture is 2 x 2, yet DXT5 decodes whole 4 x 4 blocks, so the buffer
    // needs 16 pixels.
    EXPECT_FALSE(texture->GetPixels32(2, level.data(), 15));
    EXPECT_TRUE(log.Contains("insufficent pixel buffer size (15), must be at least 4 x 4"));
    EXPECT_TRUE(texture->GetPixels32(2, level.data(), 16));
    ColorRGBA block[4];
    // The rectangle covers columns and rows 3 to 4 and so touches four blocks.
    EXPECT_TRUE(texture->GetPixels(3, 3, 2, 2, 0, block));
    EXPECT_FLOAT_EQ(block[0].a, 0.0f);
    std::vector<uint8_t> png;
    EXPECT_FALSE(texture->EncodeToPNG(png));
    EXPECT_FALSE(log.Contains("Failed to encode"));

    // A block format without a decoder reports instead of handing back unset memory.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatATC_RGBA8));
    ColorRGBA one;
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, &one));
    EXPECT_TRUE(log.Contains("Unable to decompress texture data"));
}

TEST_F(TexturePixelsTest, ReadPixelsClipsItsRectangle)
{
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGB24));
    TextureLogCapture log;
    // Destination column 8 is already outside the 8-wide texture, so nothing reaches the device.
    texture->ReadPixels(0, 0, 0, 4, 4, 8, 0, false, false);
    EXPECT_TRUE(log.Contains("Trying to read pixels out of bounds"));
    EXPECT_TRUE(scope.device->readbacks.empty());
    // Three of the ten columns lie left of the source's edge, which leaves a width of 7.
    texture->ReadPixels(0, -3, 0, 10, 2, 0, 0, false, false);
    ASSERT_EQ(scope.device->readbacks.size(), 1u);
    EXPECT_EQ(scope.device->readbacks[0][2], 7);
    // A script's rectangle as wide as an int reaches: clipped at the texture's side, not wrapped.
    texture->ReadPixels(0, 0, 0, INT32_MAX, 1, 3, 0, false, false);
    // From destination column 3 there are 8 - 3 = 5 columns left. Adding 3 to INT32_MAX first
    // would overflow.
    ASSERT_EQ(scope.device->readbacks.size(), 2u);
    EXPECT_EQ(scope.device->readbacks[1][2], 5);
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32));
    texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("Unsupported texture format for ReadPixels"));
}
} // namespace
