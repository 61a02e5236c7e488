// Material: the property sheet built from the shader's defaults and the saved properties, the
// accessors that keep both copies in step, run-time creation, the stored form and pass setup.
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/Crc.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTexture.h"
#include "Runtime/Shaders/StoredMap.h"

namespace
{
// While this is null every texture ID resolves to no texture, though materials still keep the IDs
// in their saved properties.
MaterialTextureResolver s_TextureResolver = nullptr;
// The two shared materials are made on first request and handed out again afterwards.
Velto::Material* s_DefaultMaterial = nullptr;
Velto::Material* s_PlaceholderMaterial = nullptr;
constexpr int kHideAndDontSave = 61;
constexpr int kRunTimeAwake = 4;

// Zero means no texture and is answered without asking the resolver.
ShaderTexture* ResolveTexture(int32_t instanceID)
{
    return instanceID != 0 && s_TextureResolver ? s_TextureResolver(instanceID) : nullptr;
}

bool IsLinear() { return GetActiveColorSpace() == kLinearColorSpace; }

// A name is stored as text because its index depends on the order of registration and means
// nothing in another run.
struct StoredName
{
    std::string name;
    bool present = true;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        // Converted data without the text names no property (-1), not the empty name.
        present = transfer.DidReadLastField();
    }
    // Resolving a text that is not registered yet registers it, so loading a material can make the
    // name registry grow.
    FastPropertyName Resolve() const { return present ? FastPropertyName(name.c_str()) : FastPropertyName(); }
};

struct StoredTexEnv
{
    PPtr<TextureReference> m_Texture;
    Vector2f m_Scale = Vector2f(1, 1);
    Vector2f m_Offset = Vector2f(0, 0);
    static const char* GetTypeString() { return "VeltoTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", 0x200000);
        transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    }
};

// The ToStored and FromStored overloads let TransferNamedMap handle textures, floats and colours
// with the same code. Floats and colours have the same form in both places and pass through
// unchanged.
StoredTexEnv ToStored(const VeltoTexEnv& v)
{
    StoredTexEnv s;
    s.m_Texture = v.m_Texture;
    s.m_Scale = v.m_Scale;
    s.m_Offset = v.m_Offset;
    return s;
}
VeltoTexEnv FromStored(const StoredTexEnv& s)
{
    VeltoTexEnv v;
    v.m_Texture = s.m_Texture;
    v.m_Scale = s.m_Scale;
    v.m_Offset = s.m_Offset;
    return v;
}
float ToStored(float v) { return v; }
float FromStored(float v) { return v; }
ColorRGBA ToStored(const ColorRGBA& v) { return v; }
ColorRGBA FromStored(const ColorRGBA& v) { return v; }

template<class Stored>
struct StoredOf
{
    typedef Stored type;
};

// Written sorted by name text so the output does not depend on registration order; on reading
// the first entry of a name wins.
template<class Stored, class Value, class TransferFunction>
void TransferNamedMap(TransferFunction& transfer, std::map<FastPropertyName, Value>& map, const char* name)
{
    typedef StoredPair<StoredName, Stored> Pair;
    StoredMap<Pair> stored;
    if (!transfer.IsReading())
    {
        for (const auto& entry : map)
        {
            Pair p;
            p.first.name = entry.first.GetName();
            p.second = ToStored(entry.second);
            stored.push_back(p);
        }
        // The comparison goes by byte value, so upper case sorts before lower case: _Color,
        // _MainTex, _color.
        std::sort(stored.begin(), stored.end(),
                  [](const Pair& a, const Pair& b) { return strcmp(a.first.name.c_str(), b.first.name.c_str()) < 0; });
    }
    transfer.Transfer(stored, name);
    // A converting read of data without the map keeps the values the material has.
    if (transfer.IsReading() && transfer.DidReadLastField())
    {
        // The map is replaced, not merged: a property missing from the data is gone until
        // BuildProperties adds the shader's default again. Entries without a name all resolve to
        // -1, so just the first of them is kept.
        map.clear();
        for (const Pair& p : stored)
            map.emplace(p.first.Resolve(), FromStored(p.second));
    }
}
} // namespace

// This affects later lookups alone. Sheets that are already built keep the textures they were
// given.
void SetMaterialTextureResolver(MaterialTextureResolver resolver) { s_TextureResolver = resolver; }

template<class TransferFunction>
void VeltoPropertySheet::Transfer(TransferFunction& transfer)
{
    // Fields are streamed in the order of the calls below, so changing that order changes the
    // stored form.
    transfer.SetVersion(2);
    TransferNamedMap<StoredTexEnv>(transfer, m_TexEnvs, "m_TexEnvs");
    TransferNamedMap<float>(transfer, m_Floats, "m_Floats");
    TransferNamedMap<ColorRGBA>(transfer, m_Colors, "m_Colors");
}

