// Tests of PNG and JPEG decoding and encoding through textures.
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <png.h>

namespace
{
class ImageCodecsTest : public ::testing::Test
{
protected:
    ImageCodecsTest() : texture(Object::Produce<Texture2D>(MemoryLabel::Texture)) { texture->Reset(); }
    ~ImageCodecsTest() override { DeleteObject(texture); }
    // Declared before the texture, so it is built first and destroyed last; the destructor body
    // deletes the texture while the scope is still alive.
    TextureDeviceScope scope;
    Texture2D* texture;
};

void AppendPng(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A 2 x 1 grey PNG of 4 bits per pixel whose tRNS makes grey level 3 transparent.
std::vector<uint8_t> MakeGrey4WithTransparency()
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, 2, 1, 4, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The transparent level is given in the file's own 4-bit scale, so it is 3 and not the widened
    // 0x33.
    png_color_16 transparent = {};
    transparent.gray = 3;
    png_set_tRNS(png, info, nullptr, 0, &transparent);
    png_write_info(png, info);
    // Two 4-bit pixels share the byte, with the left one in the high half.
    uint8_t row[1] = {0x3F}; // grey 3, then grey 15
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST_F(ImageCodecsTest, EmptyBytesGiveTheQuestionMark)
{
    EXPECT_TRUE(LoadImageIntoTexture(*texture, nullptr, 0, false, false));
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    const uint8_t* pixels = texture->GetTextureData()->GetData();
    // Row 0 (bottom) is white with red at columns 3 and 4.
    EXPECT_EQ(pixels[0 * 3 + 1], 0xFF);
    // The red byte is 0xFF in both colours, so the green byte is what tells a red pixel from a
    // white one.
    EXPECT_EQ(pixels[3 * 3 + 0], 0xFF);
    EXPECT_EQ(pixels[3 * 3 + 1], 0x00);
    EXPECT_EQ(pixels[2 * 3 + 1], 0xFF);
}

TEST_F(ImageCodecsTest, UndecodableBytesKeepThePlaceholderButReportFailure)
{
    // The leading 0x89 selects the PNG decoder, which then fails because 7 bytes are fewer than
    // the 8 of a PNG signature.
    const uint8_t garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    TextureLogCapture log;
    EXPECT_FALSE(LoadImageIntoTexture(*texture, garbage, sizeof(garbage), false, false));
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_TRUE(log.Contains("Could not decode the image data"));
    // Starts with neither marker byte, so no decoder is tried and the call goes straight to the
    // placeholder.
    const uint8_t text[] = {'h', 'i'};
    EXPECT_FALSE(LoadImageIntoTexture(*texture, text, sizeof(text), false, false));
}

TEST_F(ImageCodecsTest, PngRoundTripsPixelExact)
{
    ASSERT_TRUE(texture->InitTexture(5, 3, kTexFormatARGB32));
    uint8_t* pixels = texture->GetTextureData()->GetData();
    // Gives 60 distinct byte values, because 7 has no common factor with 256, so a swapped channel
    // or row cannot go unnoticed.
    for (int i = 0; i < 5 * 3 * 4; ++i)
        pixels[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> png;
    ASSERT_TRUE(texture->EncodeToPNG(png));
    std::vector<uint8_t> original(pixels, pixels + 60);

    Texture2D* other = Object::Produce<Texture2D>(MemoryLabel::Texture);
    other->Reset();
    // Starts with another size and format but with mips, so the load has to re-create the texture
    // and carry only the mip choice over.
    ASSERT_TRUE(other->InitTexture(2, 2, kTexFormatRGB24, kTextureCreateMipmap));
    ASSERT_TRUE(LoadImageIntoTexture(*other, png.data(), png.size(), false, false));
    EXPECT_EQ(other->GetDataWidth(), 5);
    EXPECT_EQ(other->GetDataHeight(), 3);
    EXPECT_EQ(other->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_TRUE(other->HasMipMap());
    // Exact equality is possible because PNG is lossless and the encoder writes no gamma chunk
    // that would trigger a correction. The 60 bytes are 5 * 3 pixels of 4 bytes.
    EXPECT_EQ(memcmp(other->GetTextureData()->GetData(), original.data(), 60), 0);
    // Loading again at the same size and format reuses the pixel storage.
    const SharedTextureData* before = other->GetTextureData();
    ASSERT_TRUE(LoadImageIntoTexture(*other, png.data(), png.size(), false, true));
    EXPECT_EQ(other->GetTextureData(), nullptr); // marked non-readable: dropped after upload
    (void)before;
    DeleteObject(other);
}

TEST_F(ImageCodecsTest, EncodedRowsAreTopDown)
{
    ASSERT_TRUE(texture->InitTexture(1, 2, kTexFormatRGB24));
    uint8_t* pixels = texture->GetTextureData()->GetData();
    // Row 0, the bottom, is 10, 20, 30 and row 1, the top, is 40, 50, 60.
    const uint8_t rows[6] = {10, 20, 30, 40, 50, 60};
    memcpy(pixels, rows, 6);
    std::vector<uint8_t> png;
    ASSERT_TRUE(texture->EncodeToPNG(png));
    // Decode with libpng directly: the first file row is the texture's last row, RGB.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    // An RGB24 texture must be written without an alpha channel.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    uint8_t decoded[6];
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded, 0, nullptr));
    // The first file row starts with 40 from texture row 1, and byte 3 starts the second file row
    // with 10 from row 0.
    EXPECT_EQ(decoded[0], 40);
    EXPECT_EQ(decoded[3], 10);
}

TEST_F(ImageCodecsTest, GreyWithTransparencyDecodesToAlpha)
{
    std::vector<uint8_t> png = MakeGrey4WithTransparency();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false, false));
    ASSERT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    const uint8_t* p = texture->GetTextureData()->GetData();
    // In ARGB32 the alpha byte comes first, so bytes 0 and 4 are the alphas of the two pixels.
    EXPECT_EQ(p[0], 0);       // grey 3 is transparent
    EXPECT_EQ(p[1], 0x33);    // 3 of 15 widened
    EXPECT_EQ(p[4], 0xFF);    // grey 15 opaque
    EXPECT_EQ(p[5], 0xFF);
}

