// The contrast effects' shaders, beside ContrastEffects.cpp: the unsharp mask, the contrast stretch
// and the tonemapper.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// Unsharp mask: the difference from the blurred quarter copy, scaled where it passes the threshold.
ImageEffectShaderText ContrastComposite()
{
    // step gives 1 when the luminance difference reaches the threshold and 0 below it, so weak
    // detail is left alone. With c = 0.6, b = 0.5 and intensity 0.5 the result is 0.6 + 0.1 * 0.5
    // = 0.65. The uniform is spelled threshhold, and ContrastEnhance sets it under that same
    // spelling.
    const char* body = R"(uniform sampler2D _MainTexBlurred;
uniform highp float intensity;
uniform highp float threshhold;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec4 b = TEX2D(_MainTexBlurred, uv);
    highp vec4 d = c - b;
    highp float keep = step(threshhold, abs(Luminance(d.rgb)));
    FRAGCOLOR = vec4(c.rgb + d.rgb * intensity * keep, c.a);
})";
    return Make("Hidden/ContrastComposite", "_MainTexBlurred (\"Blurred\", 2D) = \"black\" { }\n", {Body(body)});
}

// Contrast stretch: luminance into red and green (the running minimum and maximum), a 2 x 2
// reduction keeping both, the adaptation towards them, and the stretch itself.
ImageEffectShaderText StretchLuminance()
{
    // The luminance is written twice so that the first reduction can already take its minimum from
    // red and its maximum from green.
    return Make("Hidden/Contrast Stretch Luminance", "",
                {Body("void main() { highp float l = Luminance(TEX2D(_MainTex, uv).rgb); FRAGCOLOR = vec4(l, l, 0.0, 1.0); }")});
}
ImageEffectShaderText StretchReduction()
{
    // When the target is half the size, a pixel centre falls on the corner between four source
    // texels, and half a texel each way reaches their centres. From 4 to 2 texels, uv 0.25 becomes
    // 0.125 and 0.375.
    const char* body = R"(void main()
{
    highp vec2 t = _MainTex_TexelSize.xy * 0.5;
    highp vec4 a = TEX2D(_MainTex, uv + vec2(-t.x, -t.y));
    highp vec4 b = TEX2D(_MainTex, uv + vec2(t.x, -t.y));
    highp vec4 c = TEX2D(_MainTex, uv + vec2(-t.x, t.y));
    highp vec4 d = TEX2D(_MainTex, uv + vec2(t.x, t.y));
    FRAGCOLOR = vec4(min(min(a.r, b.r), min(c.r, d.r)), max(max(a.g, b.g), max(c.g, d.g)), 0.0, 1.0);
})";
    return Make("Hidden/Contrast Stretch Reduction", "", {Body(body)});
}
ImageEffectShaderText StretchAdaptation()
{
    // _MainTex is the previous state and _CurTex the new measurement. AdaptStep packs _AdaptParams
    // as rate, lower limit and upper limit. The minimum cannot rise above the lower limit nor the
    // maximum fall below the upper one, so with limits 0.2 and 0.6 an evenly grey frame is not
    // stretched further than that range.
    const char* body = R"(uniform sampler2D _CurTex;
uniform highp vec4 _AdaptParams;
void main()
{
    highp vec2 previous = TEX2D(_MainTex, vec2(0.5)).rg;
    highp vec2 current = TEX2D(_CurTex, vec2(0.5)).rg;
    highp vec2 r = mix(previous, current, _AdaptParams.x);
    r.x = min(r.x, _AdaptParams.y);
    r.y = max(r.y, _AdaptParams.z);
    FRAGCOLOR = vec4(r, 0.0, 1.0);
})";
    return Make("Hidden/Contrast Stretch Adaptation", "_CurTex (\"Current\", 2D) = \"black\" { }\n", {Body(body)});
}
ImageEffectShaderText StretchApply()
{
    // Scales the colour by the ratio of new to old luminance, which keeps the hue until the final
    // clamp. With a range of 0.2 to 0.6, a luminance of 0.5 becomes 0.3 / 0.4 = 0.75, so the
    // colour is multiplied by 1.5. The 0.01 and 0.001 floors prevent division by zero on flat or
    // black input.
    const char* body = R"(uniform sampler2D _AdaptTex;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec2 range = TEX2D(_AdaptTex, vec2(0.5)).rg;
    highp float l = Luminance(c.rgb);
    highp float stretched = (l - range.x) / max(range.y - range.x, 0.01);
    FRAGCOLOR = vec4(clamp(c.rgb * (stretched / max(l, 0.001)), 0.0, 1.0), c.a);
})";
    return Make("Hidden/Contrast Stretch Apply", "_AdaptTex (\"Adaptation\", 2D) = \"black\" { }\n", {Body(body)});
}

