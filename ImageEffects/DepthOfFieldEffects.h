// The lens blurs: DepthOfField (a circle of confusion from the camera's depth, then a disc blur,
// or bokeh sprites on devices with compute) and TiltShift (blur by screen band or iris).
#pragma once

#include "ImageEffects/PostEffectsBase.h"
#include "ScriptApi/Sprite/Sprite.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// OnRenderImage writes its clamped settings back into the fields, so a stored value can change at
// the first frame: the picture tests set focusWidth 5 and aperture -1 and afterwards find 2 and 0.
struct DepthOfField : PostEffectsBase
{
    enum BlurType : int32_t { DiscKernel = 0, SpriteBokeh = 1 };
    enum BlurSampleCount : int32_t { LowSamples = 0, MediumSamples = 1, HighSamples = 2 };

    bool showFocus = false;
    float focusDistance = 10.0f;
    float focusWidth = 0.05f;
    float aperture = 11.5f;
    Ref<VE::Transform> focusTarget;
    float blurLimit = 2.0f;
    bool fullResolution = false;
    // An int32_t and not the enum, so a stored number needs no cast. SpriteBokeh is a request:
    // without compute support the frame goes through the disc path.
    int32_t blurMethod = DiscKernel;
    int32_t sampleQuality = HighSamples;
    bool blurForeground = false;
    float foregroundSpread = 1.0f;
    Ref<VE::Shader> defocusShader;
    Ref<VE::Material> defocusMaterial;
    Ref<VE::Shader> bokehShader;
    Ref<VE::Material> bokehMaterial;
    float bokehThreshold = 0.5f;
    float bokehSpawnHeuristic = 0.0875f;
    Ref<VE::Texture2D> bokehTexture;
    float bokehScale = 1.2f;
    float bokehIntensity = 2.5f;
    // Worked out from the focus distance when a frame is drawn, so the initial 10 is replaced: a
    // focus at the near clip plane gives 0.
    float focusDepth01 = 10.0f;
    // This buffer and pointsBuffer belong to the sprite path; while frames take the disc path both
    // stay null.
    Ref<VE::ComputeBuffer> argsBuffer;
    Ref<VE::ComputeBuffer> pointsBuffer;
    float workingBlurWidth = 1.0f;

    bool ValidateResources();
    void OnEnable();
    void OnDisable();
    void ReleaseBuffers();
    void EnsureBuffers();
    float DepthFraction(float worldDistance);
    void WriteBlurRadius(Ref<VE::RenderTexture> texture, bool dilateForeground);
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);

private:
    void RenderDisc(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    void RenderSprites(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    void BokehSetup(Ref<VE::RenderTexture> lowRez, Ref<VE::RenderTexture> foreground);
    void SpriteDraw(Ref<VE::RenderTexture> target, int32_t pass, int32_t width, int32_t height);
};

// Quality and mode choose the shader pass together, as quality * 2 + mode: RegularQuality with
// BandFocus is pass 2, FineQuality with RoundFocus pass 5.
struct TiltShift : PostEffectsBase
{
    enum TiltShiftMode : int32_t { BandFocus = 0, RoundFocus = 1 };
    enum TiltShiftQuality : int32_t { DraftQuality = 0, RegularQuality = 1, FineQuality = 2 };

    int32_t mode = BandFocus;
    // A number above FineQuality draws as FineQuality: 7 with RoundFocus still gives pass 5.
    int32_t quality = RegularQuality;
    float focusBand = 1.0f;
    float blurLimit = 5.0f;
    int32_t downsample = 0;
    Ref<VE::Shader> tiltShiftShader;
    Ref<VE::Material> tiltShiftMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
