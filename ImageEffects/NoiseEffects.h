// Texture laid over the picture: film grain as a grid of randomly offset noise tiles
// (NoiseAndGrain), animated grain and scratches (NoiseAndScratches) and one overlay texture
// blended by a chosen pass (ScreenOverlay).
#pragma once

#include "ImageEffects/PostEffectsBase.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Declares three effects that combine the picture with a texture, holding their stored settings
// next to the materials made from their shaders. NoiseAndGrain and ScreenOverlay check their
// resources through ValidateResources, while NoiseAndScratches derives straight from
// MonoBehaviour, checks in Start and builds its materials on demand. Out-of-range settings are
// corrected or limited during rendering, not when they are assigned.
struct NoiseAndGrain : PostEffectsBase
{
    // Cell size in source pixels, shared by all instances.
    static inline float tileAmount = 64.0f;

    float intensityMultiplier = 0.25f;
    float generalIntensity = 0.5f;
    float blackIntensity = 1.0f;
    float whiteIntensity = 1.0f;
    // The tone that splits dark from bright grain; it must stay strictly between 0 and 1.
    float midGrey = 0.2f;
    // Only a request: without compute support or its material the quad shader is used.
    bool computeGrain = false;
    // Share of the resolution dropped for the grain; 0 draws it at full size in one pass.
    float softness = 0.0f;
    bool monochrome = false;
    VE::Vector3 channelIntensities = VE::Vector3(1, 1, 1);
    VE::Vector3 tiling = VE::Vector3(64, 64, 64);
    float monochromeTiling = 64.0f;
    int32_t noiseFilterMode = int32_t(VE::FilterMode::Bilinear);
    Ref<VE::Texture2D> noiseTexture;
    Ref<VE::Shader> grainShader;
    Ref<VE::Material> grainMaterial;
    Ref<VE::Shader> computeGrainShader;
    Ref<VE::Material> computeGrainMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    static void DrawNoiseQuadGrid(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination,
                                  Ref<VE::Material> material, Ref<VE::Texture2D> noise, int32_t pass);
};

struct NoiseAndScratches : VE::MonoBehaviour
{
    bool monochrome = true;
    // Set by Start when the YUV shader is unsupported, and then overrides monochrome.
    bool rgbFallback = false;
    float grainIntensityMin = 0.1f;
    float grainIntensityMax = 0.2f;
    float grainSize = 2.0f;
    float scratchIntensityMin = 0.05f;
    float scratchIntensityMax = 0.25f;
    float scratchFPS = 10.0f;
    float scratchJitter = 0.01f;
    Ref<VE::Texture> grainTexture;
    Ref<VE::Texture> scratchTexture;
    Ref<VE::Shader> rgbShader;
    Ref<VE::Shader> yuvShader;
    Ref<VE::Material> rgbMaterial;
    Ref<VE::Material> yuvMaterial;
    // Starting at 0 makes the first rendered frame choose a scratch place.
    float scratchTimeLeft = 0.0f;
    float scratchX = 0.0f;
    float scratchY = 0.0f;

    void Start();
    Ref<VE::Material> get_material();
    void OnDisable();
    void SanitizeParameters();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct ScreenOverlay : PostEffectsBase
{
    enum OverlayBlendMode : int32_t { OverlayPass0 = 0, OverlayPass1 = 1, OverlayPass2 = 2, OverlayPass3 = 3, OverlayPass4 = 4 };

    // Used directly as the pass number after clamping to 0 to 4; the default is the overlay blend.
    int32_t blendMode = OverlayPass3;
    float intensity = 1.0f;
    Ref<VE::Texture2D> overlayTexture;
    Ref<VE::Shader> overlayShader;
    Ref<VE::Material> overlayMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
