// The glow effects: Bloom (bright pass, separable blur at quarter size, lens flares, screen or
// additive blend), the older BloomAndFlares kept for old scenes, and BloomOptimized.
#pragma once

#include "ImageEffects/PostEffectsBase.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Declares the settings, shader and material slots, and render methods of three glow effects that
// share PostEffectsBase. Each effect takes the frame in OnRenderImage as source and must deliver
// it to destination, with ValidateResources returning whether the effect can run. Bloom and
// BloomAndFlares split their work into helpers that each go from one texture to another, while
// BloomOptimized declares no helpers and a single material. Modes are held as plain integers, so
// the enum numbers are part of what a stored setting means.
struct Bloom : PostEffectsBase
{
    // These enums are unscoped, so their names convert straight to the int32_t fields below.
    // Renumbering or reordering them would change the meaning of values already held in those
    // fields.
    enum LensFlareStyle : int32_t { GhostFlares = 0, StretchedFlares = 1, BothFlares = 2 };
    enum TweakMode : int32_t { Simple = 0, Detailed = 1 };
    enum HDRBloomMode : int32_t { Automatic = 0, ForcedOn = 1, ForcedOff = 2 };
    enum BloomScreenBlendMode : int32_t { ScreenBlend = 0, AddBlend = 1 };
    enum BloomQuality : int32_t { Fast = 0, Fine = 1 };

    // The mode fields accept any integer, not just the enumerators, so code that reads them has to
    // cope with other values.
    int32_t editMode = Simple;
    int32_t finalBlend = AddBlend;
    int32_t hdrMode = Automatic;
    bool hdrThisFrame = false;
    float spreadWidth = 2.5f;
    int32_t quality = Fine;
    float intensity = 0.5f;
    float threshold = 0.5f;
    VE::Color thresholdColor{1, 1, 1, 1};
    int32_t blurPasses = 2;
    int32_t flarePasses = 2;
    float flareAngle = 0.0f;
    int32_t flareStyle = StretchedFlares;
    float flareStretchWidth = 2.5f;
    // The default is zero here and 1.0 in BloomAndFlares, which has a separate flaresEnabled flag;
    // this struct has no such flag.
    float flareIntensity = 0.0f;
    float flareThreshold = 0.3f;
    float flareSaturation = 0.75f;
    VE::Color ghostTintA{0.4f, 0.4f, 0.8f, 0.75f};
    VE::Color ghostTintB{0.4f, 0.8f, 0.8f, 0.75f};
    VE::Color ghostTintC{0.8f, 0.4f, 0.8f, 0.75f};
    VE::Color ghostTintD{0.8f, 0.4f, 0.0f, 0.75f};
    Ref<VE::Texture2D> flareMask;
    // Shaders and materials come in pairs, one material slot per shader, so a new shader needs its
    // own material field beside it.
    Ref<VE::Shader> ghostShader;
    Ref<VE::Material> ghostMaterial;
    Ref<VE::Shader> blendShader;
    Ref<VE::Material> blendMaterial;
    Ref<VE::Shader> blurFlareShader;
    Ref<VE::Material> blurFlareMaterial;
    Ref<VE::Shader> brightPassShader;
    Ref<VE::Material> brightPassMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    void AddInto(float k, Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to);
    void BlendGhosts(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to);
    // The two overloads differ only in the last argument: a float gives one threshold, a Color
    // carries a value per channel.
    void BrightPass(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, float t);
    void BrightPass(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, VE::Color c);
    void FadeEdges(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to);
};

// Keeps the same kind of settings as Bloom but splits the work over seven shader and material
// pairs instead of four, with separate ones for edge fading, blurring, adding and stretching.
struct BloomAndFlares : PostEffectsBase
{
    // This struct declares no enums of its own; the first three defaults, 0, 1 and 0, equal the
    // numbers behind Bloom's Simple, AddBlend and Automatic.
    int32_t editMode = 0;
    int32_t finalBlend = 1;
    int32_t hdrMode = 0;
    bool hdrThisFrame = false;
    float spreadWidth = 1.5f;
    float alphaMaskWeight = 0.5f;
    float intensity = 1.0f;
    float threshold = 0.5f;
    int32_t blurPasses = 2;
    bool flaresEnabled = false;
    int32_t flarePasses = 2;
    int32_t flareStyle = 1;
    float flareStretchWidth = 3.5f;
    float flareIntensity = 1.0f;
    float flareThreshold = 0.3f;
    VE::Color ghostTintA{0.4f, 0.4f, 0.8f, 0.75f};
    VE::Color ghostTintB{0.4f, 0.8f, 0.8f, 0.75f};
    VE::Color ghostTintC{0.8f, 0.4f, 0.8f, 0.75f};
    VE::Color ghostTintD{0.8f, 0.4f, 0.0f, 0.75f};
    Ref<VE::Texture2D> flareMask;
    Ref<VE::Shader> ghostShader;
    Ref<VE::Material> ghostMaterial;
    Ref<VE::Shader> edgeFadeShader;
    Ref<VE::Material> edgeFadeMaterial;
    Ref<VE::Shader> blurShader;
    Ref<VE::Material> blurMaterial;
    Ref<VE::Shader> addShader;
    Ref<VE::Material> addMaterial;
    Ref<VE::Shader> blendShader;
    Ref<VE::Material> blendMaterial;
    Ref<VE::Shader> stretchShader;
    Ref<VE::Material> stretchMaterial;
    Ref<VE::Shader> brightPassShader;
    Ref<VE::Material> brightPassMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    void AddInto(float k, Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to);
    void BlendGhosts(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to);
    // The amount is passed per call here, whereas Bloom's FadeEdges takes only the two textures,
    // so calls cannot be moved between the structs unchanged.
    void FadeEdges(float amount, Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to);
    void BrightPass(Ref<VE::RenderTexture> from, Ref<VE::RenderTexture> to, float t, float weight);
};

// The one effect of the three that declares OnDisable.
struct BloomOptimized : PostEffectsBase
{
    // The values are choices and not divisors: 0 stands for quarter size and 1 for half.
    enum Resolution : int32_t { Quarter = 0, Half = 1 };
    enum BlurType : int32_t { DefaultKernel = 0, AlternateKernel = 1 };

    float threshold = 0.25f;
    float intensity = 0.75f;
    float blurWidth = 1.0f;
    int32_t workResolution = Quarter;
    int32_t blurPasses = 1;
    int32_t kernel = DefaultKernel;
    Ref<VE::Shader> bloomShader;
    Ref<VE::Material> bloomMaterial;

    bool ValidateResources();
    void OnDisable();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
