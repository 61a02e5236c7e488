// The shader name registry and the table of old built-in shader names.
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/StoredMap.h"

namespace
{
// Old names whose replacement is the same name behind "Legacy Shaders/". An entry's position links
// it to kLegacyPrefixedFull, so insert, remove or reorder in both arrays together.
const char* const kLegacyPrefixed[] = {
    "Diffuse", "Bumped Specular", "Bumped Diffuse", "VertexLit", "Parallax Specular", "Parallax Diffuse",
    "Specular", "Diffuse Detail", "Decal", "Reflective/Bumped Diffuse", "Reflective/VertexLit",
    "Reflective/Parallax Specular", "Reflective/Parallax Diffuse", "Reflective/Specular", "Reflective/Diffuse",
    "Reflective/Bumped VertexLit", "Reflective/Bumped Specular", "Reflective/Bumped Unlit",
    "Self-Illumin/Bumped Diffuse", "Self-Illumin/Parallax Specular", "Self-Illumin/Parallax Diffuse",
    "Self-Illumin/Specular", "Self-Illumin/Diffuse", "Self-Illumin/Bumped Specular", "Self-Illumin/VertexLit",
    "Transparent/Bumped Diffuse", "Transparent/VertexLit", "Transparent/Parallax Specular",
    "Transparent/Parallax Diffuse", "Transparent/Specular", "Transparent/Diffuse", "Transparent/Bumped Specular",
    "Transparent/Cutout/VertexLit", "Transparent/Cutout/Soft Edge Unlit", "Transparent/Cutout/Specular",
    "Transparent/Cutout/Diffuse", "Transparent/Cutout/Bumped Specular", "Transparent/Cutout/Bumped Diffuse"};
const char* const kLegacyPrefixedFull[] = {
    "Legacy Shaders/Diffuse", "Legacy Shaders/Bumped Specular", "Legacy Shaders/Bumped Diffuse",
    "Legacy Shaders/VertexLit", "Legacy Shaders/Parallax Specular", "Legacy Shaders/Parallax Diffuse",
    "Legacy Shaders/Specular", "Legacy Shaders/Diffuse Detail", "Legacy Shaders/Decal",
    "Legacy Shaders/Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/VertexLit",
    "Legacy Shaders/Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Diffuse",
    "Legacy Shaders/Reflective/Specular", "Legacy Shaders/Reflective/Diffuse",
    "Legacy Shaders/Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped Specular",
    "Legacy Shaders/Reflective/Bumped Unlit", "Legacy Shaders/Self-Illumin/Bumped Diffuse",
    "Legacy Shaders/Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Diffuse",
    "Legacy Shaders/Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Diffuse",
    "Legacy Shaders/Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/VertexLit",
    "Legacy Shaders/Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/VertexLit",
    "Legacy Shaders/Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Diffuse",
    "Legacy Shaders/Transparent/Specular", "Legacy Shaders/Transparent/Diffuse",
    "Legacy Shaders/Transparent/Bumped Specular", "Legacy Shaders/Transparent/Cutout/VertexLit",
    "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Specular",
    "Legacy Shaders/Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Specular",
    "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"};
// Both arrays hold pointers of one type, so equal byte sizes mean equal counts. This does not
// check the order: two swapped entries would still compile and map to the wrong shader.
static_assert(sizeof(kLegacyPrefixed) == sizeof(kLegacyPrefixedFull), "one new name per old name");

// Old and new names side by side, for renames that need more than the common prefix or are not in
// the arrays above. A leading space is part of the old name: " Diffuse" is matched here, "Diffuse"
// in the first array. Several old names may share a target, as "Lightmapped/Glossy" and
// "Lightmapped/Specular" do.
const char* const kLegacyPairs[][2] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

// When a transfer carries this flag, ScriptMapper writes or reads its shader map only if
// m_PreloadShaders is set; without the flag the map is always transferred.
constexpr uint32_t kTransferOnlyWhenPreloading = 0x2000000;
// A mask of several bits (32 + 16 + 8 + 4 + 1), so a test must compare the masked flags with the
// whole value. A shader with only some of these bits set does not count as hidden.
constexpr int kHideAndDontSave = 61;
} // namespace

// Matches the whole name, case included, and translates it once; the result is not looked up
// again. "Alpha/Glossy" is absent from the first array and gives "Legacy
// Shaders/Transparent/Specular" from the pairs. The returned text is a string literal that the
// caller must not free. Null or an unknown name gives null.
const char* FindLegacyShaderAlias(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < sizeof(kLegacyPrefixed) / sizeof(kLegacyPrefixed[0]); ++i)
        if (strcmp(name, kLegacyPrefixed[i]) == 0)
            return kLegacyPrefixedFull[i];
    for (const auto& pair : kLegacyPairs)
        if (strcmp(name, pair[0]) == 0)
            return pair[1];
    return nullptr;
}