// Tonemapping. Luminance textures hold the mean log luminance in red and the maximum in green.
// 0 adaptive, 1 log-luminance downsample, 2 adaptation blended in, 3 first adaptation, 4 user
// curve, 5 filmic (exposure B), 6 exponential (exposure A), 7 Reinhard at half exposure, 8
// Reinhard (exposure C), 9 luminance reduction, 10 adaptive with the white point from the maximum.
ImageEffectShaderText Tonemapper()
{
    // Red holds a mean of logs, so exp turns it into a geometric mean. _HdrParams.x is the key and
    // w the squared white point. A scaled luminance equal to the white point maps to 1: for 2,
    // with w = 4, it is 2 * 1.5 / 3 = 1.
    const char* adaptive = R"(uniform sampler2D _SmallTex;
uniform highp vec4 _HdrParams;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float avg = exp(TEX2D(_SmallTex, vec2(0.5)).r);
    highp float l = Luminance(c.rgb);
    highp float scaled = l * _HdrParams.x / (0.001 + avg);
    highp float mapped = scaled * (1.0 + scaled / _HdrParams.w) / (1.0 + scaled);
    FRAGCOLOR = vec4(c.rgb * (mapped / max(l, 0.0001)), c.a);
})";
    // The logs are averaged, not the luminances, so a few very bright pixels do not dominate the
    // mean. Adding 0.0001 keeps log finite on black.
    const char* logDown = R"(void main()
{
    highp vec2 t = _MainTex_TexelSize.xy * 0.5;
    highp float a = Luminance(TEX2D(_MainTex, uv + vec2(-t.x, -t.y)).rgb);
    highp float b = Luminance(TEX2D(_MainTex, uv + vec2(t.x, -t.y)).rgb);
    highp float c = Luminance(TEX2D(_MainTex, uv + vec2(-t.x, t.y)).rgb);
    highp float d = Luminance(TEX2D(_MainTex, uv + vec2(t.x, t.y)).rgb);
    highp float lg = (log(a + 0.0001) + log(b + 0.0001) + log(c + 0.0001) + log(d + 0.0001)) * 0.25;
    FRAGCOLOR = vec4(lg, max(max(a, b), max(c, d)), 0.0, 1.0);
})";
    // The alpha is the share of the new measurement, and the pass's blend state mixes it over the
    // old contents. A speed of 1.5 gives about 0.05, so each frame moves the state 5 percent of
    // the way.
    const char* adapt = R"(uniform highp float _AdaptionSpeed;
void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, vec2(0.5)).rg, 0.0, clamp(_AdaptionSpeed * 0.0333, 0.0, 1.0)); })";
    // Writes the measurement outright, for a state texture that has no earlier value to blend
    // with.
    const char* first = "void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, vec2(0.5)).rg, 0.0, 1.0); }";
    // _RangeScale is what BakeUserCurve returns, one over the time of the last key. For a curve
    // ending at 2 it is 0.5, so luminance 1 reads the middle of the table and anything above 2
    // reads its end.
    const char* curve = R"(uniform sampler2D _Curve;
