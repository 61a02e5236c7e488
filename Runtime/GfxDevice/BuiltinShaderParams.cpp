// Built-in shader parameter names in index order, the sorted lookups, and channel bindings.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Index-ordered names, built once from the lists below. Texel-size, HDR and texture-slot names
// are separate lists: they are not parallel.
const char* const kTexelSizeBases[21] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube",
    "lightmap", "velto_Lightmap", "velto_LightmapInd", "velto_DynamicLightmap",
    "velto_DynamicLightmapDirectionality", "_LightTextureB0", "_GUIClipTexture", "_DitherMaskLOD",
    "_DitherMaskLOD2D", "velto_RandomRotation16", "velto_NHxRoughness", "velto_SpecCube"};

// A name's position is its index: InitBuiltinShaderParamNames stores each one with its i, and the
// BuiltinMatrixParam constants depend on that. velto_LightmapMatrix is the tenth entry, so index
// 9, which is kShaderMatLightmapMatrix. Inserting a name shifts all the later ones, and the alias
// table's hard-coded 5 to 8 would then point at the wrong matrices.
const char* const kMatrixNames[kBuiltinMatrixCount] = {
    "velto_MatrixV", "glstate_matrix_projection", "velto_MatrixVP", "_WorldToCamera", "_CameraToWorld",
    "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "velto_LightmapMatrix",
    "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0",
    "velto_CameraProjection", "velto_CameraInvProjection"};

// Starts like the texel-size list but is numbered separately: index 14 is velto_DynamicNormal here
// and _LightTextureB0 there.
const char* const kTexEnvNames[kBuiltinTexEnvCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube",
    "lightmap", "velto_Lightmap", "velto_LightmapInd", "velto_DynamicLightmap",
    "velto_DynamicDirectionality", "velto_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D",
    "velto_RandomRotation16", "velto_NHxRoughness", "velto_SpecCube0", "velto_SpecCube1",
    "_PlanarReflectionTex0", "_PlanarReflectionTex1", "_PlanarReflectionTex2"};

