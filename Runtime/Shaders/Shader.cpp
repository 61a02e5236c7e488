// Shader asset: parsing at wake-up, the fallback to the default runtime shader, the built-in error
// and clear shaders, the shadow-caster pass lookup, reloads and the scheduled switches.
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
// Each shader without a runtime of its own points here, so comparing a shader's m_ShaderData with
// this pointer decides ownership: different means the shader frees it, equal means it is borrowed
// and must be left alone. It is null until GetErrorShader has loaded the error shader and handed
// its data over.
Prismor::ShaderData* s_DefaultShaderData = nullptr;
// Read on the loading threads too, and cleared by the shader's destructor on any thread.
std::atomic<Shader*> s_ErrorShader{nullptr};
std::atomic<Shader*> s_ClearShader{nullptr};
bool s_AnyShaderMade = false;
// Both queues hold instance IDs rather than pointers, so a shader destroyed between scheduling and
// ApplyScheduledChanges resolves to null there and is skipped.
std::vector<int32_t> s_PendingDefaultSwitch;
std::vector<int32_t> s_PendingSupportRecheck;
const int kDontUnloadUnusedAssetHideFlag = 32;

// Returns null on failure; the error is logged when there is no text for the name or no shader
// could be made from it.
Shader* LoadBuiltinShader(const char* name)
{
    Object* o = nullptr;
    if (const char* text = FindBuiltinShaderText(name))
        o = Shader::CreateFromText(text);
    if (!o || !o->IsDerivedFrom(Shader::kClassID))
    {
        if (!o)
            ErrorString(std::string("The resource ") + name + " could not be loaded from the resource file!");
        return nullptr;
    }
    // The engine keeps these in statics and other shaders borrow the error shader's data: the
    // unused-asset collection must never take them.
    o->SetHideFlags(o->GetHideFlags() | kDontUnloadUnusedAssetHideFlag);
    return static_cast<Shader*>(o);
}
} // namespace

VELTO_IMPLEMENT_CLASS_COMMON(Shader, false)

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    // A remap pass deals in object references alone, and the dependency list above holds the ones
    // this class adds.
    if (transfer.IsRemapPPtrTransfer())
        return;
    if (transfer.IsWriting())
    {
        // Written copies resolve names only among their dependencies.
        bool baked = true;
        // A local goes out instead of the member, so saving a live shader leaves its own
        // m_ShaderIsBaked as it was.
        transfer.Transfer(baked, "m_ShaderIsBaked", AlignAfter);
    }
    else
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked", AlignAfter);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Shader)

Object* Shader::ProduceHelper(MemoryLabel label, ObjectCreationMode mode)
{
    void* memory = AllocateWithLabel(sizeof(Shader), 16, label, 0, "", __LINE__);
    return memory ? new (memory) Shader(label, mode) : nullptr;
}

// A new shader borrows the default data (null if there is none yet) until its text is parsed. One
// created off the main thread has no shadow-caster pass until a later FindShadowCasterPass, such
// as the one in Awake.
Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label)
{
    InitShaderRuntime();
    s_AnyShaderMade = true;
    m_ShaderData = s_DefaultShaderData;
    if (mode != kCreateObjectFromNonMainThread)
        FindShadowCasterPass();
}

Shader::~Shader()
{
    // Shaders are also deleted on the batch-delete thread while the main thread deletes others at
    // shutdown: the two clear the built-in shader pointers with one atomic exchange each.
    for (std::atomic<Shader*>* builtin : {&s_ErrorShader, &s_ClearShader})
    {
        // Declared inside the loop because a failed exchange overwrites it with the pointer it
        // found; the second round must compare with this shader again.
        Shader* self = this;
        builtin->compare_exchange_strong(self, nullptr);
    }
}

// Frees data the shader owns and merely lets go of borrowed data. The pass pointer points into
// that data, so it is cleared along with it.
void Shader::DropShaderData()
{
    if (m_ShaderData != s_DefaultShaderData)
        delete m_ShaderData;
    m_ShaderData = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::CleanupOnDestroy()
{
    // The error shader's data is the default itself, so this test leaves it alive for the shaders
    // that borrow it.
    if (m_ShaderData != s_DefaultShaderData)
    {
        delete m_ShaderData;
        m_ShaderData = nullptr;
    }
    Super::CleanupOnDestroy();
}

void Shader::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    Parse(m_Script.c_str(), m_Script.size());
    FindShadowCasterPass();
}

// Gives up the borrowed default and leaves the parse for later: Awake does it, or EnsureParsed if
// another shader's build needs this one first. A shader that already has its own data is left as
// it is.
void Shader::AwakeOnLoadingThread()
{
    if (m_ShaderData == s_DefaultShaderData)
    {
        m_ShaderData = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_ParsePending = true;
    }
}

