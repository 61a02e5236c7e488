// Fuzz target of the stored forms of Texture2D, Cubemap and Texture3D. Byte 0 picks the class,
// byte 1 the read (0 native stream, 1 byte-swapped stream, 2 converting read over the class's
// own type tree); the rest is the stored data. The texture is then checked, woken (which
// uploads to a device that copies every byte it is given) and its pixels read.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Graphics/fuzz/FuzzTextureSetup.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTextureFuzzEngine();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int kClasses[] = {Texture2D::kClassID, Cubemap::kClassID, Texture3D::kClassID};
    const int which = data[0] % 3;
    const int kind = data[1] % 3;
    GuardedBuffer stored(data + 2, size - 2, GuardedBuffer::kGuardEnd);
    Object* object = Object::Produce(kClasses[which], 0, MemoryLabel::Texture, kCreateObjectDefault);
    VELTO_FUZZ_CHECK(object != nullptr, "the texture is produced");
    FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    object->CheckConsistency();
    if (which == 2)
    {
        Texture3D* volume = static_cast<Texture3D*>(object);
        volume->Awake(kDidLoadFromDisk);
        if (volume->GetImageDataPointer())
            VELTO_FUZZ_CHECK(volume->GetDataSize() >= volume->GetLevelOffset(volume->CountMipmaps()),
                             "the volume's bytes cover its levels");
        ImageReference nothing;
        volume->ExtractImage(&nothing);
    }
    else
    {
        Texture2D* texture = static_cast<Texture2D*>(object);
        if (const SharedTextureData* d = texture->GetTextureData())
        {
            const int64_t expected = d->HasMipMap() ? CalculateImageMipMapSize(d->GetWidth(), d->GetHeight(), d->GetFormat())
                                                    : CalculateImageSize(d->GetWidth(), d->GetHeight(), d->GetFormat());
            VELTO_FUZZ_CHECK(d->GetImageSize() == expected, "the image size fits the stored shape");
        }
        // Large pictures are only slow here; their bytes were checked before the copy.
        if (int64_t(texture->GetDataWidth()) * texture->GetDataHeight() <= 1 << 18)
        {
            texture->Awake(kDidLoadFromDisk);
            if (texture->GetTextureData() && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
            {
                Color32 corner[4];
                const int w = texture->GetDataWidth() < 2 ? texture->GetDataWidth() : 2;
                const int h = texture->GetDataHeight() < 2 ? texture->GetDataHeight() : 2;
                texture->GetPixels32(0, 0, w, h, 0, corner);
                texture->GetPixelBilinear(0, 0.3f, 0.7f);
            }
        }
    }
    DeleteObject(object);
    ForgetRecordedCalls();
    return 0;
}
