// Image views and owned images: the records every CPU pixel operation works on, and the
// operations over whole images (blits with conversion and scaling, flips, clears, reformatting,
// mip-chain generation). Rows of a view are addressed top-down from data.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/ImageView.h"
#include "Runtime/GfxDevice/TextureFormat.h"

enum ImageBlitMode
{
    kImageBlitCopy = 0,
    kImageBlitScale = 1,
    kImageBlitBilinearScale = 2,
};

enum ImageClearFlags
{
    kClearImageColor = 1,
    kClearImageAlpha = 2,
};

class ImageReference
{
public:
    ImageReference() = default;
    // Keeps the shape as given; data stays null unless the shape is a valid image.
    ImageReference(int width, int height, int rowBytes, int format, void* data);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int row) const { return m_Data + int64_t(row) * m_RowBytes; }
    bool IsValid() const { return m_Data != nullptr; }
    ImageView GetView() const { return ImageView{m_Width, m_Height, m_RowBytes, m_Format, m_Data}; }

    // This view is the destination; modes outside 0-2 copy.
    void BlitImage(const ImageReference& source, int mode = kImageBlitCopy);

    static bool IsValidShape(int width, int height, int format)
    {
        return width > 0 && height > 0 && format > 0 && IsImageTextureFormat(format);
    }

protected:
    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Changes the shape without converting content; keeps the buffer when it is large enough
    // (exactSize false) or exactly as large (exactSize true).
    void ResizeBuffer(int width, int height, int format, bool exactSize);
    void AssignFrom(const ImageReference& source, bool exactSize = false);
    void ReformatImage(int width, int height, int format, int mode = kImageBlitCopy);

private:
    static uint8_t* AllocateBuffer(int width, int height, int format);
    static void FreeBuffer(uint8_t* data);
};

ImageReference ClipImage(const ImageReference& view, int x, int y, int width, int height);
// A pixel coordinate clamped into [0, size) or repeated with the given period.
int WrapImageCoordinate(int c, int size, bool clamp);
// Writes one colour with clamped or repeating addressing; the image must not be empty.
void SetImagePixel(ImageReference& image, int x, int y, bool clamp, const ColorRGBA& color);

void BlitImageAt(ImageReference& destination, int x, int y, const ImageReference& source);
void FlipImageY(ImageReference& image);
// color holds bytes r, g, b, a in memory order.
void ClearImage(ImageReference& image, const uint8_t color[4], int flags);
// Fills levels 1 ... n-1 of a packed mip chain from level 0.
void CreateMipMapChain(uint8_t* data, int width, int height, int depth, int format);
