// Procedural materials: references, inputs and their clamping, "$time", clones and reloads.
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Procedural/PackSubstances.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Keeps a procedural material's references, input values and linked data in step with the
// substance system that generates its textures. Awake resolves the stored pointers into plain ones
// and queues the material. From then on SetInputValue only queues a value, while ApplyInputValue
// clamps and stores it, both under one process-wide lock. RebuildTextures gives a clone its own
// outputs before it queues anything. Linked data can be shared between materials and is counted,
// so it has to be given up through ReleaseLinkedData.
VELTO_IMPLEMENT_CLASS(ProceduralMaterial)
VELTO_IMPLEMENT_OBJECT_TRANSFER(ProceduralMaterial)

namespace
{
// Component counts of the kit's value types 0 to 10 (-1: not numeric).
const int kComponentCount[11] = {1, 2, 3, 4, 1, -1, -1, -1, 2, 3, 4};

// A type outside the table gives -1 as well, so a caller's test for n >= 1 rules out unknown and
// non-numeric types together.
int ComponentCount(int internalType)
{
    return internalType >= 0 && internalType <= 10 ? kComponentCount[internalType] : -1;
}

// These types hold 1, 2, 3 and 4 integers in turn. Their values still travel as floats, so
// ApplyInputValue has to round them.
bool IsIntegerType(int internalType)
{
    return internalType == 4 || internalType == 8 || internalType == 9 || internalType == 10;
}

// trunc toward zero, saturated so that stored values far out of range stay defined.
int32_t TruncateToInt(float s)
{
    // Only NaN differs from itself. It must be caught first, because it would fail both range
    // tests below and reach the cast, which is undefined for it.
    if (!(s == s))
        return 0;
    // 2147483520 is the largest float below 2^31. The next one, 2147483648, no longer fits an
    // int32_t and casting it would be undefined.
    if (s >= 2147483520.0f)
        return INT32_MAX;
    if (s <= -2147483520.0f)
        return INT32_MIN;
    return int32_t(s);
}
} // namespace

Mutex& GetSubstanceInputLock()
{
    // Created on first use and never deleted, so the lock stays valid for code that still runs
    // during static destruction.
    static Mutex* lock = new Mutex();
    return *lock;
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label) : Velto::Material(label)
{
    // A scene holding procedural materials brings the system up with its first one.
    m_LoadBatch = GetOrCreateSubstanceSystem()->GetLoadBatch();
}

// Frees only what the image entries own; their textures belong to others. Linked data is not
// released here but in CleanupOnDestroy, which therefore has to run first.
ProceduralMaterial::~ProceduralMaterial()
{
    for (SubstanceImageInput& entry : m_ImageInputs)
    {
        VELTO_FREE(MemoryLabel::Substance, entry.block);
        delete entry.image;
        VELTO_FREE(MemoryLabel::Substance, entry.buffer);
    }
}

ProceduralMaterial* ProceduralMaterial::Create(int awakeMode, MemoryLabel label)
{
    ProceduralMaterial* material = Object::Produce<ProceduralMaterial>(label);
    if (!material)
        return nullptr;
    material->Reset();
    material->Awake(awakeMode);
    return material;
}

// The order matters: ResolveAlphaSourceUIDs reads m_TextureCache, which ResolveReferences fills.
// Materials with loading behavior 0 or 5 are not queued here; they wait for a later
// RebuildTextures or request.
void ProceduralMaterial::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    ResolveReferences();
    ResolveAlphaSourceUIDs();
    SubstanceSystem* system = GetOrCreateSubstanceSystem();
    if (m_LoadingBehavior != 0 && m_LoadingBehavior != 5)
        system->QueueSubstance(this);
    system->AddAnimated(this);
}

