// The link step over the procedural-texture kit.
#include "Runtime/Graphics/Procedural/PackSubstances.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"

namespace
{
// The material whose assembly is being pushed; link steps never overlap.
ProceduralMaterial* g_CurrentMaterial = nullptr;
Mutex g_LinkMutex;

void MarkBroken(ProceduralMaterial* material)
{
    material->m_Flags |= kProceduralBroken;
}

void MarkAllBroken(const std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* m : materials)
        MarkBroken(m);
}

bool IsConstantInput(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

std::string Format(const char* text, int code)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), text, code);
    return buffer;
}

struct Linker
{
    ProceduralKit::LinkerContext* context = nullptr;
    ProceduralKit::LinkerHandle* handle = nullptr;
    bool Create()
    {
        if (ProceduralKit::CreateLinkerContext(&context, ProceduralKit::kApiVersion, ProceduralKit::kPlatform) != 0)
            return false;
        if (ProceduralKit::SetLinkerCallback(context, ProceduralKit::kCollisionCallbackSlot,
                                             &SubstanceCollisionCallback) != 0)
            return false;
        return ProceduralKit::CreateLinkerHandle(&handle, context) == 0;
    }
    ~Linker()
    {
        ProceduralKit::ReleaseLinkerHandle(handle);
        ProceduralKit::ReleaseLinkerContext(context);
    }
};

// Fills the inputs' stored identifiers from a link of the package alone; false on a linker failure.
bool DiscoverIdentifiers(ProceduralMaterial* material, SubstanceArchive* package)
{
    Linker linker;
    if (!linker.Create())
        return false;
    if (ProceduralKit::PushAssemblyMemory(linker.handle, package->GetPackageData(), package->GetPackageSize()) != 0)
        return false;
    // Discovery needs some linked output: every output of the package, untouched.
    for (ProceduralTexture* t : material->GetTextures())
    {
        ProceduralKit::Shuffle layout{};
        for (uint32_t k = 0; k < 4; ++k)
            layout.entries[k] = {t->GetPackageIdentifier(), k, 0.0f, 1.0f};
        uint32_t id = 0;
        if (ProceduralKit::CreateOutputWithShuffle(linker.handle, &id, 0, 1, 2, &layout) == 0)
            ProceduralKit::SelectOutputs(linker.handle, 1, id);
    }
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (ProceduralKit::Link(linker.handle, &data, &size) != 0)
        return false;
    ProceduralKit::EngineHandle* engine = nullptr;
    SubstanceSystem* system = GetSubstanceSystem();
    if (ProceduralKit::CreateEngineHandle(&engine, system ? system->GetKitDevice() : ProceduralKit::GetDevice(), data,
                                          size, nullptr) != 0)
        return true;
    for (SubstanceInput& input : material->m_Inputs)
    {
        ProceduralKit::InputDesc desc;
        if (ProceduralKit::GetInputDesc(engine, input.internalIndex, &desc) == 0)
            input.internalIdentifier = desc.identifier;
    }
    ProceduralKit::ReleaseEngineHandle(engine);
    return true;
}

void ReleaseRecord(SubstanceLinkedData* record)
{
    ProceduralKit::ReleaseEngineHandle(record->handle);
    if (record->ownsData)
        VELTO_FREE(MemoryLabel::Substance, const_cast<uint8_t*>(record->data));
    VELTO_DELETE(record, MemoryLabel::Substance);
}
} // namespace

uint32_t SubstanceOutputFormatCode(int deviceFormat)
{
    switch (deviceFormat)
    {
    case kTexFormatDXT1:
        return 1;
    case kTexFormatDXT5:
        return 17;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return 7;
    case kTexFormatETC_RGB4:
        return 11;
    default:
        return 0;
    }
}

void SubstanceCollisionCallback(uint32_t kind, uint32_t oldIdentifier, uint32_t newIdentifier)
{
    ProceduralMaterial* material = g_CurrentMaterial;
    if (!material)
        return;
    if (kind == ProceduralKit::kCollisionOutput)
    {
        for (ProceduralTexture* t : material->GetTextures())
        {
            if (!t)
                continue;
            if (uint32_t(t->m_SubstanceTextureUID >> 32) == oldIdentifier)
                t->m_SubstanceTextureUID = (t->m_SubstanceTextureUID & ~0xFFFFFFFFull) | newIdentifier;
            if (uint32_t(t->m_AlphaSourceUID >> 32) == oldIdentifier)
                t->m_AlphaSourceUID = (t->m_AlphaSourceUID & ~0xFFFFFFFFull) | newIdentifier;
        }
    }
    else if (kind == ProceduralKit::kCollisionInput)
    {
        for (SubstanceInput& input : material->m_Inputs)
            if (input.internalIdentifier == oldIdentifier)
            {
                input.linkedIdentifier = newIdentifier;
                break;
            }
    }
}

