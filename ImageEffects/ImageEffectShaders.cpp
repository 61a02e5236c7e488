// The effect shaders. Every pass draws the full-screen quad of a blit; the fragment bodies are
// written once in a GLSL subset both OpenGL ES levels accept through a few macros (IN, OUT, VARY,
// TEX2D, FRAGCOLOR), as the built-in shaders are.
#include "ImageEffects/ImageEffectShaders.h"

#include <cstring>

#include "ImageEffects/ImageEffectsLibrary.h"

namespace
{
// level 1 OpenGL ES 2.0, 2 OpenGL ES 3.0, 3 OpenGL ES 3.1 (the compute-class programs).
std::string StageText(int level, const char* vertex, const std::string& fragment)
{
    const bool es3 = level >= 2;
    std::string t = level >= 3 ? "!!GLES31\n#version 310 es\n" : es3 ? "!!GLES3\n#version 300 es\n" : "!!GLES\n";
    t += es3 ? "#define IN in\n#define OUT out\n#define VARY in\n#define TEX2D texture\n#define VELTO_ES3 1\n"
             : "#define IN attribute\n#define OUT varying\n#define VARY varying\n#define TEX2D texture2D\n";
    t += "#ifdef VERTEX\n";
    t += vertex;
    t += "\n#endif\n#ifdef FRAGMENT\nprecision highp float;\n";
    // Gathers of velocities and texel fetches of noise keep their full precision.
    if (level >= 3)
        t += "precision highp sampler2D;\n";
    t += es3 ? "out highp vec4 velto_FragColor;\n#define FRAGCOLOR velto_FragColor\n" : "#define FRAGCOLOR gl_FragColor\n";
    t += fragment;
    t += "\n#endif\n";
    return t;
}

std::string Programs(const char* vertex, const std::string& fragment)
{
    return std::string("Program \"vp\" { SubProgram \"gles3 \" { \"") + StageText(2, vertex, fragment) +
           "\" } SubProgram \"gles \" { \"" + StageText(1, vertex, fragment) +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
}

// A compute-class pass has its OpenGL ES 3.1 program only: below that level the shader is
// unsupported, and the effects that use it take their fallbacks.
std::string ComputeClassPrograms(const char* vertex, const std::string& fragment)
{
    return std::string("Program \"vp\" { SubProgram \"gles3 \" { \"") + StageText(3, vertex, fragment) +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES31\" } }\n";
}

const char* const kBlitVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; })";

// The multi-tap blit hands each tap its own texture coordinate.
const char* const kTapVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
IN highp vec4 _glesMultiTexCoord1;
IN highp vec4 _glesMultiTexCoord2;
IN highp vec4 _glesMultiTexCoord3;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 uv;
OUT highp vec2 uv1;
OUT highp vec2 uv2;
OUT highp vec2 uv3;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy; uv1 = _glesMultiTexCoord1.xy; uv2 = _glesMultiTexCoord2.xy; uv3 = _glesMultiTexCoord3.xy;
})";

const char* const kOverlay = "ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n";

// Declarations and functions every fragment body may use.
const char* const kCommon = R"(uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
VARY highp vec2 uv;
const highp vec3 kLum = vec3(0.2126, 0.7152, 0.0722);
highp float Luminance(highp vec3 c) { return dot(c, kLum); }
)";

// A separable Gaussian of nine taps along a texel offset.
const char* const kGauss = R"(highp vec4 Gauss9(sampler2D t, highp vec2 p, highp vec2 step)
{
    highp vec4 c = TEX2D(t, p) * 0.2270270;
    c += (TEX2D(t, p + step * 1.3846154) + TEX2D(t, p - step * 1.3846154)) * 0.3162162;
    c += (TEX2D(t, p + step * 3.2307692) + TEX2D(t, p - step * 3.2307692)) * 0.0702703;
    return c;
}
highp vec4 Box4(sampler2D t, highp vec2 p, highp vec2 texel)
{
    return (TEX2D(t, p + texel * vec2(-0.5, -0.5)) + TEX2D(t, p + texel * vec2(0.5, -0.5)) +
            TEX2D(t, p + texel * vec2(-0.5, 0.5)) + TEX2D(t, p + texel * vec2(0.5, 0.5))) * 0.25;
}
)";

struct PassRecipe
{
    std::string state;  // blend and colour-mask lines besides the overlay state
    std::string body;   // uniforms and main()
    bool taps = false;
    const char* vertex = nullptr;  // a vertex stage of its own instead of the blit's
};

std::string Compose(const char* name, const char* properties, const std::vector<PassRecipe>& passes,
                    bool computeClass = false)
{
    std::string t = std::string("Shader \"") + name + "\" {\n";
    t += std::string("Properties {\n_MainTex (\"Base\", 2D) = \"white\" { }\n") + properties + "}\n";
    t += "SubShader {\n";
    for (const PassRecipe& p : passes)
    {
        const std::string fragment = std::string(kCommon) + kGauss + p.body;
        const char* vertex = p.vertex ? p.vertex : p.taps ? kTapVS : kBlitVS;
        t += "Pass {\n" + std::string(kOverlay) + p.state +
             (computeClass ? ComputeClassPrograms(vertex, fragment) : Programs(vertex, fragment)) + "}\n";
    }
    t += "}\nFallback Off\n}\n";
    return t;
}

PassRecipe Copy() { return {"", "void main() { FRAGCOLOR = TEX2D(_MainTex, uv); }"}; }
PassRecipe Body(const char* body, const char* state = "") { return {state, body}; }
PassRecipe Body(const std::string& body, const char* state = "") { return {state, body}; }
PassRecipe WithVertex(const char* vertex, const char* body, const char* state = "") { return {state, body, false, vertex}; }

ImageEffectShaderText Make(const char* name, const char* properties, std::vector<PassRecipe> passes)
{
    return {name, int(passes.size()), Compose(name, properties, passes)};
}

ImageEffectShaderText MakeComputeClass(const char* name, const char* properties, std::vector<PassRecipe> passes)
{
    return {name, int(passes.size()), Compose(name, properties, passes, true), true};
}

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

// The optimized blur: 0 downsample, 1/2 vertical/horizontal Gaussian, 3/4 the alternate kernel.
// The parameter's x is the spread in texels (its y the same, negated).
ImageEffectShaderText FastBlur()
{
    const char* down = "void main() { FRAGCOLOR = Box4(_MainTex, uv, _MainTex_TexelSize.xy); }";
    const char* vertical = R"(uniform highp vec4 _Parameter;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, vec2(0.0, _MainTex_TexelSize.y * _Parameter.x * 0.5)); })";
    const char* horizontal = R"(uniform highp vec4 _Parameter;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, vec2(_MainTex_TexelSize.x * _Parameter.x * 0.5, 0.0)); })";
    const char* vertical2 = R"(uniform highp vec4 _Parameter;
void main()
{
    highp vec2 s = vec2(0.0, _MainTex_TexelSize.y * _Parameter.x * 0.5);
    FRAGCOLOR = (TEX2D(_MainTex, uv - s) + TEX2D(_MainTex, uv) + TEX2D(_MainTex, uv + s)) / 3.0;
})";
    const char* horizontal2 = R"(uniform highp vec4 _Parameter;
void main()
{
    highp vec2 s = vec2(_MainTex_TexelSize.x * _Parameter.x * 0.5, 0.0);
    FRAGCOLOR = (TEX2D(_MainTex, uv - s) + TEX2D(_MainTex, uv) + TEX2D(_MainTex, uv + s)) / 3.0;
})";
    return Make("Hidden/FastBlur", "", {Body(down), Body(vertical), Body(horizontal), Body(vertical2), Body(horizontal2)});
}

// The cone blur: the average of the four taps the multi-tap blit places.
ImageEffectShaderText ConeTap()
{
    PassRecipe p{"", R"(VARY highp vec2 uv1;
VARY highp vec2 uv2;
VARY highp vec2 uv3;
void main()
{
    FRAGCOLOR = (TEX2D(_MainTex, uv) + TEX2D(_MainTex, uv1) + TEX2D(_MainTex, uv2) + TEX2D(_MainTex, uv3)) * 0.25;
})", true};
    return Make("Hidden/BlurEffectConeTap", "", {p});
}

