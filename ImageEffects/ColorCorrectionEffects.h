// The colour remapping effects: per-channel curves (optionally by depth, with saturation and a
// selective colour swap), a 3D lookup converted from a 2D strip, and the three single-shader
// effects Ramp, Grayscale and Sepia tone.
#pragma once

#include "ImageEffects/PostEffectsBase.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// A curve through (0, 0) and (1, 1).
Ref<VE::AnimationCurve> IdentityCurve();

// Holds the near curves, the far curves used with depth, and the textures both are baked into. The
// curves are the input and the textures only a cache of them, filled by BakeCurves.
struct ColorCorrectionCurves : PostEffectsBase
{
    enum ColorCorrectionMode : int32_t { CurvesOnly = 0, CurvesWithDepth = 1 };

    Ref<VE::AnimationCurve> redCurve = IdentityCurve();
    Ref<VE::AnimationCurve> greenCurve = IdentityCurve();
    Ref<VE::AnimationCurve> blueCurve = IdentityCurve();
    // Chooses the depth material in OnRenderImage and makes it request the camera's depth texture.
    bool depthCorrection = false;
    Ref<VE::AnimationCurve> depthBlendCurve = IdentityCurve();
    Ref<VE::AnimationCurve> farRedCurve = IdentityCurve();
    Ref<VE::AnimationCurve> farGreenCurve = IdentityCurve();
    Ref<VE::AnimationCurve> farBlueCurve = IdentityCurve();
    // The three materials are created in ValidateResources from the shaders below.
    Ref<VE::Material> curvesMaterial;
    Ref<VE::Material> depthCurvesMaterial;
    Ref<VE::Material> selectiveMaterial;
    Ref<VE::Texture2D> curveTexture;
    Ref<VE::Texture2D> farCurveTexture;
    Ref<VE::Texture2D> blendTexture;
    float saturation = 1.0f;
    // Adds a second blit and a temporary of the frame's size while it is on.
    bool selectiveSwap = false;
    VE::Color swapFromColor{1, 1, 1, 1};
    VE::Color swapToColor{1, 1, 1, 1};
    // Read by ValidateResources as the argument to VerifySupport. The pass itself is chosen by
    // depthCorrection, so the two are set separately.
    int32_t mode = CurvesOnly;
    bool rebakeInEditor = true;
    Ref<VE::Shader> curvesShader;
    Ref<VE::Shader> simpleCurvesShader;
    Ref<VE::Shader> selectiveShader;
    // Starts as true so the first rendered frame bakes the textures before sampling them.
    bool rebakeOnNextFrame = true;

    void Start();
    void Awake() {}
    bool ValidateResources();
    void BakeCurves();
    void RebakeCurves() { BakeCurves(); }
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

// Owns a material that lives until OnDisable and a volume that lives until OnDestroy.
struct ColorCorrectionLookup : PostEffectsBase
{
    Ref<VE::Shader> lutShader;
    Ref<VE::Material> lutMaterial;
    // Filled by ConvertStrip or BuildIdentityLookup. Both destroy the previous volume, so do not
    // keep another reference to it across those calls.
    Ref<VE::Texture3D> lookupVolume;
    Ref<ManagedString> sourceStripPath = Ref<ManagedString>(ManagedStringNew(""));

    bool ValidateResources();
    void OnDisable();
    void OnDestroy();
    void BuildIdentityLookup();
    // Accepts some widths that are not exact squares, so it is a first test and not the whole
    // check that ConvertStrip makes.
    bool HasStripShape(Ref<VE::Texture2D> texture);
    void ConvertStrip(Ref<VE::Texture2D> texture, Ref<ManagedString> path);
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct ColorCorrectionRamp : ImageEffectBase
{
    Ref<VE::Texture> rampTexture;
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct Grayscale : ImageEffectBase
{
    Ref<VE::Texture> rampTexture;
    // Passed to the shader unchanged, with no clamping.
    float rampShift = 0.0f;
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct SepiaTone : ImageEffectBase
{
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