// The order must match BuiltinPerObjectMatrixParam, from kShaderInstanceMatMVP at 0 to
// kShaderInstanceMatNormalMatrix at 6.
const char* const kPerObjectMatrixNames[kBuiltinPerObjectMatrixCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0", "_glesNormalMatrix"};

// The name is borrowed, so its text must outlive the table; the entries point at string literals
// or at strings held by s_VectorNames. Two entries may share an index, which is how aliases work.
struct NameEntry
{
    const char* name;
    int32_t index;
};

struct BuiltinShaderParamNames
{
    std::vector<std::string> vectorNames; // owns the generated names, index order
    // Each table has its own index space: 5 in matrices and 5 in vectors are unrelated parameters.
    std::vector<NameEntry> perObjectMatrices, vectors, matrices, texEnvs;
};

// Null means the tables are not built; CleanupBuiltinShaderParamNames returns to that state and
// the next lookup builds them again.
BuiltinShaderParamNames* s_Names = nullptr;
std::once_flag s_VectorNamesOnce;
// Kept apart from s_Names and left alone by the cleanup, so a pointer from
// GetBuiltinVectorParamName stays valid across a cleanup and rebuild.
std::vector<std::string>* s_VectorNames = nullptr;

// Appends count numbered names: "velto_LightColor" with 8 gives velto_LightColor0 to
// velto_LightColor7.
void AddRange(std::vector<std::string>& out, const char* prefix, int count, int first = 0)
{
    for (int i = 0; i < count; ++i)
        out.push_back(std::string(prefix) + std::to_string(first + i));
}

// The order of the pushes below defines the vector indices, so it has to agree with
// BuiltinVectorParam and with the numbers in kVectorAliases. The first four ranges of eight start
// at 0, 8, 16 and 24.
std::vector<std::string>* BuildVectorNames()
{
    std::vector<std::string>* names = new std::vector<std::string>();
    std::vector<std::string>& n = *names;
    n.reserve(kBuiltinVectorCount);
    AddRange(n, "velto_LightColor", 8);
    AddRange(n, "velto_LightPosition", 8);
    AddRange(n, "velto_SpotDirection", 8);
    AddRange(n, "velto_LightAtten", 8);
    // This run starts at 32 with glstate_lightmodel_ambient, which puts _ProjectionParams at 36.
    for (const char* s : {"glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
                          "_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
                          "velto_OrthoParams", "_LightPositionRange", "velto_Ambient", "velto_LightmapFade"})
        n.push_back(s);
    AddRange(n, "_ShadowOffsets", 4);
    for (const char* s : {"_LightShadowData", "velto_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar"})
        n.push_back(s);
    AddRange(n, "velto_ShadowSplitSpheres", 4);
    // Starts at 55, so velto_LODFade lands on 58, _Time on 68 and velto_ColorSpaceGrey on 82, as
    // the enum expects.
    for (const char* s : {"velto_ShadowSplitSqRadii", "velto_ShadowCascadeScales", "velto_ShadowFadeCenterAndType",
                          "velto_LODFade", "velto_LightmapST", "velto_DynamicLightmapST", "velto_SHAr",
                          "velto_SHAg", "velto_SHAb", "velto_SHBr", "velto_SHBg", "velto_SHBb", "velto_SHC",
                          "_Time", "_SinTime", "_CosTime", "_PiTime", "velto_DeltaTime", "velto_4LightPosX0",
                          "velto_4LightPosY0", "velto_4LightPosZ0", "velto_4LightAtten0", "velto_FogStart",
                          "velto_FogEnd", "velto_FogDensity", "velto_FogColor", "velto_FogParams",
                          "velto_ColorSpaceGrey", "velto_ColorSpaceDouble", "velto_ColorSpaceLuminance",
                          "velto_LightGammaCorrectionConsts", "velto_NPOTScale"})
        n.push_back(s);
    AddRange(n, "velto_CameraWorldClipPlanes", 6);
    for (const char* s : {"velto_AmbientSky", "velto_AmbientEquator", "velto_AmbientGround",
                          "velto_ColorSpaceDielectricSpec"})
        n.push_back(s);
    AddRange(n, "_PlanarReflection", 3);
    AddRange(n, "_PlanarReflectionTangent", 3);
    AddRange(n, "_PlanarReflectionBiTangent", 3);
    // The 21 texel sizes take indices 106 to 126.
    for (const char* base : kTexelSizeBases)
        n.push_back(std::string(base) + "_TexelSize");
    // One fewer than the texel sizes: the last base, velto_SpecCube, gets no _HDR name. These fill
    // 127 to 146, and the numbered velto_SpecCube0_HDR follows at 147.
    for (int i = 0; i < 20; ++i)
        n.push_back(std::string(kTexelSizeBases[i]) + "_HDR");
    for (const char* s : {"velto_SpecCube0_HDR", "velto_SpecCube0_BoxMax", "velto_SpecCube0_BoxMin",
                          "velto_SpecCube0_ProbePosition", "velto_SpecCube1_HDR", "velto_SpecCube1_BoxMax",
                          "velto_SpecCube1_BoxMin", "velto_SpecCube1_ProbePosition", "_glesFFColor"})
        n.push_back(s);
    AddRange(n, "_glesTextureEnvColor", 4);
    AddRange(n, "_glesTextureST", 4);
    for (const char* s : {"_glesFrontMaterial.emission", "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse",
                          "_glesFrontMaterial.specular", "_glesFrontMaterial.shininess", "_glesAlphaTestReference",
                          "_glesFogColor", "_glesFogParams"})
        n.push_back(s);
    // The last eight take 172 to 179, which brings the list to kBuiltinVectorCount.
    // InitBuiltinShaderParamNames reads that many entries by index, so the list and the constant
    // must change together.
    AddRange(n, "_glesLightColor", 8);
    return names;
}

const std::vector<std::string>& VectorNames()
{
    // The list is built on first use by whichever caller comes first, and concurrent callers wait
    // for it. Names can therefore be read by index without InitBuiltinShaderParamNames.
    std::call_once(s_VectorNamesOnce, [] { s_VectorNames = BuildVectorNames(); });
    return *s_VectorNames;
}

void SortByName(std::vector<NameEntry>& entries)
{
    // strcmp orders by the text; comparing the pointers would order by address.
    std::sort(entries.begin(), entries.end(),
              [](const NameEntry& a, const NameEntry& b) { return strcmp(a.name, b.name) < 0; });
}

bool Find(const std::vector<NameEntry>& entries, const char* name, int* outIndex)
{
    if (name == nullptr)
        return false;
    // Stops at the first equal string, and the result does not depend on the order of the entries.
    for (const NameEntry& entry : entries)
    {
        if (strcmp(entry.name, name) == 0)
        {
            if (outIndex)
                *outIndex = entry.index;
            return true;
        }
    }
    return false;
}

BuiltinShaderParamNames& Names()
{
    // Lets lookups work without an explicit initialization, also after a cleanup.
    InitBuiltinShaderParamNames();
    return *s_Names;
}
} // namespace

