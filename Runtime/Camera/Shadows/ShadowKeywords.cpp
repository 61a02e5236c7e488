/*
 * Switches the shadow keywords of a keyword set so that the shader variants match the light, the
 * quality settings and the device. SetShadowKeywords first clears the keywords that exclude each
 * other and then enables one of screen, cube or depth, with soft, split-sphere and native keywords
 * added where they apply. The overloads without a set do the same to the global one.
 */
#include "Runtime/Camera/Shadows/ShadowKeywords.h"

#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
const int kDirectional = 1, kPoint = 2;

int ShadowProjection()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality levels the answer is 1, which selects split spheres below.
    return quality && quality->GetLevelCount() > 0 ? quality->GetCurrent().shadowProjection : 1;
}
} // namespace

void DisableShadowKeywords(ShaderKeywordSet& k)
{
    for (int keyword : {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsSoft,
                        kKeywordShadowsSplitSpheres, kKeywordShadowsNative, kKeywordShadowsSingleCascade})
        k.Disable(keyword);
    k.Enable(kKeywordShadowsOff);
}

void SetShadowKeywords(ShaderKeywordSet& k, int lightType, int shadowType, bool screenSpace, bool softAllowed)
{
    k.Disable(kKeywordShadowsOff);
    k.Disable(kKeywordShadowsSoft);
    k.Disable(kKeywordShadowsNative);
    if (shadowType == 2 && softAllowed)
        k.Enable(kKeywordShadowsSoft);
    // ShadowMaps.cpp fits its cascades as spheres for the same setting value of 1, so keyword and
    // sphere data have to agree.
    if (lightType == kDirectional && shadowType != 0 && ShadowProjection() == 1)
        k.Enable(kKeywordShadowsSplitSpheres);
    else
        k.Disable(kKeywordShadowsSplitSpheres);
    for (int keyword : {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube})
        k.Disable(keyword);
    const GfxCaps& caps = GetGfxCaps();
    if (screenSpace)
    {
        k.Enable(kKeywordShadowsScreen);
        if (caps.hasNativeShadowMaps && !caps.useForwardScreenSpaceShadows)
            k.Enable(kKeywordShadowsNative);
    }
    else if (lightType == kPoint)
        k.Enable(kKeywordShadowsCube);
    else
    {
        k.Enable(kKeywordShadowsDepth);
        if (caps.hasNativeShadowMaps)
            k.Enable(kKeywordShadowsNative);
    }
}

void DisableShadowKeywords() { DisableShadowKeywords(GetGlobalShaderState().globalKeywords); }

void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed)
{
    SetShadowKeywords(GetGlobalShaderState().globalKeywords, lightType, shadowType, screenSpace, softAllowed);
}
