/*
 * Pads a plain image in place: each used row is widened with its last used texel, and only then is
 * the last used row copied down, so the corner is filled too.
 */
#include "Runtime/Graphics/Image/TextureDecompression.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Image/Image.h"

void ExtendImageEdges(ImageReference& image, int usedWidth, int usedHeight)
{
    if (!image.IsValid())
        return;
    // At least one column and row count as used, so a size of 0 still leaves a texel to repeat.
    usedWidth = std::min(std::max(usedWidth, 1), image.GetWidth());
    usedHeight = std::min(std::max(usedHeight, 1), image.GetHeight());
    const int b = GetBytesPerPixel(image.GetFormat());
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = usedWidth; x < image.GetWidth(); ++x)
            memcpy(row + x * b, row + (usedWidth - 1) * b, size_t(b));
    }
    const uint8_t* last = image.GetRowPtr(usedHeight - 1);
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        memcpy(image.GetRowPtr(y), last, size_t(image.GetWidth()) * b);
}
