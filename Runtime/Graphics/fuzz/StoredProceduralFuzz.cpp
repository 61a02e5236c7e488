// Fuzz target of the procedural records and packages. Byte 0 picks what the rest is: a stored
// ProceduralMaterial, ProceduralTexture or SubstanceArchive (byte 1 the read: 0 native stream,
// 1 byte-swapped stream, 2 converting read over the class's own tree), a whole package file, or
// linked data. Read materials are linked against the seed package with their own inputs and
// generated; textures are woken and read back; packages and linked data go through the kit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Graphics/Procedural/PackSubstances.h"
#include "Runtime/Graphics/fuzz/ProceduralFuzzSetup.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
SubstanceArchive* SeedArchive()
{
    static SubstanceArchive* archive = [] {
        SubstanceArchive* a = Object::Produce<SubstanceArchive>();
        a->Reset();
        a->SetPackageData(ProceduralSeedPackage());
        return a;
    }();
    return archive;
}

void RenderAll(ProceduralKit::EngineHandle* engine)
{
    ProceduralKit::InputDesc desc;
    for (uint32_t i = 0; ProceduralKit::GetInputDesc(engine, i, &desc) == 0 && i < 64; ++i)
        ProceduralKit::SetInputValue(engine, i, desc.defaultValue);
    uint8_t pixels[4 * 4 * 4 + 2 * 2 * 4 + 4];
    for (uint32_t i = 0; i < ProceduralKit::GetOutputCount(engine) && i < 16; ++i)
    {
        ProceduralKit::OutputDesc out;
        if (ProceduralKit::GetOutputDesc(engine, i, &out) == 0)
            ProceduralKit::RenderOutput(engine, out.identifier, 4, 4, 3, 0, pixels, sizeof(pixels));
    }
}

// Pushes a package into a fresh link, lays out its first identifiers and links what it can.
void LinkPackage(const uint8_t* data, size_t size)
{
    using namespace ProceduralKit;
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    if (CreateLinkerContext(&context, kApiVersion, kPlatform) != 0)
        return;
    if (CreateLinkerHandle(&handle, context) == 0 && PushAssemblyMemory(handle, data, uint32_t(size)) == 0)
    {
        for (uint32_t id = 1; id < 64; ++id)
        {
            Shuffle layout{};
            for (uint32_t k = 0; k < 4; ++k)
                layout.entries[k] = {id, k, 0.0f, 1.0f};
            uint32_t created = 0;
            if (CreateOutputWithShuffle(handle, &created, 0, 1, 2, &layout) == 0)
                SelectOutputs(handle, 1, created);
        }
        const uint8_t* linked = nullptr;
        uint32_t linkedSize = 0;
        EngineHandle* engine = nullptr;
        if (Link(handle, &linked, &linkedSize) == 0 &&
            CreateEngineHandle(&engine, GetDevice(), linked, linkedSize, nullptr) == 0)
        {
            RenderAll(engine);
            ReleaseEngineHandle(engine);
        }
    }
    ReleaseLinkerHandle(handle);
    ReleaseLinkerContext(context);
}

void FuzzMaterial(ProceduralMaterial* material)
{
    SubstanceSystem* system = GetSubstanceSystem();
    // Output textures named by the stored hash bytes: identifiers the package may or may not have.
    std::vector<ProceduralTexture*> textures;
    for (size_t k = 0; k < material->m_Textures.size() && k < 3; ++k)
    {
        ProceduralTexture* t = Object::Produce<ProceduralTexture>(MemoryLabel::Texture);
        t->Reset();
        t->m_SubstanceTextureUID = uint64_t(material->m_Hash.bytes[k]) << 32;
        t->m_Format = material->m_Hash.bytes[4 + k] & 3;
        t->SetUsageMode(material->m_Hash.bytes[8 + k] % 6);
        t->Awake(kDidLoadFromDisk);
        textures.push_back(t);
    }
    material->m_Textures.assign(textures.begin(), textures.end());
    material->m_SubstancePackage = SeedArchive();
    material->m_Width = material->m_Width & 3;
    material->m_Height = material->m_Height & 3;
    for (SubstanceInput& input : material->m_Inputs)
        if (input.name == "$outputsize")
            input.value.scalar[0] = input.value.scalar[1] = 2;
    material->Awake(kDidLoadFromDisk);
    for (size_t i = 0; i < material->m_Inputs.size() && i < 32; ++i)
    {
        const SubstanceInput input = material->m_Inputs[i];
        if (input.name != "$outputsize")
            material->ApplyInputValue(input.name, input.value);
    }
    system->RunWorkerPass();
    system->Update(false);
    for (ProceduralTexture* t : textures)
    {
        Color32 pixels[16 * 16];
        if (t->m_BakedParameters.width * t->m_BakedParameters.height <= 16 * 16)
            t->GetPixels32(pixels);
    }
    DeleteObject(material);
    for (ProceduralTexture* t : textures)
        DeleteObject(t);
    system->Update(true);
}

void FuzzTexture(ProceduralTexture* texture)
{
    texture->Awake(kDidLoadFromDisk);
    const TextureParameters& p = texture->m_BakedParameters;
    if (p.width > 0 && p.height > 0 && int64_t(p.width) * p.height <= 1 << 16)
    {
        std::vector<Color32> pixels(size_t(p.width) * size_t(p.height));
        texture->GetPixels32(pixels.data());
        ImageReference nothing;
        texture->ExtractImage(&nothing);
    }
    texture->UploadToGfxDevice();
    DeleteObject(texture);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartProceduralFuzzEngine();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int which = data[0] % kFuzzKindCount;
    const int kind = data[1] % 3;
    GuardedBuffer stored(data + 2, size - 2, GuardedBuffer::kGuardEnd);
    switch (which)
    {
    case kFuzzStoredMaterial:
    {
        ProceduralMaterial* material = Object::Produce<ProceduralMaterial>();
        VELTO_FUZZ_CHECK(material != nullptr, "the material is produced");
        FuzzReadInto(*material, kind, stored.Data(), stored.Size());
        FuzzMaterial(material);
        break;
    }
    case kFuzzStoredTexture:
    {
        ProceduralTexture* texture = Object::Produce<ProceduralTexture>(MemoryLabel::Texture);
        VELTO_FUZZ_CHECK(texture != nullptr, "the texture is produced");
        FuzzReadInto(*texture, kind, stored.Data(), stored.Size());
        VELTO_FUZZ_CHECK(uint32_t(texture->m_Format) <= 3, "the output format is clamped");
        FuzzTexture(texture);
        break;
    }
    case kFuzzStoredArchive:
    {
        SubstanceArchive* archive = Object::Produce<SubstanceArchive>();
        FuzzReadInto(*archive, kind, stored.Data(), stored.Size());
        LinkPackage(archive->GetPackageData(), archive->GetPackageSize());
        DeleteObject(archive);
        break;
    }
    case kFuzzPackageFile:
        LinkPackage(stored.Data(), stored.Size());
        break;
    default:
    {
        ProceduralKit::EngineHandle* engine = nullptr;
        if (stored.Size() > 0 &&
            ProceduralKit::CreateEngineHandle(&engine, ProceduralKit::GetDevice(), stored.Data(),
                                              uint32_t(stored.Size()), nullptr) == 0)
        {
            RenderAll(engine);
            ProceduralKit::ReleaseEngineHandle(engine);
        }
        break;
    }
    }
    ForgetRecordedCalls();
    return 0;
}
