// Tests of formats and sizes, image views, the blitter and the image operations.
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageBlitter.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
TEST(TextureFormatTests, ImageSizesOfEveryFamily)
{
    struct Case { int w, h, format, bytes; };
    // Block formats round up: a 1x1 DXT1 is one block of 8 bytes, and a 5x5 ASTC is 2 x 2 blocks
    // of 16, or 64. ETC_RGB4 is expected to count pixels instead, 36 * 4 bits = 18 bytes, with 8
    // as its least size. The 3x2 RGB24 case has 18 bytes, so rows are not padded.
    const Case cases[] = {
        {1, 1, kTexFormatDXT1, 8},        {1, 1, kTexFormatDXT5, 16},     {1, 1, kTexFormatPVRTC_RGB2, 32},
        {1, 1, kTexFormatPVRTC_RGB4, 32}, {1, 1, kTexFormatETC_RGB4, 8},  {1, 1, kTexFormatETC2_RGBA8, 16},
        {6, 6, kTexFormatETC_RGB4, 18},   {5, 5, kTexFormatASTC_RGB_4x4, 64}, {3, 2, kTexFormatRGB24, 18},
        {4, 4, kTexFormatRG16, 32},       {5, 5, kTexFormatASTC_RGBA_4x4, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.w, c.h, c.format), c.bytes) << c.format << " " << c.w << "x" << c.h;
    // The larger side decides and is halved, rounding down, until it is 1: 300, 150, 75, 37, 18,
    // 9, 4, 2, 1 makes 9 levels. A size of zero has none.
    EXPECT_EQ(CalculateMipMapCount(300, 1, 1), 9);
    EXPECT_EQ(CalculateMipMapCount(1024, 1, 1), 11);
    EXPECT_EQ(CalculateMipMapCount(256, 128, 1), 9);
    EXPECT_EQ(CalculateMipMapCount(0, 0, 0), 0);
    // Levels of 4x4, 2x2 and 1x1 at 4 bytes per pixel: 64 + 16 + 4 = 84.
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32), 84);
    // A format number can have a pixel size and still not be valid for a texture, so the size does
    // not prove validity.
    EXPECT_EQ(GetBytesPerPixel(23), 12);
    EXPECT_FALSE(IsValidTextureFormat(23));
    EXPECT_TRUE(IsValidTextureFormat(22));
    EXPECT_FALSE(IsValidTextureFormat(37));
    EXPECT_EQ(GetTextureBlockSize(kTexFormatPVRTC_RGB4), 1);
    EXPECT_EQ(GetTextureBlockSize(kTexFormatETC2_RGB), 4);
    EXPECT_EQ(GetTextureFormatMinimumSize(kTexFormatPVRTC_RGBA2), 16);
}

