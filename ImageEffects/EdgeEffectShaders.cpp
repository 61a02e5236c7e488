// The edge effects' shaders, beside EdgeEffects.cpp: edge detection and the antialiasing filters.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// Edge detection by pass: 0 and 1 from the depth-and-normals texture (a cross of four taps, and
// the eight around), 2 and 3 from depth (the eight around, and a cross), 4 from colour luminance.
// An edge darkens the picture faded towards _BackgroundColor by _BackgroundFade.
const char* const kEdgeCommon = R"(uniform highp vec4 _Sensitivity;
uniform highp float _BackgroundFade;
uniform highp float _SampleDistance;
uniform highp vec4 _BackgroundColor;
uniform highp float _Exponent;
uniform highp float _Threshold;
highp vec4 Outlined(highp float edge)
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 base = mix(c.rgb, _BackgroundColor.rgb, _BackgroundFade);
    return vec4(base * (1.0 - clamp(edge, 0.0, 1.0)), c.a);
}
highp vec2 Tap(int i)
{
    highp vec2 t = _MainTex_TexelSize.xy * _SampleDistance;
    return i == 0 ? vec2(-t.x, -t.y) : i == 1 ? vec2(t.x, -t.y) : i == 2 ? vec2(-t.x, t.y) : i == 3 ? vec2(t.x, t.y)
         : i == 4 ? vec2(-t.x, 0.0) : i == 5 ? vec2(t.x, 0.0) : i == 6 ? vec2(0.0, -t.y) : vec2(0.0, t.y);
}
)";

// Builds five passes from three bodies: the two normals passes share one text and the two depth
// passes another, differing only in the tap count put in place of TAPS.
ImageEffectShaderText EdgeDetect()
{
    // A std::string, so that the + below joins text; two plain literals could not be added.
    const std::string common = std::string(kEdgeCommon);
    // At sensitivity 1 a tap counts as an edge when its depth differs by 0.01 (0.01 * 10 reaches
    // the 0.1 step) or its normal turns by about 26 degrees (1 - cos reaches 0.1). Both together
    // give 2, which Outlined clamps to 1.
    static const std::string normals = common + kDepthNormals + R"(const int kTaps = TAPS;
void main()
{
    highp vec4 c = TEX2D(_CameraDepthNormalsTexture, uv);
    highp float d = DecodeDepth(c);
    highp vec3 n = DecodeNormal(c);
    highp float edge = 0.0;
    for (int i = 0; i < kTaps; ++i)
    {
        highp vec4 s = TEX2D(_CameraDepthNormalsTexture, uv + Tap(i));
        highp float dd = abs(DecodeDepth(s) - d) * _Sensitivity.x * 10.0;
        highp float nd = (1.0 - dot(DecodeNormal(s), n)) * _Sensitivity.y;
        edge = max(edge, step(0.1, dd) + step(0.1, nd));
    }
    FRAGCOLOR = Outlined(edge);
})";
    // The difference is taken relative to the pixel's own depth, so distant surfaces need a larger
    // step to show. With depth 0.5, a neighbour at 0.52 and sensitivity 1, the edge is 0.02 * 10 /
    // 0.5 = 0.4, which exponent 1 turns into 40 percent darkening. The max with 0.0001 keeps a
    // depth of zero from dividing by zero.
    static const std::string depth = common + R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
const int kTaps = TAPS;
highp float Depth01(highp vec2 p) { return 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, p).r + _ZBufferParams.y); }
void main()
{
    highp float d = Depth01(uv);
    highp float edge = 0.0;
    for (int i = 0; i < kTaps; ++i)
        edge = max(edge, abs(Depth01(uv + Tap(i)) - d) * _Sensitivity.x * 10.0 / max(d, 0.0001));
    FRAGCOLOR = Outlined(pow(clamp(edge, 0.0, 1.0), _Exponent));
})";
    // Taps 4 to 7 are the straight neighbours, left, right, below and above. The step makes the
    // result all or nothing: with threshold 0.2, luminances 0.5 and 0.75 differ by 0.25 and the
    // pixel turns black.
    static const std::string colour = common + R"(void main()
{
    highp float l = Luminance(TEX2D(_MainTex, uv).rgb);
    highp float edge = 0.0;
    for (int i = 4; i < 8; ++i)
        edge = max(edge, abs(Luminance(TEX2D(_MainTex, uv + Tap(i)).rgb) - l));
    FRAGCOLOR = Outlined(step(_Threshold, edge));
})";
    // Takes the body by value, so the static text keeps its placeholder for the next call. Only
    // the first TAPS is replaced, and a body without one would make replace throw
    // std::out_of_range.
    auto withTaps = [](std::string body, const char* taps) {
        body.replace(body.find("TAPS"), 4, taps);
        return body;
    };
    // The order is the pass index, and EdgeDetection passes detectMode straight through as that
    // index, so this list and EdgeDetectMode have to change together.
    return Make("Hidden/EdgeDetect", "", {Body(withTaps(normals, "4")), Body(withTaps(normals, "8")), Body(withTaps(depth, "8")),
                                          Body(withTaps(depth, "4")), Body(colour)});
}

