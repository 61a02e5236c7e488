// The glow effects' shaders, beside BloomEffects.cpp: the bloom's blends, bright passes, blurs and
// flares, the deprecated bloom's helpers and the optimized bloom.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// Bloom's blending and downsampling: 0 screen blend and 1 additive blend of the bloom over the
// colour buffer, 2 and 6 four-tap downsamples, 3 and 7 the flare mask (into a new target and in
// place), 9 additive with intensity, 10 a screen blend onto what the target holds.
ImageEffectShaderText BlendForBloom()
{
    const char* screen = R"(uniform sampler2D _ColorBuffer;
uniform highp float _Intensity;
void main()
{
    highp vec4 b = TEX2D(_MainTex, uv) * _Intensity;
    highp vec4 c = TEX2D(_ColorBuffer, uv);
    FRAGCOLOR = 1.0 - (1.0 - clamp(b, 0.0, 1.0)) * (1.0 - c);
})";
    const char* add = R"(uniform sampler2D _ColorBuffer;
uniform highp float _Intensity;
void main() { FRAGCOLOR = TEX2D(_ColorBuffer, uv) + TEX2D(_MainTex, uv) * _Intensity; })";
    const char* down = "void main() { FRAGCOLOR = Box4(_MainTex, uv, _MainTex_TexelSize.xy); }";
    const char* mask = R"(uniform sampler2D _ColorBuffer;
void main() { FRAGCOLOR = TEX2D(_MainTex, uv) * TEX2D(_ColorBuffer, uv); })";
    const char* maskOnly = R"(uniform sampler2D _ColorBuffer;
void main() { FRAGCOLOR = TEX2D(_ColorBuffer, uv); })";
    const char* addScaled = R"(uniform highp float _Intensity;
void main() { FRAGCOLOR = TEX2D(_MainTex, uv) * _Intensity; })";
    return Make("Hidden/BlendForBloom",
                "_ColorBuffer (\"Color\", 2D) = \"black\" { }\n",
                {Body(screen), Body(add), Body(down), Body(mask), Copy(), Copy(), Body(down),
                 Body(maskOnly, "Blend DstColor Zero\n"), Copy(), Body(addScaled, "Blend One One\n"),
                 Body("void main() { FRAGCOLOR = TEX2D(_MainTex, uv); }", "Blend One OneMinusSrcColor\n")});
}

// Bright pass: 0 a scalar threshold, 1 a colour threshold; what is left above it, kept in hue.
ImageEffectShaderText BrightPass()
{
    const char* pass = R"(uniform highp vec4 _Threshhold;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    FRAGCOLOR = vec4(max(c.rgb - _Threshhold.rgb, vec3(0.0)) / max(1.0 - _Threshhold.rgb, vec3(0.05)), c.a);
})";
    return Make("Hidden/BrightPassFilter2", "", {Body(pass), Body(pass)});
}

// Blur and stretched flares: 1 a stretch along the offsets, 2 the flare bright pass with tint and
// saturation, 3 a short vertical smoothing, 4 the separable Gaussian.
ImageEffectShaderText BlurAndFlares()
{
    const char* stretch = R"(uniform highp vec4 _Offsets;
uniform highp float _StretchWidth;
void main()
{
    highp vec2 d = _Offsets.xy;
    highp vec4 c = TEX2D(_MainTex, uv);
    for (int i = 1; i <= 3; ++i)
    {
        highp float f = float(i);
        c = max(c, (TEX2D(_MainTex, uv + d * f) + TEX2D(_MainTex, uv - d * f)) * (0.5 - 0.1 * f));
    }
    FRAGCOLOR = c;
})";
    const char* flare = R"(uniform highp vec4 _Threshhold;
uniform highp vec4 _TintColor;
uniform highp float _Saturation;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 bright = max(c.rgb - vec3(_Threshhold.x), vec3(0.0)) * _Threshhold.y;
    highp float l = Luminance(bright);
    bright = mix(vec3(l), bright, _Saturation);
    FRAGCOLOR = vec4(bright * _TintColor.rgb, 1.0);
})";
    const char* smooth = R"(void main()
{
    highp vec2 s = vec2(0.0, _MainTex_TexelSize.y);
    FRAGCOLOR = (TEX2D(_MainTex, uv - s) + TEX2D(_MainTex, uv) * 2.0 + TEX2D(_MainTex, uv + s)) * 0.25;
})";
    const char* gauss = R"(uniform highp vec4 _Offsets;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _Offsets.xy); })";
    return Make("Hidden/BlurAndFlares", "", {Copy(), Body(stretch), Body(flare), Body(smooth), Body(gauss)});
}

