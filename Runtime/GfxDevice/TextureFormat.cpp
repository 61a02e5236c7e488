/*
 * Classifies texture formats by number and computes how many bytes images and mip chains take.
 * Plain formats use a bytes-per-pixel table; compressed ones are counted by whole blocks or by
 * bits per pixel. A mip chain is the sum of its single image sizes. Image and chain sizes use
 * 64-bit arithmetic that stops at INT64_MAX instead of wrapping, and the helpers pass that value
 * on. The functions keep no state.
 */
#include "Runtime/GfxDevice/TextureFormat.h"

#include <algorithm>
#include <climits>

namespace
{
// Values 0-59; 23 reads 12 although it is no valid format.
const int8_t kBytesPerPixel[60] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,  // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,   // 10-19
    16, 2, 0, 12, 0, 0, 0, 0, 0, 0, // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 50-59
};

// Zero means that the format is not ASTC, which CalculateImageSize uses as its test. The lookup
// relies on both enum ranges being contiguous and in the order of the table.
int AstcBlockSize(int format)
{
    static const int kSizes[6] = {4, 5, 6, 8, 10, 12};
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGB_12x12)
        return kSizes[format - kTexFormatASTC_RGB_4x4];
    if (format >= kTexFormatASTC_RGBA_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        return kSizes[format - kTexFormatASTC_RGBA_4x4];
    return 0;
}

// Sizes come from stored and outside numbers: a product past the 64-bit range saturates, so it
// matches no stored size and fits no buffer.
int64_t SaturatedProduct(int64_t a, int64_t b)
{
    // Going to the maximum is right only for non-negative operands, which the callers here ensure
    // by clamping the sides to 0.
    int64_t r;
    return __builtin_mul_overflow(a, b, &r) ? INT64_MAX : r;
}

int64_t SaturatedSum(int64_t a, int64_t b)
{
    int64_t r;
    return __builtin_add_overflow(a, b, &r) ? INT64_MAX : r;
}

int64_t AreaSize(int64_t w, int64_t h, int64_t bytes)
{
    return SaturatedProduct(SaturatedProduct(w, h), bytes);
}

// Bits per pixel to whole bytes; a saturated count stays saturated.
int64_t BitsToBytes(int64_t bits)
{
    // Without the test, the added 7 would overflow, and a saturated count divided by 8 would look
    // like a real size.
    return bits > INT64_MAX - 7 ? INT64_MAX : (bits + 7) / 8;
}
} // namespace

int GetBytesPerPixel(int format)
{
    // Block-compressed formats read 0, as do numbers outside the table.
    return format >= 0 && format < 60 ? kBytesPerPixel[format] : 0;
}

int64_t ComputeTextureRowBytes(int width, int format)
{
    // Widening before the multiplication keeps large widths from overflowing an int.
    return int64_t(width) * GetBytesPerPixel(format);
}

bool IsValidTextureFormat(int format)
{
    return (format >= 1 && format <= 22) || (format >= 30 && format <= 36) || (format >= 41 && format <= 59);
}

bool IsBlockCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 41 && format <= 59);
}

bool IsImageTextureFormat(int format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 21) || format == kTexFormatABGR32;
}

int GetTextureBlockSize(int format)
{
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatDXT3: case kTexFormatDXT5:
    case kTexFormatETC_RGB4: case kTexFormatATC_RGB4: case kTexFormatATC_RGBA8:
        return 4;
    default:
        return format >= 41 && format <= 47 ? 4 : 1;
    }
}

// The smallest side in pixels. The PVRTC values match a grid of two blocks across: 2 * 8 = 16 and
// 2 * 4 = 8.
int GetTextureFormatMinimumSize(int format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    if ((format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47))
        return 4;
    return 1;
}

bool HasAlphaTextureFormat(int format)
{
    switch (format)
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
    case 31: case 33: case 36: case 46: case 47:
        return true;
    default:
        return format >= 54 && format <= 59;
    }
}

bool IsFloatTextureFormat(int format)
{
    return format == kTexFormatARGBFloat || format == kTexFormatRFloat || format == kTexFormatRGFloat ||
           format == kTexFormatRGBAFloat;
}

bool IsHalfTextureFormat(int format)
{
    return format == kTexFormatRHalf || format == kTexFormatRGHalf || format == kTexFormatRGBAHalf;
}

