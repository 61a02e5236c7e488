/*
 * Owns a 2D texture's CPU pixels and brings them to the device. InitTexture or Transfer installs a
 * shared pixel block, writers unshare it, and UploadTexture sends it, padded or scaled when the
 * device cannot take its size. Such a texture has two device handles, one stretched to the device
 * size and one with its pixels unscaled. Two flags say that the CPU copy is behind: a fill still
 * owed, or newer pixels on the device. Code that touches the pixels must call SyncPixelsFromDevice
 * first. Textures awakened on the loading thread wait in a locked list for UploadPendingTextures.
 */
#include "Runtime/Graphics/Texture/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/TransferFlags.h"

VELTO_IMPLEMENT_CLASS(Texture2D)

namespace
{
const int kMaxTextureDimension = 16384;
// In this usage mode a padded copy in the texture's own format goes to the main handle, and no
// stretched copy is made.
const int kUsageModeDeviceOnly = 6;
const uint32_t kPendingUploadLockBytes = 524288;
// One ARGB32 texel, uploaded in place of a texture whose smallest level still exceeds the device
// limit.
const uint8_t kFallbackTexel[4] = {0xFF, 0x80, 0x80, 0xFF};

MemoryLabel s_DefaultPixelDataLabel = MemoryLabel::Texture;

// Textures waiting for their first upload. The pointers do not own, so CleanupOnDestroy has to
// clear a texture's entry.
struct PendingUploads
{
    Mutex mutex;
    std::vector<Texture2D*> list;
};

PendingUploads& GetPendingUploads()
{
    // Allocated once and not deleted, so textures destroyed late in shutdown can still lock it.
    static PendingUploads* s_Pending = new PendingUploads();
    return *s_Pending;
}

// The count is in 16-bit units, not bytes; SwapBytes32 likewise counts 32-bit units.
void SwapBytes16(uint8_t* data, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        std::swap(data[i * 2], data[i * 2 + 1]);
}

void SwapBytes32(uint8_t* data, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        std::swap(data[i * 4], data[i * 4 + 3]);
        std::swap(data[i * 4 + 1], data[i * 4 + 2]);
    }
}

// The size one image of this shape must have; -1 when the shape is not storable.
int64_t ExpectedImageSize(int width, int height, int format, bool hasMips)
{
    if (width < 0 || width > kMaxTextureDimension || height < 0 || height > kMaxTextureDimension ||
        !IsValidTextureFormat(format))
        return -1;
    return hasMips ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
}

// Image sizes are int32 in the texture's data and the devices' calls: all images with their spare
// bytes must fit.
bool FitsTextureData(int64_t imageSize, int64_t imageCount, int format)
{
    // A 16384x16384 RGBA32 image has 1073741824 bytes: one fits, but two make 2147483648, one
    // above INT32_MAX. The product is taken in 64 bits, so it does not wrap first.
    return imageSize >= 0 && imageSize <= INT32_MAX && imageCount >= 0 &&
           imageSize * imageCount + GetTextureDataPaddingBytes(format) <= INT32_MAX;
}
} // namespace

void Texture2D::SetDefaultPixelDataLabel(MemoryLabel label)
{
    s_DefaultPixelDataLabel = label;
}