// Fills gaps from the shader's defaults and tells whether it added anything. A value that is
// already saved wins, because emplace does not replace an existing entry.
bool AddMissingSavedProperties(VeltoPropertySheet& saved, const Prismor::PropertySheet& defaults)
{
    bool added = false;
    for (const auto& f : defaults.GetFloats())
        added |= saved.m_Floats.emplace(f.first, f.second).second;
    // Vectors a texture entry owns (its _ST, _TexelSize and _HDR values) are not properties of their own.
    std::vector<const float*> companions;
    for (const auto& t : defaults.GetTexEnvs())
        for (const float* p : {t.second.scaleOffset, t.second.texelSize, t.second.hdrDecode})
            if (p)
                companions.push_back(p);
    for (const auto& v : defaults.GetVectors())
    {
        // Companions are recognised by address, not by name: the pointers in a texture entry are
        // compared with the place of each vector's first component, which works because both
        // belong to the same sheet.
        if (std::find(companions.begin(), companions.end(), &v.second.x) != companions.end())
            continue;
        // The default is copied as it stands. ApplySavedProperties converts gamma values when it
        // fills the sheet, so converting here as well would do it twice.
        ColorRGBA c;
        c.r = v.second.x;
        c.g = v.second.y;
        c.b = v.second.z;
        c.a = v.second.w;
        added |= saved.m_Colors.emplace(v.first, c).second;
    }
    for (const auto& t : defaults.GetTexEnvs())
    {
        if (saved.m_TexEnvs.count(t.first))
            continue;
        // Tiling and offset come from the default sheet, but no texture does: the new entry keeps
        // the reference it was constructed with.
        VeltoTexEnv env;
        if (t.second.texEnv)
        {
            env.m_Scale = Vector2f(t.second.texEnv->tiling[0], t.second.texEnv->tiling[1]);
            env.m_Offset = Vector2f(t.second.texEnv->offset[0], t.second.texEnv->offset[1]);
        }
        saved.m_TexEnvs.emplace(t.first, env);
        added = true;
    }
    return added;
}

// Overwrites the sheet's values with the saved ones, for names the sheet already has. A saved
// value the shader does not know stays in the saved copy and applies again once a shader with that
// name is set. Saved values are kept as they were given, while the sheet holds linear values for
// gamma names under linear colour space: a saved 0.5 becomes about 0.214.
void ApplySavedProperties(const VeltoPropertySheet& saved, Prismor::PropertySheet& sheet)
{
    const bool linear = IsLinear();
    // Values are gathered first and set afterwards, here and in the two blocks below, so that no
    // setter runs while the sheet's own map is being walked.
    std::vector<std::pair<FastPropertyName, float>> floats;
    for (const auto& f : sheet.GetFloats())
    {
        auto found = saved.m_Floats.find(f.first);
        if (found != saved.m_Floats.end())
            floats.emplace_back(f.first, linear && sheet.IsGammaName(f.first) ? GammaToLinearSpace(found->second)
                                                                               : found->second);
    }
    for (const auto& f : floats)
        sheet.SetFloat(f.first, f.second);
    std::vector<std::pair<FastPropertyName, ColorRGBA>> colors;
    for (const auto& v : sheet.GetVectors())
    {
        // A texture's companion vectors usually have no saved colour, since
        // AddMissingSavedProperties leaves them out. The saved scale and offset reach the sheet
        // through the texture entries further down.
        auto found = saved.m_Colors.find(v.first);
        if (found == saved.m_Colors.end())
            continue;
        ColorRGBA c = found->second;
        // Alpha is not a colour intensity and stays as it is.
        if (linear && sheet.IsGammaName(v.first))
        {
            c.r = GammaToLinearSpace(c.r);
            c.g = GammaToLinearSpace(c.g);
            c.b = GammaToLinearSpace(c.b);
        }
        colors.emplace_back(v.first, c);
    }
    for (const auto& c : colors)
    {
        const float value[4] = {c.second.r, c.second.g, c.second.b, c.second.a};
        sheet.SetVector(c.first, value);
    }
    std::vector<FastPropertyName> textures;
    for (const auto& t : sheet.GetTexEnvs())
        textures.push_back(t.first);
    for (FastPropertyName name : textures)
    {
        auto found = saved.m_TexEnvs.find(name);
        if (found == saved.m_TexEnvs.end())
            continue;
        const VeltoTexEnv& env = found->second;
        // An ID that is zero or cannot be resolved gives a null texture, and the call is still
        // made so that the scale and offset take effect.
        sheet.SetTextureWithScaleOffset(name, ResolveTexture(env.m_Texture.GetInstanceID()), env.m_Scale.x,
                                        env.m_Scale.y, env.m_Offset.x, env.m_Offset.y);
    }
}

