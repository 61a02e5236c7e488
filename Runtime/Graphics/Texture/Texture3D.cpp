/*
 * Keeps the pixels of a volume texture in one CPU block, mip levels packed largest first and each
 * level a stack of depth slices, and uploads that block to the device. InitTexture and the reading
 * side of Transfer replace the block, while SetPixels and RebuildMipMap change it in place. Such
 * changes reach the device only through UploadTexture, which Apply and Awake call. The stored size
 * leaves out one spare pixel allocated behind the data. The uploaded flag decides whether the next
 * upload is a fresh one and whether there is a device texture to delete.
 */
#include "Runtime/Graphics/Texture/Texture3D.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/TransferFlags.h"

VELTO_IMPLEMENT_CLASS(Texture3D)

namespace
{
const int kMaxVolumeDimension = 2048;

// Adds up the first levels of the chain in 64 bits, each side halving down to 1. A 4x4x4 volume
// with 4 bytes per pixel takes 256 + 32 + 4 = 292 bytes for three levels. Called with a level's
// index as the count, it gives that level's offset: 288 for level 2.
uint64_t VolumeSize(int width, int height, int depth, int format, int levels)
{
    uint64_t total = 0;
    const uint64_t b = uint64_t(GetBytesPerPixel(format));
    for (int i = 0; i < levels; ++i)
        total += b * uint64_t(std::max(1, width >> i)) * uint64_t(std::max(1, height >> i)) *
                 uint64_t(std::max(1, depth >> i));
    return total;
}

// The devices take the volume's size as an int32: with its spare bytes it must fit.
bool FitsVolumeData(uint64_t size, int format)
{
    // The side limit alone isn't enough: 2048 x 2048 x 2048 at 4 bytes per pixel is 2^35 bytes.
    return size + uint64_t(GetBytesPerPixel(format)) <= uint64_t(INT32_MAX);
}
} // namespace

Texture3D::Texture3D(MemoryLabel label) : Texture(label) {}

Texture3D::~Texture3D()
{
    FreeData();
}

// Clears the pointer and size as well, so a repeated call does nothing and m_Data != nullptr keeps
// meaning that there are pixels.
void Texture3D::FreeData()
{
    if (m_Data)
        FreeWithLabel(m_Data, MemoryLabel::Texture);
    m_Data = nullptr;
    m_DataSize = 0;
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

int Texture3D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount(m_Width, m_Height, m_Depth) : 1;
}

