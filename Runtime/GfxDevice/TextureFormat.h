// Pixel formats of textures and images, the size arithmetic of images and mip chains, and the
// format predicates every pixel operation, decoder and device upload relies on.
#pragma once

#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatLuminanceAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatRG16 = 21,
    kTexFormatReserved22 = 22,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatABGR32 = 1000,
};

// Spare bytes after every owned image buffer, so per-pixel readers may touch one pixel past the end.
enum { kImagePaddingBytes = 16 };

int GetBytesPerPixel(int format);
int64_t ComputeTextureRowBytes(int width, int format);
bool IsValidTextureFormat(int format);
bool IsBlockCompressedTextureFormat(int format);
// Formats an image view may hold: 1-8, 13-21 and ABGR32.
bool IsImageTextureFormat(int format);
int GetTextureBlockSize(int format);
int GetTextureFormatMinimumSize(int format);
bool HasAlphaTextureFormat(int format);
bool IsFloatTextureFormat(int format);
bool IsHalfTextureFormat(int format);
bool IsDepthRTFormat(int renderTextureFormat);
bool IsPointFilterRTFormat(int renderTextureFormat);

// Sizes in 64 bits: a shape's true size, also where it does not fit 32 bits (callers that store
// or pass sizes as int32 refuse such shapes). Past the 64-bit range they saturate at INT64_MAX.
int64_t CalculateImageSize(int width, int height, int format);
int CalculateMipMapCount(int width, int height, int depth);
int64_t CalculateMipChainSize(int width, int height, int format, int count);
int64_t CalculateImageMipMapSize(int width, int height, int format);
