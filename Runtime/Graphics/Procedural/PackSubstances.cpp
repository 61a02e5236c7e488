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
// Held by PackSubstances for a whole link, because g_CurrentMaterial and the push marks kept in
// the packages are shared between calls.
Mutex g_LinkMutex;

// The flag is how a failure reaches the caller, as PackSubstances returns nothing. A later
// PackSubstances call skips a material that still carries it.
void MarkBroken(ProceduralMaterial* material)
{
    material->m_Flags |= kProceduralBroken;
}

void MarkAllBroken(const std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* m : materials)
        MarkBroken(m);
}

// These are the inputs SetConstantInputs bakes into the link, and the ones FindInputIndices lets a
// constant-size-and-seed material do without.
bool IsConstantInput(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// The text must hold exactly one int conversion, such as %d. Results longer than 127 characters
// are cut off.
std::string Format(const char* text, int code)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), text, code);
    return buffer;
}

// Owns a linker context and the handle made from it for the length of a scope. Create stops at the
// first step that fails, and the linker must not be used after that.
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
        // The handle goes first because it was created from the context.
        ProceduralKit::ReleaseLinkerHandle(handle);
        ProceduralKit::ReleaseLinkerContext(context);
    }
};

// Fills the inputs' stored identifiers from a link of the package alone; false on a linker failure.
bool DiscoverIdentifiers(ProceduralMaterial* material, SubstanceArchive* package)
{
    // A linker of its own keeps this trial link apart from the one PackSubstances is building, so
    // nothing pushed or selected here ends up in the shared result.
    Linker linker;
    if (!linker.Create())
        return false;
    if (ProceduralKit::PushAssemblyMemory(linker.handle, package->GetPackageData(), package->GetPackageSize()) != 0)
        return false;
    // Discovery needs some linked output: every output of the package, untouched.
    for (ProceduralTexture* t : material->GetTextures())
    {
        // Each entry k reads channel k of the same output over levels 0 to 1, which leaves the
        // channels in place. The pointer needs no check, as PushMaterial turns away materials with
        // a null output before this runs.
        ProceduralKit::Shuffle layout{};
        for (uint32_t k = 0; k < 4; ++k)
            layout.entries[k] = {t->GetPackageIdentifier(), k, 0.0f, 1.0f};
        uint32_t id = 0;
        // An output that cannot be created is left out of the selection, and discovery goes on
        // with the others.
        if (ProceduralKit::CreateOutputWithShuffle(linker.handle, &id, 0, 1, 2, &layout) == 0)
            ProceduralKit::SelectOutputs(linker.handle, 1, id);
    }
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (ProceduralKit::Link(linker.handle, &data, &size) != 0)
        return false;
    ProceduralKit::EngineHandle* engine = nullptr;
    SubstanceSystem* system = GetSubstanceSystem();
    // Only linker failures make discovery fail. Without an engine the inputs keep the identifiers
    // they already had.
    if (ProceduralKit::CreateEngineHandle(&engine, system ? system->GetKitDevice() : ProceduralKit::GetDevice(), data,
                                          size, nullptr) != 0)
        return true;
    for (SubstanceInput& input : material->m_Inputs)
    {
        // At this point internalIndex is used as the input's position in a link of this package
        // alone. FindInputIndices later replaces it with the position in the shared link.
        ProceduralKit::InputDesc desc;
        if (ProceduralKit::GetInputDesc(engine, input.internalIndex, &desc) == 0)
            input.internalIdentifier = desc.identifier;
    }
    ProceduralKit::ReleaseEngineHandle(engine);
    return true;
}

// For a record that no material holds. The engine handle is released before the bytes it was
// created from, and bytes that belong to a package are left alone.
void ReleaseRecord(SubstanceLinkedData* record)
{
    ProceduralKit::ReleaseEngineHandle(record->handle);
    if (record->ownsData)
        VELTO_FREE(MemoryLabel::Substance, const_cast<uint8_t*>(record->data));
    VELTO_DELETE(record, MemoryLabel::Substance);
}
} // namespace

