// Lens effects: Fisheye (barrel distortion), Twirl and Vortex (rotation about a centre) and
// VignetteAndChromaticAberration (darkened, optionally blurred corners and colour fringes).
#pragma once

#include "ImageEffects/PostEffectsBase.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Declares the settings, shaders and materials of the four lens effects. Fisheye and the vignette
// own their materials and fill them in ValidateResources before OnRenderImage uses them, while
// Twirl and Vortex get theirs through ImageEffectBase and hold only settings.
struct Fisheye : PostEffectsBase
{
    float warpX = 0.05f;
    float warpY = 0.05f;
    Ref<VE::Shader> warpShader;
    Ref<VE::Material> warpMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct Twirl : ImageEffectBase
{
    VE::Vector2 areaRadius = VE::Vector2(0.3f, 0.3f);
    float swirlAngle = 50.0f;
    VE::Vector2 swirlCenter = VE::Vector2(0.5f, 0.5f);

    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct Vortex : ImageEffectBase
{
    VE::Vector2 areaRadius = VE::Vector2(0.4f, 0.4f);
    float swirlAngle = 50.0f;
    VE::Vector2 swirlCenter = VE::Vector2(0.5f, 0.5f);

    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct VignetteAndChromaticAberration : PostEffectsBase
{
    enum AberrationMode : int32_t { SimpleAberration = 0, AdvancedAberration = 1 };

    // Kept as a plain integer, so it can hold values outside the enum; rendering treats everything
    // but 1 as simple.
    int32_t aberrationMode = SimpleAberration;
    float vignetteStrength = 0.375f;
    float lateralAberration = 0.2f;
    float axialAberration = 0.5f;
    // At the default of zero the half-size blur stage is skipped, and cornerBlurSpread has no
    // effect.
    float cornerBlur = 0.0f;
    float cornerBlurSpread = 0.75f;
    // Passed on as its reciprocal, so a smaller value gives the shader a larger factor.
    float lumaDependency = 0.25f;
    float aberrationSpread = 2.5f;
    Ref<VE::Shader> darkenShader;
    Ref<VE::Shader> blurShader;
    Ref<VE::Shader> aberrationShader;
    Ref<VE::Material> darkenMaterial;
    Ref<VE::Material> blurMaterial;
    Ref<VE::Material> aberrationMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
