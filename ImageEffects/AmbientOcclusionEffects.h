// Shading from scene depth: screen-space ambient occlusion (from the depth-and-normals texture,
// with a separable blur), screen-space obscurance (from depth and the projection, with an axis
// blur) and crease shading (full against low resolution depth).
#pragma once

#include "ImageEffects/PostEffectsBase.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Holds the settings, shader references and working materials of three depth-based effects. Public
// numbers are the stored settings, which the render methods limit or convert before use, and each
// material is built from the shader declared next to it. The first effect tracks its own
// readiness, while the other two lean on PostEffectsBase.
struct ScreenSpaceAmbientOcclusion : VE::MonoBehaviour
{
    // The values double as shader pass numbers, so their order must match the shader.
    enum SSAOSamples : int32_t { LowSamples = 0, MediumSamples = 1, HighSamples = 2 };

    float radius = 0.4f;
    int32_t samples = MediumSamples;
    float occlusionStrength = 1.5f;
    // Widens the blur step; 0 skips the blur.
    int32_t blurSteps = 2;
    int32_t divider = 2;
    // Reaches the shader as its reciprocal.
    float attenuation = 1.0f;
    float depthBias = 0.01f;
    Ref<VE::Shader> occlusionShader;
    Ref<VE::Material> occlusionMaterial;
    Ref<VE::Texture2D> noiseTexture;
    bool isReady = false;

    static Ref<VE::Material> MakeMaterial(Ref<VE::Shader> shader);
    static void DropMaterial(Ref<VE::Material> material);
    void OnDisable();
    void Start();
    void OnEnable();
    void EnsureMaterial();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

// Computes at a size reduced by downsample, then blurs at full size.
struct ScreenSpaceAmbientObscurance : PostEffectsBase
{
    float intensity = 0.5f;
    float radius = 0.2f;
    int32_t blurPasses = 1;
    float blurStepDistance = 1.25f;
    // A count of halvings, not a divisor.
    int32_t downsample = 0;
    Ref<VE::Texture2D> noiseTexture;
    Ref<VE::Shader> obscuranceShader;
    Ref<VE::Material> obscuranceMaterial;

    bool ValidateResources();
    void OnDisable();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

// Needs three materials: depth copy, blur and final composite.
struct CreaseShading : PostEffectsBase
{
    float intensity = 0.5f;
    int32_t blurSteps = 1;
    float spreadWidth = 1.0f;
    Ref<VE::Shader> blurShader;
    Ref<VE::Material> blurMaterial;
    Ref<VE::Shader> depthCopyShader;
    Ref<VE::Material> depthCopyMaterial;
    Ref<VE::Shader> creaseShader;
    Ref<VE::Material> creaseMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