// Rebuilds the plain pointers from the stored references. It can run again on the same material,
// as Clone and CloneOutputs do. A failure sets kProceduralBroken and returns early, leaving the
// later steps undone.
void ProceduralMaterial::ResolveReferences()
{
    if (m_Textures.empty())
    {
        m_Flags |= kProceduralBroken;
        return;
    }
    m_Package = m_SubstancePackage;
    if (!m_Package)
    {
        m_SubstancePackage = nullptr;
        // Behavior 3 can do without a package, since it uses the data its textures already have;
        // for other behaviors a missing package ends the resolve.
        if (m_LoadingBehavior != 3)
        {
            m_Flags |= kProceduralBroken;
            return;
        }
    }
    // k counts image inputs only, so the entries follow their order among the inputs. With inputs
    // float, image, float, image, the images get entries 0 and 1.
    size_t k = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != 5)
            continue;
        // Entries from an earlier call are reused, which keeps their blocks from being allocated
        // twice.
        if (k >= m_ImageInputs.size())
        {
            SubstanceImageInput entry;
            entry.block = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::Substance, 32));
            if (entry.block)
                std::memset(entry.block, 0, 32);
            // The entry is copied with its raw pointer. That is sound because the struct has no
            // destructor; the block is freed once, by the material's destructor.
            m_ImageInputs.push_back(entry);
        }
        m_ImageInputs[k].texture = input.value.texture;
        if (!m_ImageInputs[k].texture)
            input.value.texture = nullptr;
        ++k;
    }
    m_TextureCache.resize(m_Textures.size(), nullptr);
    for (size_t j = 0; j < m_Textures.size(); ++j)
    {
        ProceduralTexture* texture = m_Textures[j];
        m_TextureCache[j] = texture;
        if (!texture)
        {
            m_Textures[j] = nullptr;
            m_Flags |= kProceduralBroken;
            return;
        }
        // Only a texture without an owner is taken over. A fresh clone still lists its source's
        // textures, and these must stay with the source until CloneOutputs runs.
        if (!texture->m_Material)
            texture->m_Material = this;
    }
}

// Completes alpha source identifiers whose upper 32 bits are still zero. The upper half comes from
// the first output whose type matches the alpha source, the lower half is kept: 0x2 with a source
// of 0x500000001 becomes 0x500000002.
void ProceduralMaterial::ResolveAlphaSourceUIDs()
{
    for (ProceduralTexture* t : m_TextureCache)
    {
        if (!t || t->m_AlphaSource == 0 || (t->m_AlphaSourceUID >> 32) != 0)
            continue;
        for (ProceduralTexture* u : m_TextureCache)
            if (u && u->m_Type == t->m_AlphaSource)
            {
                t->m_AlphaSourceUID = (u->m_SubstanceTextureUID & ~0xFFFFFFFFull) | (t->m_AlphaSourceUID & 0xFFFFFFFFull);
                break;
            }
    }
}

// Expects the object creation lock to be held on entry: it is let go for the call into the system
// and taken back afterwards. The material leaves the system before its cache and linked data go,
// so the system is not left working on released data.
void ProceduralMaterial::CleanupOnDestroy()
{
    UnlockObjectCreation();
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->RemoveMaterial(this);
    LockObjectCreation();
    // Outputs may outlive their material: none keeps a pointer to it.
    for (ProceduralTexture* t : m_TextureCache)
        if (t && t->m_Material == this)
            t->m_Material = nullptr;
    m_TextureCache.clear();
    ReleaseLinkedData();
    Super::CleanupOnDestroy();
}

// The last sharer releases the engine handle and then frees the data; the others only lower the
// count. Inputs are marked for resending even if nothing was linked. Calling it twice is harmless
// to the count, since the pointer is cleared.
void ProceduralMaterial::ReleaseLinkedData()
{
    if (m_LinkedData)
    {
        if (m_LinkedData->shares == 1)
        {
            ProceduralKit::ReleaseEngineHandle(m_LinkedData->handle);
            // Data the package keeps (flag 0x80) is the package's to free.
            if (m_LinkedData->ownsData)
                VELTO_FREE(MemoryLabel::Substance, const_cast<uint8_t*>(m_LinkedData->data));
            VELTO_DELETE(m_LinkedData, MemoryLabel::Substance);
        }
        else
            --m_LinkedData->shares;
    }
    m_LinkedData = nullptr;
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputResend;
}

// The copy first shares its source's output textures. kProceduralCloneOutputs postpones the
// duplication until the first RebuildTextures, so a copy that is never rebuilt costs no extra
// textures.
ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* copy = Create(kInstantiateOrCreateFromCodeAwake, MemoryLabel::BaseObject);
    if (!copy)
        return nullptr;
    copy->m_SubstancePackage = m_SubstancePackage;
    copy->m_PrototypeName = m_PrototypeName;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_Textures = m_Textures;
    copy->m_AnimationUpdateRate = m_AnimationUpdateRate;
    copy->m_Inputs = m_Inputs;
    copy->m_LoadingBehavior = m_LoadingBehavior;
    // A plain assignment, so it also drops the broken mark that Awake set inside Create while the
    // texture list was still empty. Source flags 0x24 give 0x8C: animated stays, constant size and
    // seed goes, the two clone flags are added.
    copy->m_Flags = (m_Flags & ~uint32_t(kProceduralCloneOutputs | kProceduralConstantSizeAndSeed |
                                         kProceduralKeepLinkedInPackage)) |
                    kProceduralCloneOutputs | kProceduralKeepLinkedInPackage;
    copy->ResolveReferences();
    return copy;
}