// Entries the destination has are left alone: if it holds 0.2 for a name and the source holds 0.7,
// it keeps 0.2.
void CopyMissingSavedProperties(VeltoPropertySheet& destination, const VeltoPropertySheet& source)
{
    for (const auto& f : source.m_Floats)
        destination.m_Floats.emplace(f.first, f.second);
    for (const auto& c : source.m_Colors)
        destination.m_Colors.emplace(c.first, c.second);
    for (const auto& t : source.m_TexEnvs)
        destination.m_TexEnvs.emplace(t.first, t.second);
}

namespace
{
// While this is null, or when it returns null, GetInstantiatedMaterial falls back to making an
// ordinary material.
ProceduralMaterialCloner g_ProceduralCloner = nullptr;
}

void SetProceduralMaterialCloner(ProceduralMaterialCloner cloner)
{
    g_ProceduralCloner = cloner;
}

namespace Velto
{
VELTO_IMPLEMENT_CLASS(Material)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Material)

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    Super::Transfer(transfer);
    // A material whose sheet was not built may lack saved entries for some of its shader's
    // properties, so they are added before the write.
    if (transfer.IsWriting())
        FillSavedPropertiesFromShader();
    transfer.Transfer(m_Shader, "m_Shader");
    // This pass is concerned with object references, and those are the shader and the saved
    // textures. The plain values after this point have nothing to remap.
    if (transfer.IsRemapPPtrTransfer())
    {
        for (auto& t : m_SavedProperties.m_TexEnvs)
            transfer.Transfer(t.second.m_Texture, "m_Texture");
        return;
    }
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

    typedef StoredPair<std::string, std::string> TagPair;
    StoredMap<TagPair> tags;
    if (!transfer.IsReading())
    {
        // Tag IDs are run-time numbers, so the texts are stored instead. Going through a map keyed
        // by text sorts the output by text rather than by ID.
        std::map<std::string, std::string> texts;
        for (const auto& t : m_StringTagMap)
            texts.emplace(Prismor::GetTagName(t.first), Prismor::GetTagName(t.second));
        for (const auto& t : texts)
        {
            TagPair p;
            p.first = t.first;
            p.second = t.second;
            tags.push_back(p);
        }
    }
    transfer.Transfer(tags, "stringTagMap");
    if (transfer.IsReading() && transfer.DidReadLastField())
    {
        // When a key occurs twice in the data its first value wins, as with the saved properties.
        std::map<std::string, std::string> texts;
        for (const TagPair& p : tags)
            texts.emplace(p.first, p.second);
        m_StringTagMap.clear();
        for (const auto& t : texts)
            m_StringTagMap[Prismor::GetTagID(t.first)] = Prismor::GetTagID(t.second);
    }
    // Reading changes the saved copy and leaves an existing sheet as it was. The two agree again
    // after Awake, which drops the sheet and rebuilds it.
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

Material::Material(MemoryLabel label) : NamedObject(label) {}

Material::~Material() { DropSheet(); }

// Gives up the sheet and clears the pointer, so a second call does nothing. Saved properties
// survive and a later build applies them again, but values that live in the sheet alone, such as
// matrices and compute buffers, are lost.
void Material::DropSheet()
{
    if (m_PropertySheet)
    {
        m_PropertySheet->Release(MemoryLabel::Shader);
        m_PropertySheet = nullptr;
    }
}

void Material::CleanupOnDestroy()
{
    // The textures are detached while the object is being taken down. The sheet itself stays until
    // the destructor releases it.
    if (m_PropertySheet)
        m_PropertySheet->ClearTextureUsers();
    Super::CleanupOnDestroy();
}

void Material::Awake(int)
{
    // Keywords are parsed before the build, because BuildProperties ends by computing hashes that
    // depend on the parsed set.
    m_ShaderKeywordSet.Reset();
    ShaderKeywordSet::FromString(m_ShaderKeywords.c_str(), m_ShaderKeywordSet);
    DropSheet();
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    // The shader stays the same, but its saved values are thrown away and filled in again from the
    // shader's defaults.
    ResetToShader(m_Shader.Get());
}

int Material::GetDataMemorySize() const
{
    return Super::GetDataMemorySize() + (m_PropertySheet ? m_PropertySheet->GetMemoryUsage() : 0);
}

Material* Material::CreateFromCode(int awakeMode, MemoryLabel label)
{
    void* memory = AllocateWithLabel(sizeof(Material), 16, label, 0, "", __LINE__);
    if (!memory)
        return nullptr;
    Material* m = static_cast<Material*>(Object::AllocateInstanceID(new (memory) Material(label)));
    // No shader has been assigned at this point, so these two calls build against the error shader
    // if there is one. A caller that assigns a shader afterwards has to build again.
    m->Reset();
    m->Awake(awakeMode);
    return m;
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* m = CreateFromCode(kRunTimeAwake);
    m->SetHideFlags(hideFlags);
    if (shader)
        m->SetName(shader->GetName());
    m->m_Shader = shader;
    // Replaces the sheet that CreateFromCode made before the shader was known.
    m->BuildProperties();
    return m;
}

