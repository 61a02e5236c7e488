// Effects on edges: EdgeDetection (outlines from depth, depth and normals, or colour) and
// Antialiasing (seven screen-space filters, each with its own shader).
#pragma once

#include "ImageEffects/PostEffectsBase.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Two modes are kept: detectMode is what the user asks for, appliedMode the one last seen by
// validation. A difference between them triggers a new depth texture request.
struct EdgeDetection : PostEffectsBase
{
    // The values are pass indices of the edge shader, so they cannot be renumbered on their own.
    enum EdgeDetectMode : int32_t
    {
        DepthNormalsPass0 = 0,
        DepthNormalsPass1 = 1,
        DepthPass2 = 2,
        DepthPass3 = 3,
        ColourPass4 = 4,
    };

    int32_t detectMode = DepthPass3;
    float depthSensitivity = 1.0f;
    float normalSensitivity = 1.0f;
    // Used by the colour mode only, as the smallest luminance step to a neighbour that counts as
    // an edge.
    float luminanceThreshold = 0.2f;
    float edgeExponent = 1.0f;
    float sampleDistance = 1.0f;
    // 0 keeps the picture under the outlines; 1 replaces it with backgroundColor, leaving only the
    // darkened edges.
    float backgroundFade = 0.0f;
    VE::Color backgroundColor = VE::Color(1, 1, 1, 1);
    Ref<VE::Shader> edgeShader;
    Ref<VE::Material> edgeMaterial;
    int32_t appliedMode = DepthPass3;

    bool ValidateResources();
    void Start();
    void RequestDepthTextures();
    void OnEnable();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};

// The digit in aaShaderN and aaMaterialN is the AAMode value that uses them.
struct Antialiasing : PostEffectsBase
{
    enum AAMode : int32_t
    {
        PlainFilterA = 0,
        EdgeThresholdFilter = 1,
        AnisotropicFilter = 2,
        PlainFilterB = 3,
        OffsetBlurFilter = 4,
        PlainFilterC = 5,
        TwoPassFilter = 6,
    };

    int32_t aaMode = EdgeThresholdFilter;
    // Picks pass 1 of the offset blur, whose reach comes from filterRadius, where pass 0 uses
    // sampleOffset.
    bool alternatePass = false;
    float sampleOffset = 0.2f;
    // Divided by 18 in the shader, so the default reaches exactly one texel.
    float filterRadius = 18.0f;
    float minEdgeThreshold = 0.05f;
    float relativeEdgeThreshold = 0.2f;
    float sharpness = 4.0f;
    // Picks the final pass of the two-pass filter that blends a quarter instead of a half.
    bool sharpVariant = false;
    Ref<VE::Shader> aaShader5;
    Ref<VE::Material> aaMaterial5;
    Ref<VE::Shader> aaShader6;
    Ref<VE::Material> aaMaterial6;
    Ref<VE::Shader> aaShader4;
    Ref<VE::Material> aaMaterial4;
    Ref<VE::Shader> aaShader2;
    Ref<VE::Material> aaMaterial2;
    Ref<VE::Shader> aaShader3;
    Ref<VE::Material> aaMaterial3;
    Ref<VE::Shader> aaShader0;
    Ref<VE::Material> aaMaterial0;
    Ref<VE::Shader> aaShader1;
    Ref<VE::Material> aaMaterial1;

    Ref<VE::Material> CurrentMaterial();
    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
