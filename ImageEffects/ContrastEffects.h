// The brightness effects: ContrastEnhance (an unsharp mask against a blurred quarter copy),
// ContrastStretch (automatic contrast from the picture's luminance range, adapted over time) and
// Tonemapping (high dynamic range into the displayable range by one of seven operators).
#pragma once

#include "ImageEffects/PostEffectsBase.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
struct ContrastEnhance : PostEffectsBase
{
    float intensity = 0.5f;
    float threshold = 0.0f;
    Ref<VE::Material> blurMaterial;
    Ref<VE::Material> compositeMaterial;
    float spreadWidth = 1.0f;
    Ref<VE::Shader> blurShader;
    Ref<VE::Shader> compositeShader;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

struct ContrastStretch : VE::MonoBehaviour
{
    float adaptRate = 0.02f;
    float lowerLimit = 0.2f;
    float upperLimit = 0.6f;
    Ref<System::Array<Ref<VE::RenderTexture>>> adaptTextures = System::Array<Ref<VE::RenderTexture>>::New(2);
    int32_t currentSlot = 0;
    Ref<VE::Shader> lumShader;
    Ref<VE::Material> lumMaterial;
    Ref<VE::Shader> reduceShader;
    Ref<VE::Material> reduceMaterial;
    Ref<VE::Shader> adaptShader;
    Ref<VE::Material> adaptMaterial;
    Ref<VE::Shader> applyShader;
    Ref<VE::Material> applyMaterial;
    // Set when the adaptation textures are new: their contents are undefined until cleared.
    bool stateFresh = true;

    Ref<VE::Material> get_materialLum() { return MaterialFor(lumShader, lumMaterial); }
    Ref<VE::Material> get_materialReduce() { return MaterialFor(reduceShader, reduceMaterial); }
    Ref<VE::Material> get_materialAdapt() { return MaterialFor(adaptShader, adaptMaterial); }
    Ref<VE::Material> get_materialApply() { return MaterialFor(applyShader, applyMaterial); }
    void Start();
    void OnEnable();
    void OnDisable();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    void AdaptStep(Ref<VE::RenderTexture> texture);

    static Ref<VE::Material> MaterialFor(Ref<VE::Shader> shader, Ref<VE::Material>& material);
};

struct Tonemapping : PostEffectsBase
{
    enum TonemapperType : int32_t
    {
        GlobalExposureA = 0,
        CurveRemap = 1,
        GlobalExposureB = 2,
        GlobalExposureC = 3,
        GlobalExposureHalf = 4,
        AdaptiveExposure = 5,
        AdaptiveExposureAutoWhite = 6,
    };
    // The side of the adaptive operators' square luminance texture, in texels.
    enum AdaptiveTexSize : int32_t
    {
        Square16 = 16,
        Square32 = 32,
        Square64 = 64,
        Square128 = 128,
        Square256 = 256,
        Square512 = 512,
        Square1024 = 1024,
    };

    int32_t operatorType = GlobalExposureC;
    int32_t lumTextureSize = Square256;
    Ref<VE::AnimationCurve> userCurve;
    Ref<VE::Texture2D> userCurveTexture;
    float exposure = 1.5f;
    float keyValue = 0.4f;
    float whitePoint = 2.0f;
    float adaptRate = 1.5f;
    Ref<VE::Shader> toneShader;
    bool formatChecked = true;
    Ref<VE::Material> toneMaterial;
    Ref<VE::RenderTexture> adaptState;
    VE::RenderTextureFormat stateFormat = kFormatHalf;

    bool ValidateResources();
    float BakeUserCurve();
    void OnDisable();
    bool EnsureAdaptState();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