// Sizes of the shapes a stored texture may claim, up to 16384 on a side and past it: in 64 bits,
// a size past that range held at INT64_MAX, a negative side holding nothing.
TEST(TextureFormatTests, SizesOfLargeShapesDoNotWrap)
{
    struct Case { int w, h, format; bool mips; int64_t bytes; };
    // The first case is 2^28 pixels of 16 bytes, which is 2^32 and would be 0 in 32 bits. With
    // mips the 15 levels hold 357913941 pixels, times 16. The largest RGBAFloat shape would need
    // about 2^66 bytes and is held at the limit, while the DXT5 one has 2^29 blocks a side and
    // comes to 2^62, which still fits.
    const Case cases[] = {
        {16384, 16384, kTexFormatRGBAFloat, false, int64_t(1) << 32},
        {16384, 16384, kTexFormatRGBAFloat, true, 5726623056},
        {16384, 16384, kTexFormatRGBA32, false, int64_t(1) << 30},
        {13363, 204816, kTexFormatRGBAFloat, false, int64_t(13363) * 204816 * 16},
        {16384, 16384, kTexFormatPVRTC_RGBA4, false, int64_t(1) << 27},
        {16384, 16384, kTexFormatETC2_RGBA8, false, int64_t(1) << 28},
        {16384, 16384, kTexFormatASTC_RGBA_4x4, false, int64_t(1) << 28},
        {16384, 16384, kTexFormatRG16, false, int64_t(1) << 29},
        {INT32_MAX, INT32_MAX, kTexFormatRGBAFloat, false, INT64_MAX},
        {INT32_MAX, INT32_MAX, kTexFormatPVRTC_RGBA4, false, INT64_MAX},
        {INT32_MAX, INT32_MAX, kTexFormatDXT5, false, int64_t(536870912) * 536870912 * 16},
        {-8, 4, kTexFormatRGBA32, false, 0},
        {-8, -8, kTexFormatDXT1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mips ? CalculateImageMipMapSize(c.w, c.h, c.format) : CalculateImageSize(c.w, c.h, c.format),
                  c.bytes)
            << c.format << " " << c.w << "x" << c.h << (c.mips ? " with mips" : "");
    EXPECT_EQ(ComputeTextureRowBytes(INT32_MAX, kTexFormatRGBAFloat), int64_t(INT32_MAX) * 16);
    // A stored level count may be anything: the 1x1 levels at its end are counted, not walked.
    EXPECT_EQ(CalculateMipChainSize(2, 1, kTexFormatRGBA32, INT32_MAX), 8 + int64_t(INT32_MAX - 1) * 4);
    // The first level alone is 2^60 pixels of 16 bytes, or 2^64, so the sum must stop at the
    // limit.
    EXPECT_EQ(CalculateMipChainSize(1 << 30, 1 << 30, kTexFormatRGBAFloat, 40), INT64_MAX);
}

TEST(ImageTests, ViewsOfNonImageFormatsOrNoSizeAreEmpty)
{
    uint8_t memory[64];
    // Size, stride and memory are all usable here, so the format alone must make the view invalid.
    for (int format : {9, 10, 22})
        EXPECT_FALSE(ImageReference(2, 2, 8, format, memory).IsValid()) << format;
    EXPECT_FALSE(ImageReference(0, 2, 8, kTexFormatRGBA32, memory).IsValid());
    EXPECT_TRUE(ImageReference(2, 2, 8, kTexFormatRGBA32, memory).IsValid());
}

TEST(ImageTests, AnImageWhoseRowPassesTheInt32RangeOwnsNoBuffer)
{
    // 268435455 pixels of 16 bytes make a row of 4294967280 bytes, about twice what an int32
    // holds.
    Image wide(INT32_MAX / 8, 1, kTexFormatRGBAFloat);
    EXPECT_EQ(wide.GetImageData(), nullptr);
    EXPECT_EQ(wide.GetRowBytes(), 0);
    Image image(4, 4, kTexFormatRGBA32);
    // The same limit through a resize: 1073741823 * 4 bytes is too long a row. The image must drop
    // its old buffer and still accept a usable size afterwards.
    image.ResizeBuffer(INT32_MAX / 2, 1, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), nullptr);
    image.ResizeBuffer(2, 2, kTexFormatRGBA32, false);
    EXPECT_NE(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetRowBytes(), 8);
}

TEST(ImageTests, ClipMovesNegativeOriginsToTheEdge)
{
    Image image(10, 10, kTexFormatRGBA32);
    // The origin -3 becomes 0 while the width stays 5, so the clip moves instead of shrinking to
    // 2. The height of 20 is cut to the 8 rows left above row 2.
    ImageReference clip = ClipImage(image, -3, 2, 5, 20);
    EXPECT_EQ(clip.GetWidth(), 5);
    EXPECT_EQ(clip.GetHeight(), 8);
    EXPECT_EQ(clip.GetImageData(), image.GetImageData() + 2 * image.GetRowBytes());
}

TEST(ImageTests, SetPixelAddressingAndRounding)
{
    Image image(4, 1, kTexFormatRGBA32);
    memset(image.GetImageData(), 0, 16);
    const ColorRGBA red(1, 0, 0, 1);
    // With false the coordinate wraps, so -1 in a width of 4 is pixel 3, whose red byte is at 12.
    SetImagePixel(image, -1, 0, false, red);
    EXPECT_EQ(image.GetImageData()[12], 255);
    // With true the coordinate is clamped, so -1 is pixel 0. The value 0.5 * 255 = 127.5 rounds up
    // to 128.
    SetImagePixel(image, -1, 0, true, ColorRGBA(0.5f, 0, 0, 1));
    EXPECT_EQ(image.GetImageData()[0], 128);
    // Clamps both ways at once: x = 7 becomes pixel 3, 1.2 becomes 255 and -0.1 becomes 0.
    SetImagePixel(image, 7, 0, true, ColorRGBA(1.2f, 0.5f, -0.1f, 1));
    const uint8_t expected[4] = {255, 128, 0, 255};
    EXPECT_EQ(memcmp(image.GetImageData() + 12, expected, 4), 0);
}

