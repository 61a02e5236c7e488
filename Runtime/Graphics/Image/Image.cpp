/*
 * Keeps views and owned pixel buffers on the CPU and runs whole-image operations over them. A view
 * is a shape with a pointer, and a null pointer marks an image without pixels, which the blits,
 * clip, flip and clear test for. Copies, conversions and scaling turn both views into surfaces and
 * go through Blit, while single-pixel writes, clears and flips work on the rows directly. An owned
 * image changes shape by resizing, assigning or reformatting, and each of these keeps format, row
 * bytes and buffer in step.
 */
#include "Runtime/Graphics/Image/Image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Graphics/Image/ImageBlitter.h"

namespace
{
// Negative sizes become 0 before the cast to unsigned, where they would turn into huge counts;
// Blit returns early on a zero size.
BlitSurface SurfaceOf(const ImageReference& image)
{
    BlitSurface s;
    s.width = uint64_t(std::max(image.GetWidth(), 0));
    s.height = uint64_t(std::max(image.GetHeight(), 0));
    s.rowBytes = image.GetRowBytes();
    s.layout = MakePixelLayout(image.GetFormat());
    s.data = image.GetImageData();
    return s;
}

// NaN stores as 0, like a negative value: its conversion to an integer is undefined.
uint32_t ToUnorm(float v, uint32_t maximum)
{
    if (!(v > 0.0f))
        return 0;
    // Values above 1, infinity included, saturate, so the product below stays within the field.
    if (v > 1.0f)
        return maximum;
    // Adding one half rounds to nearest: 0.5 with maximum 255 gives 128.0 and stores 128.
    return uint32_t(v * float(maximum) + 0.5f);
}

// Rows are int32 apart: an image whose row is wider owns no buffer (and keeps row bytes 0).
bool RowFits(int width, int format)
{
    return ComputeTextureRowBytes(width, format) <= INT32_MAX;
}

int32_t ImageRowBytes(int width, int format)
{
    return RowFits(width, format) ? int32_t(ComputeTextureRowBytes(width, format)) : 0;
}
} // namespace

// With clamp, an outside coordinate goes to the nearest edge; without it the image repeats, so for
// size 4 the coordinate -1 becomes 3 and 5 becomes 1. A size of 0 gives 0 either way, which is not
// a usable pixel index.
int WrapImageCoordinate(int c, int size, bool clamp)
{
    if (c >= 0 && c < size)
        return c;
    if (clamp)
        return size < 1 ? 0 : std::min(std::max(c, 0), size - 1);
    if (size == 0)
        return 0;
    // The remainder of a negative number is negative in C++, so enough whole periods are added
    // first: -5 with size 4 gains (1 + 1) * 4 and becomes 3, and -4 becomes 4, which the remainder
    // turns into 0.
    if (c < 0)
        c += (1 - c / size) * size;
    return c % size;
}

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes),
      m_Data(IsValidShape(width, height, format) ? static_cast<uint8_t*>(data) : nullptr)
{
}

void ImageReference::BlitImage(const ImageReference& source, int mode)
{
    if (!m_Data || !source.m_Data)
        return;
    if (mode < 0 || mode > 2)
        mode = kImageBlitCopy;
    Blit(SurfaceOf(*this), SurfaceOf(source), mode);
}

// Returns null for a shape that is not a valid image, a format without a fixed pixel size, or a
// row wider than an int32 can address. The byte count is formed in 64 bits, so a large height
// cannot wrap it. The label must match the one FreeBuffer passes.
uint8_t* Image::AllocateBuffer(int width, int height, int format)
{
    if (!IsValidShape(width, height, format) || GetBytesPerPixel(format) == 0 || !RowFits(width, format))
        return nullptr;
    uint64_t bytes = uint64_t(height) * uint64_t(ComputeTextureRowBytes(width, format)) + kImagePaddingBytes;
    return static_cast<uint8_t*>(AllocateWithLabel(bytes, 16, MemoryLabel::NewDelete, 0, "", __LINE__));
}

void Image::FreeBuffer(uint8_t* data)
{
    if (data)
        FreeWithLabel(data, MemoryLabel::NewDelete);
}

// The shape is kept even when no buffer could be made, so IsValid, not the width or height, tells
// whether there are pixels.
Image::Image(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = ImageRowBytes(width, format);
    m_Data = AllocateBuffer(width, height, format);
}

Image::~Image()
{
    FreeBuffer(m_Data);
}