uniform highp float _RangeScale;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float l = Luminance(c.rgb);
    highp float mapped = TEX2D(_Curve, vec2(clamp(l * _RangeScale, 0.0, 1.0), 0.5)).r;
    FRAGCOLOR = vec4(c.rgb * (mapped / max(l, 0.0001)), c.a);
})";
    // Dividing by F(11.2) makes an input of 11.2 come out as 1. The factor 2 is applied first, so
    // a colour times exposure of 5.6 already reaches white.
    const char* filmic = R"(uniform highp float _ExposureAdjustment;
highp vec3 F(highp vec3 x) { return ((x * (0.15 * x + 0.05) + 0.004) / (x * (0.15 * x + 0.5) + 0.06)) - 0.0667; }
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    FRAGCOLOR = vec4(F(c.rgb * _ExposureAdjustment * 2.0) / F(vec3(11.2)).r, c.a);
})";
    // Black stays 0 and bright values approach 1 without passing it. A product of 1 gives about
    // 0.63.
    const char* expA = R"(uniform highp float _ExposureAdjustment;
void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(1.0 - exp(-c.rgb * _ExposureAdjustment), c.a); })";
    // Used for both pass 7 and pass 8. Nothing here halves the exposure: the caller passes the
    // halved value.
    const char* reinhard = R"(uniform highp float _ExposureAdjustment;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 e = c.rgb * _ExposureAdjustment;
    FRAGCOLOR = vec4(e / (1.0 + e), c.a);
})";
    // Red is averaged because it already holds logs, while green keeps the largest of the four, so
    // the frame's peak survives down to the last level.
    const char* reduce = R"(void main()
{
    highp vec2 t = _MainTex_TexelSize.xy * 0.5;
    highp vec4 a = TEX2D(_MainTex, uv + vec2(-t.x, -t.y));
    highp vec4 b = TEX2D(_MainTex, uv + vec2(t.x, -t.y));
    highp vec4 c = TEX2D(_MainTex, uv + vec2(-t.x, t.y));
    highp vec4 d = TEX2D(_MainTex, uv + vec2(t.x, t.y));
    FRAGCOLOR = vec4((a.r + b.r + c.r + d.r) * 0.25, max(max(a.g, b.g), max(c.g, d.g)), 0.0, 1.0);
})";
    // The white point is the maximum luminance put through the same scaling as the pixel, so the
    // brightest value measured maps to 1. _HdrParams.w is not read here.
    const char* autoWhite = R"(uniform sampler2D _SmallTex;
uniform highp vec4 _HdrParams;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec2 s = TEX2D(_SmallTex, vec2(0.5)).rg;
    highp float avg = exp(s.r);
    highp float l = Luminance(c.rgb);
    highp float scaled = l * _HdrParams.x / (0.001 + avg);
    highp float white = max(s.g * _HdrParams.x / (0.001 + avg), 0.001);
    highp float mapped = scaled * (1.0 + scaled / (white * white)) / (1.0 + scaled);
    FRAGCOLOR = vec4(c.rgb * (mapped / max(l, 0.0001)), c.a);
})";
    // The position in this list is the pass number that Tonemapping passes to BlitPass. Inserting
    // or reordering an entry means changing those numbers too. Only pass 2 carries a blend state,
    // which it needs to mix with the old adaptation.
    return Make("Hidden/Tonemapper",
                "_SmallTex (\"Adaptation\", 2D) = \"grey\" { }\n_Curve (\"Curve\", 2D) = \"white\" { }\n",
                {Body(adaptive), Body(logDown), Body(adapt, "Blend SrcAlpha OneMinusSrcAlpha\n"), Body(first),
                 Body(curve), Body(filmic), Body(expA), Body(reinhard), Body(reinhard), Body(reduce), Body(autoWhite)});
}
} // namespace

std::vector<ImageEffectShaderText> ContrastEffectShaders()
{
    return {ContrastComposite(), StretchLuminance(), StretchReduction(), StretchAdaptation(), StretchApply(),
            Tonemapper()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(ContrastEffectShaders)
