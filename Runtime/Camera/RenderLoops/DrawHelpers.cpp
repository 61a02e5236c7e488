/*
 * Puts per-object and per-pass state on the device and into the global keywords, and answers which
 * pass or sub-shader a draw may use. The lightmap functions share one lazily built table of
 * built-in parameter slots, in which a negative slot means that nothing is written. Object
 * lightmaps change the global keyword set, so they have to be set up before the draw that depends
 * on them and again when the next object's indices differ. The pass and sub-shader queries change
 * nothing.
 */
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"

namespace
{
// A static index has two values that stand for no lightmap, so compare it through
// HasNoStaticLightmap and not with 0xFFFF alone.
enum { kNoStaticLightmap = 0xFFFE, kNoLightmap = 0xFFFF };

bool HasNoStaticLightmap(uint16_t index) { return index == kNoStaticLightmap || index == kNoLightmap; }

struct LightmapSlots
{
    int lightmap = -1, lightmapInd = -1, dynamicLightmap = -1, dynamicDirectionality = -1, dynamicNormal = -1;
    int lightmapHDR = -1, dynamicLightmapHDR = -1;
    // The parameter names are initialised before the lookups that search them. A name that is not
    // found leaves its slot at -1, which the setters test for.
    LightmapSlots()
    {
        InitBuiltinShaderParamNames();
        FindBuiltinTexEnvParam("velto_Lightmap", &lightmap);
        FindBuiltinTexEnvParam("velto_LightmapInd", &lightmapInd);
        FindBuiltinTexEnvParam("velto_DynamicLightmap", &dynamicLightmap);
        FindBuiltinTexEnvParam("velto_DynamicDirectionality", &dynamicDirectionality);
        FindBuiltinTexEnvParam("velto_DynamicNormal", &dynamicNormal);
        FindBuiltinVectorParam("velto_Lightmap_HDR", &lightmapHDR);
        FindBuiltinVectorParam("velto_DynamicLightmap_HDR", &dynamicLightmapHDR);
    }
};

// Built on the first call and kept for the life of the process, so the name lookups are not
// repeated for each object.
const LightmapSlots& Slots()
{
    static const LightmapSlots s_Slots;
    return s_Slots;
}

void SetBuiltinTexture(GfxDevice& device, int slot, TextureID texture)
{
    if (slot < 0)
        return;
    // Writes the device's parameter values directly; texture and dimension are set together so
    // that the slot never pairs a new texture with an old dimension.
    BuiltinTexEnvSlot& env = device.GetBuiltinParamValues().GetWritableTexEnvParam(slot);
    env.texture = texture;
    env.dimension = kTexDim2D;
}

// Exactly one keyword of a group ends up set.
void SelectKeyword(ShaderKeywordSet& set, int chosen, std::initializer_list<int> group)
{
    for (int k : group)
        set.Disable(k);
    // Enabled last because the chosen keyword is itself a member of the group cleared above.
    set.Enable(chosen);
}
} // namespace

void SetDeviceWorldMatrixAndType(GfxDevice& device, const Matrix4x4f& worldMatrix, uint32_t transformType)
{
    device.SetWorldMatrixAndType(worldMatrix.GetPtr(), int(transformType));
}

bool GetQualitySoftVegetation()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

// The index counts passes of the active sub-shader. A material without shader data, or an index
// outside that sub-shader, is allowed through, so a true result does not prove that the pass
// exists.
bool IsPassAllowedByQuality(int passIndex, const Velto::Material& material)
{
    const Shader* shader = material.GetShader();
    Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    if (data == nullptr || data->subShaders.empty())
        return true;
    const Prismor::SubShader& sub = data->GetActiveSubShader();
    if (passIndex < 0 || size_t(passIndex) >= sub.passes.size())
        return true;
    return !sub.passes[size_t(passIndex)]->requiresSoftVegetation || GetQualitySoftVegetation();
}