// The antialiasing filters: each blends a pixel with its neighbours along the edge it lies on,
// found from luminance; they differ in taps, thresholds and sharpness.
const char* const kAaCommon = R"(highp float L(highp vec2 p) { return Luminance(TEX2D(_MainTex, p).rgb); }
highp vec4 EdgeBlend(highp float floorAt, highp float ratio, highp float sharp, highp float reach)
{
    highp vec2 t = _MainTex_TexelSize.xy;
    highp float c = L(uv), n = L(uv + vec2(0.0, t.y)), s = L(uv - vec2(0.0, t.y));
    highp float e = L(uv + vec2(t.x, 0.0)), w = L(uv - vec2(t.x, 0.0));
    highp float lo = min(c, min(min(n, s), min(e, w))), hi = max(c, max(max(n, s), max(e, w)));
    highp vec4 centre = TEX2D(_MainTex, uv);
    if (hi - lo < max(floorAt, hi * ratio))
        return centre;
    // Across a vertical edge (east and west differ) blend sideways, across a horizontal one up and down.
    highp vec2 across = abs(e - w) >= abs(n - s) ? vec2(t.x, 0.0) : vec2(0.0, t.y);
    highp vec4 blended = (TEX2D(_MainTex, uv + across * reach) + TEX2D(_MainTex, uv - across * reach)) * 0.5;
    return mix(centre, blended, 1.0 / max(sharp, 1.0));
}
)";

// Makes a shader with a single pass; body supplies main and calls EdgeBlend with its own
// thresholds, blend strength and reach in texels.
ImageEffectShaderText AaFilter(const char* name, const char* body)
{
    return Make(name, "", {Body(std::string(kAaCommon) + body)});
}

// Two passes that differ in where the reach comes from. With the defaults of Antialiasing, pass 0
// reaches 0.2 * 2.5 = 0.5 texel and pass 1 reaches 18 / 18 = 1 texel.
ImageEffectShaderText AaOffsetBlur()
{
    const char* a = R"(uniform highp float _OffsetScale;
uniform highp float _BlurRadius;
void main() { FRAGCOLOR = EdgeBlend(0.05, 0.1, 2.0, _OffsetScale * 2.5); })";
    const char* b = R"(uniform highp float _OffsetScale;
uniform highp float _BlurRadius;
void main() { FRAGCOLOR = EdgeBlend(0.05, 0.1, 2.0, _BlurRadius / 18.0); })";
    return Make("Hidden/Antialiasing/OffsetBlur", "", {Body(std::string(kAaCommon) + a), Body(std::string(kAaCommon) + b)});
}

// Pass 0 prepares a copy of the picture, and then one of passes 1 and 2 draws from that copy to
// the destination, so pass 0 has to run first.
ImageEffectShaderText AaTwoPass()
{
    // Keeps the colour and puts the largest luminance step to the four straight neighbours in
    // alpha. The final passes write alpha 1, so this value does not reach the destination.
    const char* edges = R"(void main()
{
    highp vec2 t = _MainTex_TexelSize.xy;
    highp float c = L(uv);
    highp float d = max(max(abs(L(uv + vec2(t.x, 0.0)) - c), abs(L(uv - vec2(t.x, 0.0)) - c)),
                        max(abs(L(uv + vec2(0.0, t.y)) - c), abs(L(uv - vec2(0.0, t.y)) - c)));
    FRAGCOLOR = vec4(TEX2D(_MainTex, uv).rgb, d);
})";
    // The third argument sets the share of the neighbours' average: 2 mixes in 1/2 here, while the
    // 4 in the sharp variant mixes in 1/4 and keeps more of the original pixel.
    const char* soft = "void main() { FRAGCOLOR = vec4(EdgeBlend(0.05, 0.125, 2.0, 1.0).rgb, 1.0); }";
    const char* sharp = "void main() { FRAGCOLOR = vec4(EdgeBlend(0.05, 0.125, 4.0, 1.0).rgb, 1.0); }";
    return Make("Hidden/Antialiasing/TwoPass", "",
                {Body(std::string(kAaCommon) + edges), Body(std::string(kAaCommon) + soft), Body(std::string(kAaCommon) + sharp)});
}
} // namespace

// Antialiasing sets uniforms and pass numbers that have to agree with these bodies, such as
// _EdgeFloor for EdgeThreshold and passes 0 to 2 for TwoPass.
std::vector<ImageEffectShaderText> EdgeEffectShaders()
{
    // EdgeBlend leaves a pixel alone when its local contrast is below the larger of the floor and
    // the brightest luminance times the ratio. For LumaEdge with a brightest neighbour of 0.8 that
    // limit is max(0.0312, 0.1) = 0.1. Supersample passes 0 for both, so no pixel is left out and
    // a third of the average is mixed in everywhere.
    return {EdgeDetect(),
            AaFilter("Hidden/Antialiasing/LumaEdge", "void main() { FRAGCOLOR = EdgeBlend(0.0312, 0.125, 2.0, 1.0); }"),
            AaFilter("Hidden/Antialiasing/EdgeThreshold", R"(uniform highp float _EdgeFloor;
uniform highp float _EdgeRatio;
uniform highp float _Sharpness;
void main() { FRAGCOLOR = EdgeBlend(_EdgeFloor, _EdgeRatio, _Sharpness * 0.5, 1.0); })"),
            AaFilter("Hidden/Antialiasing/Anisotropic", "void main() { FRAGCOLOR = EdgeBlend(0.02, 0.1, 1.5, 0.75); }"),
            AaFilter("Hidden/Antialiasing/Supersample", "void main() { FRAGCOLOR = EdgeBlend(0.0, 0.0, 3.0, 0.5); }"),
            AaOffsetBlur(),
            AaFilter("Hidden/Antialiasing/Preset", "void main() { FRAGCOLOR = EdgeBlend(0.0625, 0.166, 2.0, 1.0); }"),
            AaTwoPass()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(EdgeEffectShaders)
