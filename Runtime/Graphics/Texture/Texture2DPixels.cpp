// Texture2D pixel access: single pixels and rectangles on the CPU copy, bilinear sampling,
// whole-level 32-bit access, reading back from the device and encoding.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/ImageBlitter.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

namespace
{
const char kWritersFormatMessage[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char kReadersFormatMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                     "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char kUndecodableMessage[] = "Unable to decompress texture data of this format";

// Widens each 5- or 6-bit channel to 8 bits by repeating its top bits in the freed low bits, so
// full scale reaches 255: a 5-bit 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. A plain
// shift would stop at 248.
ColorRGBA Expand565(uint16_t w)
{
    const int r = ((w >> 8) & 0xF8) | (w >> 13), g = ((w >> 3) & 0xFC) | ((w >> 9) & 3), b = ((w << 3) & 0xF8) | ((w >> 2) & 7);
    return ColorRGBA(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// The uncompressed formats the rectangle readers decode; another one is reported.
bool CheckReadableFormat(int format)
{
    // Each format listed has a case in GetImagePixel, which also decodes the 4444 formats and
    // BGR24; the callers of this check refuse those three. A format added here needs a case there,
    // or its pixels come back white.
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatRGB565:
    case kTexFormatBGRA32: case kTexFormatRGBAHalf: case kTexFormatRGBAFloat:
        return true;
    default:
        ErrorString(kReadersFormatMessage);
        return false;
    }
}

// Each failed test overwrites the text of the one before, so a rectangle wrong on several sides
// logs a single message, that of the last failed test. Touching the edge is allowed: with width
// 64, x = 60 passes with bw = 4 and fails with bw = 8.
bool CheckRectangle(int width, int height, int x, int y, int bw, int bh)
{
    if (bw <= 0 || bh <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    char text[256] = {0};
    bool bad = false;
    if (x < 0)
    {
        snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d < 0)", x);
        bad = true;
    }
    if (y < 0)
    {
        snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d < 0)", y);
        bad = true;
    }
    // Summed in 64 bits, because x + bw can exceed an int when both come in large, and the wrapped
    // sum would pass as in bounds.
    if (int64_t(x) + bw > width)
    {
        snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d + %d > %d)", x, bw, width);
        bad = true;
    }
    if (int64_t(y) + bh > height)
    {
        snprintf(text, sizeof(text), "Texture rectangle is out of bounds (%d + %d > %d)", y, bh, height);
        bad = true;
    }
    if (bad)
        ErrorString(text);
    return !bad;
}

// An RGBA32 buffer holding the decoded blocks around a region, or null when the format has no
// decoder (reported, so callers never see uninitialised memory).
struct DecodedRegion
{
    // Owns the decoded bytes, which go away with the struct.
    std::unique_ptr<uint8_t[]> pixels;
    // The level coordinates of the first decoded pixel, and the length of a decoded row in pixels.
    int originX = 0, originY = 0, rowPixels = 0;
    // Takes coordinates of the level, not of the buffer. With originX = 4, originY = 0 and
    // rowPixels = 8, pixel (5, 1) lies at (1 * 8 + 1) * 4 = byte 36. The pixel must be inside the
    // decoded blocks, as nothing is checked here.
    const uint8_t* At(int x, int y) const { return pixels.get() + (size_t(y - originY) * rowPixels + (x - originX)) * 4; }
};

bool DecompressImageRegion(const uint8_t* data, int width, int height, int format, int x, int y, int bw, int bh,
                           DecodedRegion& out)
{
    if (!CanDecompressTextureFormat(format))
    {
        ErrorString(kUndecodableMessage);
        return false;
    }
    // A PVRTC pixel depends on neighbouring blocks too, so a block row can't be decoded alone. The
    // whole level is decoded and the origin stays at 0, 0.
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
    {
        out.pixels.reset(new uint8_t[size_t(width) * height * 4]());
        out.rowPixels = width;
        return DecompressNativeTextureFormat(format, width, height, data, width, height, out.pixels.get());
    }
    const int b = GetTextureBlockSize(format);
    // The region grows outwards to whole blocks. With b = 4, x = 3 and bw = 2 touch two blocks: x0
    // = 0 and W = (3 + 2 - 0 + 3) / 4 * 4 = 8. With x = 5 they fit in one: x0 = 4 and W = 6 / 4 *
    // 4 = 4.
    const int x0 = x / b * b, y0 = y / b * b;
    const int W = (x + bw - x0 + b - 1) / b * b, H = (y + bh - y0 + b - 1) / b * b;
    // The trailing parentheses zero the buffer, so block rows the loop below doesn't reach read as
    // transparent black.
    out.pixels.reset(new uint8_t[size_t(W) * H * 4]());
    out.originX = x0;
    out.originY = y0;
    out.rowPixels = W;
    // A level narrower than one block still stores a full block per row, so the distance between
    // block rows is worked out from at least b pixels.
    const int blocksWide = std::max(width, b);
    for (int k = 0; k * b < H; ++k)
    {
        const int rowY = y0 + k * b;
        // Skips the blocks left of x0 in this block row, then the full-width block rows above it.
        // With 8-byte 4x4 blocks, width 16, x0 = 4 and rowY = 4, that is 8 + 32 = 40 bytes.
        int64_t offset = CalculateImageSize(x0, b, format);
        if (rowY > 0)
            offset += CalculateImageSize(blocksWide, rowY, format);
        // The image holds these rows at full width; decode W pixels of one block row.
        // The level ends where its image size says, which for ETC may cut into the last block row.
        const int64_t left = int64_t(CalculateImageSize(width, height, format)) - offset;
        // No stored bytes remain for this block row, nor for the later ones, whose offsets are
        // larger still.
        if (left <= 0)
            break;
        // Output rows are W pixels long, so block row k starts k * b * W pixels into the buffer.
        // The bytes left are passed along as the limit of the input.
        DecompressNativeTextureFormat(format, W, b, data + offset, W, b, out.pixels.get() + size_t(k) * b * W * 4, left);
    }
    return true;
}
} // namespace