// Several shaders may carry the same name, so all matches are visited. name must not be null,
// because a std::string is built from it.
Shader* NameToObjectMap::Find(const char* name) const
{
    Shader* result = nullptr;
    auto range = m_NameToObject.equal_range(std::string(name));
    for (auto it = range.first; it != range.second; ++it)
    {
        // The index holds instance IDs rather than pointers, so an entry may not resolve to a
        // shader; such entries are passed over.
        Shader* s = PPtr<Shader>(it->second).Get();
        if (!s)
            continue;
        // The first shader found is taken whatever its flags, and any later one that is not fully
        // hidden replaces it. For hidden A, visible B, hidden C the result goes A, B, B. If all
        // are hidden the first stays; among several visible ones the last wins.
        if (!result || (s->GetHideFlags() & kHideAndDontSave) != kHideAndDontSave)
            result = s;
    }
    return result;
}

// The instance ID is the key, so adding a shader again under another name replaces its earlier
// name. The full rebuild is what drops that old name from the index. Each call therefore costs
// time in proportion to all registered shaders.
void NameToObjectMap::Add(Shader* shader, const char* name)
{
    if (!shader)
        return;
    m_ObjectToName[shader->GetInstanceID()] = EngineString(name);
    RebuildNameIndex();
}

// m_ObjectToName is the source of truth and m_NameToObject is derived from it. Call this after
// every change to the former, or Find will work from stale names.
void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.emplace(std::string(entry.second.c_str(), entry.second.size()), entry.first);
}

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    typedef StoredPair<PPtr<Shader>, EngineString> Pair;
    // The map travels as a list of pointer and name pairs. It starts empty when reading and is
    // filled from the live map otherwise, which gives a remapping pass pointers to rewrite.
    StoredMap<Pair> stored;
    if (!transfer.IsReading())
        for (const auto& entry : m_ObjectToName)
        {
            Pair p;
            p.first = PPtr<Shader>(entry.first);
            p.second = entry.second;
            stored.push_back(p);
        }
    transfer.Transfer(stored, "m_ObjectToName");
    // The live map is replaced only if the field was really read or its pointers may have been
    // remapped. Data without the field leaves the registered names alone, and a plain write
    // changes nothing.
    if ((transfer.IsReading() && transfer.DidReadLastField()) || transfer.IsRemapPPtrTransfer())
    {
        m_ObjectToName.clear();
        for (const Pair& p : stored)
            m_ObjectToName.emplace(p.first.GetInstanceID(), p.second);
        // IDs may have changed along with the names, so the index must be rebuilt here too.
        RebuildNameIndex();
    }
}

VELTO_IMPLEMENT_CLASS(ScriptMapper)
VELTO_IMPLEMENT_OBJECT_TRANSFER(ScriptMapper)

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    // The global-manager part has no fields of its own.
    if (!((transfer.GetFlags() & kTransferOnlyWhenPreloading) && !m_PreloadShaders))
        transfer.Transfer(m_Shaders, "m_Shaders");
    // Transferred on every path and after the map. Field order is part of the serialized layout,
    // and while reading, the condition above sees the value held before this line.
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

// The exact name goes first, so a shader registered under an old name wins over its replacement.
// Only when that finds no live shader is the alias tried, and the result is null if the
// replacement is not registered either.
Shader* ScriptMapper::FindShader(const char* name) const
{
    if (Shader* s = m_Shaders.Find(name))
        return s;
    if (const char* alias = FindLegacyShaderAlias(name))
        return m_Shaders.Find(alias);
    return nullptr;
}

// Null means either that no mapper is present or that the name is unknown; callers cannot tell
// which.
Shader* ScriptMapper::FindShaderByName(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper ? mapper->FindShader(name) : nullptr;
}

// The manager table hands out the base type, so the class ID is checked before the downcast. An
// empty slot or a manager of another class gives null.
ScriptMapper* GetScriptMapperPtr()
{
    GameManager* m = GetManagerByIndexPtr(kScriptMapperSlot);
    return m && m->GetClassID() == ScriptMapper::kClassID ? static_cast<ScriptMapper*>(m) : nullptr;
}

// Ties the class ID to the callback that registers the class; the other three callbacks are left
// null.
void RegisterClass_ScriptMapper()
{
    Object::RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
}
