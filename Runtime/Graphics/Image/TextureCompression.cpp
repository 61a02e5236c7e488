#include "Runtime/Graphics/Image/TextureCompression.h"

#include <squish.h>

#include <cstring>

#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
int SquishFlags(int format)
{
    switch (format)
    {
    case kTexFormatDXT1:
        return squish::kDxt1;
    case kTexFormatDXT3:
        return squish::kDxt3;
    case kTexFormatDXT5:
        return squish::kDxt5;
    default:
        return 0;
    }
}
} // namespace

bool CanCompressTextureFormat(int format)
{
    return SquishFlags(format) != 0;
}

bool CompressTextureLevel(int format, const uint8_t* rgba, int width, int height, uint8_t* destination)
{
    const int kind = SquishFlags(format);
    if (kind == 0 || !rgba || !destination || width <= 0 || height <= 0)
        return false;
    // Block by block rather than squish::CompressImage, whose OpenMP threads would run beside our
    // own worker. Range fit: outputs are regenerated at run time, and it is exact for blocks of
    // two colours.
    const int flags = kind | squish::kColourRangeFit;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    uint8_t* out = destination;
    for (int by = 0; by < height; by += 4)
        for (int bx = 0; bx < width; bx += 4)
        {
            uint8_t block[16 * 4] = {};
            int mask = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const int px = bx + x, py = by + y;
                    if (px >= width || py >= height)
                        continue;
                    uint8_t* texel = block + 4 * (4 * y + x);
                    std::memcpy(texel, rgba + 4 * (size_t(py) * size_t(width) + size_t(px)), 4);
                    // Below half alpha, DXT1 would turn the texel transparent black.
                    if (format == kTexFormatDXT1)
                        texel[3] = 255;
                    mask |= 1 << (4 * y + x);
                }
            squish::CompressMasked(block, mask, out, flags);
            out += blockBytes;
        }
    return true;
}
