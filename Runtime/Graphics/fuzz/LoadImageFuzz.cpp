// Fuzz target of LoadImage: arbitrary bytes decoded into a texture. Byte 0 picks the texture's
// shape before the load (a fresh texture, an ARGB32 one with mips, or a DXT5 one); the rest are
// the encoded bytes. Afterwards the texture must hold a picture, and its pixels must read back.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/fuzz/FuzzTextureSetup.h"

namespace
{
// Pictures larger than this only cost time: the decoders' header says their size up front.
bool TooLarge(const uint8_t* data, size_t size)
{
    if (size == 0)
        return false;
    if (data[0] == 0x89)
    {
        PngDecoder decoder;
        InitImageDecoder(decoder, data, uint32_t(size));
        return int64_t(decoder.GetWidth()) * decoder.GetHeight() > 1 << 20;
    }
    if (data[0] == 0xFF)
    {
        JpegDecoder decoder;
        InitImageDecoder(decoder, data, uint32_t(size));
        return int64_t(decoder.GetWidth()) * decoder.GetHeight() > 1 << 20;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTextureFuzzEngine();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int shape = data[0] % 3;
    GuardedBuffer bytes(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    if (TooLarge(bytes.Data(), bytes.Size()))
        return 0;
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    if (shape == 1)
        texture->InitTexture(300, 200, kTexFormatARGB32, kTextureCreateMipmap);
    else if (shape == 2)
        texture->InitTexture(8, 8, kTexFormatDXT5);
    const bool loaded = LoadImageIntoTexture(*texture, bytes.Data(), bytes.Size(), shape == 2, false);
    VELTO_FUZZ_CHECK(texture->GetTextureData() != nullptr, "a load always leaves a picture");
    VELTO_FUZZ_CHECK(texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0, "the picture has a size");
    VELTO_FUZZ_CHECK(!IsBlockCompressedTextureFormat(texture->GetTextureFormat()), "no unfilled block texture");
    if (!loaded)
        VELTO_FUZZ_CHECK(texture->GetDataWidth() == 8 && texture->GetTextureFormat() == kTexFormatRGB24,
                         "a failed load shows the placeholder");
    Color32 corner[4];
    const int w = texture->GetDataWidth() < 2 ? texture->GetDataWidth() : 2;
    const int h = texture->GetDataHeight() < 2 ? texture->GetDataHeight() : 2;
    VELTO_FUZZ_CHECK(texture->GetPixels32(0, 0, w, h, 0, corner), "the decoded pixels read back");
    DeleteObject(texture);
    ForgetRecordedCalls();
    return 0;
}
