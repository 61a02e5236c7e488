// The pixel-format blitter: copies, converts and scales pixels between any two image formats.
// Packed integer pixels go through one mask-and-shift plan; float and half pixels have their own
// paths; scaling is nearest or bilinear in 16.16 fixed point.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/FloatConversion.h"

struct PixelLayout
{
    enum
    {
        kBitsMask = 0xFFFF,
        kSingleChannel = 0x08000000u,
        kColor = 0x10000000u,
        kFloat = 0x20000000u,
        kHalf = 0x40000000u,
        kInteger = 0x80000000u,
    };
    uint32_t flags = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    // Blue, green, red, alpha.
    uint8_t channelBits[4] = {0, 0, 0, 0};
    uint8_t channelTopBit[4] = {255, 255, 255, 255};

    int GetBytesPerPixel() const { return int(flags & kBitsMask) / 8; }
    bool IsInteger() const { return (flags & kInteger) != 0; }
    bool IsFloat() const { return (flags & kFloat) != 0; }
    bool IsHalf() const { return (flags & kHalf) != 0; }
    bool operator==(const PixelLayout& o) const
    {
        return flags == o.flags && redMask == o.redMask && greenMask == o.greenMask && blueMask == o.blueMask &&
               alphaMask == o.alphaMask;
    }
    bool operator!=(const PixelLayout& o) const { return !(*this == o); }
};

struct BlitSurface
{
    uint64_t width = 0;
    uint64_t height = 0;
    int64_t rowBytes = 0;
    PixelLayout layout;
    uint8_t* data = nullptr;
};

PixelLayout MakePixelLayout(int format);
void Blit(const BlitSurface& destination, const BlitSurface& source, int mode);

// Rounds to nearest even; the per-pixel texture writers truncate instead (FloatToHalfArray).
uint16_t FloatToHalfRounding(float value);
// Tests compare the routines of common pairs with the generic converter they must match.
void SetBlitterGenericRowsForTests(bool generic);