// Curves: each channel looked up in its row of the 256 x 4 curve texture, then saturation.
ImageEffectShaderText CurvesSimple()
{
    const char* body = R"(uniform sampler2D _RgbTex;
uniform highp float _Saturation;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 r = vec3(TEX2D(_RgbTex, vec2(c.r, 0.5 / 4.0)).r, TEX2D(_RgbTex, vec2(c.g, 1.5 / 4.0)).r,
                        TEX2D(_RgbTex, vec2(c.b, 2.5 / 4.0)).r);
    highp float l = Luminance(r);
    FRAGCOLOR = vec4(mix(vec3(l), r, _Saturation), c.a);
})";
    return Make("Hidden/ColorCorrectionCurvesSimple", "_RgbTex (\"Curves\", 2D) = \"white\" { }\n", {Body(body)});
}
ImageEffectShaderText CurvesDepth()
{
    const char* body = R"(uniform sampler2D _RgbTex;
uniform sampler2D _ZCurve;
uniform sampler2D _RgbDepthTex;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp float _Saturation;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float d = 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp float z = TEX2D(_ZCurve, vec2(d, 0.5)).r;
    highp vec3 nearC = vec3(TEX2D(_RgbTex, vec2(c.r, 0.125)).r, TEX2D(_RgbTex, vec2(c.g, 0.375)).r,
                            TEX2D(_RgbTex, vec2(c.b, 0.625)).r);
    highp vec3 farC = vec3(TEX2D(_RgbDepthTex, vec2(c.r, 0.125)).r, TEX2D(_RgbDepthTex, vec2(c.g, 0.375)).r,
                           TEX2D(_RgbDepthTex, vec2(c.b, 0.625)).r);
    highp vec3 r = mix(nearC, farC, z);
    highp float l = Luminance(r);
    FRAGCOLOR = vec4(mix(vec3(l), r, _Saturation), c.a);
})";
    return Make("Hidden/ColorCorrectionCurves",
                "_RgbTex (\"Curves\", 2D) = \"white\" { }\n_ZCurve (\"Z\", 2D) = \"white\" { }\n"
                "_RgbDepthTex (\"Far curves\", 2D) = \"white\" { }\n",
                {Body(body)});
}
ImageEffectShaderText Selective()
{
    const char* body = R"(uniform highp vec4 selColor;
uniform highp vec4 targetColor;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float near = clamp(1.0 - length(c.rgb - selColor.rgb) * 4.0, 0.0, 1.0);
    FRAGCOLOR = vec4(mix(c.rgb, targetColor.rgb, near), c.a);
})";
    return Make("Hidden/ColorCorrectionSelective", "", {Body(body)});
}

// The 3D lookup: 0 in gamma space, 1 with the colour taken to gamma and back around the lookup.
// Levels without volume textures sample nothing (the effect passes frames through there).
ImageEffectShaderText Lookup3D()
{
    const char* gamma = R"(#ifdef VELTO_ES3
uniform highp sampler3D _ClutTex;
#endif
uniform highp float _Scale;
uniform highp float _Offset;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
#ifdef VELTO_ES3
    c.rgb = texture(_ClutTex, clamp(c.rgb, 0.0, 1.0) * _Scale + _Offset).rgb;
#endif
    FRAGCOLOR = c;
})";
    const char* linear = R"(#ifdef VELTO_ES3
uniform highp sampler3D _ClutTex;
#endif
uniform highp float _Scale;
uniform highp float _Offset;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
#ifdef VELTO_ES3
    highp vec3 g = pow(clamp(c.rgb, 0.0, 1.0), vec3(1.0 / 2.2));
    c.rgb = pow(texture(_ClutTex, g * _Scale + _Offset).rgb, vec3(2.2));
#endif
    FRAGCOLOR = c;
})";
    return Make("Hidden/ColorCorrection3DLut", "_ClutTex (\"Lookup\", 3D) = \"\" { }\n", {Body(gamma), Body(linear)});
}

ImageEffectShaderText Ramp()
{
    const char* body = R"(uniform sampler2D _RampTex;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    FRAGCOLOR = vec4(TEX2D(_RampTex, vec2(c.r, 0.5)).r, TEX2D(_RampTex, vec2(c.g, 0.5)).g,
                     TEX2D(_RampTex, vec2(c.b, 0.5)).b, c.a);
})";
    return Make("Hidden/ColorCorrectionRamp", "_RampTex (\"Ramp\", 2D) = \"grey\" { }\n", {Body(body)});
}

// Grayscale: the luminance looked up in the ramp (shifted), the same value in every channel.
ImageEffectShaderText Grayscale()
{
    const char* body = R"(uniform sampler2D _RampTex;
uniform highp float _RampOffset;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float l = clamp(Luminance(c.rgb) + _RampOffset, 0.0, 1.0);
    highp float g = Luminance(TEX2D(_RampTex, vec2(l, 0.5)).rgb);
    FRAGCOLOR = vec4(g, g, g, c.a);
})";
    return Make("Hidden/Grayscale Effect", "_RampTex (\"Ramp\", 2D) = \"white\" { }\n", {Body(body)});
}

// Sepia: the luminance carried by a warm brown tone.
ImageEffectShaderText Sepia()
{
    const char* body = R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float l = Luminance(c.rgb);
    highp vec3 tone = vec3(1.2, 1.0, 0.8) * l;
    FRAGCOLOR = vec4(clamp(tone, 0.0, 1.0), c.a);
})";
    return Make("Hidden/Sepiatone Effect", "", {Body(body)});
}

// Unsharp mask: the difference from the blurred quarter copy, scaled where it passes the threshold.
ImageEffectShaderText ContrastComposite()
{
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
    return Make("Hidden/Contrast Stretch Luminance", "",
                {Body("void main() { highp float l = Luminance(TEX2D(_MainTex, uv).rgb); FRAGCOLOR = vec4(l, l, 0.0, 1.0); }")});
}
ImageEffectShaderText StretchReduction()
{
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
    const char* adapt = R"(uniform highp float _AdaptionSpeed;
void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, vec2(0.5)).rg, 0.0, clamp(_AdaptionSpeed * 0.0333, 0.0, 1.0)); })";
    const char* first = "void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, vec2(0.5)).rg, 0.0, 1.0); }";
    const char* curve = R"(uniform sampler2D _Curve;
uniform highp float _RangeScale;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float l = Luminance(c.rgb);
    highp float mapped = TEX2D(_Curve, vec2(clamp(l * _RangeScale, 0.0, 1.0), 0.5)).r;
    FRAGCOLOR = vec4(c.rgb * (mapped / max(l, 0.0001)), c.a);
})";
    const char* filmic = R"(uniform highp float _ExposureAdjustment;
highp vec3 F(highp vec3 x) { return ((x * (0.15 * x + 0.05) + 0.004) / (x * (0.15 * x + 0.5) + 0.06)) - 0.0667; }
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    FRAGCOLOR = vec4(F(c.rgb * _ExposureAdjustment * 2.0) / F(vec3(11.2)).r, c.a);
})";
    const char* expA = R"(uniform highp float _ExposureAdjustment;
void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(1.0 - exp(-c.rgb * _ExposureAdjustment), c.a); })";
    const char* reinhard = R"(uniform highp float _ExposureAdjustment;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 e = c.rgb * _ExposureAdjustment;
    FRAGCOLOR = vec4(e / (1.0 + e), c.a);
})";
    const char* reduce = R"(void main()
{
    highp vec2 t = _MainTex_TexelSize.xy * 0.5;
    highp vec4 a = TEX2D(_MainTex, uv + vec2(-t.x, -t.y));
    highp vec4 b = TEX2D(_MainTex, uv + vec2(t.x, -t.y));
    highp vec4 c = TEX2D(_MainTex, uv + vec2(-t.x, t.y));
    highp vec4 d = TEX2D(_MainTex, uv + vec2(t.x, t.y));
    FRAGCOLOR = vec4((a.r + b.r + c.r + d.r) * 0.25, max(max(a.g, b.g), max(c.g, d.g)), 0.0, 1.0);
})";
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
    return Make("Hidden/Tonemapper",
                "_SmallTex (\"Adaptation\", 2D) = \"grey\" { }\n_Curve (\"Curve\", 2D) = \"white\" { }\n",
                {Body(adaptive), Body(logDown), Body(adapt, "Blend SrcAlpha OneMinusSrcAlpha\n"), Body(first),
                 Body(curve), Body(filmic), Body(expA), Body(reinhard), Body(reinhard), Body(reduce), Body(autoWhite)});
}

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

// The older depth of field. The circle of confusion (0 sharp, 1 widest) lives in alpha: 3 writes
// the background's from depth into the source, 5 the foreground's beside the colour it is given;
// 6 downsamples, 0 and 4 lay the blurred background and foreground over the source by it, 2 and 1
// show it, 11 picks the bright, contrasting texels that spawn bokeh, 8 adds the bokeh sprites.
const char* const kLegacyDofCurve = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _CurveParams;
highp float Depth01(highp vec2 p) { return 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, p).r + _ZBufferParams.y); }
highp float BackCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float FrontCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
)";