// Writes colors row by row into the rectangle: with bw = 4, colors[5] lands on (x + 1, y + 1). All
// checks come before the first write, so a refused call leaves the level as it was. Also serves
// Texture3D, which passes a volume level as one tall image.
bool SetImagePixelBlock(uint8_t* data, int width, int height, int format, int x, int y, int bw, int bh, int count,
                        const ColorRGBA* colors)
{
    // One pixel of a block format can't be stored without encoding its whole block again, so these
    // formats are refused before anything else is looked at.
    if (IsBlockCompressedTextureFormat(format))
    {
        ErrorString(kWritersFormatMessage);
        return false;
    }
    if (bw <= 0 || bh < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Surplus colours are accepted and ignored; only a short array is refused, since the loop
    // below reads bw * bh entries.
    if (int64_t(count) < int64_t(bw) * bh)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + bw > width || int64_t(y) + bh > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // The levels of textures, whose sides are at most 16384: a row fits an int.
    const int rowBytes = int(ComputeTextureRowBytes(width, format));
    // This list differs from the readers' one: the one- and two-channel half and float formats can
    // be written here but are refused by CheckReadableFormat, while BGRA32 can be read but not
    // written.
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatRGB565:
    case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf: case kTexFormatRFloat: case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
        break;
    default:
        ErrorString(kWritersFormatMessage);
        return false;
    }
    // Every format let through above is one SetImagePixel writes; the rectangle is inside the level.
    ImageReference view(width, height, rowBytes, format, data);
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i)
            SetImagePixel(view, x + i, y + j, true, colors[int64_t(j) * bw + i]);
    return true;
}