// Render texture formats have their own numbering: 1 is a depth format here but not among the
// texture formats above.
bool IsDepthRTFormat(int renderTextureFormat)
{
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}

bool IsPointFilterRTFormat(int renderTextureFormat)
{
    switch (renderTextureFormat)
    {
    case 1: case 2: case 3: case 13: case 15:
        return true;
    default:
        return false;
    }
}

int64_t CalculateImageSize(int width, int height, int format)
{
    // A negative side holds no bytes.
    const int64_t w = std::max(width, 0), h = std::max(height, 0);
    switch (format)
    {
    case kTexFormatDXT3: case kTexFormatDXT5: case kTexFormatATC_RGBA8:
        // Sides round up to whole blocks: 5 x 5 takes 2 * 2 * 16 = 64 bytes.
        return AreaSize((w + 3) / 4, (h + 3) / 4, 16);
    case kTexFormatDXT1: case kTexFormatATC_RGB4:
        return AreaSize((w + 3) / 4, (h + 3) / 4, 8);
    case kTexFormatPVRTC_RGB2: case kTexFormatPVRTC_RGBA2:
        // Small images are counted as 16 x 8 pixels, so a 4 x 4 one takes 256 bits, 32 bytes. The
        // minimum also applies to a side of 0.
        return BitsToBytes(AreaSize(std::max<int64_t>(w, 16), std::max<int64_t>(h, 8), 2));
    case kTexFormatPVRTC_RGB4: case kTexFormatPVRTC_RGBA4:
        return BitsToBytes(AreaSize(std::max<int64_t>(w, 8), std::max<int64_t>(h, 8), 4));
    case kTexFormatETC_RGB4: case kTexFormatEAC_R: case kTexFormatEAC_R_SIGNED: case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        // Counted by pixels, not blocks, once a side reaches 4: 6 x 6 gives 144 bits, 18 bytes,
        // less than its four 8-byte blocks. Readers of whole blocks must allow for that.
        return BitsToBytes(AreaSize(std::max<int64_t>(w, 4), std::max<int64_t>(h, 4), 4));
    case kTexFormatEAC_RG: case kTexFormatEAC_RG_SIGNED: case kTexFormatETC2_RGBA8:
        return BitsToBytes(AreaSize(std::max<int64_t>(w, 4), std::max<int64_t>(h, 4), 8));
    case kTexFormatRG16:
        return AreaSize(w, h, 2);
    default:
        break;
    }
    // ASTC blocks take 16 bytes whatever their footprint; 13 pixels in blocks of 6 make 3 blocks.
    if (int n = AstcBlockSize(format))
        return AreaSize((w + n - 1) / n, (h + n - 1) / n, 16);
    // A format without a table entry gives size 0, not an error.
    return AreaSize(w, h, GetBytesPerPixel(format));
}

int CalculateMipMapCount(int width, int height, int depth)
{
    // The combined value has the same top bit as the largest side, so 256 x 64 x 1 gives 9 levels.
    // Zero is split off because __builtin_clz(0) is undefined.
    uint32_t all = uint32_t(width) | uint32_t(height) | uint32_t(depth);
    return all == 0 ? 0 : 32 - __builtin_clz(all);
}

int64_t CalculateMipChainSize(int width, int height, int format, int count)
{
    if (width == 0 || height == 0 || count <= 0)
        return 0;
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
    {
        // Sides halve, rounding down, and stop at 1: 5, 2, 1. The test on i keeps the shift below
        // the width of an int, past which it is undefined.
        const int w = i < 31 ? std::max(width >> i, 1) : 1, h = i < 31 ? std::max(height >> i, 1) : 1;
        const int64_t level = CalculateImageSize(w, h, format);
        if (w == 1 && h == 1)
        {
            // Every further level is 1x1 as well; a stored count may be large.
            return SaturatedSum(total, SaturatedProduct(level, int64_t(count) - i));
        }
        total = SaturatedSum(total, level);
    }
    return total;
}

int64_t CalculateImageMipMapSize(int width, int height, int format)
{
    // Covers the full chain down to 1 x 1: at 4 bytes per pixel, 4 x 4 gives 64 + 16 + 4 = 84.
    return CalculateMipChainSize(width, height, format, CalculateMipMapCount(width, height, 1));
}