ImageEffectShaderText LegacyDofMain()
{
    const std::string curve = kLegacyDofCurve;
    const std::string writeBack = curve + "void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, BackCoc(Depth01(uv))); }";
    const std::string writeFront = curve + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    FRAGCOLOR = vec4(c.rgb, FrontCoc(Depth01(uv)));
})";
    const char* down = R"(uniform highp vec4 _TexelStep;
void main() { FRAGCOLOR = Box4(_MainTex, uv, _TexelStep.xy * 0.5); })";
    const char* backComposite = R"(uniform sampler2D _BackgroundTap;
uniform sampler2D _MediumTap;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec4 low = TEX2D(_BackgroundTap, uv);
    highp vec4 medium = TEX2D(_MediumTap, uv);
    highp vec3 blurred = mix(medium.rgb, low.rgb, clamp(c.a * 2.0 - 0.5, 0.0, 1.0));
    FRAGCOLOR = vec4(mix(c.rgb, blurred, clamp(c.a * 2.0, 0.0, 1.0)), c.a);
})";
    const char* showBack = R"(void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(mix(c.rgb * 0.5, vec3(1.0, 0.0, 0.0), c.a), 1.0); })";
    const char* frontComposite = R"(uniform sampler2D _ForegroundTap;
uniform highp float _Extrude;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec4 f = TEX2D(_ForegroundTap, uv);
    highp float a = clamp(max(c.a, f.a * _Extrude) * 2.0, 0.0, 1.0);
    FRAGCOLOR = vec4(mix(c.rgb, f.rgb, a), c.a);
})";
    const char* showFront = R"(uniform sampler2D _ForegroundTap;
void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(mix(c.rgb * 0.5, vec3(0.0, 1.0, 0.0), TEX2D(_ForegroundTap, uv).a), 1.0); })";
    const char* spawn = R"(uniform highp vec4 _Threshhold;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec4 around = Box4(_MainTex, uv, _MainTex_TexelSize.xy * 3.0);
    highp float contrast = abs(Luminance(c.rgb) - Luminance(around.rgb));
    highp float keep = step(_Threshhold.y, Luminance(c.rgb)) * step(_Threshhold.x, contrast + 0.5 * step(_Threshhold.y, Luminance(c.rgb)));
    FRAGCOLOR = vec4(c.rgb * keep, keep * c.a);
})";
    return Make("Hidden/LegacyDof/Main",
                "_BackgroundTap (\"Background\", 2D) = \"black\" { }\n_MediumTap (\"Medium\", 2D) = \"black\" { }\n"
                "_ForegroundTap (\"Foreground\", 2D) = \"black\" { }\n",
                {Body(backComposite), Body(showFront), Body(showBack), Body(writeBack, "ColorMask A\n"), Body(frontComposite),
                 Body(writeFront), Body(down), Copy(), Body("void main() { FRAGCOLOR = TEX2D(_MainTex, uv); }", "Blend One One\n"),
                 Copy(), Copy(), Body(spawn)});
}

// Its blurs along _Offsets (in texture units): 0 the background weighted by the circle, 1 and 2
// the foreground spreading its circle outwards, 3 the medium and low copies merged by the circle,
// 4 a plain blur.
ImageEffectShaderText LegacyDofBlur()
{
    const char* back = R"(uniform highp vec4 _Offsets;
void main()
{
    highp vec4 sum = vec4(0.0);
    highp float w = 0.0;
    for (int i = -3; i <= 3; ++i)
    {
        highp vec4 s = TEX2D(_MainTex, uv + _Offsets.xy * float(i));
        highp float k = (4.0 - abs(float(i))) * (s.a + 0.05);
        sum += s * k;
        w += k;
    }
    FRAGCOLOR = sum / w;
})";
    const char* front = R"(uniform highp vec4 _Offsets;
void main()
{
    highp vec4 sum = vec4(0.0);
    highp float spread = 0.0;
    for (int i = -3; i <= 3; ++i)
    {
        highp vec4 s = TEX2D(_MainTex, uv + _Offsets.xy * float(i));
        sum += s * (4.0 - abs(float(i)));
        spread = max(spread, s.a);
    }
    sum /= 16.0;
    FRAGCOLOR = vec4(sum.rgb, max(sum.a, spread * 0.85));
})";
    const char* merge = R"(uniform sampler2D _LowTap;
uniform sampler2D _MediumTap;
void main()
{
    highp vec4 medium = TEX2D(_MediumTap, uv);
    highp vec4 low = TEX2D(_LowTap, uv);
    FRAGCOLOR = vec4(mix(medium.rgb, low.rgb, clamp(medium.a * 1.5, 0.0, 1.0)), max(medium.a, low.a));
})";
    const char* plain = R"(uniform highp vec4 _Offsets;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _Offsets.xy); })";
    return Make("Hidden/LegacyDof/Blur",
                "_LowTap (\"Low\", 2D) = \"black\" { }\n_MediumTap (\"Medium\", 2D) = \"black\" { }\n_ForegroundSource (\"High\", 2D) = \"black\" { }\n",
                {Body(back), Body(front), Body(front), Body(merge), Body(plain)});
}

// One sprite per texel of the spawn texture: each quad's corners share its cell's centre, and the
// vertex stage opens the quad by the texel's strength (a texel of strength 0 draws nothing).
const char* const kBokehVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
IN highp vec4 _glesMultiTexCoord1;
uniform highp sampler2D _Source;
uniform highp vec4 _AspectScale;
OUT highp vec2 uv;
OUT highp vec4 tint;
void main()
{
#ifdef VELTO_ES3
    highp vec4 c = textureLod(_Source, _glesMultiTexCoord1.xy, 0.0);
#else
    highp vec4 c = texture2DLod(_Source, _glesMultiTexCoord1.xy, 0.0);
#endif
    highp float open = step(0.001, c.a);
    highp vec2 corner = (_glesMultiTexCoord0.xy * 2.0 - 1.0) * _AspectScale.xy * open;
    gl_Position = vec4(_glesMultiTexCoord1.xy * 2.0 - 1.0 + corner, 0.0, 1.0);
    uv = _glesMultiTexCoord0.xy;
    tint = c;
})";

ImageEffectShaderText LegacyDofBokeh()
{
    const char* sprite = R"(VARY highp vec4 tint;
uniform highp float _Intensity;
void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, uv).rgb * tint.rgb * _Intensity, 1.0); })";
    return Make("Hidden/LegacyDof/Bokeh", "_Source (\"Spawn\", 2D) = \"black\" { }\n",
                {WithVertex(kBokehVS, sprite, "Blend One One\n")});
}

// The depth-and-normals texture: the view normal in xy (stereographic), linear depth in zw.
const char* const kDepthNormals = R"(uniform highp sampler2D _CameraDepthNormalsTexture;
highp float DecodeDepth(highp vec4 e) { return dot(e.zw, vec2(1.0, 1.0 / 255.0)); }
highp vec3 DecodeNormal(highp vec4 e)
{
    highp vec2 s = e.xy * 2.0 - 1.0;
    highp float g = 2.0 / (dot(s, s) + 1.0);
    return vec3(s * g, g - 1.0);
}
)";

// Ambient occlusion from depth and normals: 0, 1 and 2 occlusion with 8, 14 and 26 samples in the
// hemisphere about the normal (each reflected through the tiled noise), 3 a blur of _Occlusion along
// _BlurStep that keeps to pixels of like depth, 4 the picture darkened by _Occlusion.
ImageEffectShaderText AmbientOcclusion()
{
    const std::string occlusion = std::string(kDepthNormals) + R"(uniform sampler2D _NoiseTexture;
uniform highp vec4 _NoiseTiling;
uniform highp vec4 _OcclusionParams;
uniform highp vec4 _FarCorner;
const int kSamples = SAMPLES;
highp vec3 Kernel(int i)
{
    highp float f = float(i) + 0.5;
    highp float z = fract(f * 0.618034);
    highp float a = f * 2.3999632;
    highp float r = sqrt(1.0 - z * z);
    return vec3(cos(a) * r, sin(a) * r, z) * mix(0.2, 1.0, f / float(kSamples));
}
void main()
{
    highp vec4 centre = TEX2D(_CameraDepthNormalsTexture, uv);
    highp float d = DecodeDepth(centre);
    highp vec3 n = DecodeNormal(centre);
    highp vec3 random = TEX2D(_NoiseTexture, uv * _NoiseTiling.xy).xyz * 2.0 - 1.0;
    highp float scale = _OcclusionParams.x * 0.1 / max(d, 0.0001);
    highp float occ = 0.0;
    for (int i = 0; i < kSamples; ++i)
    {
        highp vec3 dir = Kernel(i);
        if (dot(random, random) > 0.01)
            dir = reflect(dir, normalize(random));
        dir *= sign(dot(dir, n) + 0.0001);
        highp float sd = DecodeDepth(TEX2D(_CameraDepthNormalsTexture, uv + dir.xy * scale * vec2(1.0, _FarCorner.x / max(_FarCorner.y, 0.0001))));
        highp float closer = d - sd;
        occ += step(_OcclusionParams.y, closer) / (1.0 + closer * _OcclusionParams.z * 2.0);
    }
    highp float ao = clamp(1.0 - occ / float(kSamples) * _OcclusionParams.w, 0.0, 1.0);
    FRAGCOLOR = vec4(ao);
})";
    std::string low = occlusion, medium = occlusion, high = occlusion;
    low.replace(low.find("SAMPLES"), 7, "8");
    medium.replace(medium.find("SAMPLES"), 7, "14");
    high.replace(high.find("SAMPLES"), 7, "26");
    const std::string blur = std::string(kDepthNormals) + R"(uniform sampler2D _Occlusion;
