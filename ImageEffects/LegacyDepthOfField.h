// The older depth of field, kept for old scenes: a circle of confusion in the source's alpha,
// separable and hexagonal blurs of medium and low resolution copies, background and foreground
// composites, and optional bokeh sprites drawn as one quad per low-resolution texel.
#pragma once

#include "ImageEffects/PostEffectsBase.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Holds the effect's saved settings beside the state of the frame being rendered. OnRenderImage
// reads the settings, sets the InUse curves, focusDepth01 and aspectRatio from them, the camera
// and the source, and calls helpers that pick up shared values from members instead of parameters.
// The work textures are usable only between AllocateWorkTextures and ReleaseWorkTextures.
struct DepthOfFieldDeprecated : PostEffectsBase
{
    // Compared with >=, so a higher value must include the work of the lower ones.
    enum Dof34QualitySetting : int32_t { OnlyBackground = 1, BackgroundAndForeground = 2 };
    // The medium and low dividers are 1 and 2 for High, 2 and 2 for Medium, 2 and 4 for Low.
    enum DofResolution : int32_t { High = 2, Medium = 3, Low = 4 };
    // Used as BlurPass's iteration count: 1 makes two blits, 2 makes four and 4 makes six.
    enum DofBlurriness : int32_t { LowBlur = 1, HighBlur = 2, VeryHighBlur = 4 };
    // Bit flags, where 3 is 1 | 2.
    enum BokehDestination : int32_t { BokehBackground = 1, BokehForeground = 2, BokehBackgroundAndForeground = 3 };

    // Position of the downsampling pass in the main shader; static, so a change affects every
    // instance.
    static inline int32_t downsamplePass = 6;
    static inline float bokehBlurBoost = 2.0f;

    int32_t quality = OnlyBackground;
    int32_t workResolution = Low;
    bool simpleMode = true;
    float focusPoint = 1.0f;
    float smoothness = 0.5f;
    float focusDepth = 0.0f;
    // Used outside simple mode as circle growth per unit of 0-to-1 depth: 4 reaches the full
    // circle 0.25 beyond the sharp band.
    float nearCurve = 1.0f;
    float farCurve = 1.0f;
    float nearCurveInUse = 2.0f;
    float farCurveInUse = 2.0f;
    float focusDepth01 = 0.1f;
    Ref<VE::Transform> focusObject;
    float focusWidth = 0.0f;
    int32_t blurLevel = HighBlur;
    float blurSpreadLimit = 1.75f;
    // Scales the blurred foreground's alpha in the composite, so values above 1 widen its edge.
    float foregroundExtrude = 1.15f;
    Ref<VE::Shader> defocusBlurShader;
    Ref<VE::Material> defocusBlurMaterial;
    Ref<VE::Shader> defocusShader;
    Ref<VE::Material> defocusMaterial;
    bool showFocus = false;
    int32_t bokehTargets = BokehBackground;
    float aspectRatio = 1.25f;
    float baseTexel = 1.0f / 512.0f;
    bool bokehEnabled = false;
    bool bokehSupported = true;
    Ref<VE::Shader> bokehShader;
    Ref<VE::Texture2D> bokehTexture;
    float bokehScale = 2.4f;
    float bokehIntensity = 0.15f;
    float bokehContrastThreshold = 0.1f;
    float bokehLuminanceThreshold = 0.55f;
    int32_t bokehDivider = 1;
    Ref<VE::Material> bokehMaterial;
    Ref<VE::Camera> cameraRef;
    Ref<VE::RenderTexture> foregroundBuffer;
    Ref<VE::RenderTexture> mediumBuffer;
    Ref<VE::RenderTexture> defocusBuffer;
    Ref<VE::RenderTexture> lowBuffer;
    Ref<VE::RenderTexture> bokehBufferA;
    Ref<VE::RenderTexture> bokehBufferB;

    bool ValidateResources();
    void CreateMaterials();
    void OnDisable();
    void OnEnable();
    float DepthFraction(float worldDistance);
    int32_t MediumDivider();
    int32_t LowDivider(int32_t baseDivider);
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    void BlurPass(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, int32_t iterations, int32_t pass, float spread);
    void BlurForeground(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, int32_t iterations, int32_t pass, float spread);
    void BlurHexagon(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, int32_t pass, float spread,
                     Ref<VE::RenderTexture> temporary);
    void DownsampleTo(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to);
    void DrawBokeh(Ref<VE::RenderTexture> bokehInfo, Ref<VE::RenderTexture> temporary, Ref<VE::RenderTexture> target);
    void ReleaseWorkTextures();
    void AllocateWorkTextures(bool blurForeground, Ref<VE::RenderTexture> source, int32_t divider, int32_t lowDivider);

private:
    Ref<VE::Camera> ViewCamera();
    // One answer gates the bokeh steps of both the background and the foreground round.
    bool BokehThisFrame() const { return bokehEnabled && (bokehTargets & 2) != 0; }
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