void ProceduralMaterial::CloneOutputs()
{
    // Cleared before the early return, so a behavior 3 material in play mode keeps the shared
    // textures and does not come back here.
    m_Flags &= ~uint32_t(kProceduralCloneOutputs);
    if (IsInPlayMode() && m_LoadingBehavior == 3)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* texture = entry;
        ProceduralTexture* clone = texture ? ProceduralTexture::CloneForMaterial(texture, this) : nullptr;
        // A missing or failed clone is stored as null, and ResolveReferences below then marks the
        // material broken.
        entry = clone;
    }
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputResend;
    // The cache still names the source's textures; the clones take their places.
    m_TextureCache.clear();
    ResolveReferences();
    for (ProceduralTexture* t : m_TextureCache)
        if (t)
            t->m_Material = this;
    // Awake does not queue these two behaviors, so the request is recorded in the flags instead.
    if (m_LoadingBehavior == 0 || m_LoadingBehavior == 5)
        m_Flags |= kProceduralRequested;
}

// Outputs are cloned before queueing; otherwise generation would write into the textures of the
// clone's source.
void ProceduralMaterial::RebuildTextures()
{
    if (m_Flags & kProceduralCloneOutputs)
        CloneOutputs();
    if (IsInPlayMode() && m_LoadingBehavior == 3)
        return;
    GetOrCreateSubstanceSystem()->QueueSubstance(this);
}

// The rate is in milliseconds: at 42, a last update at 1.000 s lets 1.030 s pass and fires at
// 1.050 s. A rate below 1 turns animation off.
void ProceduralMaterial::UpdateAnimation(float time)
{
    const int rate = m_AnimationUpdateRate;
    if (rate < 1)
        return;
    // The first test catches a clock that went backwards, such as after a restart; without it the
    // animation would stand still until the old time was reached again.
    if (m_LastAnimationTime > time || m_LastAnimationTime + float(rate) / 1000.0f < time)
    {
        m_LastAnimationTime = time;
        const float value[4] = {time, 0, 0, 0};
        SetInputValue("$time", value);
        RebuildTextures();
    }
}

SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

// Does not touch the stored input. An unknown name is ignored without an error, and clamping is
// left to ApplyInputValue.
void ProceduralMaterial::SetInputValue(const std::string& name, const float value[4])
{
    Mutex::AutoLock lock(GetSubstanceInputLock());
    if (!FindInput(name))
        return;
    SubstanceValue v;
    std::memcpy(v.scalar, value, sizeof(v.scalar));
    GetOrCreateSubstanceSystem()->QueueInput(this, name, v);
}

// Brings the value into the input's range, stores it and flags the input only if the stored bytes
// differ. The lock is held throughout, including a relink at the end, which relies on its being
// recursive.
void ProceduralMaterial::ApplyInputValue(const std::string& name, const SubstanceValue& value)
{
    Mutex::AutoLock lock(GetSubstanceInputLock());
    SubstanceInput* input = FindInput(name);
    if (!input)
        return;
    float s[4];
    std::memcpy(s, value.scalar, sizeof(s));
    const int n = ComponentCount(input->internalType);
    // A value that is not in the list falls back to the first item: with items 2 and 5, an
    // incoming 3 becomes 2.
    if (input->type == 7 && !input->enumValues.empty())
    {
        const int32_t v = TruncateToInt(s[0]);
        bool found = false;
        for (const SubstanceEnumItem& item : input->enumValues)
            found = found || item.value == v;
        if (!found)
            s[0] = float(input->enumValues[0].value);
    }
    else if (n >= 1)
    {
        const bool integer = IsIntegerType(input->internalType);
        for (int k = 0; k < n; ++k)
        {
            if (integer)
            {
                // Adding one half before truncating rounds positive values to the nearest integer:
                // 2.6 becomes 3.1 and then 3. With a clamp range of 0 to 2 the result is 2.
                int32_t i = TruncateToInt(s[k] + 0.5f);
                if (input->flags & kSubstanceInputClamp)
                {
                    const int32_t lo = TruncateToInt(input->minimum), hi = TruncateToInt(input->maximum);
                    i = i < lo ? lo : std::min(i, hi);
                }
                s[k] = float(i);
            }
            else if (input->flags & kSubstanceInputClamp)
                s[k] = s[k] < input->minimum ? input->minimum : std::min(s[k], input->maximum);
        }
    }
    bool changed = false;
    if (input->type == 8)
    {
        // Textures are not compared, so setting the same one again still counts as a change.
        input->value.texture = value.texture;
        changed = true;
    }
    else if (n >= 1 && std::memcmp(input->value.scalar, s, size_t(n) * 4) != 0)
    {
        // Only the type's own n components are compared and copied; surplus floats from the caller
        // neither reach the input nor mark it changed.
        std::memcpy(input->value.scalar, s, size_t(n) * 4);
        changed = true;
    }
    else if (input->type == 7 && n < 1 && std::memcmp(input->value.scalar, s, 4) != 0)
    {
        // An enum whose internal type has no component count still keeps its choice in the first
        // scalar.
        std::memcpy(input->value.scalar, s, 4);
        changed = true;
    }
    if (changed)
    {
        input->flags |= kSubstanceInputChanged;
        if (m_LoadingBehavior == 4 || m_LoadingBehavior == 5)
            m_Flags |= kProceduralInputsStale;
    }
    // Size and seed were linked as constants, so a new value needs a new link. It is done for this
    // material alone, because other sharers keep the old block. Clearing the flag first makes this
    // a one-time step, and it runs even if the value did not change.
    if ((m_Flags & kProceduralConstantSizeAndSeed) && (name == "$outputsize" || name == "$randomseed"))
    {
        m_Flags &= ~uint32_t(kProceduralConstantSizeAndSeed);
        ReleaseLinkedData();
        std::vector<ProceduralMaterial*> alone{this};
        PackSubstances(alone);
    }
}