uniform highp vec4 _BlurStep;
void main()
{
    highp float d = DecodeDepth(TEX2D(_CameraDepthNormalsTexture, uv));
    highp float sum = 0.0;
    highp float w = 0.0;
    for (int i = -4; i <= 4; ++i)
    {
        highp vec2 p = uv + _BlurStep.xy * float(i) * 0.5;
        highp float sd = DecodeDepth(TEX2D(_CameraDepthNormalsTexture, p));
        highp float k = (5.0 - abs(float(i))) * step(abs(sd - d), 0.05);
        sum += TEX2D(_Occlusion, p).r * k;
        w += k;
    }
    FRAGCOLOR = vec4(w > 0.0 ? sum / w : TEX2D(_Occlusion, uv).r);
})";
    const char* composite = R"(uniform sampler2D _Occlusion;
void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(c.rgb * TEX2D(_Occlusion, uv).r, c.a); })";
    return Make("Hidden/AmbientOcclusion", "_NoiseTexture (\"Noise\", 2D) = \"grey\" { }\n_Occlusion (\"Occlusion\", 2D) = \"white\" { }\n",
                {Body(low), Body(medium), Body(high), Body(blur), Body(composite)});
}

// Obscurance from depth and the projection: 0 obscurance by the view positions around the pixel
// (rebuilt through _ProjectionInfo) in a disc of _Radius, 1 a blur along _BlurAxis, 2 the picture darkened by
// _ObscuranceTex, 4 the upsample of a downsampled result; 3 copies.
ImageEffectShaderText AmbientObscurance()
{
    const char* obscurance = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionInfo;
uniform highp float _Radius;
uniform highp float _RadiusSquared;
uniform highp float _Intensity;
highp vec3 ViewPosition(highp vec2 p)
{
    highp float z = 1.0 / (_ZBufferParams.z * TEX2D(_CameraDepthTexture, p).r + _ZBufferParams.w);
    highp vec2 pixel = p / _MainTex_TexelSize.xy;
    return vec3((pixel * _ProjectionInfo.xy + _ProjectionInfo.zw) * z, z);
}
void main()
{
    highp vec3 c = ViewPosition(uv);
    highp vec3 dx = ViewPosition(uv + vec2(_MainTex_TexelSize.x, 0.0)) - c;
    highp vec3 dy = ViewPosition(uv + vec2(0.0, _MainTex_TexelSize.y)) - c;
    highp vec3 n = normalize(cross(dy, dx) + vec3(0.0, 0.0, 0.0001));
    n *= -sign(n.z + 0.0001);
    highp vec2 screenRadius = _Radius / max(c.z, 0.0001) / max(abs(_ProjectionInfo.y), 0.000001) * _MainTex_TexelSize.xy;
    highp float sum = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        highp float f = (float(i) + 0.5) / 12.0;
        highp float a = float(i) * 2.3999632;
        highp vec2 offset = vec2(cos(a), sin(a)) * f * screenRadius;
        highp vec3 v = ViewPosition(uv + offset) - c;
        highp float vv = dot(v, v);
        highp float vn = dot(v, n);
        highp float f2 = max(_RadiusSquared - vv, 0.0);
        sum += f2 * f2 * f2 * max((vn - 0.01 * c.z) / (vv + 0.01), 0.0);
    }
    highp float r4 = max(_RadiusSquared * _RadiusSquared * _RadiusSquared, 0.0001);
    highp float ao = clamp(1.0 - sum * _Intensity * 5.0 / (r4 * 12.0), 0.0, 1.0);
    FRAGCOLOR = vec4(ao);
})";
    const char* blur = R"(uniform highp vec4 _BlurAxis;
uniform highp float _BlurDistance;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _BlurAxis.xy * _MainTex_TexelSize.xy * _BlurDistance * 0.5); })";
    const char* composite = R"(uniform sampler2D _ObscuranceTex;
void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(c.rgb * TEX2D(_ObscuranceTex, uv).r, c.a); })";
    return Make("Hidden/AmbientObscurance", "_ObscuranceTex (\"Obscurance\", 2D) = \"white\" { }\n",
                {Body(obscurance), Body(blur), Body(composite), Copy(), Copy()});
}

// Crease shading: the depth copied into colour, a blur of it along _Offsets, and the picture
// darkened where the sharp depth lies behind the blurred one.
ImageEffectShaderText CreaseDepthFetch()
{
    return Make("Hidden/Crease/DepthCopy", "", {Body(R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
void main() { highp float d = 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, uv).r + _ZBufferParams.y); FRAGCOLOR = vec4(d); })")});
}
ImageEffectShaderText CreaseBlur()
{
    return Make("Hidden/Crease/Blur", "", {Body(R"(uniform highp vec4 _Offsets;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _Offsets.xy * 2.0); })")});
}
ImageEffectShaderText CreaseApply()
{
    return Make("Hidden/Crease/Apply", "_FullDepth (\"Depth\", 2D) = \"white\" { }\n_HalfDepth (\"Low depth\", 2D) = \"white\" { }\n",
                {Body(R"(uniform sampler2D _FullDepth;
uniform sampler2D _HalfDepth;
uniform highp float _Intensity;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float crease = max(TEX2D(_FullDepth, uv).r - TEX2D(_HalfDepth, uv).r, 0.0);
    FRAGCOLOR = vec4(c.rgb * (1.0 - clamp(crease * _Intensity * 10.0, 0.0, 1.0)), c.a);
})")});
}

// Camera motion blur. Velocities are in texture units, signed, in a half-float target: 0 from
// depth through _ToPrevious, 1 shows them, 2 the largest in each tile of _MaxRadius texels, 3 the
// largest around each tile, 4 and 7 gather along the neighbourhood's velocity (7 weighting a disc),
// 5 along the pixel's own, 6 along the camera's blur direction.
const char* const kMotionCommon = R"(uniform sampler2D _VelocityTex;
uniform sampler2D _NeighbourMaxTex;
uniform highp float _MaxVelocity;
uniform highp float _MaxRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftDepth;
highp vec4 Gather(highp vec2 p, highp vec2 v, bool disc)
{
    highp vec4 sum = TEX2D(_MainTex, p);
    highp float w = 1.0;
    for (int i = 1; i <= 12; ++i)
    {
        highp float t = float(i) / 12.0 - 0.5 + _Jitter * 0.0;
        highp float k = disc ? 1.0 - abs(t) : 1.0;
        sum += TEX2D(_MainTex, p + v * t) * k;
        w += k;
    }
    return sum / w;
}
)";

ImageEffectShaderText CameraMotionBlur()
{
    const char* velocity = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp mat4 _ToPrevious;
uniform highp float _MaxVelocity;
uniform highp float _VelocityScale;
void main()
{
    highp float d = TEX2D(_CameraDepthTexture, uv).r;
    highp vec4 clip = vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    highp vec4 previous = _ToPrevious * clip;
    highp vec2 v = (clip.xy - previous.xy / max(abs(previous.w), 0.00001) * sign(previous.w)) * 0.5 * _VelocityScale;
    highp float limit = _MaxVelocity * _MainTex_TexelSize.x;
    highp float len = length(v);
    if (len > limit)
        v *= limit / len;
    FRAGCOLOR = vec4(v, 0.0, 1.0);
})";
    const char* show = R"(uniform highp float _VelocityDisplayScale;
void main() { FRAGCOLOR = vec4(abs(TEX2D(_MainTex, uv).rg) * _VelocityDisplayScale * 50.0, 0.0, 1.0); })";
    const char* tileMax = R"(uniform highp float _MaxRadius;
