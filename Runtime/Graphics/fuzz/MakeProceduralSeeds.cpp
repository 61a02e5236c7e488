// Writes the seed corpus of the procedural target with the engine's own writers: stored materials,
// textures and packages in each read kind, a package file and linked data from our kit.
// Usage: fuzz_procedural_seeds <fuzz folder> (writes corpus/storedprocedural).
#include <cstdio>
#include <string>

#include "Runtime/Graphics/fuzz/ProceduralFuzzSetup.h"
#include "Runtime/Graphics/fuzz/StoredSeedFiles.h"

namespace
{
SubstanceInput Input(const char* name, int internalType, uint32_t identifier, float value, int type = 1)
{
    SubstanceInput input;
    input.name = name;
    input.internalType = internalType;
    input.internalIdentifier = identifier;
    input.type = type;
    input.value.scalar[0] = value;
    input.flags = 0x18;
    input.minimum = 0;
    input.maximum = 16;
    input.alteredTexturesUID = {10, 11};
    return input;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    StartProceduralFuzzEngine();
    const std::string folder = std::string(argv[1]) + "/corpus/storedprocedural";
    const std::vector<uint8_t> package = ProceduralSeedPackage();

    ProceduralMaterial* material = Object::Produce<ProceduralMaterial>();
    material->Reset();
    material->SetName("tiles");
    material->m_PrototypeName = "tiles";
    material->m_Width = material->m_Height = 2;
    material->m_Flags = 0x1025;
    ProceduralTexture* output = Object::Produce<ProceduralTexture>(MemoryLabel::Texture);
    output->Reset();
    material->m_Textures = {output, output};
    // The hash bytes name the fuzzed outputs: the checker (10) and the gradient (11), raw formats.
    material->m_Hash.bytes[0] = 10;
    material->m_Hash.bytes[1] = 11;
    material->m_Hash.bytes[4] = 1;
    material->m_Hash.bytes[5] = 3;
    material->m_Inputs = {Input("scale", 0, 20, 4), Input("$time", 0, 21, 0.25f), Input("$randomseed", 4, 22, 3),
                          Input("$outputsize", 8, 24, 2), Input("choice", 4, 0, 3, 7)};
    material->m_Inputs.back().enumValues = {{2, "two"}, {4, "four"}};
    PutStoredSeeds(folder, *material, kFuzzStoredMaterial, "material");

    output->m_SubstanceTextureUID = uint64_t(10) << 32 | 10;
    output->m_Format = 1;
    output->m_BakedData.assign(4 * 4 * 4 + 2 * 2 * 4 + 4, 0x5A);
    output->m_BakedParameters = {4, 4, 3, 4};
    PutStoredSeeds(folder, *output, kFuzzStoredTexture, "texture");

    SubstanceArchive* archive = Object::Produce<SubstanceArchive>();
    archive->Reset();
    archive->SetPackageData(package);
    PutStoredSeeds(folder, *archive, kFuzzStoredArchive, "archive");

    const uint8_t packageHead[2] = {kFuzzPackageFile, 0};
    PutSeedFile(folder + "/package", packageHead, 2, package.data(), package.size());

    // Linked data: the checker with a layout, the way the link step leaves it.
    using namespace ProceduralKit;
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    CreateLinkerContext(&context, kApiVersion, kPlatform);
    CreateLinkerHandle(&handle, context);
    PushAssemblyMemory(handle, package.data(), uint32_t(package.size()));
    Shuffle layout{};
    for (uint32_t k = 0; k < 4; ++k)
        layout.entries[k] = {10, 3 - k, 1.0f, 0.0f};
    layout.levelsFlag = 1;
    uint32_t id = 0;
    CreateOutputWithShuffle(handle, &id, 0, 1, 2, &layout);
    SelectOutputs(handle, 1, 10);
    const uint8_t* linked = nullptr;
    uint32_t linkedSize = 0;
    if (Link(handle, &linked, &linkedSize) == 0)
    {
        const uint8_t head[2] = {kFuzzLinkedData, 0};
        PutSeedFile(folder + "/linked", head, 2, linked, linkedSize);
    }
    ReleaseLinkerHandle(handle);
    ReleaseLinkerContext(context);
    return 0;
}
