// Texture2D: a texture with CPU-side pixel data (one image, or six for a cube map), shared with the
// render thread by reference count and copied before any write; its device upload, pixel access
// and stored form.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture.h"

enum TextureCreationFlags
{
    kTextureCreateMipmap = 0x01,
    kTextureCreatePassThrough = 0x08,
    kTextureCreateNoInitialize = 0x10,
    kTextureCreateKeepDeviceTexture = 0x20,
    kTextureCreateNoPixelData = 0x40,
};

enum TextureUploadFlags
{
    kUploadKeepsPointer = 0x01,
    kUploadCreate = 0x02,
    kUploadPassThrough = 0x04,
    kUploadNoCPUCopy = 0x10,
};

class Texture2D : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(Texture2D, 28, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Texture2D(MemoryLabel label);
    ~Texture2D() override;

    // Texture.
    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    TextureID GetUnscaledTextureID() const override { return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool CanUseNonPowerOfTwo() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    int CountMipmaps() const override;
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    // Object.
    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void AwakeOnLoadingThread() override;
    void Reset() override;
    int GetDataMemorySize() const override { return int(sizeof(Texture2D)); }

    virtual void UploadTexture(bool forceFresh);
    virtual bool InitTexture(int width, int height, int format, int flags = 0, int imageCount = 1,
                             intptr_t nativeTexture = 0);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    void UnshareTextureData();
    bool GetWriteImageReference(ImageReference* view, int image, int mipLevel);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void SetStoredColorSpace(int colorSpace);

    SharedTextureData* GetTextureData()
    {
        SyncPixelsFromDevice();
        return m_TexData;
    }
    const SharedTextureData* GetTextureData() const
    {
        SyncPixelsFromDevice();
        return m_TexData;
    }
    // True while the device holds pixels newer than the CPU copy (a read of the frame copied on
    // the device); anything that reads or writes the CPU copy fetches them first.
    bool ArePixelsOnDevice() const { return m_PixelsOnDevice; }
    int GetTextureFormat() const { return m_TexData ? m_TexData->GetFormat() : kTexFormatARGB32; }
    int GetImageCount() const { return m_TexData ? m_TexData->GetImageCount() : 0; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetReleased() { m_Released = true; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    bool IsPowerOfTwoSize() const { return m_PowerOfTwo; }
    int GetCreationFlags() const { return m_CreationFlags; }

    // Pixel access (CPU copy only; the device sees changes after Apply).
    bool CheckReadable() const;
    void SetPixel(int image, int x, int y, const ColorRGBA& color);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBA* colors,
                   int mipLevel = 0, int image = 0);
    ColorRGBA GetPixelBilinear(int image, float u, float v) const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBA* out, int image = 0) const;
    bool GetPixels32(int x, int y, int blockWidth, int blockHeight, int mipLevel, Color32* out, int image = 0) const;
    bool GetPixels32(int mipLevel, Color32* out, int bufferPixels) const;
    void SetPixels32(int mipLevel, const Color32* colors, int colorCount);
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                    bool recalculateMipMaps);
    bool EncodeToImage(std::vector<uint8_t>& out, int kind, int quality = 75);
    bool EncodeToPNG(std::vector<uint8_t>& out) { return EncodeToImage(out, 0); }

    // Drains the textures that the loading thread queued for upload (main thread).
    static void UploadPendingTextures();
    static size_t GetPendingUploadCountForTests();

    static void SetDefaultPixelDataLabel(MemoryLabel label);

protected:
    // Releases the pixel data reference; with deleteDevice also the device textures.
    void ReleaseTextureData(bool deleteDevice);
    void UpdatePowerOfTwo();
    void PrepareUploadData(SharedTextureData*& main, SharedTextureData*& unscaled);
    MemoryLabel GetPixelDataLabel() const;
    void InstallTextureData(SharedTextureData* data, int width, int height, bool hasMips);
    // An upload done here satisfies the one a file read queued: the later drain would put the CPU
    // copy over whatever reached the device since (a dynamic font's glyphs live only there).
    void DropPendingUpload();
    // Brings the CPU copy up to date: the device's newer pixels read back, or the fill still owed
    // to a new image made.
    void SyncPixelsFromDevice() const
    {
        if (m_PixelsOnDevice || m_FillPending)
            MakeCpuPixels();
    }
    void MakeCpuPixels() const;
    bool ReadPixelsOnDevice(int x, int y, int width, int height);
    // A new image still all fill bytes given to the device without its bytes; false where it cannot.
    bool UploadFilledTexture();

    SharedTextureData* m_TexData = nullptr;
    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    int32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_Released = false;
    mutable bool m_PixelsOnDevice = false;
    // The CPU copy of a new image is not yet filled: nothing has read or written it, and a copy
    // made on the device over the whole image may spare the fill.
    mutable bool m_FillPending = false;
    TextureID m_UnscaledTexID = 0;

    friend class TextureStoredForm;
};

// The size of the main device texture for a data size under the device's npot support.
int ComputeDeviceTextureSize(int size, bool hasMips, int format);
// Skips top levels for the master limit and the device maximum, then uploads (both 2D copies).
void UploadTextureMips(TextureID id, const uint8_t* data, int dataSize, int width, int height, int mipCount,
                       int format, uint32_t uploadFlags, int usageMode, int colorSpace, int masterTextureLimit);

// Creates a texture from code: instance ID, reset and awake; it has no pixel data yet.
Texture2D* CreateTexture2D(int awakeMode, MemoryLabel label = MemoryLabel::Texture);

// Image-level pixel helpers over one mip level.
bool SetImagePixelBlock(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                        int blockHeight, int colorCount, const ColorRGBA* colors);
bool GetImagePixelBlock(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                        int blockHeight, ColorRGBA* out);
bool GetImagePixelBlock32(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                          int blockHeight, Color32* out);
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, int wrapMode, float u, float v);
ColorRGBA GetImagePixel(const ImageReference& view, int x, int y);

void RegisterClass_Texture2D();
