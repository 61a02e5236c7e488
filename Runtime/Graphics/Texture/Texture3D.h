// Texture3D: a volume texture with its own plain pixel buffer (level 0 slices, then each level).
#pragma once

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Graphics/Texture/Texture.h"

// Keeps a volume's shape, format and pixels in a buffer of its own. InitTexture sets the shape,
// SetPixels writes one mip level and returns false when it gets too few colours, and Apply sends
// the buffer to the device when volume textures are supported there. A refused InitTexture leaves
// the earlier volume in place.
class Texture3D : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(Texture3D, 117, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Texture3D(MemoryLabel label);
    ~Texture3D() override;

    int GetDimension() const override { return kTexDim3D; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDepth() const { return m_Depth; }
    int GetFormat() const { return m_Format; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override { UploadTexture(true); }

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void Reset() override;
    // The cast holds only below 2^31 bytes: 1024 x 1024 x 512 in RGBA32 is exactly 2^31, and
    // InitTexture refuses it.
    int GetDataMemorySize() const override { return int(m_DataSize); }

    bool InitTexture(int width, int height, int depth, int format, bool mipmap);
    bool SetPixels(int colorCount, const ColorRGBA* colors, int mipLevel);
    void Apply(bool updateMipmaps);
    void UploadTexture(bool forceFresh);
    void RebuildMipMap();

    uint8_t* GetImageDataPointer() { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }
    // Byte offset of a mip level.
    uint64_t GetLevelOffset(int level) const;

private:
    void FreeData();
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 5;
    // Null until there are pixels; m_DataSize is its length in bytes.
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    bool m_Uploaded = false;
};

void RegisterClass_Texture3D();