TEST(ImageTests, ResizeBufferKeepsOrReallocates)
{
    Image image(8, 8, kTexFormatRGBA32);
    uint8_t* before = image.GetImageData();
    // The smaller image needs 64 of the 256 bytes already owned, so the pointer must not change.
    image.ResizeBuffer(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), before);
    image.ResizeBuffer(8, 8, kTexFormatRGBA32, false);
    // The pointer is not compared after this call, because a new block may get the same address as
    // the old one.
    image.ResizeBuffer(4, 4, kTexFormatRGBA32, true);
    EXPECT_EQ(image.GetRowBytes(), 16);
    EXPECT_TRUE(image.IsValid());
}

// One pixel of a source format blitted into a destination format, unscaled or scaled 1x1 -> 2x1.
std::vector<uint8_t> BlitOne(int srcFormat, const void* srcPixel, int dstFormat, int mode = kImageBlitCopy, int dstWidth = 1)
{
    const int sb = GetBytesPerPixel(srcFormat), db = GetBytesPerPixel(dstFormat);
    // Each buffer has 16 spare bytes behind its pixels. The destination starts as 0xAB, so a pixel
    // the blit does not write keeps that value.
    std::vector<uint8_t> src(sb + 16), dst(size_t(db) * dstWidth + 16, 0xAB);
    memcpy(src.data(), srcPixel, sb);
    ImageReference s(1, 1, sb, srcFormat, src.data());
    ImageReference d(dstWidth, 1, db * dstWidth, dstFormat, dst.data());
    d.BlitImage(s, mode);
    // Keeps the first pixel only, so a scaled 2x1 result is judged by its left pixel.
    dst.resize(db);
    return dst;
}

TEST(ImageBlitterTests, IntegerConversionsRepeatFieldBits)
{
    const uint16_t white565 = 0xFFFF;
    EXPECT_EQ(BlitOne(kTexFormatRGB565, &white565, kTexFormatBGRA32), (std::vector<uint8_t>{255, 255, 255, 255}));
    // The fields are red 16, green 32 and blue 16. Repeating the top bits in the low ones widens
    // 10000 to 10000100, or 0x84, and 100000 to 10000010, or 0x82.
    const uint16_t mid = 0x8410;
    EXPECT_EQ(BlitOne(kTexFormatRGB565, &mid, kTexFormatBGR24), (std::vector<uint8_t>{0x84, 0x82, 0x84}));
    // Scaled at the same time: no repetition.
    EXPECT_EQ(BlitOne(kTexFormatRGB565, &mid, kTexFormatBGR24, kImageBlitScale, 2), (std::vector<uint8_t>{0x80, 0x80, 0x80}));
    const uint8_t rgb[3] = {10, 20, 30};
    // The high byte of the little-endian pixel has alpha in its top half. A source without alpha
    // must count as opaque, here and in the Alpha8 case below.
    EXPECT_EQ(BlitOne(kTexFormatRGB24, rgb, kTexFormatARGB4444)[1] >> 4, 0xF);
    EXPECT_EQ(BlitOne(kTexFormatRGB24, rgb, kTexFormatAlpha8), (std::vector<uint8_t>{0xFF}));
    const uint8_t a = 77;
    EXPECT_EQ(BlitOne(kTexFormatAlpha8, &a, kTexFormatRGBA32), (std::vector<uint8_t>{0, 0, 0, 77}));
    // The alpha nibble is widened differently by target: Alpha8 gets 0xF0 with low bits of zero,
    // whereas RGBA32 gets the repeated 0xFF.
    const uint16_t argb4444 = 0xF000;
    EXPECT_EQ(BlitOne(kTexFormatARGB4444, &argb4444, kTexFormatAlpha8), (std::vector<uint8_t>{0xF0}));
    EXPECT_EQ(BlitOne(kTexFormatARGB4444, &argb4444, kTexFormatRGBA32)[3], 0xFF);
    // The dedicated ARGB4444 -> BGRA32 scaling routine repeats alpha but not colour.
    const uint16_t half4444 = 0x8888;
    std::vector<uint8_t> scaled = BlitOne(kTexFormatARGB4444, &half4444, kTexFormatBGRA32, kImageBlitScale, 2);
    EXPECT_EQ(scaled, (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x88}));
    // Round trip RGBA32 -> RGB565 -> RGBA32 keeps the top bits.
    const uint8_t rgba[4] = {0xFF, 0x80, 0x08, 0x40};
    std::vector<uint8_t> packed = BlitOne(kTexFormatRGBA32, rgba, kTexFormatRGB565);
    // Red 0xFF gives 31 << 11 = 0xF800, green 0x80 gives 32 << 5 = 0x0400 and blue 0x08 gives 1.
    // Alpha has no field and is lost.
    EXPECT_EQ(packed[0] | packed[1] << 8, 0xFC01);
}