void Image::ResizeBuffer(int width, int height, int format, bool exactSize)
{
    // Taken before the members are overwritten. It measures the current shape, not the allocation,
    // so a buffer kept for a smaller shape counts as only that small in the next call.
    const int64_t oldNeed = int64_t(m_Height) * m_RowBytes + GetBytesPerPixel(m_Format);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = ImageRowBytes(width, format);
    const int64_t newNeed = GetBytesPerPixel(format) + int64_t(m_RowBytes) * height;
    const bool valid = IsValidShape(width, height, format) && RowFits(width, format);
    // The kept buffer still holds the old bytes, now read with the new row length and format;
    // callers are expected to write the pixels afterwards.
    if (m_Data && valid && ((!exactSize && oldNeed >= newNeed) || (exactSize && oldNeed == newNeed)))
        return;
    FreeBuffer(m_Data);
    m_Data = AllocateBuffer(width, height, format);
}

// Takes over the source's size and format, so the blit that follows has equal layouts and sizes
// and is a plain row copy. A source without pixels leaves this image with the source's shape and
// unspecified content, or with no buffer.
void Image::AssignFrom(const ImageReference& source, bool exactSize)
{
    if (&source == this)
        return;
    ResizeBuffer(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    if (m_Data && source.GetImageData())
        Blit(SurfaceOf(*this), SurfaceOf(source), kImageBlitCopy);
}

// Converts the content into a new buffer, scaling it if mode asks for that. The old buffer is the
// source of the blit and so is freed only afterwards. If the new shape is refused, the old pixels
// are still released and the image ends up without data.
void Image::ReformatImage(int width, int height, int format, int mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    uint8_t* fresh = AllocateBuffer(width, height, format);
    ImageReference target(width, height, ImageRowBytes(width, format), format, fresh);
    if (fresh && m_Data)
        target.BlitImage(*this, mode);
    FreeBuffer(m_Data);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = ImageRowBytes(width, format);
    m_Data = fresh;
}

// Returns a view into the same memory, with the parent's row bytes, so it is valid only as long as
// the parent's buffer. A rectangle with nothing left inside the view yields a zero width or
// height, and the constructor then leaves its data null.
ImageReference ClipImage(const ImageReference& view, int x, int y, int width, int height)
{
    if (!view.IsValid())
        return ImageReference(0, 0, 0, view.GetFormat(), nullptr);
    const int x0 = x < 0 ? 0 : std::min(x, view.GetWidth());
    const int y0 = y < 0 ? 0 : std::min(y, view.GetHeight());
    // The right edge is added in 64 bits so that a huge width cannot overflow: in a view 10 wide,
    // x 8 with width 5 ends at min(13, 10) and leaves 2 columns.
    const int w = std::min(int(std::min<int64_t>(int64_t(x0) + width, view.GetWidth())) - x0, view.GetWidth());
    const int h = std::min(int(std::min<int64_t>(int64_t(y0) + height, view.GetHeight())) - y0, view.GetHeight());
    return ImageReference(std::max(w, 0), std::max(h, 0), view.GetRowBytes(), view.GetFormat(),
                          view.GetImageData() + int64_t(y0) * view.GetRowBytes() +
                              int64_t(x0) * GetBytesPerPixel(view.GetFormat()));
}

void SetImagePixel(ImageReference& image, int x, int y, bool clamp, const ColorRGBA& color)
{
    x = WrapImageCoordinate(x, image.GetWidth(), clamp);
    y = WrapImageCoordinate(y, image.GetHeight(), clamp);
    const int format = image.GetFormat();
    uint8_t* p = image.GetRowPtr(y) + int64_t(x) * GetBytesPerPixel(format);
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = uint8_t(ToUnorm(color.a, 255));
        return;
    case kTexFormatRGB24:
        p[0] = uint8_t(ToUnorm(color.r, 255));
        p[1] = uint8_t(ToUnorm(color.g, 255));
        p[2] = uint8_t(ToUnorm(color.b, 255));
        return;
    case kTexFormatRGBA32:
        p[0] = uint8_t(ToUnorm(color.r, 255));
        p[1] = uint8_t(ToUnorm(color.g, 255));
        p[2] = uint8_t(ToUnorm(color.b, 255));
        p[3] = uint8_t(ToUnorm(color.a, 255));
        return;
    case kTexFormatARGB32:
        p[0] = uint8_t(ToUnorm(color.a, 255));
        p[1] = uint8_t(ToUnorm(color.r, 255));
        p[2] = uint8_t(ToUnorm(color.g, 255));
        p[3] = uint8_t(ToUnorm(color.b, 255));
        return;
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444:
    {
        // Each channel is quantised to 4 bits first, and the two formats differ only in where
        // alpha sits: on top for ARGB4444, at the bottom for RGBA4444.
        uint32_t r = ToUnorm(color.r, 15), g = ToUnorm(color.g, 15), b = ToUnorm(color.b, 15), a = ToUnorm(color.a, 15);
        uint16_t w = format == kTexFormatARGB4444 ? uint16_t(a << 12 | r << 8 | g << 4 | b)
                                                  : uint16_t(r << 12 | g << 8 | b << 4 | a);
        memcpy(p, &w, 2);
        return;
    }
    case kTexFormatRGB565:
    {
        uint16_t w = uint16_t(ToUnorm(color.r, 31) << 11 | ToUnorm(color.g, 63) << 5 | ToUnorm(color.b, 31));
        memcpy(p, &w, 2);
        return;
    }
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    {
        // The colour's components lie in the order r, g, b, a, so taking the first n gives R, RG
        // or RGBA.
        int n = format == kTexFormatRHalf ? 1 : format == kTexFormatRGHalf ? 2 : 4;
        uint16_t halves[4];
        FloatToHalfArray(color.GetPtr(), halves, size_t(n));
        memcpy(p, halves, size_t(n) * 2);
        return;
    }
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    {
        int n = format == kTexFormatRFloat ? 1 : format == kTexFormatRGFloat ? 2 : 4;
        memcpy(p, color.GetPtr(), size_t(n) * 4);
        return;
    }
    // Formats not listed above, such as BGRA32, report an error and leave the pixel as it was.
    default:
        ErrorString("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats");
    }
}

