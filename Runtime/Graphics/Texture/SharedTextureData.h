// The reference-counted pixel data of a Texture2D: all images one after the other, each with its
// mip chain. Uploads hand a reference to the render thread; writers copy first when shared.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/ThreadSharedObject.h"

class ImageReference;

class SharedTextureData : public ThreadSharedObject
{
public:
    SharedTextureData(MemoryLabel label, int width, int height, int format, int imageSize, int imageCount,
                      bool hasMipMap, bool initialize);
    SharedTextureData(const SharedTextureData& other);

    // The byte every pixel byte of an initialised image holds.
    static constexpr uint8_t kFillByte = 0xCD;

    // Allocates under "Texture"; the data array takes dataLabel.
    static SharedTextureData* Create(MemoryLabel dataLabel, int width, int height, int format, int imageSize,
                                     int imageCount, bool hasMipMap, bool initialize);
    void Release() { ThreadSharedObject::Release(MemoryLabel::Texture); }

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    // Pixel bytes without the spare bytes after them.
    uint64_t GetDataSize() const { return uint64_t(m_ImageSize) * uint64_t(m_ImageCount); }
    uint8_t* GetImageData(int image) { return m_Data.data() + int64_t(image) * m_ImageSize; }
    const uint8_t* GetImageData(int image) const { return m_Data.data() + int64_t(image) * m_ImageSize; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetFormat() const { return m_Format; }
    int GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    bool HasMipMap() const { return m_HasMipMap; }
    int GetMipCount() const;

    // Sets the pixel bytes, or the spare bytes after them, to the fill byte (a creation that did not
    // initialise them).
    void FillPixels();
    void FillSpareBytes();

    // False when empty or block-compressed.
    bool GetImageReference(ImageReference* view, int image, int mipLevel);
    // Copies image into destination, scaled (bilinear) or at its corner with its edges repeated.
    bool ExtractImage(ImageReference* destination, bool scaled, int image) const;

private:
    dynamic_array<uint8_t> m_Data;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Format;
    int32_t m_ImageSize;
    int32_t m_ImageCount;
    bool m_HasMipMap;
};

// The spare bytes after the pixels of a format: one pixel for plain formats, none for blocks.
int GetTextureDataPaddingBytes(int format);