void main()
{
    highp vec2 texel = _MainTex_TexelSize.xy;
    highp vec2 start = uv - texel * (_MaxRadius * 0.5 - 0.5) * vec2(1.0);
    highp vec2 best = vec2(0.0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            if (float(x) >= _MaxRadius || float(y) >= _MaxRadius)
                continue;
            highp vec2 v = TEX2D(_MainTex, start + texel * vec2(float(x), float(y))).rg;
            if (dot(v, v) > dot(best, best))
                best = v;
        }
    FRAGCOLOR = vec4(best, 0.0, 1.0);
})";
    const char* neighbourMax = R"(void main()
{
    highp vec2 best = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            highp vec2 v = TEX2D(_MainTex, uv + _MainTex_TexelSize.xy * vec2(float(x), float(y))).rg;
            if (dot(v, v) > dot(best, best))
                best = v;
        }
    FRAGCOLOR = vec4(best, 0.0, 1.0);
})";
    const std::string common = kMotionCommon;
    const std::string reconstruct = common + R"(void main()
{
    highp vec2 v = TEX2D(_NeighbourMaxTex, uv).rg;
    if (length(v) < _MinVelocity * _MainTex_TexelSize.x) { FRAGCOLOR = TEX2D(_MainTex, uv); return; }
    FRAGCOLOR = Gather(uv, v, false);
})";
    const std::string disc = common + R"(void main()
{
    highp vec2 v = TEX2D(_NeighbourMaxTex, uv).rg;
    if (length(v) < _MinVelocity * _MainTex_TexelSize.x) { FRAGCOLOR = TEX2D(_MainTex, uv); return; }
    FRAGCOLOR = Gather(uv, v, true);
})";
    const std::string local = common + R"(void main() { FRAGCOLOR = Gather(uv, TEX2D(_VelocityTex, uv).rg, false); })";
    const std::string camera = common + R"(uniform highp vec4 _BlurDirection;
void main()
{
    highp vec2 v = (_BlurDirection.yx * vec2(1.0, -1.0) + (uv - 0.5) * _BlurDirection.w) * _MainTex_TexelSize.xy * _VelocityScale;
    FRAGCOLOR = Gather(uv, v, false);
})";
    return Make("Hidden/CameraMotionBlur",
                "_VelocityTex (\"Velocity\", 2D) = \"black\" { }\n_NeighbourMaxTex (\"Neighbour max\", 2D) = \"black\" { }\n"
                "_TileMaxTex (\"Tile max\", 2D) = \"black\" { }\n",
                {Body(velocity), Body(show), Body(tileMax), Body(neighbourMax), Body(reconstruct), Body(local), Body(camera), Body(disc)});
}

// The compute reconstruction of camera motion blur, for OpenGL ES 3.1 devices: 0 the largest
// velocity of each tile of _MaxRadius texels, gathered two by two (the tile is as large as the
// stored limit: it is not held to the tiles of the other filters); 1 the largest around each
// tile; 2 the reconstruction: samples along the neighbourhood's velocity, each weighted by which
// of the two points lies in front (soft depth) and whose motion reaches the other.
ImageEffectShaderText CameraMotionBlurCompute()
{
    const char* tileMax = R"(uniform highp float _MaxRadius;
void main()
{
    highp int k = max(int(_MaxRadius), 1);
    highp ivec2 origin = ivec2(gl_FragCoord.xy) * k;
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    // A gather's texels in its component order, from the one at the sample point's lower left.
    const ivec2 kCorner[4] = ivec2[4](ivec2(0, 1), ivec2(1, 1), ivec2(1, 0), ivec2(0, 0));
    highp vec2 best = vec2(0.0);
    for (int y = 0; y < k; y += 2)
        for (int x = 0; x < k; x += 2)
        {
            highp vec2 p = (vec2(origin + ivec2(x, y)) + 1.0) * texel;
            highp vec4 r = textureGather(_MainTex, p, 0), g = textureGather(_MainTex, p, 1);
            for (int i = 0; i < 4; ++i)
            {
                if (x + kCorner[i].x >= k || y + kCorner[i].y >= k)
                    continue;
                highp vec2 v = vec2(r[i], g[i]);
                if (dot(v, v) > dot(best, best))
                    best = v;
            }
        }
    FRAGCOLOR = vec4(best, 0.0, 1.0);
})";
    const char* neighbourMax = R"(void main()
{
    highp ivec2 last = textureSize(_MainTex, 0) - 1;
    highp ivec2 at = ivec2(gl_FragCoord.xy);
    highp vec2 best = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            highp vec2 v = texelFetch(_MainTex, clamp(at + ivec2(x, y), ivec2(0), last), 0).rg;
            if (dot(v, v) > dot(best, best))
                best = v;
        }
    FRAGCOLOR = vec4(best, 0.0, 1.0);
})";
    const char* reconstruct = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform sampler2D _VelocityTex;
uniform sampler2D _NeighbourMaxTex;
uniform sampler2D _NoiseTex;
uniform highp float _MaxRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftDepth;
const int kSamples = 16;
highp float Depth(highp vec2 p) { return 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, p).r + _ZBufferParams.y); }
// 1 while a lies no further than b, falling to 0 over the soft depth behind it.
highp float NotBehind(highp float a, highp float b) { return clamp(1.0 - (a - b) / _SoftDepth, 0.0, 1.0); }
highp float Cone(highp float distance, highp float reach) { return clamp(1.0 - distance / reach, 0.0, 1.0); }
highp float Cylinder(highp float distance, highp float reach) { return 1.0 - smoothstep(0.95 * reach, 1.05 * reach, distance); }
void main()
{
    highp vec2 pixels = vec2(textureSize(_MainTex, 0));
    highp vec4 centre = TEX2D(_MainTex, uv);
    // Velocities are in texture units: in pixels of the picture here.
    highp vec2 neighbourhood = TEX2D(_NeighbourMaxTex, uv).rg * pixels;
    highp float reach = length(neighbourhood);
    if (reach < max(_MinVelocity, 0.5))
    {
        FRAGCOLOR = centre;
        return;
    }
    highp float own = max(length(TEX2D(_VelocityTex, uv).rg * pixels), 0.5);
    highp float depth = Depth(uv);
    highp ivec2 noiseSize = max(textureSize(_NoiseTex, 0), ivec2(1));
    highp float jitter = (texelFetch(_NoiseTex, ivec2(gl_FragCoord.xy) % noiseSize, 0).r - 0.5) * _Jitter;
    highp float total = 1.0 / own;
    highp vec4 sum = centre * total;
    for (int i = 0; i < kSamples; ++i)
    {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + jitter) / float(kSamples));
        highp vec2 offset = neighbourhood * t;
        highp vec2 p = uv + offset / pixels;
        highp float distance = length(offset);
        highp float other = max(length(TEX2D(_VelocityTex, p).rg * pixels), 0.5);
        highp float otherDepth = Depth(p);
        highp float w = NotBehind(otherDepth, depth) * Cone(distance, other) + NotBehind(depth, otherDepth) * Cone(distance, own) +
                        Cylinder(distance, other) * Cylinder(distance, own) * 2.0;
        sum += TEX2D(_MainTex, p) * w;
        total += w;
    }
    FRAGCOLOR = sum / total;
})";
    return MakeComputeClass("Hidden/CameraMotionBlur/Compute",
                            "_VelocityTex (\"Velocity\", 2D) = \"black\" { }\n_NeighbourMaxTex (\"Neighbour max\", 2D) = \"black\" { }\n"
                            "_NoiseTex (\"Noise\", 2D) = \"grey\" { }\n",
                            {Body(tileMax), Body(neighbourMax), Body(reconstruct)});
}

// What the velocity camera draws over the cleared layers: no motion.
ImageEffectShaderText VelocityClear()
{
    return Make("Hidden/CameraMotionBlur/VelocityClear", "", {Body("void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, 1.0); }")});
}

// Accumulation: the frame blended over the kept picture by _Accumulation (its share).
ImageEffectShaderText AccumulationBlur()
{
    return Make("Hidden/AccumulationBlur", "",
                {Body(R"(uniform highp float _Accumulation;
void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, uv).rgb, _Accumulation); })", "Blend SrcAlpha OneMinusSrcAlpha\n")});
}

// Film grain. The grid's quads carry a random place in the noise in their first coordinates and
// their own 0..1 in the second, which _NoiseTiling (per channel, 64 a whole noise texture across a
// tile) scales from there; they lie over the screen in 0..1, where the picture is read: 0 lays the grain straight over the
// picture, 2 draws only the grain (into a smaller target), 1 lays that softened grain over it.
const char* const kGrainVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
IN highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 uv;
OUT highp vec2 screen;
OUT highp vec2 tile;
void main()
{
    gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xy, 0.0, 1.0);
    uv = _glesMultiTexCoord0.xy;
    screen = _glesVertex.xy;
    tile = _glesMultiTexCoord1.xy;
})";