// Copies the part of source that falls inside destination when its top-left corner is placed at
// (x, y). Formats may differ, but nothing is scaled.
void BlitImageAt(ImageReference& destination, int x, int y, const ImageReference& source)
{
    if (!destination.IsValid() || !source.IsValid())
        return;
    // The overlap is found in destination coordinates: a source 5 wide at x -2 covers columns 0 to
    // 2, and reading starts at source column left - x = 2.
    const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
    const int64_t right = std::min<int64_t>(destination.GetWidth(), int64_t(x) + source.GetWidth());
    const int64_t bottom = std::min<int64_t>(destination.GetHeight(), int64_t(y) + source.GetHeight());
    if (right <= left || bottom <= top)
        return;
    BlitSurface d = SurfaceOf(destination), s = SurfaceOf(source);
    d.width = s.width = uint64_t(right - left);
    d.height = s.height = uint64_t(bottom - top);
    d.data += top * destination.GetRowBytes() + left * d.layout.GetBytesPerPixel();
    s.data += (top - y) * source.GetRowBytes() + (left - x) * s.layout.GetBytesPerPixel();
    Blit(d, s, kImageBlitCopy);
}

void FlipImageY(ImageReference& image)
{
    if (!image.IsValid() || image.GetHeight() <= 1)
        return;
    // Only the pixels of a row are swapped, so bytes between the end of a row and the next row
    // stay untouched. This matters for clipped views, where those bytes belong to the parent
    // image.
    const size_t span = size_t(image.GetWidth()) * size_t(MakePixelLayout(image.GetFormat()).GetBytesPerPixel());
    uint8_t temp[256];
    // The indices meet in the middle, so the centre row of an odd height stays in place.
    for (int i = 0, j = image.GetHeight() - 1; i < j; ++i, --j)
    {
        uint8_t* a = image.GetRowPtr(i);
        uint8_t* b = image.GetRowPtr(j);
        for (size_t done = 0; done < span; done += sizeof(temp))
        {
            size_t n = std::min(sizeof(temp), span - done);
            memcpy(temp, a + done, n);
            memcpy(a + done, b + done, n);
            memcpy(b + done, temp, n);
        }
    }
}