void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(kClassID, &ids, true);
    SubstanceSystem* system = GetSubstanceSystem();
    if (ids.empty() || !system)
        return;
    // Generation has to be idle before texture states are read and device copies dropped.
    system->WaitFinished();
    for (int32_t id : ids)
    {
        ProceduralMaterial* material = PPtr<ProceduralMaterial>(id);
        if (!material)
            continue;
        // Decided per material: when unloading, one output that is neither baked nor generated
        // cancels the reload of the whole material.
        bool doReload = reload;
        if (unload)
            for (ProceduralTexture* t : material->m_TextureCache)
            {
                if (!t)
                    continue;
                if (t->GetState() == kProceduralTextureBaked || t->GetState() == kProceduralTextureGenerated)
                {
                    t->ResetDataSize();
                    t->UnloadFromGfxDevice(false);
                }
                else
                    doReload = false;
            }
        if (!doReload)
            continue;
        // Behavior 3 is not regenerated; its textures are uploaded again from the data they hold.
        if (material->m_LoadingBehavior == 3)
        {
            for (ProceduralTexture* t : material->m_TextureCache)
                if (t)
                    t->UploadToGfxDevice();
        }
        else
            material->RebuildTextures();
    }
    // Returns only when the rebuilds queued above are finished.
    system->WaitFinished();
}

// ---------------------------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass visits object references only, so a new reference member has to be added here
    // as well as in the full branch below.
    if (transfer.IsRemapPPtrTransfer())
    {
        for (PPtr<ProceduralTexture>& t : m_Textures)
            transfer.Transfer(t, "m_Textures");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
    }
    else
    {
        // Up to version 2 one maximum size served both dimensions; if the field is absent, the
        // defaults stay.
        if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(2))
        {
            int32_t maximumSize = 0;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            if (transfer.DidReadLastField())
                m_Width = m_Height = maximumSize;
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps", AlignAfter);
        if (transfer.IsConvertingRead() && !transfer.DidReadLastField())
            m_GenerateMipmaps = true;
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_Flags, "m_Flags");
        if (transfer.IsReading())
        {
            // Older data kept the behavior as flag bit 0x1: flags 0x1005 give behavior 1 and flags
            // 0x1004. This must come before m_LoadingBehavior is transferred, so that a stored
            // field overrides the derived value.
            m_LoadingBehavior = int32_t(m_Flags & kProceduralGenerateAtLoad);
            // The removed mark is the system's own: taken from a file it would keep a destroyed
            // material in the queues.
            m_Flags &= ~uint32_t(kProceduralGenerateAtLoad | kProceduralInputsStale | kProceduralRemoved);
        }
        transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        transfer.Transfer(m_Inputs, "m_Inputs");
        transfer.Transfer(m_PrototypeName, "m_PrototypeName");
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Hash, "m_Hash");
    }
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
    m_Flags &= ~uint32_t(kProceduralInputsStale);
}

void RegisterClass_ProceduralMaterial()
{
    Object::RegisterClassCallbacks(ProceduralMaterial::kClassID, &ProceduralMaterial::RegisterClass, nullptr, nullptr,
                                   nullptr);
    // The cast is unchecked, so the hook may only be called with a source that really is a
    // ProceduralMaterial.
    SetProceduralMaterialCloner(
        [](Velto::Material* source) -> Velto::Material* { return static_cast<ProceduralMaterial*>(source)->Clone(); });
}
