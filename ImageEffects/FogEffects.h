// Scene-space effects over the depth texture: GlobalFog (distance and height fog rebuilt from
// depth through the four far-plane rays, with the scene's fog settings) and SunShafts (radial
// light shafts from the sun's place on screen, blurred small and blended back).
#pragma once

#include "ImageEffects/PostEffectsBase.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
struct GlobalFog : PostEffectsBase
{
    bool applyDistanceFog = true;
    bool radialDistance = false;
    bool applyHeightFog = true;
    float fogHeight = 1.0f;
    float heightFalloff = 2.0f;
    float fogStartOffset = 0.0f;
    Ref<VE::Shader> fogShader;
    Ref<VE::Material> fogMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    static void FrustumQuadBlit(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination, Ref<VE::Material> material,
                                int32_t pass);
};

struct SunShafts : PostEffectsBase
{
    enum SunShaftsResolution : int32_t { LowResolution = 0, NormalResolution = 1, HighResolution = 2 };
    enum ShaftsScreenBlendMode : int32_t { ScreenShafts = 0, AddShafts = 1 };

    int32_t shaftResolution = NormalResolution;
    int32_t blendMode = ScreenShafts;
    Ref<VE::Transform> sunObject;
    int32_t radialPasses = 2;
    VE::Color shaftColor = VE::Color(1, 1, 1, 1);
    VE::Color brightnessThreshold = VE::Color(0.87f, 0.74f, 0.65f, 1);
    float radialBlurRadius = 2.5f;
    float shaftIntensity = 1.15f;
    float shaftRadius = 0.75f;
    bool readDepth = true;
    Ref<VE::Shader> shaftShader;
    Ref<VE::Material> shaftMaterial;
    Ref<VE::Shader> borderClearShader;
    Ref<VE::Material> borderClearMaterial;

    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