// A format without a case gets 0, the code DiscoverIdentifiers also passes for its outputs. Both
// PVRTC formats share one code.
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

// Runs while a package is pushed, when the linker renames an identifier that is already taken. In
// the 64-bit UIDs the high half keeps the package's identifier and is what gets matched; the low
// half takes the linked one. With 5 renamed to 9, 0x0000000500000005 becomes 0x0000000500000009.
void SubstanceCollisionCallback(uint32_t kind, uint32_t oldIdentifier, uint32_t newIdentifier)
{
    ProceduralMaterial* material = g_CurrentMaterial;
    if (!material)
        return;
    if (kind == ProceduralKit::kCollisionOutput)
    {
        // The loop does not stop at a match, since the renamed output may also be the alpha source
        // of several other textures.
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
                // internalIdentifier stays as it was, so the next link can start again from the
                // package's own value.
                input.linkedIdentifier = newIdentifier;
                break;
            }
    }
}

namespace
{
// Where each destination channel reads from; positions follow the device format's byte order (A, R, G, B for ARGB32).
ProceduralKit::Shuffle OutputLayout(const ProceduralTexture* t, uint32_t u)
{
    ProceduralKit::Shuffle layout{};
    auto set = [&](int k, uint32_t id, uint32_t channel, float l0, float l1) {
        layout.entries[k] = {id, channel, l0, l1};
    };
    const int usage = t->GetUsageMode();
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
        // The low half is what ResetIdentifiers restored and a collision may have renamed.
        // ApplyOutputLayouts does not change it, so alpha is read from the source's output as
        // pushed, not from the shuffled output made for that texture. With no source, or an
        // identifier of 0, the texture's own output is used.
        const uint32_t alphaLow = uint32_t(t->m_AlphaSourceUID);
        const uint32_t a = t->m_AlphaSource != 0 && alphaLow != 0 ? alphaLow : u;
        // A grayscale source supplies alpha from its first channel, any other source from its
        // fourth.
        const uint32_t c = t->m_AlphaSourceIsGrayscale ? 0 : 3;
        const bool inverted = t->m_AlphaSourceIsInverted;
        // levelsFlag covers the whole layout, so inverting alpha means giving the colours levels
        // as well: they get 0 to 1 while alpha gets 1 to 0. Without inversion the flag stays 0.
        const float l1 = inverted ? 1.0f : 0.0f;
        set(R, u, 0, 0.0f, l1);
        set(G, u, 1, 0.0f, l1);
        set(B, u, 2, 0.0f, l1);
        set(A, a, c, l1, 0.0f);
        layout.levelsFlag = inverted ? 1 : 0;
    }
    return layout;
}
} // namespace

// Makes a shuffled output for each texture and points the texture at it. Returns 0, or the kit's
// first error code; textures handled before the error keep their new identifiers, so the caller
// has to drop the whole material.
int ApplyOutputLayouts(ProceduralKit::LinkerHandle* handle, const std::vector<ProceduralTexture*>& textures,
                       std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTexture* t : textures)
    {
        const uint32_t u = t->GetLinkedIdentifier();
        // Remembered because the linked identifier is replaced below, while SelectLinkedOutputs
        // still selects by the source. With u = 5 and v = 12, the texture ends with shuffle source
        // 5 and linked identifier 12.
        t->m_ShuffleSource = u;
        const ProceduralKit::Shuffle layout = OutputLayout(t, u);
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
            // An input that alters the alpha source now alters this texture too. The sets hold
            // package identifiers: if texture 9 takes its alpha from 7, an input listing 7 gains
            // 9.
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(alphaHigh))
                    input.alteredTexturesUID.insert(ownHigh);
        }
    }
    return 0;
}