// Does no bounds check or wrapping: x and y must already be inside the view, as the rectangle
// check or WrapImageCoordinate ensures for the callers here. Channels a format doesn't store come
// back as 1.
ColorRGBA GetImagePixel(const ImageReference& view, int x, int y)
{
    const int format = view.GetFormat();
    const uint8_t* p = view.GetRowPtr(y) + int64_t(x) * GetBytesPerPixel(format);
    const float k = 1.0f / 255.0f;
    switch (format)
    {
    case kTexFormatAlpha8: return ColorRGBA(1, 1, 1, p[0] * k);
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444:
    {
        // Copied out rather than read through a cast pointer, which would break the aliasing rules
        // and could be misaligned.
        uint16_t w;
        memcpy(&w, p, 2);
        // Nibbles from the highest down; multiplying by 17 maps 0..15 onto 0..255 exactly. For
        // 0xF80F they are 15, 8, 0, 15: as ARGB4444 that is alpha 1, red 136/255, green 0, blue 1,
        // and as RGBA4444 red 1, green 136/255, blue 0, alpha 1.
        const int n[4] = {w >> 12, (w >> 8) & 15, (w >> 4) & 15, w & 15};
        if (format == kTexFormatARGB4444)
            return ColorRGBA(n[1] * 17 * k, n[2] * 17 * k, n[3] * 17 * k, n[0] * 17 * k);
        return ColorRGBA(n[0] * 17 * k, n[1] * 17 * k, n[2] * 17 * k, n[3] * 17 * k);
    }
    case kTexFormatRGB24: return ColorRGBA(p[0] * k, p[1] * k, p[2] * k, 1);
    case kTexFormatRGBA32: return ColorRGBA(p[0] * k, p[1] * k, p[2] * k, p[3] * k);
    case kTexFormatARGB32: return ColorRGBA(p[1] * k, p[2] * k, p[3] * k, p[0] * k);
    case kTexFormatRGB565:
    {
        uint16_t w;
        memcpy(&w, p, 2);
        return Expand565(w);
    }
    case kTexFormatBGR24: return ColorRGBA(p[2] * k, p[1] * k, p[0] * k, 1);
    case kTexFormatBGRA32: return ColorRGBA(p[2] * k, p[1] * k, p[0] * k, p[3] * k);
    case kTexFormatRGBAHalf:
    {
        uint16_t h[4];
        memcpy(h, p, 8);
        return ColorRGBA(HalfToFloat(h[0]), HalfToFloat(h[1]), HalfToFloat(h[2]), HalfToFloat(h[3]));
    }
    // The four floats are taken as stored, so values outside 0..1 survive.
    case kTexFormatRGBAFloat:
    {
        ColorRGBA c;
        memcpy(c.GetPtr(), p, 16);
        return c;
    }
    // White stands in for a pixel that can't be decoded, and the error is logged for each such
    // pixel. The block and bilinear readers therefore test the format once beforehand.
    default:
        ErrorString(kReadersFormatMessage);
        return ColorRGBA(1, 1, 1, 1);
    }
}