TEST(ImageBlitterTests, CommonPairRoutinesMatchTheGenericConverter)
{
    const int formats[] = {kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32,
                           kTexFormatRGB565, kTexFormatBGR24, kTexFormatRGBA4444, kTexFormatBGRA32, kTexFormatRG16};
    // Room for 64 pixels of the widest format in the list, 4 bytes each. Every source format reads
    // the same patterned bytes.
    std::vector<uint8_t> source(64 * 4 + 16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 37 + (i >> 3) * 11);
    for (int from : formats)
        for (int to : formats)
        {
            const int sb = GetBytesPerPixel(from), db = GetBytesPerPixel(to);
            ImageReference s(64, 1, 64 * sb, from, source.data());
            // Both buffers start as zeros and are compared whole, with the spare bytes, so a
            // routine that writes past the 64 pixels where the other does not is caught too.
            std::vector<uint8_t> fast(64 * db + 16, 0), generic(64 * db + 16, 0);
            ImageReference(64, 1, 64 * db, to, fast.data()).BlitImage(s, kImageBlitCopy);
            // The switch is global and must be turned off again, or the next pair's fast result
            // would come from the generic converter as well.
            SetBlitterGenericRowsForTests(true);
            ImageReference(64, 1, 64 * db, to, generic.data()).BlitImage(s, kImageBlitCopy);
            SetBlitterGenericRowsForTests(false);
            EXPECT_EQ(fast, generic) << from << " -> " << to;
        }
}

TEST(ImageBlitterTests, FloatAndHalfPaths)
{
    const uint8_t a = 51;
    std::vector<uint8_t> f = BlitOne(kTexFormatAlpha8, &a, kTexFormatRGBAFloat);
    float values[4];
    memcpy(values, f.data(), 16);
    EXPECT_EQ(values[0], 0.0f);
    // Bytes are scaled by 1/255, so 51 becomes 0.2. The colour channels that Alpha8 lacks become
    // 0.
    EXPECT_FLOAT_EQ(values[3], 51 * 0.003921569f);
    const uint8_t rgb[3] = {255, 0, 0};
    // A source without alpha gives an alpha of 1.0, the float form of opaque.
    memcpy(values, BlitOne(kTexFormatRGB24, rgb, kTexFormatRGBAFloat).data(), 16);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[3], 1.0f);
    const float in[4] = {0.5f, -1.0f, 2.0f, 1.0f};
    std::vector<uint8_t> half = BlitOne(kTexFormatRGBAFloat, in, kTexFormatRGBAHalf);
    uint16_t h[4];
    memcpy(h, half.data(), 8);
    // 0.5 is 2^-1, so its biased exponent is 14 and 14 << 10 = 0x3800. For -1 the exponent is 15,
    // giving 0x3C00, plus the sign bit 0x8000.
    EXPECT_EQ(h[0], 0x3800);
    EXPECT_EQ(h[1], 0xBC00);
    // Going to bytes clamps first: -1 becomes 0, 2 becomes 255 and 0.5 * 255 = 127.5 rounds to
    // 128. The half target above keeps the -1.
    EXPECT_EQ(BlitOne(kTexFormatRGBAFloat, in, kTexFormatRGBA32), (std::vector<uint8_t>{128, 0, 255, 255}));
}

TEST(ImageBlitterTests, HalfImagesAreNeverScaled)
{
    // The source is all zeros and the destination 0x5A, so any write would show.
    std::vector<uint8_t> src(2 * 8 + 16, 0), dst(8 + 16, 0x5A);
    ImageReference s(2, 1, 16, kTexFormatRGBAHalf, src.data());
    ImageReference d(1, 1, 8, kTexFormatRGBAHalf, dst.data());
    d.BlitImage(s, kImageBlitBilinearScale);
    EXPECT_EQ(dst[0], 0x5A);
}