bool Shader::SetScriptText(const EngineString& text, bool)
{
    m_Script = text;
    // Cleared before Parse, which frees the data this pointer leads into.
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    Parse(m_Script.c_str(), m_Script.size());
    FindShadowCasterPass();
    return IsSupported();
}

// Replaces the runtime shader with one built from the text, or with the shared default when the
// build yields nothing. The cached shadow-caster pass is null afterwards, so callers follow up
// with FindShadowCasterPass.
void Shader::Parse(const char* text, size_t length)
{
    // Cleared before the build so that circular names end. If A falls back to B and B uses a pass
    // of A, building B calls EnsureParsed on A, which returns at once instead of parsing A again.
    m_ParsePending = false;
    if (m_ShaderData != s_DefaultShaderData)
    {
        delete m_ShaderData;
        // The build below can reach this same shader by name; it must then find null, not the
        // freed data.
        m_ShaderData = nullptr;
    }
    ShaderErrors errors;
    Prismor::ParserShader* parsed = nullptr;
    GfxDevice* device = GetUncheckedGfxDevice();
    const int renderer = device ? device->GetRenderer() : kGfxRendererNull;
    m_ShaderData = Prismor::BuildShaderFromText(text ? text : "", text ? length : 0, m_Dependencies, m_ShaderIsBaked,
                                                parsed, errors, renderer, this);
    delete parsed;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    // The build leaves the declared name in CurrentShaderName(). Parses of other shaders nested in
    // the build would disturb it, hence the CurrentShaderNameScope in EnsureParsed and
    // FindShaderForBuild.
    m_ParsedNameStd = CurrentShaderName();
    m_ParsedName = EngineString(m_ParsedNameStd.c_str());

    if (!GetGfxCaps().fixedFunctionSupported && m_ShaderData && s_DefaultShaderData &&
        !m_ShaderData->subShaders.empty() && !s_DefaultShaderData->subShaders.empty())
    {
        // The index is clamped into the list: with two sub-shaders, -1 gives 0 and 5 gives 1. The
        // emptiness test above keeps the upper bound from falling below zero.
        Prismor::SubShader& active = *m_ShaderData->subShaders[size_t(
            std::clamp<int>(m_ShaderData->activeSubShaderIndex, 0, int(m_ShaderData->subShaders.size()) - 1))];
        Prismor::SubShader& fallback = s_DefaultShaderData->GetActiveSubShader();
        if (active.hasUnsupportedPasses && !fallback.passes.empty())
        {
            Prismor::PrintShaderWarning("Unsupported: '%s' - Inserting default pass.\n", m_ParsedNameStd.c_str());
            // Inserting at the front moves the other passes up by one, so pass indexes may be
            // looked up only after this point.
            active.InsertPassAtFront(fallback.passes[0]);
        }
    }
    if (!m_ShaderData)
    {
        Prismor::PrintShaderWarning("Unsupported: '%s' - Setting to default shader.\n", m_ParsedNameStd.c_str());
        // If the default is still null, as while the error shader itself is first parsed, the
        // shader ends up with no data at all.
        m_ShaderData = s_DefaultShaderData;
    }
}

// Takes the first match over all sub-shaders in order. The index counts within the sub-shader that
// holds the pass, and which sub-shader that was is not kept.
void Shader::FindShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (!m_ShaderData)
        return;
    m_ShaderData->AnalyzeSubShaders();
    for (Prismor::SubShader* sub : m_ShaderData->subShaders)
        for (size_t i = 0; i < sub->passes.size(); ++i)
        {
            // -1 stands for a missing tag and has no name to look up. The comparison ignores case,
            // so "ShadowCaster" matches.
            const int32_t v = sub->passes[i]->GetTag(Prismor::kTagLightMode);
            if (v != -1 && StrICmp(Prismor::GetTagName(v).c_str(), "SHADOWCASTER") == 0)
            {
                m_ShadowCasterPass = sub->passes[i];
                m_ShadowCasterPassIndex = uint32_t(i);
                return;
            }
        }
}

// A pointer test, so the error shader, whose data is the default, counts as unsupported too.
bool Shader::IsSupported() const { return m_ShaderData != s_DefaultShaderData; }

Prismor::PropertySheet* Shader::CreatePropertySheet() const
{
    return m_ShaderData ? m_ShaderData->CreatePropertySheet() : VELTO_NEW(Prismor::PropertySheet, MemoryLabel::Shader)();
}