namespace
{
ColorRGBA DecodedToColor(const uint8_t* p)
{
    return ColorRGBA(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

// A rectangle in row order: compressed formats through their decoded RGBA32 bytes, the others
// from the image itself.
template<class Pixel, class FromDecoded, class FromImage>
bool ReadImagePixelBlock(const uint8_t* data, int width, int height, int format, int x, int y, int bw, int bh,
                         Pixel* out, FromDecoded fromDecoded, FromImage fromImage)
{
    // Runs before the format is looked at, so both branches below can index the level without
    // further checks. On any false return out has not been written.
    if (!CheckRectangle(width, height, x, y, bw, bh))
        return false;
    if (IsBlockCompressedTextureFormat(format))
    {
        // Only the blocks around the rectangle are decoded, except for PVRTC. At() subtracts the
        // region's origin, so the loop can keep using level coordinates.
        DecodedRegion region;
        if (!DecompressImageRegion(data, width, height, format, x, y, bw, bh, region))
            return false;
        for (int j = 0; j < bh; ++j)
            for (int i = 0; i < bw; ++i)
                fromDecoded(out[int64_t(j) * bw + i], region.At(x + i, y + j));
        return true;
    }
    if (!CheckReadableFormat(format))
        return false;
    // The const_cast only satisfies the ImageReference constructor; the two fromImage callbacks
    // passed in just read through the view.
    ImageReference view(width, height, int(ComputeTextureRowBytes(width, format)), format, const_cast<uint8_t*>(data));
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i)
            fromImage(out[int64_t(j) * bw + i], view, x + i, y + j);
    return true;
}
} // namespace

// The out array must hold bw * bh colours; its first row is the rectangle's row y.
bool GetImagePixelBlock(const uint8_t* data, int width, int height, int format, int x, int y, int bw, int bh,
                        ColorRGBA* out)
{
    return ReadImagePixelBlock(
        data, width, height, format, x, y, bw, bh, out, [](ColorRGBA& c, const uint8_t* p) { c = DecodedToColor(p); },
        [](ColorRGBA& c, const ImageReference& view, int px, int py) { c = GetImagePixel(view, px, py); });
}

// The 8-bit formats are shuffled as bytes, with no trip through float. RGB565 and the half and
// float formats fall to the default case, which reads a ColorRGBA and converts it.
bool GetImagePixelBlock32(const uint8_t* data, int width, int height, int format, int x, int y, int bw, int bh,
                          Color32* out)
{
    return ReadImagePixelBlock(
        data, width, height, format, x, y, bw, bh, out, [](Color32& c, const uint8_t* p) { memcpy(&c, p, 4); },
        [format](Color32& c, const ImageReference& view, int px, int py) {
            const uint8_t* p = view.GetRowPtr(py) + int64_t(px) * GetBytesPerPixel(format);
            switch (format)
            {
            case kTexFormatAlpha8: c = Color32(255, 255, 255, p[0]); break;
            case kTexFormatRGB24: c = Color32(p[0], p[1], p[2], 255); break;
            case kTexFormatRGBA32: c = Color32(p[0], p[1], p[2], p[3]); break;
            case kTexFormatARGB32: c = Color32(p[1], p[2], p[3], p[0]); break;
            case kTexFormatBGRA32: c = Color32(p[2], p[1], p[0], p[3]); break;
            default: c = GetImagePixel(view, px, py).ToColorRGBA32(); break;
            }
        });
}

// The texel a coordinate falls in; coordinates past 2^30 texels (or NaN) are held there, since
// converting them to int is undefined and any wrapped texel serves.
static int FloorToTexel(float x)
{
    constexpr float kLimit = 1073741824.0f;
    // Written as a negated comparison so that NaN, for which every comparison is false, enters
    // this branch too. NaN then gives texel 0, and a very negative x gives -2^30.
    if (!(x > -kLimit))
        return x != x ? 0 : -int(kLimit);
    if (x > kLimit)
        return int(kLimit);
    // A cast to int rounds towards zero, so negative values are first moved down by just under 1:
    // -0.25 becomes about -1.25 and then -1, where a plain cast would give 0.
    return x < 0 ? int(x - 0.99999994f) : int(x);
}

// Blends the texel that u, v falls in with its next neighbours in x and y. There is no half-texel
// shift: with width 4, u = 0.375 gives x = 1.5, so texels 1 and 2 count half each, and u = 0 gives
// texel 0 alone. Failures return white.
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, int wrapMode, float u, float v)
{
    const float x = u * float(width), y = v * float(height);
    const int ix = FloorToTexel(x);
    const int iy = FloorToTexel(y);
    // Taken from the unwrapped texel, so the fractions stay right for negative coordinates: x =
    // -0.25 has ix = -1 and fx = 0.75.
    const float fx = x - float(ix), fy = y - float(iy);
    const bool clamp = wrapMode == 1;
    // Both neighbours are wrapped separately. At a repeating edge the second one can lie on the
    // opposite side of the level, so xs[1] need not be xs[0] + 1.
    const int xs[2] = {WrapImageCoordinate(ix, width, clamp), WrapImageCoordinate(ix + 1, width, clamp)};
    const int ys[2] = {WrapImageCoordinate(iy, height, clamp), WrapImageCoordinate(iy + 1, height, clamp)};
    ColorRGBA c[2][2];
    if (IsBlockCompressedTextureFormat(format))
    {
        // With all four texels inside the level nothing wraps, and one 2x2 read decodes each block
        // they touch only once.
        if (ix >= 0 && iy >= 0 && ix + 1 < width && iy + 1 < height)
        {
            ColorRGBA block[4];
            if (!GetImagePixelBlock(data, width, height, format, ix, iy, 2, 2, block))
                return ColorRGBA(1, 1, 1, 1);
            // The first index of c is the row and the second the column, so block[2], the start of
            // the second row, goes to c[1][0].
            c[0][0] = block[0];
            c[0][1] = block[1];
            c[1][0] = block[2];
            c[1][1] = block[3];
        }
        else
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                {
                    // Wrapped neighbours may be far apart, so each is decoded as its own 1x1
                    // region.
                    DecodedRegion region;
                    if (!DecompressImageRegion(data, width, height, format, xs[i], ys[j], 1, 1, region))
                        return ColorRGBA(1, 1, 1, 1);
                    c[j][i] = DecodedToColor(region.At(xs[i], ys[j]));
                }
    }
    else
    {
        // A stored texture may hold a format no pixel reader knows: refused as GetPixels does.
        if (!CheckReadableFormat(format))
            return ColorRGBA(1, 1, 1, 1);
        ImageReference view(width, height, int(ComputeTextureRowBytes(width, format)), format,
                            const_cast<uint8_t*>(data));
        if (!view.IsValid())
            return ColorRGBA(1, 1, 1, 1);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                c[j][i] = GetImagePixel(view, xs[i], ys[j]);
    }
    ColorRGBA result;
    for (int k = 0; k < 4; ++k)
        result[k] = (c[0][0][k] * (1 - fx) + c[0][1][k] * fx) * (1 - fy) + (c[1][0][k] * (1 - fx) + c[1][1][k] * fx) * fy;
    return result;
}

