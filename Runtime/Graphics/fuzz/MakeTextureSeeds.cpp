// Writes the seed corpora of the graphics fuzz targets with the engine's own writers: encoded
// pictures for LoadImage and stored textures of each class and read kind.
// Usage: fuzz_textures_seeds <fuzz folder> (writes corpus/loadimage and corpus/storedtextures).
#include <cstdio>
#include <string>

#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/fuzz/FuzzTextureSetup.h"
#include "Runtime/Graphics/fuzz/StoredSeedFiles.h"

namespace
{
void Fill(Texture2D& texture)
{
    SharedTextureData* d = texture.GetTextureData();
    for (uint64_t i = 0; i < d->GetDataSize(); ++i)
        d->GetData()[i] = uint8_t(i * 13 + 7);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    StartTextureFuzzEngine();
    const std::string root = argv[1];
    const std::string images = root + "/corpus/loadimage", stored = root + "/corpus/storedtextures";

    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    texture->InitTexture(6, 5, kTexFormatARGB32);
    Fill(*texture);
    std::vector<uint8_t> png;
    texture->EncodeToPNG(png);
    const uint8_t fresh = 0, mipped = 1, dxt = 2;
    PutSeedFile(images + "/png-rgba", &fresh, 1, png.data(), png.size());
    PutSeedFile(images + "/png-rgba-into-dxt", &dxt, 1, png.data(), png.size());
    texture->InitTexture(7, 3, kTexFormatRGB24);
    Fill(*texture);
    png.clear();
    texture->EncodeToPNG(png);
    PutSeedFile(images + "/png-rgb-into-mipped", &mipped, 1, png.data(), png.size());
    std::vector<uint8_t> jpg;
    texture->InitTexture(16, 16, kTexFormatRGB24);
    Fill(*texture);
    texture->EncodeToImage(jpg, 1, 80);
    PutSeedFile(images + "/jpeg", &fresh, 1, jpg.data(), jpg.size());
    PutSeedFile(images + "/empty", &fresh, 1, nullptr, 0);
    const uint8_t text[] = "not a picture";
    PutSeedFile(images + "/text", &fresh, 1, text, sizeof(text) - 1);

    texture->InitTexture(4, 4, kTexFormatRGBA32, kTextureCreateMipmap);
    Fill(*texture);
    PutStoredSeeds(stored, *texture, 0, "rgba32-mips");
    texture->InitTexture(8, 8, kTexFormatDXT1);
    Fill(*texture);
    PutStoredSeeds(stored, *texture, 0, "dxt1");
    texture->InitTexture(8, 8, kTexFormatPVRTC_RGBA4);
    Fill(*texture);
    PutStoredSeeds(stored, *texture, 0, "pvrtc4");
    texture->InitTexture(6, 6, kTexFormatETC2_RGBA8);
    Fill(*texture);
    PutStoredSeeds(stored, *texture, 0, "etc2-6x6");
    texture->InitTexture(3, 2, kTexFormatRGB565);
    Fill(*texture);
    PutStoredSeeds(stored, *texture, 0, "rgb565");
    DeleteObject(texture);
    // The spot lights' fallback cookie as the data-folder writer packs it.
    Texture2D* soft = CreateSoftCookieTexture(64);
    PutStoredSeeds(stored, *soft, 0, "soft-cookie");
    DeleteObject(soft);

    Cubemap* cube = Object::Produce<Cubemap>(MemoryLabel::Texture);
    cube->Reset();
    cube->InitTexture(2, 2, kTexFormatRGBA32);
    Fill(*cube);
    PutStoredSeeds(stored, *cube, 1, "cubemap");
    DeleteObject(cube);

    Texture3D* volume = Object::Produce<Texture3D>(MemoryLabel::Texture);
    volume->Reset();
    volume->InitTexture(2, 2, 2, kTexFormatAlpha8, true);
    PutStoredSeeds(stored, *volume, 2, "volume");
    DeleteObject(volume);
    return 0;
}