Texture2D::Texture2D(MemoryLabel label) : Texture(label)
{
    // The second handle is for the unscaled pixels and stays empty while the texture already has
    // its device size.
    if (GfxDevice* device = GetTextureRealDevice())
        m_UnscaledTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    if (m_TexData)
    {
        // Drops the CPU pixels alone; device textures and handles are given back in
        // CleanupOnDestroy.
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

MemoryLabel Texture2D::GetPixelDataLabel() const
{
    // A texture allocated under TextureCache keeps its pixels there too; others use the
    // configurable default.
    return GetMemoryLabel() == MemoryLabel::TextureCache ? MemoryLabel::TextureCache : s_DefaultPixelDataLabel;
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

int ComputeDeviceTextureSize(int size, bool hasMips, int format)
{
    const int b = GetTextureBlockSize(format);
    const TextureCaps& caps = GetTextureCaps();
    // Rounds up to whole blocks: 10 with blocks of 4 becomes 12. With full support it stays 12,
    // otherwise a mipmapped texture goes on to 16.
    int s = (size + b - 1) / b * b;
    if (IsBlockCompressedTextureFormat(format) && caps.npotSupport < 2 && caps.compressedNeedsPowerOfTwo)
        s = int(NextPowerOfTwo(uint32_t(s)));
    // Restricted support, level 1, accepts other sizes for textures without mips; a mip chain
    // needs level 2.
    const bool mayStay = hasMips ? caps.npotSupport == 2 : caps.npotSupport > 0;
    return mayStay ? s : int(NextPowerOfTwo(uint32_t(s)));
}

// Must agree with ComputeDeviceTextureSize: PrepareUploadData takes true to mean that the data can
// be sent in its own size.
bool Texture2D::CanUseNonPowerOfTwo() const
{
    const TextureCaps& caps = GetTextureCaps();
    if (caps.npotSupport == 0)
        return false;
    if (caps.npotSupport == 1 && caps.compressedNeedsPowerOfTwo && m_TexData &&
        IsBlockCompressedTextureFormat(m_TexData->GetFormat()))
        return false;
    return HasMipMap() ? caps.npotSupport == 2 : caps.npotSupport > 0;
}

int Texture2D::CountMipmaps() const
{
    // Counts levels of the device size, which can be more than the pixel data has, so uploads
    // clamp it to the levels present.
    return HasMipMap() ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
}

void Texture2D::UpdatePowerOfTwo()
{
    m_PowerOfTwo = IsPowerOfTwo(uint32_t(m_Width)) && IsPowerOfTwo(uint32_t(m_Height));
    // Restricted support cannot repeat such a texture, so its wrap mode is overwritten with clamp.
    if (!m_PowerOfTwo && GetTextureCaps().npotSupport == 1 && !HasMipMap())
        m_TextureSettings.m_WrapMode = 1;
}

void Texture2D::ReleaseTextureData(bool deleteDevice)
{
    // Cleared first, since a readback or fill has no target once the data is gone, and
    // UnloadFromGfxDevice would otherwise try the readback.
    m_PixelsOnDevice = false;
    m_FillPending = false;
    if (m_TexData)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
    if (deleteDevice)
        UnloadFromGfxDevice(true);
}

// Takes over the caller's reference and does not release the old block, so ReleaseTextureData must
// come first. Null data is allowed and uses ARGB32 for the size rules.
void Texture2D::InstallTextureData(SharedTextureData* data, int width, int height, bool hasMips)
{
    m_PixelsOnDevice = false;
    m_FillPending = false;
    m_TexData = data;
    m_Width = width;
    m_Height = height;
    m_HasMipMap = hasMips;
    m_GLWidth = ComputeDeviceTextureSize(width, hasMips, data ? data->GetFormat() : kTexFormatARGB32);
    m_GLHeight = ComputeDeviceTextureSize(height, hasMips, data ? data->GetFormat() : kTexFormatARGB32);
    // A zero side would divide by zero, so the texel size is then 1.
    SetTexelSize(m_GLWidth ? 1.0f / float(m_GLWidth) : 1.0f, m_GLHeight ? 1.0f / float(m_GLHeight) : 1.0f);
}

bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount, intptr_t nativeTexture)
{
    // The unsigned comparison also refuses a negative width, which becomes a very large number.
    if (uint32_t(width) > uint32_t(kMaxTextureDimension) || height < 0 || height > kMaxTextureDimension)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const bool hasMips = (flags & kTextureCreateMipmap) != 0;
    const int64_t imageSize = hasMips ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
    // Checked before anything is released, so a refused size leaves the texture as it was.
    if (!FitsTextureData(imageSize, imageCount, format))
        return false;
    if (nativeTexture)
    {
        if (GfxDevice* device = GetTextureDevice())
            device->RegisterNativeTexture(m_TexID, nativeTexture);
        // The native texture supplies the contents, so no CPU pixels are allocated.
        flags |= kTextureCreateNoPixelData;
    }
    ReleaseTextureData((flags & kTextureCreateKeepDeviceTexture) == 0);
    SharedTextureData* data = nullptr;
    const bool initialize = (flags & kTextureCreateNoInitialize) == 0;
    // One plain image is filled when first used: a copy onto all of it on the device never pays for it.
    const bool fillLater = initialize && imageCount == 1 && !hasMips && !IsBlockCompressedTextureFormat(format);
    if (!(flags & kTextureCreateNoPixelData))
        data = SharedTextureData::Create(GetPixelDataLabel(), width, height, format, int(imageSize), imageCount, hasMips,
                                         initialize && !fillLater);
    if (data && fillLater)
        data->FillSpareBytes();
    m_PixelsOnDevice = false;
    m_FillPending = data && fillLater;
    m_TextureDimension = kTexDim2D;
    m_CreationFlags = flags;
    m_Width = width;
    m_Height = height;
    m_HasMipMap = hasMips;
    m_TexData = data;
    m_GLWidth = ComputeDeviceTextureSize(width, hasMips, format);
    m_GLHeight = ComputeDeviceTextureSize(height, hasMips, format);
    SetTexelSize(m_GLWidth ? 1.0f / float(m_GLWidth) : 1.0f, m_GLHeight ? 1.0f / float(m_GLHeight) : 1.0f);
    // Needs the new size and mip flag, as it may change the wrap mode.
    UpdatePowerOfTwo();
    return true;
}

void Texture2D::UnshareTextureData()
{
    if (!m_TexData || !m_TexData->IsShared())
        return;
    // The old block lives on through the device's reference. Pointers or views taken before this
    // call still refer to that block, so fetch them again afterwards.
    SharedTextureData* copy = VELTO_NEW(SharedTextureData, MemoryLabel::Texture)(*m_TexData);
    m_TexData->Release();
    m_TexData = copy;
}

bool Texture2D::GetWriteImageReference(ImageReference* view, int image, int mipLevel)
{
    // The order matters: newer device pixels are fetched first, and the block is unshared before
    // the view is made, or the view would point into shared memory.
    SyncPixelsFromDevice();
    if (!m_TexData)
        return false;
    UnshareTextureData();
    return m_TexData->GetImageReference(view, image, mipLevel);
}

void Texture2D::RebuildMipMap()
{
    SyncPixelsFromDevice();
    if (!HasMipMap() || !m_TexData)
        return;
    if (IsBlockCompressedTextureFormat(m_TexData->GetFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_TexData->GetImageCount() <= 0)
        return;
    UnshareTextureData();
    // Each image carries its own chain, so levels are rebuilt from that image's level 0.
    for (int i = 0; i < m_TexData->GetImageCount(); ++i)
        CreateMipMapChain(m_TexData->GetImageData(i), m_TexData->GetWidth(), m_TexData->GetHeight(), 1,
                          m_TexData->GetFormat());
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(false);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        // Set before uploading: UploadTexture reads m_IsReadable to tell the device that no CPU
        // copy remains, then drops the pixels.
        m_IsReadable = false;
        m_Released = true;
    }
    // The device already holds the pixels read on it, and nothing changed the CPU copy since.
    if (m_PixelsOnDevice && m_Uploaded)
    {
        // The device texture stays, since it now holds the only pixels.
        if (!m_IsReadable)
            ReleaseTextureData(false);
        return;
    }
    const int format = m_TexData ? m_TexData->GetFormat() : kTexFormatARGB32;
    // Block formats take the path without a mip rebuild, which RebuildMipMap would refuse with an
    // error.
    if (IsBlockCompressedTextureFormat(format) || !updateMipmaps)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}

void Texture2D::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    // The colour space is also an upload parameter, so a texture already on the device is sent
    // again, not just given new sampler state.
    if (m_Uploaded)
        UploadTexture(false);
    ApplySettings();
}

bool Texture2D::ExtractImage(ImageReference* image, int imageIndex) const
{
    SyncPixelsFromDevice();
    if (!m_TexData)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    // Scales the image to the size of the destination the caller supplies.
    return m_TexData->ExtractImage(image, true, imageIndex);
}

void Texture2D::ApplySettings()
{
    Super::ApplySettings();
    // The base applied the settings to the main handle; the unscaled one needs the same once it
    // exists.
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
}

// ---------------------------------------------------------------------------------------------
// Device upload

void UploadTextureMips(TextureID id, const uint8_t* data, int dataSize, int width, int height, int mipCount,
                       int format, uint32_t uploadFlags, int usageMode, int colorSpace, int masterTextureLimit)
{
    GfxDevice* device = GetTextureDevice();
    if (!device)
        return;
    // The global limit drops top levels but leaves at least the last. It is then lowered until
    // both sides are 8 or more: 64x16 with limit 2 would be 16x4, so one level is dropped and 32x8
    // remains.
    int base = std::min(masterTextureLimit, mipCount - 1);
    while (base > 0 && ((width >> base) < 8 || (height >> base) < 8))
        --base;
    int64_t at = 0;
    int w = width, h = height, skipped = 0;
    // Moves the data offset past the current level and halves the sides, keeping offset, size and
    // skip count in step.
    auto skipLevel = [&]() {
        at += CalculateImageSize(w, h, format);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        ++skipped;
    };
    for (int i = 0; i < base; ++i)
        skipLevel();
    const int maximum = GetGfxCaps().maxTextureSize;
    // The device limit is a hard one, so the minimum of 8 does not apply here: with a limit of
    // 4096, 8192x8 starts at 4096x4.
    while (skipped < mipCount - 1 && (w > maximum || h > maximum))
        skipLevel();
    if (w > maximum || h > maximum)
    {
        device->UploadTexture2D(id, kTexDim2D, kFallbackTexel, 4, 1, 1, kTexFormatARGB32, 1, uploadFlags, usageMode,
                                colorSpace);
        return;
    }
    // Levels skipped past the end leave nothing to upload.
    at = std::min<int64_t>(at, std::max(dataSize, 0));
    // The data now begins at the first kept level, so the mip count shrinks by the number skipped.
    device->UploadTexture2D(id, kTexDim2D, data + at, int(dataSize - at), w, h, format, mipCount - skipped, uploadFlags,
                            usageMode, colorSpace);
}

void Texture2D::PrepareUploadData(SharedTextureData*& main, SharedTextureData*& unscaled)
{
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    const int format = m_TexData ? m_TexData->GetFormat() : kTexFormatARGB32;
    const int b = GetTextureBlockSize(format);
    // The data already suits the device, so both results are the same block. Each carries its own
    // reference, because the caller gives them back separately.
    if (m_Width % b == 0 && m_Height % b == 0 && (m_PowerOfTwo || CanUseNonPowerOfTwo()))
    {
        main = unscaled = m_TexData;
        m_TexData->AddRef();
        m_TexData->AddRef();
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
        return;
    }
    const bool deviceOnly = m_LightmapFormat == kUsageModeDeviceOnly;
    auto makePadded = [&](int paddedFormat) {
        const int w = ComputeDeviceTextureSize(m_Width, HasMipMap(), paddedFormat);
        const int h = ComputeDeviceTextureSize(m_Height, HasMipMap(), paddedFormat);
        const int64_t size =
            HasMipMap() ? CalculateImageMipMapSize(w, h, paddedFormat) : CalculateImageSize(w, h, paddedFormat);
        // Padding to the device's sides may grow a texture past what its data can hold.
        if (!FitsTextureData(size, m_TexData->GetImageCount(), paddedFormat))
            return static_cast<SharedTextureData*>(nullptr);
        return SharedTextureData::Create(MemoryLabel::Texture, w, h, paddedFormat, int(size),
                                         m_TexData->GetImageCount(), HasMipMap(), true);
    };
    main = nullptr;
    // The main copy is stretched to the device size. Blocks cannot be scaled, so a compressed
    // texture is decoded to RGBA32 for it.
    if (!deviceOnly)
        main = makePadded(IsBlockCompressedTextureFormat(format) ? int(kTexFormatRGBA32) : format);
    // The second copy keeps the format and texel scale, with the image at its corner and the edges
    // repeated into the padding.
    unscaled = makePadded(format);
    // One failed copy fails both: the other is released, and null tells UploadTexture to stop.
    if (!unscaled || (!deviceOnly && !main))
    {
        if (main)
            main->Release();
        if (unscaled)
            unscaled->Release();
        main = unscaled = nullptr;
        return;
    }
    if (m_Width > 0 && m_Height > 0)
        for (int i = 0; i < m_TexData->GetImageCount(); ++i)
            for (int m = 0; m < CountMipmaps(); ++m)
            {
                // The two copies may have different level counts, since their formats round sizes
                // differently, so each is checked by itself.
                if (main && m < main->GetMipCount())
                {
                    ImageReference level;
                    if (main->GetImageReference(&level, i, m))
                    {
                        // ExtractImage picks the source level from the destination size.
                        m_TexData->ExtractImage(&level, true, i);
                    }
                }
                if (m >= unscaled->GetMipCount())
                    continue;
                // Compressed blocks are copied as they are and padded with more blocks, with no
                // decoding and so no further loss.
                if (IsBlockCompressedTextureFormat(format))
                {
                    const int w = std::max(1, unscaled->GetWidth() >> m), h = std::max(1, unscaled->GetHeight() >> m);
                    // The padded copy can have more levels than the source; the surplus ones are
                    // made from the source's last level.
                    const int srcLevel = std::min(m, m_TexData->GetMipCount() - 1);
                    const int sw = std::max(1, m_Width >> srcLevel), sh = std::max(1, m_Height >> srcLevel);
                    const uint8_t* src =
                        m_TexData->GetImageData(i) + CalculateMipChainSize(m_Width, m_Height, format, srcLevel);
                    uint8_t* dst = unscaled->GetImageData(i) +
                                   CalculateMipChainSize(unscaled->GetWidth(), unscaled->GetHeight(), format, m);
                    if (sw <= w && sh <= h)
                        PadCompressedBlocks(format, src, sw, sh, dst, w, h, true);
                }
                else
                {
                    ImageReference level;
                    if (unscaled->GetImageReference(&level, i, m))
                        m_TexData->ExtractImage(&level, false, i);
                }
            }
    if (deviceOnly)
    {
        // The padded copy becomes the main one. The texture's own block fills the second place
        // with an added reference, so the caller still has two to give back.
        main = unscaled;
        unscaled = m_TexData;
        m_TexData->AddRef();
    }
}

bool Texture2D::UploadFilledTexture()
{
    GfxDevice* device = GetTextureDevice();
    // Limited to a single image without mips at its device size, so one fill covers the texture
    // and no padding or second handle is involved.
    if (!device || !m_TexData || m_Width <= 0 || m_Height <= 0 || m_Width != m_GLWidth || m_Height != m_GLHeight ||
        HasMipMap() || GetImageCount() != 1 || !(m_PowerOfTwo || CanUseNonPowerOfTwo()) ||
        m_LightmapFormat == kUsageModeDeviceOnly || (m_CreationFlags & kTextureCreatePassThrough) ||
        m_Width > GetGfxCaps().maxTextureSize || m_Height > GetGfxCaps().maxTextureSize)
        return false;
    const int colorSpace = GetActiveTextureColorSpace();
    if (!device->UploadFilledTexture2D(m_TexID, m_Width, m_Height, m_TexData->GetFormat(), SharedTextureData::kFillByte,
                                       colorSpace))
        return false;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
    TextureIDMap::Insert(m_TexID, this);
    m_TextureSettings.Apply(m_TexID, GetDimension(), false, colorSpace);
    // m_FillPending stays set: the device has the fill, but the CPU bytes are still unwritten and
    // get it when first needed.
    m_Uploaded = true;
    DropPendingUpload();
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData(false);
    return true;
}

void Texture2D::UploadTexture(bool forceFresh)
{
    // Tried before SyncPixelsFromDevice, which would write the fill into CPU memory that may not
    // be needed.
    if (m_FillPending && !m_PixelsOnDevice && UploadFilledTexture())
        return;
    SyncPixelsFromDevice();
    if (!m_TexData)
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    GfxDevice* device = GetTextureDevice();
    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    // Both blocks now carry a reference that must be given back on every path below.
    PrepareUploadData(main, unscaled);
    if (!main)
    {
        ErrorStringObject("Texture is too large for its device size; it is not uploaded", GetInstanceID());
        return;
    }
    if (m_LightmapFormat == kUsageModeDeviceOnly)
    {
        // The main copy was padded in the texture's own format, so the device size and texel size
        // are taken from it.
        m_GLWidth = main->GetWidth();
        m_GLHeight = main->GetHeight();
        SetTexelSize(1.0f / float(m_GLWidth), 1.0f / float(m_GLHeight));
    }
    const int mips = CountMipmaps();
    const int limit = GetMasterTextureLimit();
    const int colorSpace = GetActiveTextureColorSpace();
    // A first or forced upload creates the device texture; a later one updates the existing one.
    uint32_t flags = (forceFresh || !m_Uploaded) ? (kUploadKeepsPointer | kUploadCreate) : kUploadKeepsPointer;
    if (m_CreationFlags & kTextureCreatePassThrough)
        flags |= kUploadPassThrough;
    if (!m_IsReadable)
        flags |= kUploadNoCPUCopy;
    // The count is clamped to the levels in the block, so the device is not told to read beyond
    // them.
    UploadTextureMips(m_TexID, main->GetData(), int(main->GetDataSize()), main->GetWidth(), main->GetHeight(),
                      std::min(mips, main->GetMipCount()), main->GetFormat(), flags, m_LightmapFormat, colorSpace, limit);
    TextureIDMap::Insert(m_TexID, this);
    m_TextureSettings.Apply(m_TexID, GetDimension(), main->HasMipMap(), colorSpace);
    m_Uploaded = true;
    DropPendingUpload();
    // With a device, the reference is given back through it because it may still be reading the
    // pixels.
    if (device)
        device->ReleaseSharedTextureData(main);
    else
        main->Release();
    // At equal sizes the main handle already shows the pixels unscaled, so the second block is
    // released without an upload.
    if ((m_Width == m_GLWidth && m_Height == m_GLHeight) || m_LightmapFormat == kUsageModeDeviceOnly)
        unscaled->Release();
    else
    {
        // The second handle has its own uploaded flag: it may need creating when the main texture
        // already exists.
        uint32_t unscaledFlags = (forceFresh || !m_UnscaledUploaded) ? (kUploadKeepsPointer | kUploadCreate) : kUploadKeepsPointer;
        if (m_CreationFlags & kTextureCreatePassThrough)
            unscaledFlags |= kUploadPassThrough;
        m_UnscaledUploaded = true;
        const TextureID id = GetUnscaledTextureID();
        UploadTextureMips(id, unscaled->GetData(), int(unscaled->GetDataSize()), unscaled->GetWidth(),
                          unscaled->GetHeight(), std::min(mips, unscaled->GetMipCount()), unscaled->GetFormat(),
                          unscaledFlags, m_LightmapFormat, colorSpace, limit);
        TextureIDMap::Insert(id, this);
        m_TextureSettings.Apply(id, GetDimension(), unscaled->HasMipMap(), colorSpace);
        if (device)
            device->ReleaseSharedTextureData(unscaled);
        else
            unscaled->Release();
    }
    if (device)
        device->SetTextureName(m_TexID, GetName());
    // Done last, since both uploads may use this block; the device's references keep it alive from
    // here on.
    if (!m_IsReadable && m_TexData)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

bool Texture2D::ReadPixelsOnDevice(int x, int y, int width, int height)
{
    GfxDevice* device = GetTextureDevice();
    // The copy needs an active render texture and a plain single image at its device size. CPU
    // pixels must exist as well, as a later readback writes into them.
    if (!device || !device->GetActiveRenderTexture() || !m_TexData || HasMipMap() || GetImageCount() != 1 ||
        m_TextureDimension != kTexDim2D || m_Width != m_GLWidth || m_Height != m_GLHeight ||
        m_LightmapFormat == kUsageModeDeviceOnly || (m_CreationFlags & kTextureCreatePassThrough))
        return false;
    const int colorSpace = GetActiveTextureColorSpace();
    if (!device->CopyFramebufferIntoTexture(m_TexID, GetTextureFormat(), colorSpace, x, y, width, height))
        return false;
    TextureIDMap::Insert(m_TexID, this);
    m_TextureSettings.Apply(m_TexID, GetDimension(), false, colorSpace);
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    DropPendingUpload();
    // From here the CPU copy is out of date: Apply can skip the upload, and a reader must fetch
    // the pixels first.
    m_PixelsOnDevice = true;
    return true;
}

void Texture2D::MakeCpuPixels() const
{
    const bool fill = m_FillPending;
    const bool onDevice = m_PixelsOnDevice;
    // Cleared before the work, because GetWriteImageReference below calls SyncPixelsFromDevice
    // itself and must find nothing left to do.
    m_FillPending = false;
    m_PixelsOnDevice = false;
    // Reached from const readers such as ExtractImage: bringing the CPU copy up to date does not
    // change what the texture shows.
    Texture2D& self = const_cast<Texture2D&>(*this);
    // Without a device (it has gone away) the pixels went with it.
    GfxDevice* device = onDevice ? GetTextureDevice() : nullptr;
    ImageReference level;
    bool read = false;
    if (device && m_TexData)
    {
        read = self.GetWriteImageReference(&level, 0, 0) && device->ReadbackTexture(m_TexID, level.GetView());
        if (!read)
            ErrorStringObject("Unable to read the texture's pixels back from the device", GetInstanceID());
    }
    // The read covers the one image; without it the image holds what it was made with.
    if (fill && !read && m_TexData)
    {
        // The block may be shared with the device, so the fill goes into a copy of its own.
        self.UnshareTextureData();
        m_TexData->FillPixels();
    }
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // A released texture stays on the device unless forced, as UploadToGfxDevice would refuse to
    // bring it back.
    if (m_Released && !forceUnloadAll)
        return;
    GfxDevice* device = GetTextureDevice();
    // Pixels that live only on the device come back before their texture goes (a fill still owed
    // stays owed).
    if (m_PixelsOnDevice)
        MakeCpuPixels();
    if (m_Uploaded)
    {
        if (device)
            device->DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_UnscaledUploaded)
    {
        if (device)
            device->DeleteTexture(GetUnscaledTextureID());
        m_UnscaledUploaded = false;
    }
}

void Texture2D::UploadToGfxDevice()
{
    if (m_Released)
        return;
    if (m_TexData || m_IsReadable)
    {
        // Forced, because the device texture was normally deleted before this call and has to be
        // created again.
        UploadTexture(true);
        return;
    }
    // A non-readable texture dropped its CPU copy: read it again from its file (its awake uploads
    // it), keeping the sampling settings changed at run time.
    const TextureSettings kept = m_TextureSettings;
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->ReloadObjectFromDisk(this);
    // Reading the object replaced the settings, so the run-time ones are put back and sent again.
    m_TextureSettings = kept;
    ApplySettings();
}

void Texture2D::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Bit 0x20 suppresses the upload, and bit 0x02 does so when the texture is already on the
    // device. Without pixels there is nothing to send.
    if ((awakeMode & 0x20) || !m_TexData || ((awakeMode & 0x02) && m_Uploaded))
        return;
    UploadTexture(false);
}

void Texture2D::AwakeOnLoadingThread()
{
    PendingUploads& pending = GetPendingUploads();
    {
        Mutex::AutoLock lock(pending.mutex);
        // Queues the texture instead of uploading it on this thread; UploadPendingTextures does
        // that later.
        pending.list.push_back(this);
    }
    Thread::Sleep(0.001);
}

void Texture2D::DropPendingUpload()
{
    PendingUploads& pending = GetPendingUploads();
    Mutex::AutoLock lock(pending.mutex);
    // Called after a successful upload, so a texture that was used early is not sent a second time
    // from the list.
    pending.list.erase(std::remove(pending.list.begin(), pending.list.end(), this), pending.list.end());
}

void Texture2D::UploadPendingTextures()
{
    PendingUploads& pending = GetPendingUploads();
    pending.mutex.Lock();
    std::vector<Texture2D*> list;
    // Taking the whole list lets uploads run without iterating over a vector that
    // DropPendingUpload edits.
    list.swap(pending.list);
    bool locked = true;
    if (!list.empty())
    {
        uint64_t total = 0;
        for (Texture2D* texture : list)
            if (texture && texture->m_TexData)
                total += uint64_t(texture->m_TexData->GetImageSize());
        // Up to 512 KiB the lock is released and loading goes on during the uploads: one 256x256
        // RGBA32 image is 262144 bytes. Above that it is held, so the loading thread waits in
        // AwakeOnLoadingThread. UploadTexture then locks the same mutex again through
        // DropPendingUpload, which relies on Mutex allowing re-entry.
        if (total <= kPendingUploadLockBytes)
        {
            pending.mutex.Unlock();
            locked = false;
        }
        for (Texture2D* texture : list)
            if (texture && texture->m_TexData)
                texture->UploadTexture(false);
    }
    if (locked)
        pending.mutex.Unlock();
}

size_t Texture2D::GetPendingUploadCountForTests()
{
    PendingUploads& pending = GetPendingUploads();
    Mutex::AutoLock lock(pending.mutex);
    return pending.list.size();
}

void Texture2D::CleanupOnDestroy()
{
    // Cleared first, so the unload below does not read back or fill pixels of a texture that is
    // going away.
    m_PixelsOnDevice = false;
    m_FillPending = false;
    m_Released = false;
    UnloadFromGfxDevice(true);
    // Both the registry entry and the device texture go before the handle is freed and zeroed.
    TextureIDMap::Erase(m_UnscaledTexID);
    if (GfxDevice* device = GetTextureRealDevice())
        device->FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    {
        PendingUploads& pending = GetPendingUploads();
        Mutex::AutoLock lock(pending.mutex);
        // The entry is set to null, not erased; UploadPendingTextures skips nulls.
        for (Texture2D*& entry : pending.list)
            if (entry == this)
                entry = nullptr;
    }
    // The base class frees the main handle, so it runs after the device texture under it has been
    // deleted.
    Super::CleanupOnDestroy();
}

Texture2D* CreateTexture2D(int awakeMode, MemoryLabel label)
{
    Texture2D* texture = Object::Produce<Texture2D>(label);
    if (!texture)
        return nullptr;
    texture->Reset();
    // A new texture has no pixels yet, so this uploads nothing; InitTexture and an upload must
    // follow.
    texture->Awake(awakeMode);
    return texture;
}

// ---------------------------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    // Writing needs current CPU pixels, and the block must not be shared while the stream works on
    // it.
    SyncPixelsFromDevice();
    UnshareTextureData();
    Super::Transfer(transfer);
    // The shape goes through locals, so values read from a file reach the texture only after they
    // have been checked together.
    int32_t width = m_TexData ? m_TexData->GetWidth() : 0;
    int32_t height = m_TexData ? m_TexData->GetHeight() : 0;
    int32_t imageSize = m_TexData ? m_TexData->GetImageSize() : 0;
    int32_t format = m_TexData ? m_TexData->GetFormat() : 0;
    bool mipMap = m_TexData ? m_TexData->HasMipMap() : false;
    int32_t imageCount = m_TexData ? m_TexData->GetImageCount() : 0;
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(height, "m_Height", 0x10);
    transfer.Transfer(imageSize, "m_CompleteImageSize", 0x10);
    transfer.Transfer(format, "m_TextureFormat", 0x01);
    transfer.Transfer(mipMap, "m_MipMap", 0x10);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 0x10 | AlignAfter);
    transfer.Transfer(imageCount, "m_ImageCount", 0x10);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 0x01);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if (!transfer.IsReading())
    {
        uint32_t size = m_TexData ? uint32_t(m_TexData->GetDataSize()) : 0;
        transfer.TransferTypeless(&size, "image data", 0x01 | AlignAfter);
        transfer.TransferTypelessData(size, m_TexData ? m_TexData->GetData() : nullptr);
        return;
    }
    uint32_t size = 0;
    transfer.TransferTypeless(&size, "image data", 0x01 | AlignAfter);
    // InstallTextureData overwrites the pointer, so the old block and its device textures are
    // dropped first.
    ReleaseTextureData(true);
    // The stored numbers decide the buffer; they must agree with each other and with the bytes
    // present, or the object keeps no pixel data.
    const int64_t expected = ExpectedImageSize(width, height, format, mipMap);
    // Six 64x64 RGBA32 images without mips need an image size of 16384 and a byte count of 98304;
    // any other numbers for that shape are refused.
    const bool consistent = expected >= 0 && imageSize == expected && imageCount >= 0 && imageCount <= 6 &&
                            FitsTextureData(expected, imageCount, format) &&
                            uint64_t(size) == uint64_t(imageSize) * uint64_t(imageCount);
    if (!consistent)
    {
        // A texture stored with no pixels is legitimate and is not reported.
        if (width != 0 || height != 0 || size != 0 || imageCount != 0)
            ErrorStringObject("Texture data does not match its stored size and format; the texture has no pixels",
                              GetInstanceID());
        // The bytes are still taken from the stream, with no destination, so that the data after
        // them, such as a cubemap's source textures, is read from the right place.
        transfer.TransferTypelessData(size, nullptr);
        InstallTextureData(nullptr, 0, 0, false);
        m_PowerOfTwo = true;
        return;
    }
    SharedTextureData* data =
        SharedTextureData::Create(GetPixelDataLabel(), width, height, format, imageSize, imageCount, mipMap, true);
    InstallTextureData(data, width, height, mipMap);
    // Runs after the install because it reads the new size and mip flag.
    UpdatePowerOfTwo();
    transfer.TransferTypelessData(size, data->GetData());
    if (transfer.IsByteSwapped())
    {
        // Pixels arrive as raw bytes, so formats with wider units are swapped here: 16-bit texels
        // in pairs, float channels in fours. Byte-per-channel formats need no swap.
        if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
            SwapBytes16(data->GetData(), size / 2);
        else if (format == kTexFormatARGBFloat)
            SwapBytes32(data->GetData(), size / 4);
    }
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Texture2D)

void RegisterClass_Texture2D()
{
    Object::RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
}