// ---------------------------------------------------------------------------------------------

bool Texture2D::CheckReadable() const
{
    // Must come before m_TexData is looked at: ReadPixels may have left the newest pixels on the
    // device, and the CPU copy would be out of date.
    SyncPixelsFromDevice();
    if (m_TexData)
        return true;
    char text[512];
    // Only the message depends on m_IsReadable. A texture that still has its data passes above
    // whatever the flag says.
    if (m_IsReadable)
        snprintf(text, sizeof(text), "Texture '%s' has no data", GetName());
    else
        snprintf(text, sizeof(text),
                 "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
                 "texture readable in the Texture Import Settings.",
                 GetName());
    ErrorStringObject(text, GetInstanceID());
    return false;
}

namespace
{
void UndefinedImage(const char* call, int imageCount, int instanceID)
{
    char text[160];
    snprintf(text, sizeof(text), "%s called on an undefined image (valid values are 0 - %d", call, imageCount - 1);
    ErrorStringObject(text, instanceID);
}

// What a call on one level of one image checks before it touches pixels, logged as that call.
bool CheckLevelAndImage(const Texture2D& texture, const char* call, int mipLevel, int image)
{
    // Has to be first, since the level test below uses the texture data, which exists only if this
    // succeeds.
    if (!texture.CheckReadable())
        return false;
    // Tested against the texture's own count and against that of the data, because LevelPixels
    // computes an address inside the data and checks nothing itself.
    if (mipLevel < 0 || mipLevel >= texture.CountMipmaps() || mipLevel >= texture.GetTextureData()->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", texture.GetInstanceID());
        return false;
    }
    if (image < 0 || image >= texture.GetImageCount())
    {
        UndefinedImage(call, texture.GetImageCount(), texture.GetInstanceID());
        return false;
    }
    return true;
}

// The pixels of one level of one image, and that level's size.
uint8_t* LevelPixels(SharedTextureData& d, int image, int mipLevel, int& width, int& height)
{
    // Sides halve per level but never drop below 1: a 16x4 texture has a 2x1 level 3, as 4 >> 3
    // would be 0.
    width = std::max(1, d.GetWidth() >> mipLevel);
    height = std::max(1, d.GetHeight() >> mipLevel);
    // The levels of an image lie one after another, largest first, so the sizes of the levels
    // before this one add up to its offset. The pointer is borrowed from d and ends with that
    // data.
    return d.GetImageData(image) + CalculateMipChainSize(d.GetWidth(), d.GetHeight(), d.GetFormat(), mipLevel);
}
} // namespace