namespace
{
// A constant-size-and-seed material bakes its size and seed into the link.
void SetConstantInputs(ProceduralKit::LinkerHandle* handle, const ProceduralMaterial* material)
{
    if (!(material->m_Flags & kProceduralConstantSizeAndSeed))
        return;
    for (const SubstanceInput& input : material->m_Inputs)
    {
        if (!IsConstantInput(input.name))
            continue;
        int32_t values[4];
        for (int k = 0; k < 4; ++k)
        {
            // Converting a NaN, an infinity or a value outside the int32_t range would be
            // undefined, so such values become 0. 10.7 becomes 10 and 3.0e9 becomes 0.
            const float s = input.value.scalar[k];
            values[k] = std::isfinite(s) && std::fabs(s) < 2.0e9f ? int32_t(s) : 0;
        }
        if (ProceduralKit::SetConstantInput(handle, input.linkedIdentifier, values) != 0)
            break;
    }
}

// Starts each identifier from its stored one; false when discovery fails.
bool ResetIdentifiers(ProceduralMaterial* material, SubstanceArchive* package)
{
    // Identifiers left by an earlier link mean nothing to a new linker. They have to be restored
    // before the push, because the collision callback matches on the stored identifiers and then
    // overwrites the linked ones.
    for (ProceduralTexture* t : material->GetTextures())
        t->SetLinkedIdentifier(t->GetPackageIdentifier());
    // The first input stands for all of them, since discovery goes through every input in one run.
    if (!material->m_Inputs.empty() && material->m_Inputs[0].internalIdentifier == 0 &&
        !DiscoverIdentifiers(material, package))
    {
        ErrorStringObject("Failed to initialize substance linker", material->GetInstanceID());
        return false;
    }
    for (SubstanceInput& input : material->m_Inputs)
        input.linkedIdentifier = input.internalIdentifier;
    // Copies the package half over the linked half: 0x0000000700000031 becomes 0x0000000700000007.
    for (ProceduralTexture* t : material->GetTextures())
        t->m_AlphaSourceUID = (t->m_AlphaSourceUID & ~0xFFFFFFFFull) | (t->m_AlphaSourceUID >> 32);
    return true;
}

// A package is pushed once, and again only for a prototype it already holds.
bool PushPackage(ProceduralKit::LinkerHandle* handle, const ProceduralMaterial* material, SubstanceArchive* package)
{
    // Materials of different prototypes share one push; a second material of the same prototype
    // needs another copy, whose renamed identifiers reach it through the callback. For prototypes
    // p, q, p from one package, the first and third materials push and the second does not.
    if (!package->m_Pushed || package->m_PushedPrototypes.count(material->m_PrototypeName))
    {
        if (ProceduralKit::PushAssemblyMemory(handle, package->GetPackageData(), package->GetPackageSize()) != 0)
        {
            ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                              material->GetInstanceID());
            return false;
        }
        package->m_Pushed = true;
    }
    package->m_PushedPrototypes.insert(material->m_PrototypeName);
    return true;
}

// Pushes one material's assembly and outputs; false (and the material marked broken) when it cannot join the link.
bool PushMaterial(ProceduralKit::LinkerHandle* handle, ProceduralMaterial* material)
{
    SubstanceArchive* package = material->m_Package;
    // An output destroyed before its material leaves a gap the link cannot fill.
    const std::vector<ProceduralTexture*>& outputs = material->GetTextures();
    if (!package || outputs.empty() || std::find(outputs.begin(), outputs.end(), nullptr) != outputs.end())
    {
        MarkBroken(material);
        return false;
    }
    // Set before the push, since the callback is not told which material it concerns and finds it
    // here.
    g_CurrentMaterial = material;
    if (!ResetIdentifiers(material, package) || !PushPackage(handle, material, package))
    {
        MarkBroken(material);
        return false;
    }
    // The assembly stays in the linker when this fails, but the material is not added to the
    // linked list, so SelectLinkedOutputs passes over its outputs.
    if (int error = ApplyOutputLayouts(handle, material->GetTextures(), material->m_Inputs))
    {
        ErrorString(Format("Failed to pack substance (ShuffleOutputs, %d)", error));
        MarkBroken(material);
        return false;
    }
    // Comes after the push, because inputs are addressed by linkedIdentifier and a collision may
    // have just changed it.
    SetConstantInputs(handle, material);
    return true;
}

