// The lens effects' shaders, beside LensEffects.cpp: fisheye, twirl, vortex, and the vignette with
// its blur and colour fringes.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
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
} // namespace

std::vector<ImageEffectShaderText> LensEffectShaders()
{
    return {Fisheye(), TwirlShader(), VortexShader(), VignetteDarken(), VignetteBlur(),
            VignetteAberration()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(LensEffectShaders)