TEST(ImageBlitterTests, BilinearWeights)
{
    const uint8_t two[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    uint8_t one[4 + 16];
    ImageReference s(2, 1, 8, kTexFormatBGRA32, const_cast<uint8_t*>(two));
    ImageReference d(1, 1, 4, kTexFormatBGRA32, one);
    // The single output pixel lies midway between 0 and 255, and 127.5 is cut to 127.
    d.BlitImage(s, kImageBlitBilinearScale);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(one[c], 127);
    uint8_t four[16 + 16];
    ImageReference wide(4, 1, 16, kTexFormatBGRA32, four);
    wide.BlitImage(s, kImageBlitBilinearScale);
    // The four samples run from the first source pixel to the second in steps of one third. The
    // exact values 85, 170 and 255 come out one lower, because the fixed-point step and the result
    // are truncated.
    const uint8_t expected[4] = {0, 84, 169, 254};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four[i * 4], expected[i]) << i;
    // The generic filter (RGBA32) gives the same for whole bytes.
    ImageReference s32(2, 1, 8, kTexFormatRGBA32, const_cast<uint8_t*>(two));
    ImageReference d32(1, 1, 4, kTexFormatRGBA32, one);
    d32.BlitImage(s32, kImageBlitBilinearScale);
    EXPECT_EQ(one[0], 127);
}

TEST(ImageBlitterTests, HalfConversion)
{
    struct Case { float value; uint16_t half; };
    // 65520, 1 + 1/2048 and 2^-25 each lie exactly halfway between two half values and are
    // expected to take the larger one, which for 65520 is infinity, 0x7C00. The tiny negative
    // number becomes plain zero without its sign bit.
    const Case cases[] = {{1.0f, 0x3C00}, {-2.0f, 0xC000}, {65504.0f, 0x7BFF}, {65520.0f, 0x7C00},
                          {1.0f + 1.0f / 2048.0f, 0x3C01}, {std::ldexp(1.0f, -25), 0x0001},
                          {-std::ldexp(1.0f, -30), 0x0000}, {0.0f, 0x0000}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalfRounding(c.value), c.half) << c.value;
    // The NaN is built from its bits, and the expected result is the same pattern as infinity.
    uint32_t nanBits = 0x7F800001u;
    float nan;
    memcpy(&nan, &nanBits, 4);
    EXPECT_EQ(FloatToHalfRounding(nan), 0x7C00);
    // Covers the edges of the half range: the smallest and largest subnormals, 1, the largest
    // finite value and the negative normal nearest to zero. Each must survive the trip through
    // float.
    for (uint32_t h : {0x0001u, 0x3C00u, 0x7BFFu, 0x8400u, 0x03FFu})
        EXPECT_EQ(FloatToHalfRounding(HalfToFloat(uint16_t(h))), h);
    uint16_t truncated;
    // Rounding would give 2.0, or 0x4000, as 1.9999 is nearer to it than to 1.99902. Truncation
    // has to stay at 0x3FFF.
    const float nearlyTwo = 1.9999f;
    FloatToHalfArray(&nearlyTwo, &truncated, 1);
    EXPECT_EQ(truncated, 0x3FFF);
}

TEST(ImageOperationsTests, CopyMeetsAtTheTopLeft)
{
    Image source(4, 4, kTexFormatRGBA32), dest(8, 2, kTexFormatRGBA32);
    memset(source.GetImageData(), 1, 64);
    memset(dest.GetImageData(), 9, 64);
    // The sizes overlap in 4 columns and 2 rows, so in row 1 bytes 0 to 15 are copied and the byte
    // at 16 keeps its 9.
    dest.BlitImage(source, kImageBlitCopy);
    EXPECT_EQ(dest.GetRowPtr(1)[15], 1);
    EXPECT_EQ(dest.GetRowPtr(1)[16], 9);
}

TEST(ImageOperationsTests, BlitAtClipsToTheDestination)
{
    Image source(4, 4, kTexFormatAlpha8), dest(8, 5, kTexFormatAlpha8);
    for (int i = 0; i < 16; ++i)
        source.GetImageData()[i] = uint8_t(i);
    memset(dest.GetImageData(), 0xEE, 40);
    // Source columns 2 and 3 land on columns 0 and 1, and source rows 0 and 1 on rows 3 and 4; the
    // rest falls outside. Source values are y * 4 + x, so row 3 starts with 2 and row 4 with 6.
    BlitImageAt(dest, -2, 3, source);
    EXPECT_EQ(dest.GetRowPtr(3)[0], 2);
    EXPECT_EQ(dest.GetRowPtr(3)[1], 3);
    EXPECT_EQ(dest.GetRowPtr(4)[0], 6);
    EXPECT_EQ(dest.GetRowPtr(3)[2], 0xEE);
    EXPECT_EQ(dest.GetRowPtr(2)[0], 0xEE);
    Image untouched(8, 5, kTexFormatAlpha8);
    memset(untouched.GetImageData(), 0xEE, 40);
    // An x equal to the width leaves no overlap, so nothing may be written.
    BlitImageAt(untouched, 8, 0, source);
    EXPECT_EQ(untouched.GetImageData()[7], 0xEE);
}