// Selects every linked output; a material whose output cannot be selected leaves the list.
bool SelectLinkedOutputs(ProceduralKit::LinkerHandle* handle, std::vector<ProceduralMaterial*>& linked)
{
    if (ProceduralKit::SelectOutputs(handle, 2, 0) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkAllBroken(linked);
        return false;
    }
    // Goes backwards so that erasing entry i moves only entries already visited.
    for (size_t i = linked.size(); i-- > 0;)
    {
        ProceduralMaterial* material = linked[i];
        for (ProceduralTexture* t : material->GetTextures())
        {
            if (int error = ProceduralKit::SelectOutputs(handle, 1, t->m_ShuffleSource))
            {
                ErrorString(Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", error));
                MarkBroken(material);
                linked.erase(linked.begin() + ptrdiff_t(i));
                break;
            }
        }
    }
    // A true result promises at least one material, which ShareLinkedRecord and LinkBytes rely on
    // when they use linked[0].
    return !linked.empty();
}

// Keeps the linked bytes: in the package for a lone material that keeps them there, else in a copy the record owns.
bool KeepLinkedBytes(ProceduralMaterial* single, const uint8_t* result, uint32_t resultSize,
                     SubstanceLinkedData* record, const uint8_t** data)
{
    // The package holds the bytes in this case, so ownsData is not set and releasing the record
    // does not free them.
    if (single && single->m_Package->SaveLinkedData(single->m_PrototypeName, result, resultSize))
    {
        *data = single->m_Package->GetLinkedData(single->m_PrototypeName);
        return true;
    }
    if (single)
        WarningString(std::string("Failed to save SBSBIN data for material ") + single->GetName());
    // A size of 0 still asks for one byte, so that a null result can only mean a failed
    // allocation. The copy frees the record from the linker's buffer, as the linker is destroyed
    // when PackSubstances returns.
    uint8_t* copy = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(MemoryLabel::Substance, resultSize ? resultSize : 1, 32));
    if (!copy)
    {
        ErrorString("Could not allocate memory for Substance linked data");
        return false;
    }
    std::memcpy(copy, result, resultSize);
    *data = copy;
    record->ownsData = true;
    return true;
}

// Links the selected outputs, or reuses the bytes a lone material saved in its package; false on failure.
bool LinkBytes(ProceduralKit::LinkerHandle* handle, const std::vector<ProceduralMaterial*>& linked,
               SubstanceLinkedData* record, const uint8_t** data, uint32_t* size)
{
    // Saved bytes are filed under a single prototype name, so only a link holding just that
    // material may use them.
    ProceduralMaterial* single = linked.size() == 1 && (linked[0]->m_Flags & kProceduralKeepLinkedInPackage)
                                     ? linked[0]
                                     : nullptr;
    // The link is skipped, but the push before it was still needed: it settled the linked
    // identifiers that FindInputIndices looks up in the reused bytes.
    if (single && single->m_Package->HasLinkedData(single->m_PrototypeName))
    {
        *data = single->m_Package->GetLinkedData(single->m_PrototypeName);
        *size = 0;
        return true;
    }
    const uint8_t* result = nullptr;
    uint32_t resultSize = 0;
    if (ProceduralKit::Link(handle, &result, &resultSize) != 0)
    {
        ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", linked[0]->GetInstanceID());
        return false;
    }
    *size = resultSize;
    return KeepLinkedBytes(single, result, resultSize, record, data);
}

// Finds each input's index in the linked engine; false when an input the material needs is gone.
bool FindInputIndices(const SubstanceLinkedData* record, ProceduralMaterial* material)
{
    bool missing = false;
    for (SubstanceInput& input : material->m_Inputs)
    {
        // Marks the input as not found; an index from an earlier link would point at the wrong
        // input here.
        input.internalIndex = 0xFFFFFFFFu;
        ProceduralKit::InputDesc desc;
        // The number of inputs is not asked for: the scan ends at the first index the engine
        // refuses.
        for (uint32_t i = 0; ProceduralKit::GetInputDesc(record->handle, i, &desc) == 0; ++i)
            if (desc.identifier == input.linkedIdentifier)
            {
                input.internalIndex = i;
                break;
            }
        // A baked size or seed may be absent from the engine. It then keeps the index 0xFFFFFFFF
        // without failing the material, so users of internalIndex must expect that value.
        if (input.internalIndex == 0xFFFFFFFFu &&
            !((material->m_Flags & kProceduralConstantSizeAndSeed) && IsConstantInput(input.name)))
            missing = true;
    }
    return !missing;
}