uint64_t Texture3D::GetLevelOffset(int level) const
{
    return VolumeSize(m_Width, m_Height, m_Depth, m_Format, level);
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipmap)
{
    if (!IsPowerOfTwo(uint32_t(width)) || !IsPowerOfTwo(uint32_t(height)) || !IsPowerOfTwo(uint32_t(depth)))
    {
        ErrorStringObject("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if (format > 9 || !IsValidTextureFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    // The signs still need a test here: the lowest int becomes 2^31 when cast to unsigned, which
    // is a power of two. For width the unsigned comparison covers negative values too.
    if (uint32_t(width) > uint32_t(kMaxVolumeDimension) || height < 0 || height > kMaxVolumeDimension || depth < 0 ||
        depth > kMaxVolumeDimension)
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    const int levels = mipmap ? CalculateMipMapCount(width, height, depth) : 1;
    const uint64_t size = VolumeSize(width, height, depth, format, levels);
    if (!FitsVolumeData(size, format))
        return false;
    uint8_t* data = static_cast<uint8_t*>(
        AllocateWithLabel(size + uint64_t(GetBytesPerPixel(format)), 32, MemoryLabel::Texture, 0, "", __LINE__));
    if (!data)
        return false;
    // Fills the pixels and the spare one with a fixed pattern, so a new volume isn't black until
    // SetPixels writes it.
    memset(data, 0xCD, size + uint64_t(GetBytesPerPixel(format)));
    // The old pixels and device texture go only after the new block exists, so any failed return
    // above leaves the texture as it was.
    FreeData();
    // Also clears m_Uploaded, so the next upload creates the device texture with the new shape.
    UnloadFromGfxDevice(false);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipMap = mipmap;
    m_HasMipMap = mipmap;
    m_Data = data;
    m_DataSize = uint32_t(size);
    SetTexelSize(width ? 1.0f / float(width) : 1.0f, height ? 1.0f / float(height) : 1.0f);
    return true;
}

bool Texture3D::SetPixels(int count, const ColorRGBA* colors, int mipLevel)
{
    if (count == 0 || !colors)
        return false;
    if (!m_Data)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    const int w = std::max(1, m_Width >> mipLevel), h = std::max(1, m_Height >> mipLevel);
    const int d = std::max(1, m_Depth >> mipLevel);
    // The slices are treated as one image of height h * d, so colours run along x, then y, then
    // depth. In a 4x4x2 level colors[16] is the first pixel of the second slice, and count must be
    // at least 32.
    return SetImagePixelBlock(m_Data + GetLevelOffset(mipLevel), w, h * d, m_Format, 0, 0, w, h * d, count, colors);
}

void Texture3D::RebuildMipMap()
{
    if (!m_MipMap || !m_Data)
        return;
    if (IsBlockCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Works from level 0, so pixels set by hand in smaller levels are overwritten. Apply(false)
    // keeps them.
    CreateMipMapChain(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::UploadTexture(bool forceFresh)
{
    GfxDevice* device = GetTextureDevice();
    if (!GetGfxCaps().texture3DSupported || !device || !m_Data)
        return;
    // The non-zero flag goes with a forced upload or with the first one since the device texture
    // was deleted.
    const uint32_t flags = (forceFresh || !m_Uploaded) ? 2u : 0u;
    device->UploadTexture3D(m_TexID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth, m_Format, CountMipmaps(), flags);
    TextureIDMap::Insert(m_TexID, this);
    // Comes after the upload, when the device has a texture under this id to take the settings.
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

void Texture3D::UnloadFromGfxDevice(bool)
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetTextureDevice())
        device->DeleteTexture(m_TexID);
    // Cleared even if there is no device left, so the texture isn't deleted twice.
    m_Uploaded = false;
}

void Texture3D::CleanupOnDestroy()
{
    UnloadFromGfxDevice(true);
    Super::CleanupOnDestroy();
}

void Texture3D::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if ((awakeMode & ~0x04) != 0 || m_Data)
        UploadTexture(false);
}

bool Texture3D::ExtractImage(ImageReference* image, int) const
{
    if (!m_Data)
        return false;
    // Views only the first depth slice of level 0, since the height is that of one slice; the blit
    // scales it to the size of the caller's image.
    ImageReference slice(m_Width, m_Height, m_Width * GetBytesPerPixel(m_Format), m_Format, m_Data);
    image->BlitImage(slice, kImageBlitBilinearScale);
    return true;
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 0x10);
    transfer.Transfer(m_Height, "m_Height", 0x10);
    transfer.Transfer(m_Depth, "m_Depth", 0x10);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipMap, "m_MipMap", 0x10 | AlignAfter);
    // A local copy, so a value read from the stream can't change m_DataSize. When reading, the
    // length stored with the image data is what counts.
    uint32_t dataSize = m_DataSize;
    transfer.Transfer(dataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if (!transfer.IsReading())
    {
        uint32_t size = m_Data ? m_DataSize : 0;
        transfer.TransferTypeless(&size, "image data", 0x01 | AlignAfter);
        transfer.TransferTypelessData(size, m_Data);
        return;
    }
    uint32_t size = 0;
    transfer.TransferTypeless(&size, "image data", 0x01 | AlignAfter);
    // The old block no longer matches the shape fields just read, so it is released before
    // anything can use the two together.
    FreeData();
    UnloadFromGfxDevice(false);
    m_HasMipMap = m_MipMap;
    // The pixel operations address levels from the stored shape: the bytes must cover it.
    const bool shapeValid = m_Width > 0 && m_Height > 0 && m_Depth > 0 && m_Width <= kMaxVolumeDimension &&
                            m_Height <= kMaxVolumeDimension && m_Depth <= kMaxVolumeDimension &&
                            m_Format >= 1 && m_Format <= 9 && IsValidTextureFormat(m_Format);
    // The length must match the shape exactly, not merely cover it. A 4x4x4 volume with 4 bytes
    // per pixel and mipmaps needs 292 bytes; 291 or 293 leave the texture without pixels.
    if (!shapeValid || uint64_t(size) != VolumeSize(m_Width, m_Height, m_Depth, m_Format, CountMipmaps()) ||
        !FitsVolumeData(size, m_Format))
    {
        // A texture saved empty, with width 0 and no bytes, loads without an error.
        if (size != 0 || m_Width != 0)
            ErrorStringObject("Texture3D data does not match its stored size and format; the texture has no pixels",
                              GetInstanceID());
        transfer.TransferTypelessData(size, nullptr);
        return;
    }
    // Allocated with the same spare pixel as in InitTexture, while m_DataSize again counts only
    // the real bytes.
    m_Data = static_cast<uint8_t*>(
        AllocateWithLabel(uint64_t(size) + uint64_t(GetBytesPerPixel(m_Format)), 32, MemoryLabel::Texture, 0, "", __LINE__));
    m_DataSize = size;
    SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
    transfer.TransferTypelessData(size, m_Data);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Texture3D)

void RegisterClass_Texture3D()
{
    Object::RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
}