TEST(ImageOperationsTests, FlipKeepsBytesBeyondTheRow)
{
    uint8_t memory[3 * 6];
    for (int i = 0; i < 18; ++i)
        memory[i] = uint8_t(i);
    // Each row shows 2 pixels of 2 bytes within a stride of 6, which leaves 2 bytes of padding.
    // Bytes 0 to 3 change places with 12 to 15, while the padding and the middle row stay.
    ImageReference view(2, 3, 6, kTexFormatRGB565, memory);
    FlipImageY(view);
    const uint8_t expected[18] = {12, 13, 14, 15, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 16, 17};
    EXPECT_EQ(memcmp(memory, expected, 18), 0);
}

TEST(ImageOperationsTests, ClearRespectsFieldsAndFlags)
{
    const uint8_t orange[4] = {255, 128, 0, 255};
    Image rgb565(2, 1, kTexFormatRGB565);
    ClearImage(rgb565, orange, kClearImageColor);
    uint16_t w;
    memcpy(&w, rgb565.GetImageData(), 2);
    // 255 gives 31 << 11 = 0xF800 and 128 gives 32 << 5 = 0x0400, which add up to 0xFC00.
    EXPECT_EQ(w, 0xFC00);
    Image argb(1, 1, kTexFormatARGB4444);
    uint16_t pixel = 0x1234;
    memcpy(argb.GetImageData(), &pixel, 2);
    const uint8_t alpha80[4] = {0, 0, 0, 0x80};
    // Only the alpha nibble may change: 0x80 is cut to 8, and the colour nibbles 234 remain.
    ClearImage(argb, alpha80, kClearImageAlpha);
    memcpy(&w, argb.GetImageData(), 2);
    EXPECT_EQ(w, 0x8234);
    Image a8(1, 1, kTexFormatAlpha8);
    const uint8_t colour[4] = {1, 2, 3, 99};
    // Alpha8 has no colour fields, so with both flags set only the fourth component, 99, is
    // stored.
    ClearImage(a8, colour, kClearImageColor | kClearImageAlpha);
    EXPECT_EQ(a8.GetImageData()[0], 99);
}

TEST(ImageOperationsTests, ReformatToTheSameShapeDoesNothing)
{
    Image image(4, 4, kTexFormatRGBA32);
    uint8_t* before = image.GetImageData();
    // The pointer must stay the same, even though a scaling mode is given.
    image.ReformatImage(4, 4, kTexFormatRGBA32, kImageBlitBilinearScale);
    EXPECT_EQ(image.GetImageData(), before);
    image.ReformatImage(2, 2, kTexFormatRGB24, kImageBlitBilinearScale);
    EXPECT_EQ(image.GetRowBytes(), 6);
}

TEST(ImageOperationsTests, MipChainsOf2DAndVolumes)
{
    // The levels 4x2, 2x1 and 1x1 take 32, 8 and 4 bytes, so they start at offsets 0, 32 and 40.
    std::vector<uint8_t> chain(CalculateImageMipMapSize(4, 2, kTexFormatRGBA32) + 16, 0);
    // Only red is set: 0 in the bottom row and 200 in the top one, so each 2x2 block averages (0 +
    // 0 + 200 + 200) / 4 = 100.
    for (int i = 0; i < 8; ++i)
        chain[i * 4] = uint8_t(i < 4 ? 0 : 200);
    CreateMipMapChain(chain.data(), 4, 2, 1, kTexFormatRGBA32);
    EXPECT_EQ(chain[32], 100); // 2x1 level: average of the 2x2 block at the left
    EXPECT_EQ(chain[40], 100); // 1x1 level
    // A 4x4x3 volume of Alpha8: slices 0 and 1 average; slice 2 is ignored.
    std::vector<uint8_t> volume(16 * 3 + 4 + 1 + 16, 0);
    memset(volume.data(), 100, 16);
    memset(volume.data() + 16, 50, 16);
    memset(volume.data() + 32, 255, 16);
    CreateMipMapChain(volume.data(), 4, 4, 3, kTexFormatAlpha8);
    // The next level starts after 3 slices of 16 bytes and has a depth of 1. (100 + 50) / 2 = 75,
    // and the 255 of slice 2 would raise it if it took part.
    EXPECT_EQ(volume[48], 75);
}
} // namespace