int GetReplacementSubShaderIndex(const Shader* shader, const Shader* replacement, int32_t tagKey, int32_t tagValue)
{
    if (replacement == nullptr)
        return shader ? shader->GetActiveSubShaderIndex() : 0;
    // A negative key means that no tag was asked for: the replacement's first sub-shader draws
    // everything.
    if (tagKey < 0)
        return 0;
    // A value given by the caller wins. Only without one is the tag read from the object's shader,
    // and an object whose shader lacks it gets -1 and is not drawn.
    if (tagValue < 0)
    {
        const Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
        tagValue = data ? data->GetTag(tagKey, true) : -1;
        if (tagValue < 0)
            return -1;
    }
    return replacement->FindSubShaderWithTagValue(tagKey, tagValue);
}

// Settles three keyword groups in turn: directional mode, static lightmap, dynamic lightmap. When
// an index means none, its keyword is switched off but its texture slots keep what an earlier
// object put there.
void SetupObjectLightmaps(GfxDevice& device, const LightmapSettings& settings, uint16_t staticIndex,
                          uint16_t dynamicIndex)
{
    ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
    const LightmapSlots& slots = Slots();
    const int runtimeMode = settings.GetRuntimeModeWord();

    int directional = kKeywordDirLightmapOff;
    // Either kind of lightmap is enough for a directional mode: static 0xFFFE with dynamic 0
    // enters the block, static 0xFFFE with dynamic 0xFFFF stays off.
    if (!(HasNoStaticLightmap(staticIndex) && dynamicIndex == kNoLightmap))
    {
        // With a lightmaps mode of 2 the render mode alone decides, and the runtime mode is not
        // consulted for the keyword.
        if (settings.m_LightmapsMode == 2)
            directional = settings.GetRenderLightmapsMode() == 2 ? kKeywordDirLightmapCombined : kKeywordDirLightmapOff;
        else if (runtimeMode == 2)
            directional = kKeywordDirLightmapSeparate;
        else if (runtimeMode == 1)
            directional = kKeywordDirLightmapCombined;
    }
    SelectKeyword(keywords, directional,
                  {kKeywordDirLightmapOff, kKeywordDirLightmapCombined, kKeywordDirLightmapSeparate});

    if (HasNoStaticLightmap(staticIndex))
        SelectKeyword(keywords, kKeywordLightmapOff, {kKeywordLightmapOff, kKeywordLightmapOn});
    else
    {
        SelectKeyword(keywords, kKeywordLightmapOn, {kKeywordLightmapOff, kKeywordLightmapOn});
        // Past the end of the list the settings answer their empty pair.
        const LightmapTextures& pair = settings.GetLightmapTextures(staticIndex);
        SetBuiltinTexture(device, slots.lightmap, pair.color);
        SetBuiltinTexture(device, slots.lightmapInd, pair.indirect);
    }

    if (dynamicIndex == kNoLightmap)
        SelectKeyword(keywords, kKeywordDynamicLightmapOff, {kKeywordDynamicLightmapOff, kKeywordDynamicLightmapOn});
    else
    {
        SelectKeyword(keywords, kKeywordDynamicLightmapOn, {kKeywordDynamicLightmapOff, kKeywordDynamicLightmapOn});
        const DynamicLightmapTextures& triple = settings.GetDynamicLightmapTextures(dynamicIndex);
        SetBuiltinTexture(device, slots.dynamicLightmap, triple.textures[0]);
        // The runtime mode sets how many textures are bound: mode 0 the first only, mode 1 also
        // the directionality, mode 2 all three.
        if (runtimeMode != 0)
            SetBuiltinTexture(device, slots.dynamicDirectionality, triple.textures[1]);
        if (runtimeMode == 2)
            SetBuiltinTexture(device, slots.dynamicNormal, triple.textures[2]);
    }
}

// Each decode vector is written only if its slot was found, so one missing parameter does not hold
// back the other.
void SetLightmapDecodeValues(GfxDevice& device, const LightmapSettings& settings)
{
    const LightmapSlots& slots = Slots();
    if (slots.lightmapHDR >= 0)
        device.GetBuiltinParamValues().SetVectorParam(slots.lightmapHDR, settings.GetLightmapDecodeValues());
    if (slots.dynamicLightmapHDR >= 0)
        device.GetBuiltinParamValues().SetVectorParam(slots.dynamicLightmapHDR,
                                                      settings.GetRealtimeLightmapDecodeValues());
}
