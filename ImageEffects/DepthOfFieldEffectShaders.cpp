// The depth of field effects' shaders, beside DepthOfFieldEffects.cpp: the depth of field, its
// sprites and the tilt shift.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// Depth of field. The circle of confusion (0 sharp, 1 widest) lives in alpha: 0 writes it from
// depth, 2 blurs it along the offsets, 4 takes the foreground's half-size copy, 13 spreads the
// blurred foreground into alpha, 6 and 15 are alpha-weighted downsamples, 11 and 17 disc blurs
// weighted by the circle, 12 and 18 blend the blurred copy in by it, 16 shows it; 3, 5, 19, 20
// and 21 serve the sprite path.
ImageEffectShaderText DepthOfField()
{
    const char* coc = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _CurveParams;
void main()
{
    highp float d = 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp float away = max(abs(d - _CurveParams.w) - _CurveParams.y * 0.1, 0.0);
    highp float c = clamp(away * _CurveParams.z / max(d, 0.0001), 0.0, 1.0);
    FRAGCOLOR = vec4(0.0, 0.0, 0.0, c);
})";
    const char* blurAlpha = R"(uniform highp vec4 _Offsets;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _Offsets.xy * _MainTex_TexelSize.xy); })";
    const char* fgDown = R"(void main() { highp vec4 c = Box4(_MainTex, uv, _MainTex_TexelSize.xy); FRAGCOLOR = c; })";
    const char* weightedDown = R"(void main()
{
    highp vec2 t = _MainTex_TexelSize.xy * 0.5;
    highp vec4 a = TEX2D(_MainTex, uv + vec2(-t.x, -t.y));
    highp vec4 b = TEX2D(_MainTex, uv + vec2(t.x, -t.y));
    highp vec4 c = TEX2D(_MainTex, uv + vec2(-t.x, t.y));
    highp vec4 d = TEX2D(_MainTex, uv + vec2(t.x, t.y));
    highp float w = a.a + b.a + c.a + d.a + 0.0001;
    FRAGCOLOR = vec4((a.rgb * a.a + b.rgb * b.a + c.rgb * c.a + d.rgb * d.a) / w, max(max(a.a, b.a), max(c.a, d.a)));
})";
    const char* disc = R"(uniform highp vec4 _Offsets;
const int kRings = RINGS;
void main()
{
    highp vec4 centre = TEX2D(_MainTex, uv);
    highp vec2 radius = _MainTex_TexelSize.xy * _Offsets.w * centre.a * 4.0;
    highp vec4 sum = vec4(centre.rgb, 1.0);
    for (int ring = 1; ring <= kRings; ++ring)
    {
        highp float r = float(ring) / float(kRings);
        for (int k = 0; k < 8; ++k)
        {
            highp float a = (float(k) + 0.5 * float(ring)) * 0.7853982;
            highp vec4 s = TEX2D(_MainTex, uv + vec2(cos(a), sin(a)) * radius * r);
            highp float w = clamp(s.a - r + 0.5, 0.0, 1.0) + _Offsets.z * 0.0;
            sum += vec4(s.rgb * w, w);
        }
    }
    FRAGCOLOR = vec4(sum.rgb / sum.a, centre.a);
})";
    std::string discLow = disc, discHigh = disc;
    discLow.replace(discLow.find("RINGS"), 5, "2");
    discHigh.replace(discHigh.find("RINGS"), 5, "4");
    const char* merge = R"(uniform sampler2D _LowRez;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec4 low = TEX2D(_LowRez, uv);
    FRAGCOLOR = vec4(mix(c.rgb, low.rgb, clamp(c.a * 2.0, 0.0, 1.0)), c.a);
})";
    const char* fgMerge = R"(uniform sampler2D _FgOverlap;
void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, max(TEX2D(_MainTex, uv).a, TEX2D(_FgOverlap, uv).a)); })";
    const char* show = R"(void main() { highp float c = TEX2D(_MainTex, uv).a; FRAGCOLOR = vec4(c, c, c, 1.0); })";
    const char* blurRgb = R"(uniform highp vec4 _Offsets;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _Offsets.xy * _MainTex_TexelSize.xy); })";
    PassRecipe writeAlpha = Body(coc, "ColorMask A\n");
    PassRecipe mergeAlpha = Body(fgMerge, "ColorMask A\n");
    return Make("Hidden/Dof/DepthOfFieldHdr",
                "_LowRez (\"Low\", 2D) = \"black\" { }\n_FgOverlap (\"Foreground\", 2D) = \"black\" { }\n",
                {writeAlpha, Copy(), Body(blurAlpha), Body(blurRgb, "Blend One One\n"), Body(fgDown), Body(blurRgb),
                 Body(weightedDown), Copy(), Copy(), Body(merge), Copy(), Body(discLow.c_str()), Body(merge),
                 mergeAlpha, Copy(), Body(weightedDown), Body(show), Body(discHigh.c_str()), Body(merge),
                 Body(blurRgb), Copy(), Body(blurRgb)});
}