// Changes level 0 of the CPU copy only; nothing here uploads it. Unlike SetPixels, which refuses a
// rectangle that leaves the level, x and y are passed on with the wrap mode and not range-checked
// here.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBA& color)
{
    if (!CheckReadable())
        return;
    if (image < 0 || image >= GetImageCount())
    {
        UndefinedImage("SetPixel", GetImageCount(), GetInstanceID());
        return;
    }
    ImageReference view;
    if (!GetWriteImageReference(&view, image, 0))
    {
        ErrorStringObject(IsBlockCompressedTextureFormat(GetTextureFormat()) ? kWritersFormatMessage
                                                                        : "Unable to retrieve image reference",
                          GetInstanceID());
        return;
    }
    SetImagePixel(view, x, y, m_TextureSettings.m_WrapMode == 1, color);
}

void Texture2D::SetPixels(int x, int y, int bw, int bh, int count, const ColorRGBA* colors, int mipLevel, int image)
{
    // An empty rectangle is a silent no-op, even for a bad level or an unreadable texture.
    // Negative sizes go on and are reported by SetImagePixelBlock.
    if (bw == 0 || bh == 0)
        return;
    if (!CheckLevelAndImage(*this, "SetPixels", mipLevel, image))
        return;
    // Must come before LevelPixels: the pointer has to be taken from the data this texture will
    // write, not from a block it shared until now.
    UnshareTextureData();
    int w, h;
    uint8_t* level = LevelPixels(*m_TexData, image, mipLevel, w, h);
    // The result is dropped because a refusal has already been logged there.
    SetImagePixelBlock(level, w, h, m_TexData->GetFormat(), x, y, bw, bh, count, colors);
}

ColorRGBA Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckReadable())
        return ColorRGBA(1, 1, 1, 1);
    if (image < 0 || image >= GetImageCount())
    {
        UndefinedImage("GetPixelBilinear", GetImageCount(), GetInstanceID());
        return ColorRGBA(1, 1, 1, 1);
    }
    // Samples level 0 only; the other levels play no part.
    return GetImagePixelBilinear(m_TexData->GetImageData(image), m_TexData->GetWidth(), m_TexData->GetHeight(),
                                 m_TexData->GetFormat(), m_TextureSettings.m_WrapMode, u, v);
}

bool Texture2D::GetPixels(int x, int y, int bw, int bh, int mipLevel, ColorRGBA* out, int image) const
{
    // Nothing to read counts as success, and out stays untouched.
    if (bw == 0 || bh == 0)
        return true;
    if (!CheckLevelAndImage(*this, "GetPixels", mipLevel, image))
        return false;
    int w, h;
    // No unsharing here, as the shared pixels are only read.
    const uint8_t* level = LevelPixels(*m_TexData, image, mipLevel, w, h);
    return GetImagePixelBlock(level, w, h, m_TexData->GetFormat(), x, y, bw, bh, out);
}

bool Texture2D::GetPixels32(int x, int y, int bw, int bh, int mipLevel, Color32* out, int image) const
{
    if (bw == 0 || bh == 0)
        return true;
    if (!CheckLevelAndImage(*this, "GetPixels", mipLevel, image))
        return false;
    int w, h;
    const uint8_t* level = LevelPixels(*m_TexData, image, mipLevel, w, h);
    return GetImagePixelBlock32(level, w, h, m_TexData->GetFormat(), x, y, bw, bh, out);
}