int ApplyOutputLayouts(ProceduralKit::LinkerHandle* handle, const std::vector<ProceduralTexture*>& textures,
                       std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTexture* t : textures)
    {
        const uint32_t u = t->GetLinkedIdentifier();
        t->m_ShuffleSource = u;
        ProceduralKit::Shuffle layout{};
        auto set = [&](int k, uint32_t id, uint32_t channel, float l0, float l1) {
            layout.entries[k] = {id, channel, l0, l1};
        };
        const int usage = t->GetUsageMode();
        // Destination positions follow the device format's byte order: A, R, G, B for ARGB32.
        const bool argb = t->GetDeviceFormat() == kTexFormatARGB32;
        const int R = argb ? 1 : 0, G = argb ? 2 : 1, B = argb ? 3 : 2, A = argb ? 0 : 3;
        if (usage == 3)
        {
            set(R, u, 1, 1.0f, 0.0f);
            set(G, u, 1, 1.0f, 0.0f);
            set(B, u, 1, 1.0f, 0.0f);
            set(A, u, 0, 0.0f, 1.0f);
            layout.levelsFlag = 1;
        }
        else if (usage == 4)
        {
            set(R, u, 0, 0.0f, 1.0f);
            set(G, u, 1, 1.0f, 0.0f);
            set(B, u, 2, 0.0f, 1.0f);
            set(A, u, 3, 0.0f, 1.0f);
            layout.levelsFlag = 1;
        }
        else
        {
            const uint32_t alphaLow = uint32_t(t->m_AlphaSourceUID);
            const uint32_t a = t->m_AlphaSource != 0 && alphaLow != 0 ? alphaLow : u;
            const uint32_t c = t->m_AlphaSourceIsGrayscale ? 0 : 3;
            if (t->m_AlphaSourceIsInverted)
            {
                set(R, u, 0, 0.0f, 1.0f);
                set(G, u, 1, 0.0f, 1.0f);
                set(B, u, 2, 0.0f, 1.0f);
                set(A, a, c, 1.0f, 0.0f);
                layout.levelsFlag = 1;
            }
            else
            {
                set(R, u, 0, 0.0f, 0.0f);
                set(G, u, 1, 0.0f, 0.0f);
                set(B, u, 2, 0.0f, 0.0f);
                set(A, a, c, 0.0f, 0.0f);
                layout.levelsFlag = 0;
            }
        }
        uint32_t v = 0;
        const int result = ProceduralKit::CreateOutputWithShuffle(
            handle, &v, SubstanceOutputFormatCode(t->GetDeviceFormat()), t->m_Mipmaps, 2, &layout);
        if (result != 0)
            return result;
        t->SetLinkedIdentifier(v);
        if (t->m_AlphaSource != 0)
        {
            const uint32_t alphaHigh = uint32_t(t->m_AlphaSourceUID >> 32);
            const uint32_t ownHigh = uint32_t(t->m_SubstanceTextureUID >> 32);
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(alphaHigh))
                    input.alteredTexturesUID.insert(ownHigh);
        }
    }
    return 0;
}