// Builds the shared record from the linked bytes and hands it to every material whose inputs it holds.
void ShareLinkedRecord(ProceduralKit::LinkerHandle* handle, std::vector<ProceduralMaterial*>& linked)
{
    SubstanceLinkedData* record = VELTO_NEW(SubstanceLinkedData, MemoryLabel::Substance)();
    if (!record)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkAllBroken(linked);
        return;
    }
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!LinkBytes(handle, linked, record, &data, &size))
    {
        MarkAllBroken(linked);
        // A plain delete is enough, since when LinkBytes fails the record has neither an engine
        // handle nor bytes of its own.
        VELTO_DELETE(record, MemoryLabel::Substance);
        return;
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
        // By now the record may own a copy of the linked bytes, which deleting the record alone
        // would leak.
        ReleaseRecord(record);
        return;
    }
    for (ProceduralMaterial* material : linked)
    {
        // One material's missing input does not undo the link for the others. The failing material
        // also keeps any earlier record it had, as that is let go only further down.
        if (!FindInputIndices(record, material))
        {
            ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", material->GetInstanceID());
            MarkBroken(material);
            continue;
        }
        // A material linked again (queued at awake, then packed alone by an input change) lets
        // its earlier link go, which would otherwise never be freed.
        if (material->m_LinkedData)
            material->ReleaseLinkedData();
        material->m_LinkedData = record;
        // Counts the materials that point at the record: with three linked and one refused, it
        // ends at 2.
        ++record->shares;
    }
    // With no holder left, nothing else would free the record.
    if (record->shares == 0)
        ReleaseRecord(record);
}
} // namespace

// Links the listed materials together so that they share one engine and one copy of the bytes.
// Pointers in the list must not be null, but a material without a package is accepted and marked
// broken. Success shows as a new m_LinkedData.
void PackSubstances(const std::vector<ProceduralMaterial*>& materials)
{
    if (materials.empty())
        return;
    // Taken first and therefore released last, after the package marks are reset and the linker is
    // destroyed.
    Mutex::AutoLock linkLock(g_LinkMutex);
    Linker linker;
    if (!linker.Create())
    {
        ErrorString("Failed to initialize substance linker");
        MarkAllBroken(materials);
        return;
    }
    // Runs on every path once the materials are being pushed.
    struct ResetPackages
    {
        const std::vector<ProceduralMaterial*>& list;
        ~ResetPackages()
        {
            // The push marks describe this linker only. Left set, they would make the next call
            // skip a push that its new linker needs. Materials that were skipped are reset as
            // well, which changes nothing for them.
            for (ProceduralMaterial* m : list)
                if (m->m_Package)
                {
                    m->m_Package->m_Pushed = false;
                    m->m_Package->m_PushedPrototypes.clear();
                }
            g_CurrentMaterial = nullptr;
        }
    } reset{materials};

    std::vector<ProceduralMaterial*> linked;
    for (ProceduralMaterial* material : materials)
    {
        // Skipped materials keep their flags and any record they already hold.
        if ((material->m_Flags & kProceduralBroken) || material->m_LoadingBehavior == 3)
            continue;
        if (PushMaterial(linker.handle, material))
            linked.push_back(material);
    }
    // From here on the callback finds no material and returns, so a late collision cannot alter
    // the last one pushed.
    g_CurrentMaterial = nullptr;

    // Selection may shorten the list, so the record is shared only among the materials that
    // remain.
    if (linked.empty() || !SelectLinkedOutputs(linker.handle, linked))
        return;
    ShareLinkedRecord(linker.handle, linked);
}
