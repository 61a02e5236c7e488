// Writes the seed corpora of the graphics fuzz targets with the engine's own writers: encoded
// pictures for LoadImage and stored textures of each class and read kind.
// Usage: fuzz_textures_seeds <fuzz folder> (writes corpus/loadimage and corpus/storedtextures).
#include <cstdio>
#include <string>

#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/fuzz/FuzzTextureSetup.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
void Put(const std::string& path, const uint8_t* head, size_t headSize, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(head, 1, headSize, f);
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
}

void StoredSeeds(const std::string& folder, Object& object, int which, const char* name)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(object, tree, 0);
    // The swapped copy is made by the serialization tests' helper, which works on their byte arrays.
    const std::vector<uint8_t> written = FuzzWriteObject(object);
    Bytes native(MemoryLabel::TempAlloc);
    native.assign(written.data(), written.data() + written.size());
    const Bytes swapped = SwappedCopy(tree, native);
    const uint8_t stream[2] = {uint8_t(which), 0}, swap[2] = {uint8_t(which), 1}, convert[2] = {uint8_t(which), 2};
    Put(folder + "/" + name + "-stream", stream, 2, native.data(), native.size());
    Put(folder + "/" + name + "-swapped", swap, 2, swapped.data(), swapped.size());
    Put(folder + "/" + name + "-converting", convert, 2, native.data(), native.size());
}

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
    Put(images + "/png-rgba", &fresh, 1, png.data(), png.size());
    Put(images + "/png-rgba-into-dxt", &dxt, 1, png.data(), png.size());
    texture->InitTexture(7, 3, kTexFormatRGB24);
    Fill(*texture);
    png.clear();
    texture->EncodeToPNG(png);
    Put(images + "/png-rgb-into-mipped", &mipped, 1, png.data(), png.size());
    std::vector<uint8_t> jpg;
    texture->InitTexture(16, 16, kTexFormatRGB24);
    Fill(*texture);
    texture->EncodeToImage(jpg, 1, 80);
    Put(images + "/jpeg", &fresh, 1, jpg.data(), jpg.size());
    Put(images + "/empty", &fresh, 1, nullptr, 0);
    const uint8_t text[] = "not a picture";
    Put(images + "/text", &fresh, 1, text, sizeof(text) - 1);

    texture->InitTexture(4, 4, kTexFormatRGBA32, kTextureCreateMipmap);
    Fill(*texture);
    StoredSeeds(stored, *texture, 0, "rgba32-mips");
    texture->InitTexture(8, 8, kTexFormatDXT1);
    Fill(*texture);
    StoredSeeds(stored, *texture, 0, "dxt1");
    texture->InitTexture(8, 8, kTexFormatPVRTC_RGBA4);
    Fill(*texture);
    StoredSeeds(stored, *texture, 0, "pvrtc4");
    texture->InitTexture(6, 6, kTexFormatETC2_RGBA8);
    Fill(*texture);
    StoredSeeds(stored, *texture, 0, "etc2-6x6");
    texture->InitTexture(3, 2, kTexFormatRGB565);
    Fill(*texture);
    StoredSeeds(stored, *texture, 0, "rgb565");
    DeleteObject(texture);
    // The spot lights' fallback cookie as the data-folder writer packs it.
    Texture2D* soft = CreateSoftCookieTexture(64);
    StoredSeeds(stored, *soft, 0, "soft-cookie");
    DeleteObject(soft);

    Cubemap* cube = Object::Produce<Cubemap>(MemoryLabel::Texture);
    cube->Reset();
    cube->InitTexture(2, 2, kTexFormatRGBA32);
    Fill(*cube);
    StoredSeeds(stored, *cube, 1, "cubemap");
    DeleteObject(cube);

    Texture3D* volume = Object::Produce<Texture3D>(MemoryLabel::Texture);
    volume->Reset();
    volume->InitTexture(2, 2, 2, kTexFormatAlpha8, true);
    StoredSeeds(stored, *volume, 2, "volume");
    DeleteObject(volume);
    return 0;
}