// The tiled grain of the grid's quads.
const char* const kGrainTiles = R"(uniform highp vec4 _NoiseTiling;
VARY highp vec2 screen;
VARY highp vec2 tile;
highp vec3 TiledNoise()
{
    highp vec3 t = _NoiseTiling.xyz / 64.0;
    return vec3(TEX2D(_NoiseTex, uv + tile * t.x).r, TEX2D(_NoiseTex, uv + tile * t.y).g, TEX2D(_NoiseTex, uv + tile * t.z).b);
}
)";

const char* const kGrainCommon = R"(uniform sampler2D _NoiseTex;
uniform highp vec4 _ChannelIntensity;
uniform highp vec4 _MidGrey;
uniform highp vec4 _NoiseAmount;
// How much grain a tone takes: the dark intensity below the mid grey, the bright one above.
highp float GrainAmount(highp float lum)
{
    highp float dark = clamp(1.0 - lum * _MidGrey.y, 0.0, 1.0) * step(lum, _MidGrey.x);
    highp float bright = clamp((lum - _MidGrey.x) * _MidGrey.y, 0.0, 1.0);
    return _NoiseAmount.x + dark * (_NoiseAmount.y - _NoiseAmount.x) + bright * (_NoiseAmount.z - _NoiseAmount.x);
}
highp vec3 Grained(highp vec3 c, highp vec3 noise)
{
    return clamp(c + (noise - 0.5) * _ChannelIntensity.rgb * GrainAmount(Luminance(c)), 0.0, 1.0);
}
)";

ImageEffectShaderText NoiseAndGrain()
{
    const std::string common = kGrainCommon;
    static const std::string direct = common + kGrainTiles + R"(void main() { highp vec4 c = TEX2D(_MainTex, screen); FRAGCOLOR = vec4(Grained(c.rgb, TiledNoise()), c.a); })";
    static const std::string soft = common + R"(void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(Grained(c.rgb, TEX2D(_NoiseTex, uv).rgb), c.a); })";
    static const std::string only = common + kGrainTiles + R"(void main() { FRAGCOLOR = vec4(TiledNoise(), 1.0); })";
    return Make("Hidden/NoiseAndGrain", "_NoiseTex (\"Noise\", 2D) = \"grey\" { }\n",
                {WithVertex(kGrainVS, direct.c_str()), Body(soft), WithVertex(kGrainVS, only.c_str())});
}

// The compute grain, for OpenGL ES 3.1 devices: each pixel reads its own texel of the noise,
// moved every frame by a hash of _DynamicFrame (bit reversal spreads neighbouring frames apart)
// and by its tile's random place, instead of tiling the texture over the quad. 0 colour and 1 grey
// grain over the picture; 2 colour and 3 grey grain only (the softened target); 4 the softened
// grain over the picture.
const char* const kPixelNoise = R"(uniform highp float _DynamicFrame;
VARY highp vec2 screen;
VARY highp vec2 tile;
highp ivec2 Wrapped(highp ivec2 p, highp ivec2 size) { return ((p % size) + size) % size; }
highp vec3 PixelNoise(bool grey)
{
    highp ivec2 size = max(textureSize(_NoiseTex, 0), ivec2(1));
    highp uint h = bitfieldReverse(uint(_DynamicFrame) * 2654435761u);
    highp ivec2 p = ivec2(gl_FragCoord.xy) + ivec2(uv * vec2(size)) + ivec2(int(h & 0xFFFFu), int(h >> 16u));
    highp float r = texelFetch(_NoiseTex, Wrapped(p, size), 0).r;
    if (grey)
        return vec3(r);
    return vec3(r, texelFetch(_NoiseTex, Wrapped(p + ivec2(17, 31), size), 0).g,
                texelFetch(_NoiseTex, Wrapped(p + ivec2(41, 7), size), 0).b);
}
)";

ImageEffectShaderText NoiseAndGrainCompute()
{
    const std::string common = std::string(kGrainCommon) + kPixelNoise;
    static const std::string colour = common + R"(void main() { highp vec4 c = TEX2D(_MainTex, screen); FRAGCOLOR = vec4(Grained(c.rgb, PixelNoise(false)), c.a); })";
    static const std::string grey = common + R"(void main() { highp vec4 c = TEX2D(_MainTex, screen); FRAGCOLOR = vec4(Grained(c.rgb, PixelNoise(true)), c.a); })";
    static const std::string colourOnly = common + R"(void main() { FRAGCOLOR = vec4(PixelNoise(false), 1.0); })";
    static const std::string greyOnly = common + R"(void main() { FRAGCOLOR = vec4(PixelNoise(true), 1.0); })";
    static const std::string soft = std::string(kGrainCommon) +
                                    R"(void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(Grained(c.rgb, TEX2D(_NoiseTex, uv).rgb), c.a); })";
    return MakeComputeClass("Hidden/NoiseAndGrain/Compute", "_NoiseTex (\"Noise\", 2D) = \"grey\" { }\n",
                            {WithVertex(kGrainVS, colour.c_str()), WithVertex(kGrainVS, grey.c_str()),
                             WithVertex(kGrainVS, colourOnly.c_str()), WithVertex(kGrainVS, greyOnly.c_str()), Body(soft)});
}

// Grain and scratches from two tiled textures at offsets: the RGB one grey, the YUV one coloured
// grain in the chroma as well.
const char* const kScratchCommon = R"(uniform sampler2D _GrainTex;
uniform sampler2D _ScratchTex;
uniform highp vec4 _GrainOffsetScale;
uniform highp vec4 _ScratchOffsetScale;
uniform highp vec4 _Intensity;
)";
ImageEffectShaderText NoiseRgb()
{
    static const std::string body = std::string(kScratchCommon) + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float g = TEX2D(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).r - 0.5;
    highp float s = TEX2D(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r - 0.5;
    FRAGCOLOR = vec4(clamp(c.rgb + vec3(g * _Intensity.x + s * _Intensity.y), 0.0, 1.0), c.a);
})";
    return Make("Hidden/NoiseAndScratches/RGB", "_GrainTex (\"Grain\", 2D) = \"grey\" { }\n_ScratchTex (\"Scratch\", 2D) = \"grey\" { }\n",
                {Body(body)});
}
ImageEffectShaderText NoiseYuv()
{
    static const std::string body = std::string(kScratchCommon) + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 g = TEX2D(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).rgb - 0.5;
    highp float s = TEX2D(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r - 0.5;
    highp float y = Luminance(c.rgb) + g.r * _Intensity.x + s * _Intensity.y;
    highp vec2 chroma = vec2(c.b - Luminance(c.rgb), c.r - Luminance(c.rgb)) + g.gb * _Intensity.x * 0.5;
    highp vec3 rgb = vec3(y + chroma.y, 0.0, y + chroma.x);
    rgb.g = (y - kLum.r * rgb.r - kLum.b * rgb.b) / kLum.g;
    FRAGCOLOR = vec4(clamp(rgb, 0.0, 1.0), c.a);
})";
    return Make("Hidden/NoiseAndScratches/YUV", "_GrainTex (\"Grain\", 2D) = \"grey\" { }\n_ScratchTex (\"Scratch\", 2D) = \"grey\" { }\n",
                {Body(body)});
}

// The overlay's five blends by pass: 0 added, 1 screen, 2 multiplied, 3 overlay, 4 laid over by
// its alpha; each by _Intensity.
ImageEffectShaderText BlendModesOverlay()
{
    const std::string head = R"(uniform sampler2D _Overlay;
uniform highp vec4 _OverlayTransform;
uniform highp float _Intensity;
highp vec4 OverlayAt(highp vec2 p) { return TEX2D(_Overlay, vec2(dot(p, _OverlayTransform.xy), dot(p, _OverlayTransform.zw))); }
)";
    static const std::string add = head + "void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(clamp(c.rgb + OverlayAt(uv).rgb * _Intensity, 0.0, 1.0), c.a); }";
    static const std::string screen = head + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 o = OverlayAt(uv).rgb * _Intensity;
    FRAGCOLOR = vec4(1.0 - (1.0 - c.rgb) * (1.0 - clamp(o, 0.0, 1.0)), c.a);
})";
    static const std::string multiply = head + "void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(c.rgb * mix(vec3(1.0), OverlayAt(uv).rgb, clamp(_Intensity, 0.0, 1.0)), c.a); }";
    static const std::string overlay = head + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 o = OverlayAt(uv).rgb;
    highp vec3 low = 2.0 * c.rgb * o;
    highp vec3 high = 1.0 - 2.0 * (1.0 - c.rgb) * (1.0 - o);
    highp vec3 mixed = mix(low, high, step(0.5, c.rgb));
    FRAGCOLOR = vec4(mix(c.rgb, mixed, clamp(_Intensity, 0.0, 1.0)), c.a);
})";
    static const std::string alpha = head + "void main() { highp vec4 c = TEX2D(_MainTex, uv); highp vec4 o = OverlayAt(uv); FRAGCOLOR = vec4(mix(c.rgb, o.rgb, clamp(o.a * _Intensity, 0.0, 1.0)), c.a); }";
    return Make("Hidden/BlendModesOverlay", "_Overlay (\"Overlay\", 2D) = \"grey\" { }\n",
                {Body(add), Body(screen), Body(multiply), Body(overlay), Body(alpha)});
}