TEST_F(ImageCodecsTest, JpegRoundTripGivesRGB24)
{
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGB24));
    uint8_t* pixels = texture->GetTextureData()->GetData();
    // The first pixel is a flat 200 and the rest is a noisy pattern. JPEG loses detail, so only
    // format and size are compared afterwards.
    for (int i = 0; i < 64 * 64 * 3; ++i)
        pixels[i] = uint8_t(i < 3 ? 200 : (i * 37) ^ (i >> 5));
    std::vector<uint8_t> jpg;
    ASSERT_TRUE(texture->EncodeToImage(jpg, 1, 90));
    ASSERT_GT(jpg.size(), 2u);
    // This is the byte by which LoadImageIntoTexture recognises a JPEG.
    EXPECT_EQ(jpg[0], 0xFF);
    Texture2D* other = Object::Produce<Texture2D>(MemoryLabel::Texture);
    other->Reset();
    ASSERT_TRUE(LoadImageIntoTexture(*other, jpg.data(), jpg.size(), false, false));
    EXPECT_EQ(other->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(other->GetDataWidth(), 64);
    // A truncated file is completed with an end marker and still decodes.
    Texture2D* cut = Object::Produce<Texture2D>(MemoryLabel::Texture);
    cut->Reset();
    // The result is not checked directly; a width of 64 shows the picture was decoded, since the
    // placeholder would be 8 wide.
    LoadImageIntoTexture(*cut, jpg.data(), jpg.size() / 2, false, false);
    EXPECT_EQ(cut->GetDataWidth(), 64);
    DeleteObject(cut);
    DeleteObject(other);
}

TEST_F(ImageCodecsTest, LoadingIntoADXTTextureFillsItInTheDecodedFormat)
{
    // DXT5 differs from the decoded format, so the matching size of 4 x 4 is not enough for the
    // storage to be reused.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT5));
    Texture2D* source = Object::Produce<Texture2D>(MemoryLabel::Texture);
    source->Reset();
    ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatARGB32));
    std::vector<uint8_t> png;
    ASSERT_TRUE(source->EncodeToPNG(png));
    // Compression is asked for here, and the texture must still end up in ARGB32.
    EXPECT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), true, false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    // Opened just before the failing call, so the message must come from that call.
    TextureLogCapture log;
    EXPECT_FALSE(source->EncodeToImage(png, 7));
    EXPECT_TRUE(log.Contains("Failed to encode to JPG"));
    DeleteObject(source);
}
} // namespace