void InitBuiltinShaderParamNames()
{
    if (s_Names)
        return;
    BuiltinShaderParamNames* names = new BuiltinShaderParamNames();
    for (int i = 0; i < kBuiltinPerObjectMatrixCount; ++i)
        names->perObjectMatrices.push_back({kPerObjectMatrixNames[i], i});
    // The entries keep c_str() pointers into this list, so it must not grow or change once they
    // are taken: moving a string can move its characters.
    const std::vector<std::string>& vectorNames = VectorNames();
    for (int i = 0; i < kBuiltinVectorCount; ++i)
        names->vectors.push_back({vectorNames[i].c_str(), i});
    // Second names for the first four lights, resolving to the same indices as the generated ones:
    // glstate_light2_position gives 10, which is also velto_LightPosition2. Reverse lookup by
    // index still returns the generated name.
    static const NameEntry kVectorAliases[16] = {
        {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1}, {"glstate_light2_diffuse", 2},
        {"glstate_light3_diffuse", 3}, {"glstate_light0_position", 8}, {"glstate_light1_position", 9},
        {"glstate_light2_position", 10}, {"glstate_light3_position", 11}, {"glstate_light0_attenuation", 24},
        {"glstate_light1_attenuation", 25}, {"glstate_light2_attenuation", 26}, {"glstate_light3_attenuation", 27},
        {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
        {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19}};
    names->vectors.insert(names->vectors.end(), kVectorAliases, kVectorAliases + 16);
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        names->matrices.push_back({kMatrixNames[i], i});
    // velto_World2Shadow and velto_World2Shadow0 both mean _World2Shadow at index 5; the other
    // three follow at 6 to 8.
    static const NameEntry kMatrixAliases[5] = {{"velto_World2Shadow", 5}, {"velto_World2Shadow0", 5},
                                                {"velto_World2Shadow1", 6}, {"velto_World2Shadow2", 7},
                                                {"velto_World2Shadow3", 8}};
    names->matrices.insert(names->matrices.end(), kMatrixAliases, kMatrixAliases + 5);
    for (int i = 0; i < kBuiltinTexEnvCount; ++i)
        names->texEnvs.push_back({kTexEnvNames[i], i});
    SortByName(names->perObjectMatrices);
    SortByName(names->vectors);
    SortByName(names->matrices);
    SortByName(names->texEnvs);
    // Stored last, after all four tables are filled and sorted.
    s_Names = names;
}

void CleanupBuiltinShaderParamNames()
{
    delete s_Names;
    s_Names = nullptr;
}

bool FindBuiltinPerObjectMatrixParam(const char* name, int* outIndex) { return Find(Names().perObjectMatrices, name, outIndex); }
bool FindBuiltinVectorParam(const char* name, int* outIndex) { return Find(Names().vectors, name, outIndex); }
bool FindBuiltinMatrixParam(const char* name, int* outIndex) { return Find(Names().matrices, name, outIndex); }
bool FindBuiltinTexEnvParam(const char* name, int* outIndex) { return Find(Names().texEnvs, name, outIndex); }

// The four index getters do no range check; the index must lie between 0 and the matching count
// minus one.
const char* GetBuiltinVectorParamName(int index) { return VectorNames()[index].c_str(); }
const char* GetBuiltinMatrixParamName(int index) { return kMatrixNames[index]; }
const char* GetBuiltinTexEnvParamName(int index) { return kTexEnvNames[index]; }
const char* GetBuiltinPerObjectMatrixParamName(int index) { return kPerObjectMatrixNames[index]; }

// Works on an uppercased copy, so "texcoord1" gives 4. The match is on the whole name: "TEXCOORD0"
// is not in the list and gives kShaderChannelNone, while plain "TEXCOORD" gives 3.
int GetShaderChannelFromName(const char* name)
{
    // The order must match ShaderChannel, because the position found is returned as the channel.
    static const char* const kChannelNames[kShaderChannelCount] = {
        "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    if (name == nullptr)
        return kShaderChannelNone;
    std::string upper(name);
    // Only ASCII letters are changed, so the result does not depend on the locale.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (upper == kChannelNames[i])
            return i;
    return kShaderChannelNone;
}

void ShaderChannelBindings::Init()
{
    targetMask = 0;
    sourceMask = 0;
    // Sets every slot to 255, the mark for a target without a source.
    memset(sourceOfTarget, 0xFF, sizeof(sourceOfTarget));
}

// Bind(3, 4) stores 3 in slot 4, sets bit 4 of targetMask (0x10) and bit 3 of sourceMask (0x8).
// Binding a target again replaces its source, but the earlier source's bit stays set.
void ShaderChannelBindings::Bind(int source, int target)
{
    if (target != -1)
    {
        sourceOfTarget[target] = (uint8_t)source;
        targetMask |= 1u << target;
    }
    sourceMask |= 1u << source;
}

// Takes a real slot index; the -1 that Bind accepts has no meaning here. sourceMask is left alone
// because another target may read the same source.
void ShaderChannelBindings::Unbind(int target)
{
    targetMask &= ~(1u << target);
    sourceOfTarget[target] = 0xFF;
}