// The copy gets its own sheet, built from the saved values, so later changes to one material do
// not reach the other. GetInstantiatedMaterial differs in that it clones the sheet itself.
Material* Material::CreateMaterialCopy(const Material& source, int hideFlags)
{
    Material* m = CreateFromCode(kRunTimeAwake);
    m->SetHideFlags(hideFlags);
    m->SetName(source.GetName());
    m->m_Shader = source.m_Shader;
    CopyMissingSavedProperties(m->m_SavedProperties, source.m_SavedProperties);
    m->BuildProperties();
    return m;
}

Material* Material::GetDefault()
{
    if (!s_DefaultMaterial)
    {
        // The lookup happens once. If it ends with the error shader, the default material keeps
        // that shader even when the wanted one can be found later.
        Shader* shader = ScriptMapper::FindShaderByName("Standard");
        if (!shader)
            shader = Shader::GetErrorShader();
        s_DefaultMaterial = CreateMaterial(shader, kHideAndDontSave);
    }
    return s_DefaultMaterial;
}

// This material is given no shader, so GetShader answers with the error shader for it.
Material* Material::GetPlaceholder()
{
    if (!s_PlaceholderMaterial)
    {
        s_PlaceholderMaterial = CreateFromCode(kRunTimeAwake);
        s_PlaceholderMaterial->SetHideFlags(kHideAndDontSave);
    }
    return s_PlaceholderMaterial;
}

void Material::CleanupClass()
{
    // Clearing the pointers deletes neither object. It makes the next request create a new
    // material instead of returning one from before the cleanup.
    s_DefaultMaterial = nullptr;
    s_PlaceholderMaterial = nullptr;
}

// Gives a renderer its own copy of a material. The copy records the renderer's ID, so passing it
// back for the same renderer returns it unchanged: renderer 12 gets a copy of a shared material on
// the first call and that same copy when it asks with it again.
Material* Material::GetInstantiatedMaterial(Material* material, int32_t rendererID, bool allowInEditMode)
{
    if (!material)
        material = GetDefault();
    if (rendererID == material->m_OwnerRendererID)
        return material;
    // This reports the call but does not stop it: the copy is made all the same.
    if (!allowInEditMode && !IsInPlayMode())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          rendererID);
    // The copy takes its values from this sheet, so it has to exist before the cloning below.
    if (!material->m_PropertySheet)
        material->BuildProperties();
    Material* copy = material->GetClassIDVirtual() == 185 && g_ProceduralCloner ? g_ProceduralCloner(material) : nullptr;
    if (!copy)
        copy = CreateFromCode(kRunTimeAwake);
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRendererID = rendererID;
    // A material from CreateFromCode may already have a sheet built for the error shader, which
    // has to go before the clone takes its place.
    copy->DropSheet();
    if (material->m_PropertySheet)
    {
        // Cloning, unlike a rebuild from the saved values, also carries over what was set in the
        // sheet alone. The owner is then set again, since the clone belongs to another material.
        copy->m_PropertySheet = VELTO_NEW(Prismor::PropertySheet, MemoryLabel::Shader)(*material->m_PropertySheet);
        copy->m_PropertySheet->owner = copy;
    }
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    if (copy != material)
        copy->m_SavedProperties = material->m_SavedProperties;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_ShaderKeywordSet = material->m_ShaderKeywordSet;
    // The sheet and the keywords match the source, so its hashes hold for the copy too. The dirty
    // flag goes along so that a pending update is not forgotten.
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_StateKeyHash = material->m_StateKeyHash;
    copy->m_StateKeyDirty = material->m_StateKeyDirty;
    return copy;
}

// The fallback is not written to m_Shader. Methods that read m_Shader directly, such as
// UpdateKeywordState, still see a material without a shader.
Shader* Material::GetShader() const
{
    Shader* s = m_Shader.Get();
    return s ? s : Shader::GetErrorShader();
}

// Saved values carry over to the new shader by name, and names it lacks remain saved. A null
// shader clears the reference but triggers no rebuild.
void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    if (shader)
        BuildProperties();
}

int Material::GetActualRenderQueue() const
{
    // Zero is a valid custom queue and negative means none, which is why ResetToShader writes -1.
    // A custom 3000 beats a shader queue of 2000.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* s = GetShader();
    return s && s->GetShaderData() ? s->GetShaderData()->renderQueue : 2000;
}

int Material::GetPassCount() const { return GetPassCount(GetShader()); }

int Material::GetPassCount(Shader* s)
{
    Prismor::ShaderData* data = s ? s->GetShaderData() : nullptr;
    // The active sub-shader can be asked for only when there is one. Passes of the other
    // sub-shaders are not counted.
    if (!data || data->subShaders.empty())
        return 0;
    return data->GetActiveSubShader().passCount;
}

int32_t Material::GetTag(int32_t tag) const
{
    // -1 means the material does not override this tag.
    auto found = m_StringTagMap.find(tag);
    return found == m_StringTagMap.end() ? -1 : found->second;
}