// Four ghosts: the picture mirrored through the centre at four scales, each with its tint.
ImageEffectShaderText LensFlareCreate()
{
    const char* ghosts = R"(uniform highp vec4 colorA;
uniform highp vec4 colorB;
uniform highp vec4 colorC;
uniform highp vec4 colorD;
void main()
{
    highp vec2 m = 1.0 - uv;
    highp vec2 c = vec2(0.5);
    highp vec4 g = TEX2D(_MainTex, (m - c) * 0.5 + c) * colorA;
    g += TEX2D(_MainTex, (m - c) * 0.8 + c) * colorB;
    g += TEX2D(_MainTex, (m - c) * 1.2 + c) * colorC;
    g += TEX2D(_MainTex, (m - c) * 1.6 + c) * colorD;
    FRAGCOLOR = g;
})";
    return Make("Hidden/LensFlareCreate", "", {Body(ghosts, "Blend One One\n")});
}

// The deprecated bloom's single-pass helpers.
ImageEffectShaderText SeparableBlurPlus()
{
    return Make("Hidden/SeparableBlurPlus", "",
                {Body("uniform highp vec4 _Offsets;\nvoid main() { FRAGCOLOR = Gauss9(_MainTex, uv, _Offsets.xy); }")});
}
ImageEffectShaderText EdgeFade()
{
    const char* fade = R"(uniform highp float _Intensity;
void main()
{
    highp vec2 d = abs(uv - 0.5) * 2.0;
    highp float f = clamp(1.0 - max(d.x, d.y), 0.0, 1.0);
    FRAGCOLOR = TEX2D(_MainTex, uv) * mix(1.0, f, _Intensity);
})";
    return Make("Hidden/EdgeFade", "", {Body(fade)});
}
ImageEffectShaderText BlendOneOne()
{
    return Make("Hidden/BlendOneOne", "",
                {Body("uniform highp float _Intensity;\nvoid main() { FRAGCOLOR = TEX2D(_MainTex, uv) * _Intensity; }",
                      "Blend One One\n")});
}
ImageEffectShaderText BrightPassMasked()
{
    const char* pass = R"(uniform highp vec4 _Threshhold;
uniform highp float useSrcAlphaAsMask;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float mask = mix(1.0, c.a, useSrcAlphaAsMask);
    FRAGCOLOR = vec4(max(c.rgb - vec3(_Threshhold.x), vec3(0.0)) * _Threshhold.y * mask, c.a);
})";
    return Make("Hidden/BrightPassFilter", "", {Body(pass)});
}

// The optimized bloom: 0 composite, 1 bright downsample, 2/3 vertical/horizontal blur, 4/5 the
// alternate (wider, flatter) kernel.
ImageEffectShaderText FastBloom()
{
    const char* composite = R"(uniform sampler2D _Bloom;
uniform highp vec4 _Parameter;
void main() { FRAGCOLOR = TEX2D(_MainTex, uv) + TEX2D(_Bloom, uv) * _Parameter.w; })";
    const char* down = R"(uniform highp vec4 _Parameter;
void main()
{
    highp vec4 c = Box4(_MainTex, uv, _MainTex_TexelSize.xy);
    FRAGCOLOR = vec4(max(c.rgb - vec3(_Parameter.z), vec3(0.0)) / max(1.0 - _Parameter.z, 0.05), c.a);
})";
    const char* vertical = R"(uniform highp vec4 _Parameter;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, vec2(0.0, _MainTex_TexelSize.y * _Parameter.x)); })";
    const char* horizontal = R"(uniform highp vec4 _Parameter;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, vec2(_MainTex_TexelSize.x * _Parameter.x, 0.0)); })";
    const char* vertical2 = R"(uniform highp vec4 _Parameter;
void main()
{
    highp vec2 s = vec2(0.0, _MainTex_TexelSize.y * _Parameter.x);
    FRAGCOLOR = (TEX2D(_MainTex, uv - s * 2.0) + TEX2D(_MainTex, uv - s) + TEX2D(_MainTex, uv) +
                 TEX2D(_MainTex, uv + s) + TEX2D(_MainTex, uv + s * 2.0)) * 0.2;
})";
    const char* horizontal2 = R"(uniform highp vec4 _Parameter;
void main()
{
    highp vec2 s = vec2(_MainTex_TexelSize.x * _Parameter.x, 0.0);
    FRAGCOLOR = (TEX2D(_MainTex, uv - s * 2.0) + TEX2D(_MainTex, uv - s) + TEX2D(_MainTex, uv) +
                 TEX2D(_MainTex, uv + s) + TEX2D(_MainTex, uv + s * 2.0)) * 0.2;
})";
    return Make("Hidden/FastBloom", "_Bloom (\"Bloom\", 2D) = \"black\" { }\n",
                {Body(composite), Body(down), Body(vertical), Body(horizontal), Body(vertical2), Body(horizontal2)});
}
} // namespace

std::vector<ImageEffectShaderText> BloomEffectShaders()
{
    return {BlendForBloom(), BrightPass(), BlurAndFlares(), LensFlareCreate(), SeparableBlurPlus(),
            EdgeFade(), BlendOneOne(), BrightPassMasked(), FastBloom()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(BloomEffectShaders)