const ShaderChannelBindings* Shader::ApplyPass(int subShader, int pass, int32_t key,
                                               const Prismor::PropertySheet* sheet, const GlobalShaderState& global,
                                               Velto::Material* material)
{
    if (!m_ShaderData || subShader < 0 || size_t(subShader) >= m_ShaderData->subShaders.size())
        return nullptr;
    Prismor::SubShader& sub = *m_ShaderData->subShaders[size_t(subShader)];
    if (pass < 0 || size_t(pass) >= sub.passes.size())
        return nullptr;
    return sub.passes[size_t(pass)]->ApplyPass(key, sheet, global, this, pass, material);
}

// A sub-shader that casts shadows but has no valid pass index of its own gets the shader-wide
// pass. That pass may belong to another sub-shader: with index -1 here and the cached pass third
// in a different sub-shader, the result is that pass and 2.
std::pair<Prismor::Pass*, int> Shader::GetShadowCasterPassToUse(int subShader) const
{
    if (!m_ShaderData || subShader < 0 || size_t(subShader) >= m_ShaderData->subShaders.size())
        return {nullptr, 0};
    const Prismor::SubShader& sub = *m_ShaderData->subShaders[size_t(subShader)];
    if (!sub.castsShadows)
        return {nullptr, 0};
    if (sub.shadowCasterPassIndex < 0 || size_t(sub.shadowCasterPassIndex) >= sub.passes.size())
        return {m_ShadowCasterPass, int(m_ShadowCasterPassIndex)};
    return {sub.passes[size_t(sub.shadowCasterPassIndex)], sub.shadowCasterPassIndex};
}

int Shader::FindSubShaderWithTagValue(int32_t tag, int32_t value) const
{
    if (!m_ShaderData)
        return -1;
    for (size_t i = 0; i < m_ShaderData->subShaders.size(); ++i)
        if (m_ShaderData->subShaders[i]->GetTag(tag) == value)
            return int(i);
    return -1;
}

// Mode 1 disables batching outright, mode 2 just while a LOD fade runs: with mode 2, a lodFade of
// 0.5 gives true and 0 gives false.
bool Shader::IsBatchingDisabled(float lodFade) const
{
    if (!m_ShaderData)
        return false;
    return m_ShaderData->disableBatching == 1 || (m_ShaderData->disableBatching == 2 && lodFade != 0.0f);
}

int Shader::GetGlobalMaximumLOD() { return GlobalMaximumLOD(); }

Prismor::ShaderData* Shader::GetDefaultShaderData() { return s_DefaultShaderData; }

// A destroyed error shader leaves its data behind as the default that unsupported shaders
// borrow; a new error shader's data takes its place in all of them before the old is freed, so
// none of them later frees it as its own.
void Shader::AdoptDefaultShaderData(Prismor::ShaderData* data)
{
    Prismor::ShaderData* previous = s_DefaultShaderData;
    s_DefaultShaderData = data;
    // Adopting the current default again has to stop here, or the delete below would free the data
    // just installed.
    if (!previous || previous == data)
        return;
    ReplaceBorrowedShaderData(previous, data);
    delete previous;
}

void Shader::ReplaceBorrowedShaderData(const Prismor::ShaderData* from, Prismor::ShaderData* to)
{
    std::vector<Object*> shaders;
    Object::FindObjectsOfType(kClassID, &shaders, false);
    for (Object* o : shaders)
    {
        Shader* s = static_cast<Shader*>(o);
        if (s->m_ShaderData == from)
            s->m_ShaderData = to;
    }
}

bool Shader::AnyShaderMade() { return s_AnyShaderMade; }

Shader* Shader::GetErrorShader()
{
    static bool s_Loading = false;
    Shader* shader = s_ErrorShader.load();
    // Loading parses a shader, which can ask for the error shader again; s_Loading makes that
    // inner call return null instead of starting a second load. After a failed load the next call
    // tries again.
    if (!shader && !s_Loading)
    {
        s_Loading = true;
        shader = LoadBuiltinShader(kErrorShaderResource);
        s_ErrorShader.store(shader);
        s_Loading = false;
        if (shader)
            AdoptDefaultShaderData(shader->GetShaderData());
    }
    return shader;
}

Shader* Shader::GetClearShader()
{
    Shader* shader = s_ClearShader.load();
    if (!shader)
    {
        shader = LoadBuiltinShader(kClearShaderResource);
        s_ClearShader.store(shader);
    }
    return shader;
}