void PackSubstances(const std::vector<ProceduralMaterial*>& materials)
{
    if (materials.empty())
        return;
    Mutex::AutoLock linkLock(g_LinkMutex);
    Linker linker;
    if (!linker.Create())
    {
        ErrorString("Failed to initialize substance linker");
        MarkAllBroken(materials);
        return;
    }
    std::vector<ProceduralMaterial*> linked;
    // Runs on every path once the materials are being pushed.
    struct ResetPackages
    {
        const std::vector<ProceduralMaterial*>& list;
        ~ResetPackages()
        {
            for (ProceduralMaterial* m : list)
                if (m->m_Package)
                {
                    m->m_Package->m_Pushed = false;
                    m->m_Package->m_PushedPrototypes.clear();
                }
            g_CurrentMaterial = nullptr;
        }
    } reset{materials};

    for (ProceduralMaterial* material : materials)
    {
        if ((material->m_Flags & kProceduralBroken) || material->m_LoadingBehavior == 3)
            continue;
        SubstanceArchive* package = material->m_Package;
        // An output destroyed before its material leaves a gap the link cannot fill.
        const std::vector<ProceduralTexture*>& outputs = material->GetTextures();
        if (!package || outputs.empty() || std::find(outputs.begin(), outputs.end(), nullptr) != outputs.end())
        {
            MarkBroken(material);
            continue;
        }
        g_CurrentMaterial = material;
        for (ProceduralTexture* t : material->GetTextures())
            t->SetLinkedIdentifier(t->GetPackageIdentifier());
        if (!material->m_Inputs.empty() && material->m_Inputs[0].internalIdentifier == 0 &&
            !DiscoverIdentifiers(material, package))
        {
            ErrorStringObject("Failed to initialize substance linker", material->GetInstanceID());
            MarkBroken(material);
            continue;
        }
        for (SubstanceInput& input : material->m_Inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (ProceduralTexture* t : material->GetTextures())
            t->m_AlphaSourceUID = (t->m_AlphaSourceUID & ~0xFFFFFFFFull) | (t->m_AlphaSourceUID >> 32);
        if (!package->m_Pushed || package->m_PushedPrototypes.count(material->m_PrototypeName))
        {
            if (ProceduralKit::PushAssemblyMemory(linker.handle, package->GetPackageData(),
                                                  package->GetPackageSize()) != 0)
            {
                ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                                  material->GetInstanceID());
                MarkBroken(material);
                continue;
            }
            package->m_Pushed = true;
        }
        package->m_PushedPrototypes.insert(material->m_PrototypeName);
        if (int error = ApplyOutputLayouts(linker.handle, material->GetTextures(), material->m_Inputs))
        {
            ErrorString(Format("Failed to pack substance (ShuffleOutputs, %d)", error));
            MarkBroken(material);
            continue;
        }
        if (material->m_Flags & kProceduralConstantSizeAndSeed)
        {
            for (const SubstanceInput& input : material->m_Inputs)
            {
                if (!IsConstantInput(input.name))
                    continue;
                int32_t values[4];
                for (int k = 0; k < 4; ++k)
                {
                    const float s = input.value.scalar[k];
                    values[k] = std::isfinite(s) && std::fabs(s) < 2.0e9f ? int32_t(s) : 0;
                }
                if (ProceduralKit::SetConstantInput(linker.handle, input.linkedIdentifier, values) != 0)
                    break;
            }
        }
        linked.push_back(material);
    }
    g_CurrentMaterial = nullptr;

    if (linked.empty())
        return;
    if (ProceduralKit::SelectOutputs(linker.handle, 2, 0) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkAllBroken(linked);
        return;
    }
    for (size_t i = linked.size(); i-- > 0;)
    {
        ProceduralMaterial* material = linked[i];
        for (ProceduralTexture* t : material->GetTextures())
        {
            if (int error = ProceduralKit::SelectOutputs(linker.handle, 1, t->m_ShuffleSource))
            {
                ErrorString(Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", error));
                MarkBroken(material);
                linked.erase(linked.begin() + ptrdiff_t(i));
                break;
            }
        }
    }
    if (linked.empty())
        return;
    SubstanceLinkedData* record = VELTO_NEW(SubstanceLinkedData, MemoryLabel::Substance)();
    if (!record)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkAllBroken(linked);
        return;
    }
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ProceduralMaterial* single = linked.size() == 1 && (linked[0]->m_Flags & kProceduralKeepLinkedInPackage)
                                     ? linked[0]
                                     : nullptr;
    if (single && single->m_Package->HasLinkedData(single->m_PrototypeName))
    {
        data = single->m_Package->GetLinkedData(single->m_PrototypeName);
        size = 0;
    }
    else
    {
        const uint8_t* result = nullptr;
        uint32_t resultSize = 0;
        if (ProceduralKit::Link(linker.handle, &result, &resultSize) != 0)
        {
            ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", linked[0]->GetInstanceID());
            MarkAllBroken(linked);
            VELTO_DELETE(record, MemoryLabel::Substance);
            return;
        }
        size = resultSize;
        if (single && single->m_Package->SaveLinkedData(single->m_PrototypeName, result, resultSize))
            data = single->m_Package->GetLinkedData(single->m_PrototypeName);
        else
        {
            if (single)
                WarningString(std::string("Failed to save SBSBIN data for material ") + single->GetName());
            uint8_t* copy =
                static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(MemoryLabel::Substance, resultSize ? resultSize : 1, 32));
            if (!copy)
            {
                ErrorString("Could not allocate memory for Substance linked data");
                MarkAllBroken(linked);
                VELTO_DELETE(record, MemoryLabel::Substance);
                return;
            }
            std::memcpy(copy, result, resultSize);
            data = copy;
            record->ownsData = true;
        }
    }
    record->data = data;
    SubstanceSystem* system = GetSubstanceSystem();
    if (ProceduralKit::CreateEngineHandle(&record->handle,
                                          system ? system->GetKitDevice() : ProceduralKit::GetDevice(), data, size,
                                          nullptr) != 0)
    {
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", linked[0]->GetInstanceID());
        MarkAllBroken(linked);
        record->handle = nullptr;
        ReleaseRecord(record);
        return;
    }
    for (ProceduralMaterial* material : linked)
    {
        bool missing = false;
        for (SubstanceInput& input : material->m_Inputs)
        {
            input.internalIndex = 0xFFFFFFFFu;
            ProceduralKit::InputDesc desc;
            for (uint32_t i = 0; ProceduralKit::GetInputDesc(record->handle, i, &desc) == 0; ++i)
                if (desc.identifier == input.linkedIdentifier)
                {
                    input.internalIndex = i;
                    break;
                }
            if (input.internalIndex == 0xFFFFFFFFu &&
                !((material->m_Flags & kProceduralConstantSizeAndSeed) && IsConstantInput(input.name)))
                missing = true;
        }
        if (missing)
        {
            ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", material->GetInstanceID());
            MarkBroken(material);
            continue;
        }
        material->m_LinkedData = record;
        ++record->shares;
    }
    if (record->shares == 0)
        ReleaseRecord(record);
}
