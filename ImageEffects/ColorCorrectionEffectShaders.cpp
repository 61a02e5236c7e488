// The colour correction effects' shaders, beside ColorCorrectionEffects.cpp: curves, the selective
// correction, the 3D lookup, the ramp, grayscale and sepia.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// Curves: each channel looked up in its row of the 256 x 4 curve texture, then saturation.
ImageEffectShaderText CurvesSimple()
{
    // The v coordinates are row centres, (row + 0.5) / 4, which gives 0.125, 0.375 and 0.625;
    // sampling there keeps filtering from mixing neighbouring curves. Each curve is stored in the
    // red channel, and the fourth row is not read. Saturation 0 gives grey, 1 keeps the curved
    // colour and higher values push it away from grey.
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
// Grades near and far parts of the picture with two curve sets, blended by depth before saturation
// is applied.
ImageEffectShaderText CurvesDepth()
{
    // The raw depth is first turned into a linear one, then _ZCurve remaps it to the blend weight:
    // 0 takes the near curves, 1 the far ones, and 0.25 three parts near to one part far. The row
    // centres are the same as in the simple version, written out as decimals.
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
// Pulls colours close to selColor towards targetColor and leaves the rest alone.
ImageEffectShaderText Selective()
{
    // The factor 4 sets the reach: an exact match is fully replaced, an RGB distance of 0.125 is
    // mixed half and half, and from 0.25 on the colour is unchanged. The clamp stops distant
    // colours from being pushed the other way.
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
    // The colour is clamped before scaling, so values above 1 land on the edge of the lookup. The
    // sampler is declared under the same condition as its use, because sampler3D does not exist in
    // the older shader language.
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
    // The table is indexed by gamma-encoded colour, so a linear 0.218 is looked up at about 0.5,
    // and the result is raised to 2.2 to return to linear. The clamp also protects pow, which is
    // undefined for negative bases.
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
    // The list order gives the pass numbers, so swapping the bodies would swap the colour spaces
    // for code that picks a pass by index.
    return Make("Hidden/ColorCorrection3DLut", "_ClutTex (\"Lookup\", 3D) = \"\" { }\n", {Body(gamma), Body(linear)});
}

ImageEffectShaderText Ramp()
{
    // Each channel indexes the ramp with its own value and reads back the same channel, so a
    // coloured ramp can bend red, green and blue differently along one strip.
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
    // The shift is added before the clamp: a luminance of 0.95 with an offset of 0.1 reads the
    // ramp's end at 1.0. The ramp's colour is reduced to luminance again, so even a tinted ramp
    // gives neutral grey.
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
    // A luminance of 0.5 becomes (0.6, 0.5, 0.4). Above about 0.83 red reaches its limit and is
    // clamped, so 0.9 gives (1.0, 0.9, 0.72) and highlights lose some of the tint.
    const char* body = R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float l = Luminance(c.rgb);
    highp vec3 tone = vec3(1.2, 1.0, 0.8) * l;
    FRAGCOLOR = vec4(clamp(tone, 0.0, 1.0), c.a);
})";
    return Make("Hidden/Sepiatone Effect", "", {Body(body)});
}
} // namespace

std::vector<ImageEffectShaderText> ColorCorrectionEffectShaders()
{
    // The texts are built anew on each call, and a new recipe in this file is handed out only once
    // it is added to this list.
    return {CurvesSimple(), CurvesDepth(), Selective(), Lookup3D(), Ramp(), Grayscale(), Sepia()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(ColorCorrectionEffectShaders)