// The depth of field's sprites (OpenGL ES 3.1). Pass 0 runs over the full-size image: a pixel
// brighter than its blurred surroundings by the threshold, and blurred by more than the spawn
// heuristic, appends a point (window position, colour, size in pixels, circle) to the points
// buffer and leaves the blurred colour behind, since its sprite carries its light. Passes 1 and 2
// draw one point per appended entry, by vertex id, as a disc of the sprite texture, added on.
const char* const kBokehPointVS = R"(layout(std430, binding = 0) readonly buffer pointBuffer { highp float pointData[]; };
uniform highp vec4 _Screen;
uniform highp vec4 _BokehParams;
OUT highp vec2 uv;
OUT highp vec4 tint;
void main()
{
    int at = gl_VertexID * 7;
    uv = vec2(0.0);
    // Counts past the buffer's end (more bright pixels than room) draw nothing.
    if (at + 7 > pointData.length())
    {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        gl_PointSize = 1.0;
        tint = vec4(0.0);
        return;
    }
    highp vec2 p = vec2(pointData[at], pointData[at + 1]) * _Screen.xy;
    highp float size = max(pointData[at + 5], 1.0);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
    gl_PointSize = size;
    // The pixel's light spreads over the disc.
    highp float area = max(size * size * 0.7853982, 1.0);
    tint = vec4(vec3(pointData[at + 2], pointData[at + 3], pointData[at + 4]) * _BokehParams.y * 4.0 / area, 1.0);
})";

ImageEffectShaderText BokehSprites()
{
    const char* spawn = R"(uniform sampler2D _BlurredColor;
uniform highp vec4 _BokehParams;
uniform highp float _SpawnHeuristic;
layout(std430, binding = 1) buffer pointOutput { highp float pointData[]; };
layout(binding = 1, offset = 0) uniform highp atomic_uint pointCount;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 blurred = TEX2D(_BlurredColor, uv).rgb;
    if (Luminance(c.rgb) - Luminance(blurred) > _BokehParams.z && c.a > _SpawnHeuristic)
    {
        int at = int(atomicCounterIncrement(pointCount)) * 7;
        if (at + 7 <= pointData.length())
        {
            pointData[at] = gl_FragCoord.x;
            pointData[at + 1] = gl_FragCoord.y;
            pointData[at + 2] = c.r;
            pointData[at + 3] = c.g;
            pointData[at + 4] = c.b;
            pointData[at + 5] = c.a * _BokehParams.x * _BokehParams.w * 4.0;
            pointData[at + 6] = c.a;
        }
        FRAGCOLOR = vec4(blurred, c.a);
        return;
    }
    FRAGCOLOR = c;
})";
    const char* sprite = R"(VARY highp vec4 tint;
void main()
{
    highp vec2 d = gl_PointCoord - 0.5;
    if (dot(d, d) > 0.25)
        discard;
    FRAGCOLOR = vec4(TEX2D(_MainTex, gl_PointCoord).rgb * tint.rgb, 0.0);
})";
    const PassRecipe draw = WithVertex(kBokehPointVS, sprite, "Blend One One\n");
    return MakeComputeClass("Hidden/Dof/BokehSprites", "_BlurredColor (\"Blurred\", 2D) = \"black\" { }\n",
                            {Body(spawn), draw, draw});
}

// Tilt shift: a blur whose radius grows outside a horizontal band (even passes) or a circle (odd
// passes), with 6, 12 or 24 taps by quality; 6 lays the half-size result over the sharp source.
ImageEffectShaderText TiltShift()
{
    const char* lens = R"(uniform highp float _BlurSize;
uniform highp float _BlurArea;
const int kTaps = TAPS;
highp float Mask(highp vec2 p)
{
#if ROUND
    highp vec2 d = (p - 0.5) * 2.0;
    return clamp(dot(d, d) * _BlurArea - 0.25 * _BlurArea, 0.0, 1.0);
#else
    highp float d = abs(p.y * 2.0 - 1.0);
    return clamp(d * _BlurArea - 0.5 * _BlurArea + d * 0.0, 0.0, 1.0) ;
#endif
}
void main()
{
    highp float m = Mask(uv);
    highp vec2 radius = _MainTex_TexelSize.xy * _BlurSize * m;
    highp vec4 sum = TEX2D(_MainTex, uv);
    highp float n = 1.0;
    for (int k = 0; k < kTaps; ++k)
    {
        highp float a = float(k) * 2.3999632;
        highp float r = sqrt((float(k) + 0.5) / float(kTaps));
        sum += TEX2D(_MainTex, uv + vec2(cos(a), sin(a)) * radius * r);
        n += 1.0;
    }
    FRAGCOLOR = vec4(sum.rgb / n, m);
})";
    std::vector<PassRecipe> passes;
    for (const char* taps : {"6", "12", "24"})
        for (const char* round : {"0", "1"})
        {
            std::string b = lens;
            b.replace(b.find("TAPS"), 4, taps);
            b.replace(b.find("ROUND"), 5, round);
            passes.push_back({"", b});
        }
    const char* composite = R"(uniform sampler2D _Blurred;
void main()
{
    highp vec4 sharp = TEX2D(_MainTex, uv);
    highp vec4 blurred = TEX2D(_Blurred, uv);
    FRAGCOLOR = vec4(mix(sharp.rgb, blurred.rgb, blurred.a), sharp.a);
})";
    passes.push_back(Body(composite));
    return Make("Hidden/Dof/TiltShiftHdrLensBlur", "_Blurred (\"Blurred\", 2D) = \"black\" { }\n", passes);
}
} // namespace

std::vector<ImageEffectShaderText> DepthOfFieldEffectShaders()
{
    return {DepthOfField(), BokehSprites(), TiltShift()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(DepthOfFieldEffectShaders)