// Global fog: each corner of the quad takes its far-plane ray from the row of _FrustumRays its z
// names; the pixel's world position is the camera's plus the ray times its linear depth. 0 both
// fogs, 1 distance fog (the scene's mode and density, pushed out by _DistanceFog.x), 2 height fog
// (the scene's density over the part of the view ray below _HeightFog.x).
const char* const kFogVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _FrustumRays;
OUT highp vec2 uv;
OUT highp vec3 ray;
#define ROW(i) vec3(_FrustumRays[0][i], _FrustumRays[1][i], _FrustumRays[2][i])
void main()
{
    gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xy, 0.0, 1.0);
    uv = _glesMultiTexCoord0.xy;
    highp float z = _glesVertex.z;
    ray = z < 0.5 ? ROW(0) : z < 1.5 ? ROW(1) : z < 2.5 ? ROW(2) : ROW(3);
})";

const char* const kFogCommon = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _CameraPosition;
uniform highp vec4 _HeightFog;
uniform highp vec4 _DistanceFog;
uniform highp vec4 _SceneFog;
uniform highp vec4 _SceneFogKind;
uniform highp vec4 velto_FogColor;
VARY highp vec3 ray;
highp vec3 ViewRay() { return ray / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, uv).r + _ZBufferParams.y); }
highp float DistanceFog(highp vec3 v)
{
    highp float d = max(length(v) + _DistanceFog.x, 0.0);
    highp float kind = _SceneFogKind.x;
    highp float seen = kind < 1.5 ? clamp(d * _SceneFog.z + _SceneFog.w, 0.0, 1.0)
                     : kind < 2.5 ? exp2(-_SceneFog.y * d)
                                  : exp2(-(_SceneFog.x * d) * (_SceneFog.x * d));
    return 1.0 - seen;
}
highp float HeightFog(highp vec3 v)
{
    highp float c = _HeightFog.y;
    highp float q = _CameraPosition.y + v.y - _HeightFog.x;
    highp float below = c <= 0.0 && q <= 0.0 ? 1.0 : c > 0.0 && q > 0.0 ? 0.0 : (c <= 0.0 ? -c : -q) / max(abs(c - q), 0.00001);
    return 1.0 - exp2(-_SceneFog.y * length(v) * below * (1.0 + _HeightFog.w));
}
highp vec4 Fogged(highp float amount)
{
    highp vec4 c = TEX2D(_MainTex, uv);
    return vec4(mix(c.rgb, velto_FogColor.rgb, clamp(amount, 0.0, 1.0)), c.a);
}
)";

ImageEffectShaderText GlobalFog()
{
    static const std::string both = std::string(kFogCommon) + R"(void main()
{
    highp vec3 v = ViewRay();
    FRAGCOLOR = Fogged(1.0 - (1.0 - DistanceFog(v)) * (1.0 - HeightFog(v)));
})";
    static const std::string distance = std::string(kFogCommon) + "void main() { FRAGCOLOR = Fogged(DistanceFog(ViewRay())); }";
    static const std::string height = std::string(kFogCommon) + "void main() { FRAGCOLOR = Fogged(HeightFog(ViewRay())); }";
    return Make("Hidden/GlobalFog", "", {WithVertex(kFogVS, both.c_str()), WithVertex(kFogVS, distance.c_str()),
                                          WithVertex(kFogVS, height.c_str())});
}

// Sun shafts: 2 (from depth) and 3 (from a skybox picture) keep the far, bright pixels near the
// sun; 1 blurs each pixel towards it, so the shafts stream outwards from bright texels; 0 lays
// the shafts over the picture by a screen blend, 4 adds them.
ImageEffectShaderText SunShafts()
{
    const char* composite = R"(uniform sampler2D _Shafts;
uniform highp vec4 _ShaftColor;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 s = clamp(TEX2D(_Shafts, uv).rgb * _ShaftColor.rgb, 0.0, 1.0);
    FRAGCOLOR = vec4(1.0 - (1.0 - c.rgb) * (1.0 - s), c.a);
})";
    const char* add = R"(uniform sampler2D _Shafts;
uniform highp vec4 _ShaftColor;
void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(c.rgb + TEX2D(_Shafts, uv).rgb * _ShaftColor.rgb, c.a); })";
    const char* radial = R"(uniform highp vec4 _RadialStep;
uniform highp vec4 _SunScreen;
void main()
{
    highp vec2 step = (_SunScreen.xy - uv) * _RadialStep.xy * 4.0;
    highp vec4 sum = vec4(0.0);
    for (int i = 0; i < 6; ++i)
        sum += TEX2D(_MainTex, uv + step * float(i));
    FRAGCOLOR = sum / 6.0;
})";
    const char* bright = R"(uniform highp vec4 _SunScreen;
uniform highp vec4 _BrightThreshold;
highp vec4 Bright(highp vec3 c, highp float far)
{
    highp vec2 d = uv - _SunScreen.xy;
    highp float near = clamp(_SunScreen.w - length(d), 0.0, 1.0) / max(_SunScreen.w, 0.0001);
    highp float over = clamp(dot(max(c - _BrightThreshold.rgb, 0.0), vec3(1.0)), 0.0, 1.0);
    return vec4(vec3(over * near * far), 1.0);
}
)";
    static const std::string fromDepth = std::string(bright) + R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
void main()
{
    highp float d = 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    FRAGCOLOR = Bright(TEX2D(_MainTex, uv).rgb, step(0.99, d));
})";
    static const std::string fromSky = std::string(bright) + R"(uniform sampler2D _SkyTex;
void main()
{
    highp vec3 c = TEX2D(_MainTex, uv).rgb;
    highp vec3 sky = TEX2D(_SkyTex, uv).rgb;
    FRAGCOLOR = Bright(c, 1.0 - clamp(length(c - sky) * 8.0, 0.0, 1.0));
})";
    return Make("Hidden/SunShafts", "_Shafts (\"Shafts\", 2D) = \"black\" { }\n_SkyTex (\"Sky\", 2D) = \"black\" { }\n",
                {Body(composite), Body(radial), Body(fromDepth), Body(fromSky), Body(add)});
}

ImageEffectShaderText SimpleClear()
{
    return Make("Hidden/SimpleClear", "", {Body("void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, 0.0); }")});
}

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

ImageEffectShaderText EdgeDetect()
{
    const std::string common = std::string(kEdgeCommon);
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
    static const std::string colour = common + R"(void main()
{
    highp float l = Luminance(TEX2D(_MainTex, uv).rgb);
    highp float edge = 0.0;
    for (int i = 4; i < 8; ++i)
        edge = max(edge, abs(Luminance(TEX2D(_MainTex, uv + Tap(i)).rgb) - l));
    FRAGCOLOR = Outlined(step(_Threshold, edge));
})";
    auto withTaps = [](std::string body, const char* taps) {
        body.replace(body.find("TAPS"), 4, taps);
        return body;
    };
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

ImageEffectShaderText AaFilter(const char* name, const char* body)
{
    return Make(name, "", {Body(std::string(kAaCommon) + body)});
}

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

ImageEffectShaderText AaTwoPass()
{
    const char* edges = R"(void main()
{
    highp vec2 t = _MainTex_TexelSize.xy;
    highp float c = L(uv);
    highp float d = max(max(abs(L(uv + vec2(t.x, 0.0)) - c), abs(L(uv - vec2(t.x, 0.0)) - c)),
                        max(abs(L(uv + vec2(0.0, t.y)) - c), abs(L(uv - vec2(0.0, t.y)) - c)));
    FRAGCOLOR = vec4(TEX2D(_MainTex, uv).rgb, d);
})";
    const char* soft = "void main() { FRAGCOLOR = vec4(EdgeBlend(0.05, 0.125, 2.0, 1.0).rgb, 1.0); }";
    const char* sharp = "void main() { FRAGCOLOR = vec4(EdgeBlend(0.05, 0.125, 4.0, 1.0).rgb, 1.0); }";
    return Make("Hidden/Antialiasing/TwoPass", "",
                {Body(std::string(kAaCommon) + edges), Body(std::string(kAaCommon) + soft), Body(std::string(kAaCommon) + sharp)});
}

