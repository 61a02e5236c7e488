// The full-screen blurs: Blur (cone taps through multi-tap blits, one material shared by every
// instance) and BlurOptimized (separable, at a reduced resolution).
#pragma once

#include "ImageEffects/PostEffectsBase.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
struct Blur : VE::MonoBehaviour
{
    int32_t passCount = 3;
    float tapGrowth = 0.6f;
    Ref<VE::Shader> coneShader;
    static inline Ref<VE::Material> sharedMaterial;

    Ref<VE::Material> get_material();
    void OnDisable();
    void Start();
    void ConeTapBlit(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination, int32_t iteration);
    void DownsampleQuarter(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct BlurOptimized : PostEffectsBase
{
    enum BlurType : int32_t { DefaultKernel = 0, AlternateKernel = 1 };

    int32_t resolutionShift = 1;
    float blurWidth = 3.0f;
    int32_t blurPasses = 2;
    int32_t kernel = DefaultKernel;
    Ref<VE::Shader> blurShader;
    Ref<VE::Material> blurMaterial;

    bool ValidateResources();
    void OnDisable();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