void ClearImage(ImageReference& image, const uint8_t color[4], int flags)
{
    if (!image.IsValid())
        return;
    const PixelLayout l = MakePixelLayout(image.GetFormat());
    if (l.IsFloat() || l.IsHalf())
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    // The word is ordered blue, green, red, alpha from the low byte up, which fixes the top bits
    // 7, 15, 23 and 31 handed to place below.
    const uint32_t c = uint32_t(color[2]) | uint32_t(color[1]) << 8 | uint32_t(color[0]) << 16 | uint32_t(color[3]) << 24;
    const bool single = (l.flags & PixelLayout::kSingleChannel) != 0;
    uint32_t writeMask = 0;
    if (flags & kClearImageColor)
        writeMask |= single ? l.blueMask : (l.redMask | l.greenMask | l.blueMask);
    if (flags & kClearImageAlpha)
        writeMask |= l.alphaMask;
    // Move each 8-bit channel of the colour word so its top bit meets the image field's top bit.
    auto place = [](uint32_t word, int wordTop, uint32_t mask, int maskTop) -> uint32_t {
        if (mask == 0)
            return 0;
        int shift = maskTop - wordTop;
        uint32_t v = shift >= 0 ? (word << shift) : (word >> -shift);
        return v & mask;
    };
    // Example for red 255 into RGB565: the field's top bit is 15, so 0xFF0000 moves right by 8 to
    // 0xFF00, and the mask keeps 0xF800.
    uint32_t value;
    if (single)
        value = place(c & 0xFF000000u, 31, l.alphaMask, l.channelTopBit[3]);
    else
        value = place(c & 0xFF0000u, 23, l.redMask, l.channelTopBit[2]) |
                place(c & 0xFF00u, 15, l.greenMask, l.channelTopBit[1]) |
                place(c & 0xFFu, 7, l.blueMask, l.channelTopBit[0]) |
                place(c & 0xFF000000u, 31, l.alphaMask, l.channelTopBit[3]);
    const int b = l.GetBytesPerPixel();
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            uint32_t p = 0;
            memcpy(&p, row + x * b, size_t(b));
            // Bits outside the write mask keep their old value, so colour can be cleared without
            // alpha and the reverse.
            p = (value & writeMask) | (p & ~writeMask);
            memcpy(row + x * b, &p, size_t(b));
        }
    }
}

// Each level lies directly after the previous one and is built from it, not from level 0. The
// caller's memory must hold the whole chain, since every level is written in place.
void CreateMipMapChain(uint8_t* data, int width, int height, int depth, int format)
{
    const int b = GetBytesPerPixel(format);
    const int levels = CalculateMipMapCount(width, height, depth);
    if (b == 0 || data == nullptr)
        return;
    uint8_t* scratch = nullptr;
    int w = width, h = height, d = depth;
    for (int i = 0; i + 1 < levels; ++i)
    {
        uint8_t* next = data + int64_t(b) * w * h * d;
        // A side that reaches 1 stays there while the others go on halving: 8x2 is followed by
        // 4x1, 2x1 and 1x1.
        const int w2 = std::max(w / 2, 1), h2 = std::max(h / 2, 1), d2 = std::max(d / 2, 1);
        if (d < 2)
        {
            ImageReference dst(w2, h2, w2 * b, format, next);
            ImageReference src(w, h, w * b, format, data);
            dst.BlitImage(src, kImageBlitBilinearScale);
        }
        else
        {
            // Allocated at the first volume level and reused, because later levels are never
            // larger.
            if (!scratch)
                scratch = static_cast<uint8_t*>(
                    AllocateWithLabel(uint64_t(b) + uint64_t(b) * w2 * h2, 16, MemoryLabel::TempAlloc, 0, "", __LINE__));
            const int64_t sliceIn = int64_t(b) * w * h, sliceOut = int64_t(b) * w2 * h2;
            // Two neighbouring source slices make one output slice: each is scaled in the plane,
            // one into the output and one into scratch, then averaged byte by byte, rounding down.
            // With an odd depth the last slice is not read: depth 5 gives 2 slices from slices 0
            // to 3.
            for (int j = 0; j < d2; ++j)
            {
                ImageReference out(w2, h2, w2 * b, format, next + j * sliceOut);
                ImageReference temp(w2, h2, w2 * b, format, scratch);
                out.BlitImage(ImageReference(w, h, w * b, format, data + (2 * j) * sliceIn), kImageBlitBilinearScale);
                temp.BlitImage(ImageReference(w, h, w * b, format, data + (2 * j + 1) * sliceIn), kImageBlitBilinearScale);
                uint8_t* slice = next + j * sliceOut;
                for (int64_t k = 0; k < sliceOut; ++k)
                    slice[k] = uint8_t((slice[k] + scratch[k]) >> 1);
            }
        }
        data = next;
        w = w2;
        h = h2;
        d = d2;
    }
    if (scratch)
        FreeWithLabel(scratch, MemoryLabel::TempAlloc);
}