void Shader::ReleaseDefault()
{
    if (Shader* error = s_ErrorShader.load())
        error->m_ShaderData = nullptr;
    // Shaders still pointing at the default forget it with it.
    ReplaceBorrowedShaderData(s_DefaultShaderData, nullptr);
    // No shader frees data it borrows, so the default is freed here, once no shader points at it.
    delete s_DefaultShaderData;
    s_DefaultShaderData = nullptr;
    CleanupShaderRuntime();
}

// Works in two rounds: all owned data is dropped and marked pending first, then each text is
// parsed. A build that names another shader thus gets it freshly parsed through EnsureParsed and
// cannot copy sub-shaders from before the reload.
void Shader::ReloadAllShaders()
{
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(kClassID, &ids, false);
    for (int32_t id : ids)
        if (Shader* s = PPtr<Shader>(id).Get())
            if (s->m_ShaderData != s_DefaultShaderData)
            {
                s->DropShaderData();
                s->m_ParsePending = true;
            }
    for (int32_t id : ids)
    {
        // Looked up again by ID, so a shader that has gone since the list was made is skipped.
        Shader* s = PPtr<Shader>(id).Get();
        if (!s || s == s_ErrorShader.load())
            continue;
        s->Parse(s->m_Script.c_str(), s->m_Script.size());
        s->FindShadowCasterPass();
    }
    Shader* error = s_ErrorShader.load();
    if (error && !error->m_ShaderData)
    {
        // The error shader's own runtime shader is the default: rebuild it first of all.
        error->Parse(error->m_Script.c_str(), error->m_Script.size());
        error->FindShadowCasterPass();
        s_DefaultShaderData = error->m_ShaderData;
    }
    std::vector<Object*> materials;
    Object::FindObjectsOfType(Velto::Material::kClassID, &materials, false);
    // The passes behind the materials' state have been rebuilt, so their state keys must be worked
    // out anew.
    for (Object* m : materials)
        static_cast<Velto::Material*>(m)->SetStateKeyDirty();
}

void Shader::ScheduleDefaultSwitch(Shader* shader) { s_PendingDefaultSwitch.push_back(shader ? shader->GetInstanceID() : 0); }

void Shader::ScheduleSupportRecheck(Shader* shader)
{
    s_PendingSupportRecheck.push_back(shader ? shader->GetInstanceID() : 0);
}

// Rechecks run before default switches because a recheck that leaves no sub-shader queues a
// switch, which the second loop then carries out in the same call.
void Shader::ApplyScheduledChanges()
{
    if (s_PendingDefaultSwitch.empty() && s_PendingSupportRecheck.empty())
        return;
    for (int32_t id : s_PendingSupportRecheck)
    {
        Shader* s = PPtr<Shader>(id).Get();
        if (!s || !s->m_ShaderData || s->m_ShaderData == s_DefaultShaderData)
            continue;
        CurrentShaderNameScope scope;
        CurrentShaderName() = s->m_ParsedNameStd;
        s->m_ShaderData->RemoveUnsupportedSubShaders();
        // With some sub-shaders left, the cached shadow-caster pass may have gone with a removed
        // one, so it is searched for again.
        if (s->m_ShaderData->subShaders.empty())
            s_PendingDefaultSwitch.push_back(id);
        else
            s->FindShadowCasterPass();
    }
    s_PendingSupportRecheck.clear();
    for (int32_t id : s_PendingDefaultSwitch)
    {
        Shader* s = PPtr<Shader>(id).Get();
        // Also covers a shader queued twice: the first round leaves it on the default, and the
        // second must not delete that.
        if (!s || s->m_ShaderData == s_DefaultShaderData)
            continue;
        delete s->m_ShaderData;
        s->m_ShaderData = s_DefaultShaderData;
        s->m_ShadowCasterPass = nullptr;
        s->m_ShadowCasterPassIndex = 0;
    }
    s_PendingDefaultSwitch.clear();
}

// Parses a shader whose parse was put off; Parse clears the flag, so later calls cost nothing. The
// name scope protects the name of the shader whose build asked for this one.
void Shader::EnsureParsed(Shader* shader)
{
    if (!shader || !shader->m_ParsePending)
        return;
    CurrentShaderNameScope scope;
    shader->Parse(shader->m_Script.c_str(), shader->m_Script.size());
    shader->FindShadowCasterPass();
}

// The result is non-null even when the text does not build; the shader then borrows the default,
// which IsSupported tells.
Shader* Shader::CreateFromText(const char* text)
{
    Shader* shader = Object::Produce<Shader>(MemoryLabel::Shader);
    if (!shader)
        return nullptr;
    shader->Reset();
    shader->SetScriptText(EngineString(text ? text : ""));
    return shader;
}

void RegisterClass_Shader()
{
    Object::RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
}
