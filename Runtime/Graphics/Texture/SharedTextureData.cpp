/*
 * Holds the pixel block behind a texture and gives views and copies of single images and mip
 * levels. Images follow each other at a fixed stride, each with its mip chain, so an address is
 * the image's start plus the size of the levels before the wanted one. GetImageReference gives a
 * writable view of a plain format, while ExtractImage also decodes block formats and fits the
 * result to a destination. Spare bytes after the last image are outside GetDataSize.
 */
#include "Runtime/Graphics/Texture/SharedTextureData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

int GetTextureDataPaddingBytes(int format)
{
    return IsBlockCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

SharedTextureData::SharedTextureData(MemoryLabel label, int width, int height, int format, int imageSize,
                                     int imageCount, bool hasMipMap, bool initialize)
    : m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_HasMipMap(hasMipMap)
{
    // A 4x4 RGBA32 image takes 64 bytes of pixels plus 4 spare ones, so 68 are allocated.
    const uint64_t bytes = GetDataSize() + uint64_t(GetTextureDataPaddingBytes(format));
    if (initialize)
        m_Data.resize_initialized(bytes, kFillByte);
    else
        m_Data.resize_uninitialized(bytes);
}

// The pixel array is copied too, so a writer can change the copy while the device reads the first
// block.
SharedTextureData::SharedTextureData(const SharedTextureData& other)
    : ThreadSharedObject(other), m_Data(other.m_Data), m_Width(other.m_Width), m_Height(other.m_Height),
      m_Format(other.m_Format), m_ImageSize(other.m_ImageSize), m_ImageCount(other.m_ImageCount),
      m_HasMipMap(other.m_HasMipMap)
{
}

SharedTextureData* SharedTextureData::Create(MemoryLabel dataLabel, int width, int height, int format, int imageSize,
                                             int imageCount, bool hasMipMap, bool initialize)
{
    return VELTO_NEW(SharedTextureData, MemoryLabel::Texture)(dataLabel, width, height, format, imageSize, imageCount,
                                                              hasMipMap, initialize);
}

void SharedTextureData::FillPixels()
{
    memset(m_Data.data(), kFillByte, size_t(GetDataSize()));
}

void SharedTextureData::FillSpareBytes()
{
    memset(m_Data.data() + GetDataSize(), kFillByte, size_t(m_Data.size() - GetDataSize()));
}

int SharedTextureData::GetMipCount() const
{
    return m_HasMipMap ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

bool SharedTextureData::GetImageReference(ImageReference* view, int image, int mipLevel)
{
    if (m_Data.size() == 0 || IsBlockCompressedTextureFormat(m_Format) || image < 0 || image >= m_ImageCount ||
        mipLevel < 0 || mipLevel >= GetMipCount())
        return false;
    // Sides halve per level but stop at 1: an 8x4 image at level 3 is 1x1, not 1x0.
    const int w = std::max(1, m_Width >> mipLevel), h = std::max(1, m_Height >> mipLevel);
    uint8_t* level = GetImageData(image) + CalculateMipChainSize(m_Width, m_Height, m_Format, mipLevel);
    // Texture sides are at most 16384, so a row fits an int.
    *view = ImageReference(w, h, int(ComputeTextureRowBytes(w, m_Format)), m_Format, level);
    return true;
}

namespace
{
// The smallest n with 2^n at least v: 5 gives 3, 4 gives 2, and 1 or less gives 0.
int CeilLog2(int v)
{
    int n = 0;
    while ((1 << n) < v && n < 31)
        ++n;
    return n;
}
} // namespace

bool SharedTextureData::ExtractImage(ImageReference* destination, bool scaled, int image) const
{
    if (image < 0 || image >= m_ImageCount || m_Width <= 0 || m_Height <= 0)
        return false;
    // Picks the level nearest the destination size: 256 wide into 64 wide gives 8 - 6 = level 2.
    // The side that shrinks more decides, and a larger destination gives level 0.
    int level = std::max({0, CeilLog2(m_Width) - CeilLog2(destination->GetWidth()),
                          CeilLog2(m_Height) - CeilLog2(destination->GetHeight())});
    // Without mips this falls back to level 0, and the blit does the whole scaling.
    level = std::min(level, m_HasMipMap ? CalculateMipMapCount(m_Width, m_Height, 1) - 1 : 0);
    const int w = std::max(1, m_Width >> level), h = std::max(1, m_Height >> level);
    const uint8_t* levelData = GetImageData(image) + CalculateMipChainSize(m_Width, m_Height, m_Format, level);
    // Declared outside the branch because source may point into its pixels until the blit is done.
    Image decoded;
    ImageReference source;
    if (IsBlockCompressedTextureFormat(m_Format))
    {
        // Blocks cover 4x4 texels, so the decode target is rounded up, 10 to 12 for instance, and
        // the surplus is clipped off afterwards.
        const int paddedW = (w + 3) & ~3, paddedH = (h + 3) & ~3;
        decoded.ResizeBuffer(paddedW, paddedH, kTexFormatRGBA32, true);
        if (!decoded.IsValid() ||
            !DecompressNativeTextureFormat(m_Format, w, h, levelData, paddedW, paddedH, decoded.GetImageData()))
            return false;
        source = ClipImage(decoded, 0, 0, w, h);
    }
    else
        source = ImageReference(w, h, int(ComputeTextureRowBytes(w, m_Format)), m_Format,
                                const_cast<uint8_t*>(levelData));
    if (scaled)
        destination->BlitImage(source, kImageBlitBilinearScale);
    else
    {
        destination->BlitImage(source, kImageBlitCopy);
        // Fills the part of the destination beyond w by h, which Texture2D relies on when it pads
        // to a device size.
        ExtendImageEdges(*destination, w, h);
    }
    return true;
}
