#include "Runtime/GfxDevice/TextureFormat.h"

#include <algorithm>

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

int AstcBlockSize(int format)
{
    static const int kSizes[6] = {4, 5, 6, 8, 10, 12};
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGB_12x12)
        return kSizes[format - kTexFormatASTC_RGB_4x4];
    if (format >= kTexFormatASTC_RGBA_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        return kSizes[format - kTexFormatASTC_RGBA_4x4];
    return 0;
}
} // namespace

int GetBytesPerPixel(int format)
{
    return format >= 0 && format < 60 ? kBytesPerPixel[format] : 0;
}

int ComputeTextureRowBytes(int width, int format)
{
    return width * GetBytesPerPixel(format);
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

int CalculateImageSize(int width, int height, int format)
{
    switch (format)
    {
    case kTexFormatDXT3: case kTexFormatDXT5: case kTexFormatATC_RGBA8:
        return ((width + 3) / 4) * ((height + 3) / 4) * 16;
    case kTexFormatDXT1: case kTexFormatATC_RGB4:
        return ((width + 3) / 4) * ((height + 3) / 4) * 8;
    case kTexFormatPVRTC_RGB2: case kTexFormatPVRTC_RGBA2:
        return (std::max(width, 16) * std::max(height, 8) * 2 + 7) / 8;
    case kTexFormatPVRTC_RGB4: case kTexFormatPVRTC_RGBA4:
        return (std::max(width, 8) * std::max(height, 8) * 4 + 7) / 8;
    case kTexFormatETC_RGB4: case kTexFormatEAC_R: case kTexFormatEAC_R_SIGNED: case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        return (std::max(width, 4) * std::max(height, 4) * 4 + 7) / 8;
    case kTexFormatEAC_RG: case kTexFormatEAC_RG_SIGNED: case kTexFormatETC2_RGBA8:
        return (std::max(width, 4) * std::max(height, 4) * 8 + 7) / 8;
    case kTexFormatRG16:
        return width * height * 2;
    default:
        break;
    }
    if (int n = AstcBlockSize(format))
        return ((width + n - 1) / n) * ((height + n - 1) / n) * 16;
    return height * ComputeTextureRowBytes(width, format);
}

int CalculateMipMapCount(int width, int height, int depth)
{
    uint32_t all = uint32_t(width) | uint32_t(height) | uint32_t(depth);
    return all == 0 ? 0 : 32 - __builtin_clz(all);
}

int CalculateMipChainSize(int width, int height, int format, int count)
{
    if (width == 0 || height == 0 || count <= 0)
        return 0;
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += CalculateImageSize(std::max(width >> i, 1), std::max(height >> i, 1), format);
    return total;
}

int CalculateImageMipMapSize(int width, int height, int format)
{
    return CalculateMipChainSize(width, height, format, CalculateMipMapCount(width, height, 1));
}