bool Material::HasProperty(FastPropertyName name)
{
    if (!m_PropertySheet)
        BuildProperties();
    // The sheet decides, so a saved value left from an earlier shader does not count as a property
    // of the current one.
    return m_PropertySheet && m_PropertySheet->HasProperty(name);
}

// Covers the shader, the keywords and the saved properties. Instance IDs and name indices go in as
// numbers, so the result compares materials within one run and is not fit to be stored. Maps are
// walked in key order, so equal contents give equal input whatever the order in which they were
// added. Matrices and other values held in the sheet alone are left out.
uint32_t Material::ComputeCRC() const
{
    uint32_t crc = CrcInit();
    const int32_t shader = m_Shader.GetInstanceID();
    crc = CrcUpdate(crc, &shader, 4);
    crc = CrcUpdate(crc, m_ShaderKeywordSet.words, 16);
    for (const auto& t : m_SavedProperties.m_TexEnvs)
    {
        const int32_t texture = t.second.m_Texture.GetInstanceID();
        crc = CrcUpdate(crc, &t.first.index, 4);
        crc = CrcUpdate(crc, &t.second.m_Scale, 8);
        crc = CrcUpdate(crc, &t.second.m_Offset, 8);
        crc = CrcUpdate(crc, &texture, 4);
    }
    for (const auto& f : m_SavedProperties.m_Floats)
    {
        crc = CrcUpdate(crc, &f.first.index, 4);
        crc = CrcUpdate(crc, &f.second, 4);
    }
    for (const auto& c : m_SavedProperties.m_Colors)
    {
        crc = CrcUpdate(crc, &c.first.index, 4);
        crc = CrcUpdate(crc, &c.second, 16);
    }
    return CrcFinalize(crc);
}

// The saved values stay, and the next access that needs a sheet builds it again.
void Material::ClearPropertySheet() { DropSheet(); }

Prismor::PropertySheet& Material::GetWritableProperties()
{
    // BuildProperties leaves the pointer null when there is no shader data, hence the second test
    // after it. Setters can rely on getting a sheet either way.
    if (!m_PropertySheet)
        BuildProperties();
    if (!m_PropertySheet)
    {
        // A shader without runtime shader: an empty sheet keeps the setters working on the sheet side.
        m_PropertySheet = VELTO_NEW(Prismor::PropertySheet, MemoryLabel::Shader)();
        m_PropertySheet->owner = this;
    }
    return *m_PropertySheet;
}

// Rebuilds the sheet in a fixed order: shader defaults, then missing saved entries, then saved
// values on top. With a default of 0.5 and a saved 0.3, the saved entry is kept and the sheet ends
// with 0.3; with nothing saved, 0.5 is saved first and then applied. Without shader data no sheet
// is left, so callers test the pointer again.
void Material::BuildProperties()
{
    DropSheet();
    Shader* shader = GetShader();
    Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    if (!data)
        return;
    m_PropertySheet = shader->CreatePropertySheet();
    m_PropertySheet->owner = this;
    if (data->defaultProperties)
        AddMissingSavedProperties(m_SavedProperties, *data->defaultProperties);
    ApplySavedProperties(m_SavedProperties, *m_PropertySheet);
    // Comes last because the hashes are computed from the final values in the sheet.
    UpdateKeywordState();
}

// Clears the custom queue and all saved properties, then builds from the shader's defaults. The
// keyword text and the string tags are kept.
void Material::ResetToShader(Shader* shader)
{
    m_CustomRenderQueue = -1;
    DropSheet();
    m_SavedProperties.m_TexEnvs.clear();
    m_SavedProperties.m_Floats.clear();
    m_SavedProperties.m_Colors.clear();
    m_Shader = shader;
    if (!shader && !Shader::GetErrorShader())
        return;
    m_ShaderKeywordSet.Reset();
    ShaderKeywordSet::FromString(m_ShaderKeywords.c_str(), m_ShaderKeywordSet);
    BuildProperties();
}

bool Material::ConvertsToLinear(FastPropertyName name) const
{
    // The list of gamma names is kept in the sheet, so without one the answer is no.
    return m_PropertySheet && m_PropertySheet->IsGammaName(name) && IsLinear();
}

void Material::SetFloat(FastPropertyName name, float value)
{
    // The sheet is fetched first for two reasons: building it may add the saved entry looked up
    // next, and ConvertsToLinear needs it to recognise the name.
    Prismor::PropertySheet& sheet = GetWritableProperties();
    auto saved = m_SavedProperties.m_Floats.find(name);
    // A name without a saved entry is set in the sheet alone. It takes effect for drawing but is
    // not stored, and it is lost when the sheet is dropped.
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    sheet.SetFloat(name, ConvertsToLinear(name) ? GammaToLinearSpace(value) : value);
    NoteStatePropertyChange(name);
}