// Fisheye: each side's texture coordinate pushed out by the square of the other's distance from
// the middle, so straight lines bow towards the edges.
ImageEffectShaderText Fisheye()
{
    return Make("Hidden/Fisheye", "", {Body(R"(uniform highp vec4 _WarpIntensity;
void main()
{
    highp vec2 c = (uv - 0.5) * 2.0;
    highp vec2 off = vec2(c.y * c.y, c.x * c.x) * c * _WarpIntensity.xy;
    FRAGCOLOR = TEX2D(_MainTex, uv - off * 0.5);
})")});
}

// Twirl and vortex inside an ellipse about the centre: the twirl turns by the rotation matrix
// scaled down towards the rim, the vortex by the angle falling off with the square of distance.
const char* const kDistortionCommon = R"(uniform highp mat4 _RotationMatrix;
uniform highp vec4 _CenterRadius;
uniform highp float _Angle;
)";
ImageEffectShaderText TwirlShader()
{
    return Make("Hidden/Twirl", "", {Body(std::string(kDistortionCommon) + R"(void main()
{
    highp vec2 d = (uv - _CenterRadius.xy) / max(_CenterRadius.zw, vec2(0.0001));
    highp float t = clamp(1.0 - length(d), 0.0, 1.0);
    highp vec2 turned = (_RotationMatrix * vec4(d, 0.0, 0.0)).xy;
    FRAGCOLOR = TEX2D(_MainTex, _CenterRadius.xy + mix(d, turned, t) * _CenterRadius.zw);
})")});
}
ImageEffectShaderText VortexShader()
{
    return Make("Hidden/Vortex", "", {Body(std::string(kDistortionCommon) + R"(void main()
{
    highp vec2 d = (uv - _CenterRadius.xy) / max(_CenterRadius.zw, vec2(0.0001));
    highp float t = clamp(1.0 - dot(d, d), 0.0, 1.0);
    highp float a = _Angle * t * t;
    highp vec2 turned = vec2(cos(a) * d.x - sin(a) * d.y, sin(a) * d.x + cos(a) * d.y);
    FRAGCOLOR = TEX2D(_MainTex, _CenterRadius.xy + turned * _CenterRadius.zw);
})")});
}

// Vignetting: 0 darkens towards the corners by _Intensity and mixes in the blurred copy there by
// _Blur. Its blur and the colour fringes: 0 copies (the blur's downsample), 1 shifts red and blue
// apart towards the edges by _Lateral, 2 does so also by _Axial around each pixel, weighted by
// luminance through _LumaFactor.
ImageEffectShaderText VignetteDarken()
{
    return Make("Hidden/Vignette/Darken", "_BlurredTex (\"Blurred\", 2D) = \"black\" { }\n", {Body(R"(uniform sampler2D _BlurredTex;
uniform highp float _Intensity;
uniform highp float _Blur;
void main()
{
    highp vec2 c = (uv - 0.5) * 2.0;
    highp float r = dot(c, c) * 0.5;
    highp vec4 colour = TEX2D(_MainTex, uv);
    highp vec3 blurred = mix(colour.rgb, TEX2D(_BlurredTex, uv).rgb, clamp(r * _Blur * 2.0, 0.0, 1.0));
    FRAGCOLOR = vec4(blurred * (1.0 - clamp(r * _Intensity * 2.0, 0.0, 1.0)), colour.a);
})")});
}
ImageEffectShaderText VignetteBlur()
{
    return Make("Hidden/Vignette/Blur", "", {Body(R"(uniform highp vec4 _Offsets;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _Offsets.xy * 2.0); })")});
}
ImageEffectShaderText VignetteAberration()
{
    const char* simple = R"(uniform highp float _Lateral;
uniform highp vec4 _FringeDistance;
void main()
{
    highp vec2 c = (uv - 0.5) * 2.0;
    highp vec2 shift = c * dot(c, c) * _Lateral * _MainTex_TexelSize.xy * _FringeDistance.y;
    highp vec4 colour = TEX2D(_MainTex, uv);
    FRAGCOLOR = vec4(TEX2D(_MainTex, uv - shift).r, colour.g, TEX2D(_MainTex, uv + shift).b, colour.a);
})";
    const char* advanced = R"(uniform highp float _Lateral;
uniform highp float _Axial;
uniform highp float _LumaFactor;
uniform highp vec4 _FringeDistance;
void main()
{
    highp vec2 c = (uv - 0.5) * 2.0;
    highp vec2 shift = c * dot(c, c) * _Lateral * _MainTex_TexelSize.xy * _FringeDistance.y;
    highp vec4 colour = TEX2D(_MainTex, uv);
    highp vec3 fringe = vec3(TEX2D(_MainTex, uv - shift).r, colour.g, TEX2D(_MainTex, uv + shift).b);
    highp vec2 t = _MainTex_TexelSize.xy * _Axial * _FringeDistance.y;
    highp vec3 around = (TEX2D(_MainTex, uv + vec2(t.x, 0.0)).rgb + TEX2D(_MainTex, uv - vec2(t.x, 0.0)).rgb +
                         TEX2D(_MainTex, uv + vec2(0.0, t.y)).rgb + TEX2D(_MainTex, uv - vec2(0.0, t.y)).rgb) * 0.25;
    highp float w = clamp((Luminance(around) - Luminance(colour.rgb)) * min(_LumaFactor, 1000.0), 0.0, 1.0);
    FRAGCOLOR = vec4(mix(fringe, vec3(around.r, fringe.g, around.b), w * 0.5), colour.a);
})";
    return Make("Hidden/Vignette/Aberration", "", {Copy(), Body(simple), Body(advanced)});
}

std::vector<ImageEffectShaderText> MakeAll()
{
    return {BlendForBloom(), BrightPass(), BlurAndFlares(), LensFlareCreate(), SeparableBlurPlus(), EdgeFade(),
            BlendOneOne(), BrightPassMasked(), FastBloom(), FastBlur(), ConeTap(), CurvesSimple(), CurvesDepth(),
            Selective(), Lookup3D(), Ramp(), Grayscale(), Sepia(), ContrastComposite(), StretchLuminance(),
            StretchReduction(), StretchAdaptation(), StretchApply(), Tonemapper(), DepthOfField(), BokehSprites(), TiltShift(),
            LegacyDofMain(), LegacyDofBlur(), LegacyDofBokeh(),
            AmbientOcclusion(), AmbientObscurance(), CreaseDepthFetch(), CreaseBlur(), CreaseApply(),
            CameraMotionBlur(), CameraMotionBlurCompute(), VelocityClear(), AccumulationBlur(),
            NoiseAndGrain(), NoiseAndGrainCompute(), NoiseRgb(), NoiseYuv(), BlendModesOverlay(),
            GlobalFog(), SunShafts(), SimpleClear(),
            EdgeDetect(),
            AaFilter("Hidden/Antialiasing/LumaEdge", "void main() { FRAGCOLOR = EdgeBlend(0.0312, 0.125, 2.0, 1.0); }"),
            AaFilter("Hidden/Antialiasing/EdgeThreshold", R"(uniform highp float _EdgeFloor;
uniform highp float _EdgeRatio;
uniform highp float _Sharpness;
void main() { FRAGCOLOR = EdgeBlend(_EdgeFloor, _EdgeRatio, _Sharpness * 0.5, 1.0); })"),
            AaFilter("Hidden/Antialiasing/Anisotropic", "void main() { FRAGCOLOR = EdgeBlend(0.02, 0.1, 1.5, 0.75); }"),
            AaFilter("Hidden/Antialiasing/Supersample", "void main() { FRAGCOLOR = EdgeBlend(0.0, 0.0, 3.0, 0.5); }"),
            AaOffsetBlur(),
            AaFilter("Hidden/Antialiasing/Preset", "void main() { FRAGCOLOR = EdgeBlend(0.0625, 0.166, 2.0, 1.0); }"),
            AaTwoPass(),
            Fisheye(), TwirlShader(), VortexShader(), VignetteDarken(), VignetteBlur(), VignetteAberration()};
}
} // namespace

const std::vector<ImageEffectShaderText>& GetImageEffectShaderTexts()
{
    static const std::vector<ImageEffectShaderText> s_Texts = MakeAll();
    return s_Texts;
}

std::string ImageEffectShaderFromBodies(const char* name, const std::vector<std::string>& bodies)
{
    std::vector<PassRecipe> passes;
    for (const std::string& b : bodies)
        passes.push_back({"", b});
    return Compose(name, "", passes);
}

const ImageEffectShaderText* FindImageEffectShader(const char* name)
{
    for (const ImageEffectShaderText& t : GetImageEffectShaderTexts())
        if (t.name == name)
            return &t;
    return nullptr;
}

VELTO_IMAGE_EFFECTS_UNIT(ImageEffectShaders)
