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

// The separable blur of the optimized effects: the source into a bilinear temporary of the given
// size through the downsample pass, then per iteration the pair of passes from firstBlurPass, with
// _Parameter's x and y grown by growthX and growthY each time. The caller releases the result.
Ref<VE::RenderTexture> SeparableBlur(Ref<VE::RenderTexture> source, Ref<VE::Material> material, int32_t width,
                                     int32_t height, int32_t downsamplePass, int32_t firstBlurPass, int32_t iterations,
                                     VE::Vector4 parameter, float growthX, float growthY);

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