// Reads a whole level of image 0 as RGBA32. bufferPixels counts pixels, not bytes. A missing
// texture or a bad level returns false without a message, unlike the rectangle version. Compressed
// levels can come out larger than their nominal size, so the caller must size the buffer by the
// rules below.
bool Texture2D::GetPixels32(int mipLevel, Color32* out, int bufferPixels) const
{
    SyncPixelsFromDevice();
    if (!m_TexData || mipLevel < 0 || mipLevel >= m_TexData->GetMipCount())
        return false;
    SharedTextureData& d = *m_TexData;
    auto tooSmall = [](int size, int w, int h) {
        char text[200];
        snprintf(text, sizeof(text), "GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                 size, w, h);
        ErrorString(text);
        return false;
    };
    if (!IsBlockCompressedTextureFormat(d.GetFormat()))
    {
        ImageReference level;
        if (!d.GetImageReference(&level, 0, mipLevel))
            return false;
        if (int64_t(bufferPixels) < int64_t(level.GetWidth()) * level.GetHeight())
            return tooSmall(bufferPixels, level.GetWidth(), level.GetHeight());
        // Wraps the caller's buffer as an RGBA32 image, so the blit converts the format straight
        // into it with no copy in between.
        ImageReference target(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, out);
        target.BlitImage(level, kImageBlitCopy);
        return true;
    }
    if (!CanDecompressTextureFormat(d.GetFormat()))
    {
        ErrorString(kUndecodableMessage);
        return false;
    }
    const int m = GetTextureFormatMinimumSize(d.GetFormat());
    // Small levels are raised to the format's minimum side. With m = 4, level 3 of a 16x16 texture
    // is nominally 2x2 but is delivered as 4x4, so the buffer needs 16 pixels.
    const int w = std::max(d.GetWidth() >> mipLevel, m), h = std::max(d.GetHeight() >> mipLevel, m);
    const uint8_t* levelData = d.GetImageData(0) + CalculateMipChainSize(d.GetWidth(), d.GetHeight(), d.GetFormat(), mipLevel);
    if (d.GetFormat() >= kTexFormatPVRTC_RGB2 && d.GetFormat() <= kTexFormatPVRTC_RGBA4)
    {
        // PVRTC levels hold their own block grid: decode at the level's size, into the corner.
        const int lw = std::max(1, d.GetWidth() >> mipLevel), lh = std::max(1, d.GetHeight() >> mipLevel);
        if (int64_t(bufferPixels) < int64_t(w) * h)
            return tooSmall(bufferPixels, w, h);
        Image temp(lw, lh, kTexFormatRGBA32);
        if (!DecompressNativeTextureFormat(d.GetFormat(), lw, lh, levelData, lw, lh, temp.GetImageData()))
            return false;
        // The level can be smaller than w x h, so the pixels outside its corner are cleared
        // instead of keeping what the buffer held.
        std::fill(out, out + int64_t(w) * h, Color32(0, 0, 0, 0));
        ImageReference target(w, h, w * 4, kTexFormatRGBA32, out);
        target.BlitImage(temp, kImageBlitCopy);
        return true;
    }
    // Whole blocks in both directions decode directly into the caller's buffer.
    if (w % m == 0 && h % m == 0)
    {
        if (int64_t(bufferPixels) < int64_t(w) * h)
            return tooSmall(bufferPixels, w, h);
        return DecompressNativeTextureFormat(d.GetFormat(), w, h, levelData, w, h, reinterpret_cast<uint8_t*>(out));
    }
    // Otherwise the size is rounded up to whole blocks: with m = 4, a 6x6 level decodes as 8x8.
    // The buffer is measured against that rounded size, 64 pixels, although 36 are written, in
    // rows of 6.
    const int W = (w + m - 1) / m * m, H = (h + m - 1) / m * m;
    if (int64_t(bufferPixels) < int64_t(W) * H)
        return tooSmall(bufferPixels, W, H);
    Image temp(W, H, kTexFormatRGBA32);
    if (!DecompressNativeTextureFormat(d.GetFormat(), w, h, levelData, W, H, temp.GetImageData()))
        return false;
    ImageReference target(w, h, w * 4, kTexFormatRGBA32, out);
    // The clip drops the padding columns and rows that only fill up the last blocks.
    target.BlitImage(ClipImage(temp, 0, 0, w, h), kImageBlitCopy);
    return true;
}

// Replaces a whole level of image 0 in the CPU copy. The count must match the level exactly; a
// mismatch, like a level that can't be written, returns without a message. Neither the smaller
// levels nor the device are updated here.
void Texture2D::SetPixels32(int mipLevel, const Color32* colors, int count)
{
    ImageReference level;
    if (!GetWriteImageReference(&level, 0, mipLevel))
        return;
    if (int64_t(count) != int64_t(level.GetWidth()) * level.GetHeight())
        return;
    level.BlitImage(ImageReference(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                                   const_cast<Color32*>(colors)),
                    kImageBlitCopy);
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool recalculateMipMaps)
{
    // Only the destination corner has to be inside the texture; a rectangle running past the far
    // sides is clipped further down.
    if (destX < 0 || destY < 0 || destX >= GetDataWidth() || destY >= GetDataHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    GfxDevice* device = GetTextureDevice();
    // Logged only; the call carries on afterwards.
    if (device && !device->IsInsideFrame() && device->GetActiveRenderTexture() == nullptr)
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                          GetInstanceID());
    if (image < 0 || image >= GetImageCount())
    {
        char text[160];
        snprintf(text, sizeof(text), "ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                 GetImageCount() - 1);
        ErrorStringObject(text, GetInstanceID());
        return;
    }
    const int format = GetTextureFormat();
    const int renderer = device ? device->GetRenderer() : 0;
    // Alpha8 depends on the renderer. Without a device the renderer counts as 0, so Alpha8 is
    // refused.
    const bool alphaAllowed = format == kTexFormatAlpha8 && (renderer == 8 || renderer == 11 || renderer == 16);
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32 && format != kTexFormatARGBFloat &&
        format != kTexFormatRGBAHalf && format != kTexFormatRGBAFloat && !alphaAllowed)
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf",
                          GetInstanceID());
        return;
    }
    // The whole texture from a render texture: copied on the device, read back only when asked.
    if (image == 0 && !flip && destX == 0 && destY == 0 && x >= 0 && y >= 0 && width == GetDataWidth() &&
        height == GetDataHeight() && ReadPixelsOnDevice(x, y, width, height))
        return;
    ImageReference level;
    if (!GetWriteImageReference(&level, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // The rectangle comes from scripts: clipped in 64 bits, it ends at most at the texture's sides.
    int64_t w = width, h = height;
    // A negative source start shortens the rectangle but leaves destX where it is: x = -3 with
    // width 10 reads 7 pixels from 0 and puts them at destX, not at destX + 3. The y side works
    // alike.
    if (x < 0)
    {
        w += x;
        x = 0;
    }
    if (y < 0)
    {
        h += y;
        y = 0;
    }
    // The far side is cut at the texture's edge: destX = 60 and w = 10 on a width of 64 leave w =
    // 4.
    if (destX + w > GetDataWidth())
        w = GetDataWidth() - int64_t(destX);
    if (destY + h > GetDataHeight())
        h = GetDataHeight() - int64_t(destY);
    // The clipping can leave nothing, for instance with x = -10 and width 10.
    if (w <= 0 || h <= 0)
        return;
    width = int(w);
    height = int(h);
    if (device)
        device->ReadbackImage(level.GetView(), x, y, width, height, destX, destY);
    if (flip)
    {
        // The clip refers to the level's own memory, so the flip happens in place and touches just
        // the rectangle that was read.
        ImageReference part = ClipImage(level, destX, destY, width, height);
        FlipImageY(part);
    }
    if (recalculateMipMaps && HasMipMap())
        RebuildMipMap();
}

// Encodes level 0 of image 0. Kind 0 is PNG and 1 is JPG, and quality matters for JPG alone; any
// other kind encodes nothing and returns false.
bool Texture2D::EncodeToImage(std::vector<uint8_t>& out, int kind, int quality)
{
    // Tested first so that a compressed texture gets the message about formats rather than the
    // general one below.
    if (m_TexData && IsBlockCompressedTextureFormat(m_TexData->GetFormat()))
    {
        ErrorStringObject(kWritersFormatMessage, GetInstanceID());
        return false;
    }
    ImageReference view;
    if (!GetWriteImageReference(&view, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return false;
    }
    bool ok = false;
    if (kind == 0)
        ok = EncodeImageToPNG(view, out);
    else if (kind == 1)
        ok = EncodeImageToJPG(view, out, quality);
    if (!ok)
    {
        char text[64];
        snprintf(text, sizeof(text), "Failed to encode to %s", kind ? "JPG" : "PNG");
        ErrorString(text);
    }
    return ok;
}