float Material::GetFloat(FastPropertyName name)
{
    if (!m_PropertySheet)
        BuildProperties();
    if (!m_PropertySheet)
        return 0.0f;
    auto found = m_PropertySheet->GetFloats().find(name);
    if (found == m_PropertySheet->GetFloats().end())
        return 0.0f;
    // Undoes the conversion made by SetFloat, so a caller that set 0.5 reads about 0.5 and not the
    // linear 0.214. A name the sheet lacks reads as zero.
    return ConvertsToLinear(name) ? LinearToGammaSpace(found->second) : found->second;
}

void Material::SetColor(FastPropertyName name, const ColorRGBA& color)
{
    float value[4] = {color.r, color.g, color.b, color.a};
    if (ConvertsToLinear(name))
        for (int i = 0; i < 3; ++i)
            value[i] = GammaToLinearSpace(value[i]);
    // The same colour again (the GUI sets its text colour for every control) changes nothing.
    if (m_PropertySheet)
    {
        // The saved copy is compared with the colour as given and the sheet with the converted
        // value. Both have to match, or returning early would leave one of them out of date.
        auto kept = m_SavedProperties.m_Colors.find(name);
        auto current = m_PropertySheet->GetVectors().find(name);
        if ((kept == m_SavedProperties.m_Colors.end() || kept->second == color) &&
            current != m_PropertySheet->GetVectors().end() && current->second == Vector4f(value))
            return;
    }
    Prismor::PropertySheet& sheet = GetWritableProperties();
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    sheet.SetVector(name, value);
    NoteStatePropertyChange(name);
}

ColorRGBA Material::GetColor(FastPropertyName name)
{
    if (!m_PropertySheet)
        BuildProperties();
    // This default-constructed colour is the answer for a name the sheet does not hold.
    ColorRGBA c;
    if (!m_PropertySheet)
        return c;
    auto found = m_PropertySheet->GetVectors().find(name);
    if (found == m_PropertySheet->GetVectors().end())
        return c;
    c.r = found->second.x;
    c.g = found->second.y;
    c.b = found->second.z;
    c.a = found->second.w;
    if (ConvertsToLinear(name))
    {
        c.r = LinearToGammaSpace(c.r);
        c.g = LinearToGammaSpace(c.g);
        c.b = LinearToGammaSpace(c.b);
    }
    return c;
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    // The component is used below as an index into the four floats that start at r, so anything
    // outside 0 to 3 would write past the colour.
    if (component < 0 || component > 3)
        return;
    Prismor::PropertySheet& sheet = GetWritableProperties();
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    sheet.SetVectorComponent(name, component, ConvertsToLinear(name) ? GammaToLinearSpace(value) : value);
    NoteStatePropertyChange(name);
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    // Saved properties have no map for matrices, so this value is not stored and has to be set
    // again after the sheet is rebuilt.
    GetWritableProperties().SetMatrix(name, matrix.GetPtr());
    NoteStatePropertyChange(name);
}

void Material::SetTexture(FastPropertyName name, int32_t textureInstanceID)
{
    // The saved entry is changed first, so if the sheet has to be built further down, the build
    // already applies the new texture.
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<TextureReference>(textureInstanceID);
    Shader* shader = m_Shader.Get();
    // This asks for the material's own shader, not the error shader. Without shader data the sheet
    // is left alone and just the saved ID changes.
    if (shader && shader->GetShaderData())
        GetWritableProperties().SetTexture(name, ResolveTexture(textureInstanceID));
    NoteStatePropertyChange(name);
}

void Material::SetTextureWithScaleOffset(FastPropertyName name, int32_t textureInstanceID, const Vector2f& scale,
                                         const Vector2f& offset)
{
    // Building the sheet applies the saved values and may add saved entries: that case keeps the
    // separate setters' order.
    if (!m_PropertySheet)
    {
        SetTexture(name, textureInstanceID);
        SetTextureScale(name, scale);
        SetTextureOffset(name, offset);
        return;
    }
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    Shader* shader = m_Shader.Get();
    // This is null for a zero or unresolved ID and for a shader without data. The shortcut below
    // needs a texture, so a call that clears one goes past it.
    ShaderTexture* texture = shader && shader->GetShaderData() ? ResolveTexture(textureInstanceID) : nullptr;
    // The GUI binds the same texture for control after control: an unchanged binding stays.
    if (texture &&
        (saved == m_SavedProperties.m_TexEnvs.end() ||
         (saved->second.m_Texture.GetInstanceID() == textureInstanceID && saved->second.m_Scale == scale &&
          saved->second.m_Offset == offset)) &&
        m_PropertySheet->HoldsTexture(name, *texture, scale.x, scale.y, offset.x, offset.y))
        return;
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Texture = PPtr<TextureReference>(textureInstanceID);
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    if (shader && shader->GetShaderData())
        m_PropertySheet->SetTexture(name, texture);
    m_PropertySheet->SetTextureScale(name, scale.x, scale.y);
    m_PropertySheet->SetTextureOffset(name, offset.x, offset.y);
    // Noting one name more than once changes nothing.
    NoteStatePropertyChange(name);
}

// Answers from the saved copy, so an ID is returned even when no texture could be resolved for it.
// A name set in the sheet alone reads as 0.
int32_t Material::GetTexture(FastPropertyName name) const
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved == m_SavedProperties.m_TexEnvs.end() ? 0 : saved->second.m_Texture.GetInstanceID();
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    // As in SetFloat, the build comes before the lookup because it may add the entry.
    Prismor::PropertySheet& sheet = GetWritableProperties();
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = scale;
    sheet.SetTextureScale(name, scale.x, scale.y);
    NoteStatePropertyChange(name);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    Prismor::PropertySheet& sheet = GetWritableProperties();
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = offset;
    sheet.SetTextureOffset(name, offset.x, offset.y);
    NoteStatePropertyChange(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    Prismor::PropertySheet& sheet = GetWritableProperties();
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Indices 0 and 1 are the scale's x and y, 2 and 3 the offset's. Index 3 is not below 2,
        // so it picks the offset, and being odd it picks y.
        Vector2f& v = index < 2 ? saved->second.m_Scale : saved->second.m_Offset;
        (index % 2 == 0 ? v.x : v.y) = value;
    }
    sheet.SetTextureScaleOffsetComponent(name, index, value);
    NoteStatePropertyChange(name);
}

Vector2f Material::GetTextureScale(FastPropertyName name)
{
    if (!m_PropertySheet)
        BuildProperties();
    if (m_PropertySheet)
    {
        // The sheet holds the value in use and is asked first. An entry without tiling data falls
        // through to the saved scale, and an unknown name gives (1, 1), which changes nothing.
        auto found = m_PropertySheet->GetTexEnvs().find(name);
        if (found != m_PropertySheet->GetTexEnvs().end() && found->second.texEnv)
            return Vector2f(found->second.texEnv->tiling[0], found->second.texEnv->tiling[1]);
    }
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved == m_SavedProperties.m_TexEnvs.end() ? Vector2f(1, 1) : saved->second.m_Scale;
}

// Buffers live in the sheet alone, and setting one does not mark the state key for an update.
void Material::SetComputeBuffer(FastPropertyName name, int64_t buffer) { GetWritableProperties().SetComputeBuffer(name, buffer); }

void Material::SetShaderKeywords(const std::string& keywords)
{
    m_ShaderKeywords = keywords;
    m_ShaderKeywordSet.Reset();
    ShaderKeywordSet::FromString(m_ShaderKeywords.c_str(), m_ShaderKeywordSet);
    // The hashes depend on the keyword set, so they are marked stale here and computed again at
    // the next pass setup.
    m_StateKeyDirty = true;
}

void Material::FillSavedPropertiesFromShader()
{
    // An existing sheet normally means that BuildProperties has already added the defaults.
    if (m_PropertySheet)
        return;
    // Taken from m_Shader rather than GetShader, so this call does not add the error shader's
    // properties to a material without a shader.
    Shader* shader = m_Shader.Get();
    if (shader && shader->GetShaderData() && shader->GetShaderData()->defaultProperties)
        AddMissingSavedProperties(m_SavedProperties, *shader->GetShaderData()->defaultProperties);
}

void Material::UpdateKeywordState()
{
    // Reset before the tests below, so a material without its own shader or sheet ends with zero
    // hashes and a clear flag. The update is then not tried again for each pass.
    m_ShadowCasterHash = 0;
    m_StateKeyHash = 0;
    m_StateKeyDirty = false;
    Shader* shader = m_Shader.Get();
    if (!shader || !m_PropertySheet || !shader->GetShaderData())
        return;
    const GlobalShaderState& global = GetGlobalShaderState();
    if (Prismor::Pass* caster = shader->GetShadowCasterPass())
        m_ShadowCasterHash = uint32_t(caster->state.ComputeParameterHash(m_ShaderKeywordSet, m_PropertySheet, global, this));
    Prismor::ShaderData* data = shader->GetShaderData();
    // The key is computed from the properties that pass states read. Device states are prepared
    // under it here, and the same key goes to ApplyPass when a pass is set.
    m_StateKeyHash = uint32_t(Prismor::PassState::ComputeStateKey(data->statePropertyNames, m_PropertySheet, global));
    data->PrepareDeviceStates(int32_t(m_StateKeyHash), m_PropertySheet, global);
}

// Marks the hashes stale when the changed name matters to them: either the shadow caster pass
// refers to it or a pass state reads it. A change to any other property costs no new hash. Because
// this sets a flag instead of computing, ten changes before a draw lead to one update.
void Material::NoteStatePropertyChange(FastPropertyName name)
{
    Shader* shader = m_Shader.Get();
    if (!shader || !m_PropertySheet || !shader->GetShaderData())
        return;
    if (Prismor::Pass* caster = shader->GetShadowCasterPass())
        if (caster->referenced.names.count(name.index))
        {
            m_StateKeyDirty = true;
            return;
        }
    const auto& names = shader->GetShaderData()->statePropertyNames;
    if (std::find(names.begin(), names.end(), name) != names.end())
        m_StateKeyDirty = true;
}

const ShaderChannelBindings* Material::SetPass(int passIndex, const GlobalShaderState& global, int subShaderIndex)
{
    // Has to be a named local. It keeps the material's keywords joined to the global ones until
    // the function returns, so the hash update and the pass both see them.
    ScopedGlobalKeywordUnion keywords(m_ShaderKeywordSet);
    return ApplyPassOf(GetShader(), passIndex, global, subShaderIndex);
}

const ShaderChannelBindings* Material::SetPassOfOwnShader(Shader* ownShader, int passIndex,
                                                          const GlobalShaderState& global, int subShaderIndex)
{
    // The shader is passed in to spare the lookup in GetShader. It should be the one the sheet and
    // the state key were built for.
    ScopedGlobalKeywordUnion keywords(m_ShaderKeywordSet);
    return ApplyPassOf(ownShader, passIndex, global, subShaderIndex);
}

const ShaderChannelBindings* Material::ApplyPassOf(Shader* shader, int passIndex, const GlobalShaderState& global,
                                                   int subShaderIndex)
{
    // A build ends with UpdateKeywordState, which clears the dirty flag, so a sheet built here is
    // not hashed a second time by the next test.
    if (!m_PropertySheet)
        BuildProperties();
    if (m_StateKeyDirty)
        UpdateKeywordState();
    // There may be no device, so the counter is skipped in that case. The pass is counted even
    // when there turns out to be no shader.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->IncrementSetPassCount();
    if (!shader)
        return nullptr;
    return shader->ApplyPass(subShaderIndex, passIndex, int32_t(m_StateKeyHash), m_PropertySheet, global, this);
}

// Draws with another shader but with this material's sheet, keywords and state key, which stay
// those of its own shader. If both are the same, SetPass does the work.
const ShaderChannelBindings* Material::SetPassWithShader(int passIndex, Shader* shader, const GlobalShaderState& global,
                                                         int subShaderIndex)
{
    if (shader == m_Shader.Get())
        return SetPass(passIndex, global, subShaderIndex);
    ScopedGlobalKeywordUnion keywords(m_ShaderKeywordSet);
    // Without a sheet this update just zeroes the hashes, and the build below then computes them
    // from the new sheet.
    if (m_StateKeyDirty)
        UpdateKeywordState();
    if (!m_PropertySheet)
        BuildProperties();
    if (!shader)
        return nullptr;
    return shader->ApplyPass(subShaderIndex, passIndex, int32_t(m_StateKeyHash), m_PropertySheet, global, this);
}

const ShaderChannelBindings* Material::SetShadowCasterPass(int subShaderIndex, const GlobalShaderState& global)
{
    ScopedGlobalKeywordUnion keywords(m_ShaderKeywordSet);
    Shader* shader = GetShader();
    if (!shader)
        return nullptr;
    const std::pair<Prismor::Pass*, int> pass = shader->GetShadowCasterPassToUse(subShaderIndex);
    if (!m_PropertySheet)
        BuildProperties();
    if (m_StateKeyDirty)
        UpdateKeywordState();
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->IncrementSetPassCount();
    // A shader without a usable shadow caster pass gives null, after the sheet and the hashes have
    // been brought up to date.
    if (!pass.first)
        return nullptr;
    return pass.first->ApplyPass(int32_t(m_StateKeyHash), m_PropertySheet, global, shader, pass.second, this);
}

const ShaderChannelBindings* Material::SetShadowCasterPassWithShader(Shader* shader, const GlobalShaderState& global,
                                                                     int subShaderIndex)
{
    // Handed over before the counter below is touched, because SetShadowCasterPass counts the pass
    // itself and it would otherwise count twice.
    if (shader == m_Shader.Get())
        return SetShadowCasterPass(subShaderIndex, global);
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->IncrementSetPassCount();
    ScopedGlobalKeywordUnion keywords(m_ShaderKeywordSet);
    if (m_StateKeyDirty)
        UpdateKeywordState();
    if (!shader)
        return nullptr;
    const std::pair<Prismor::Pass*, int> pass = shader->GetShadowCasterPassToUse(subShaderIndex);
    if (!m_PropertySheet)
        BuildProperties();
    if (!pass.first)
        return nullptr;
    return pass.first->ApplyPass(int32_t(m_StateKeyHash), m_PropertySheet, global, shader, pass.second, this);
}
} // namespace Velto

void RegisterClass_Material()
{
    // CleanupClass is registered as a callback so that the shared default and placeholder pointers
    // are cleared along with the class.
    Object::RegisterClassCallbacks(Velto::Material::kClassID, &Velto::Material::RegisterClass, nullptr, nullptr,
                                   &Velto::Material::CleanupClass);
}
