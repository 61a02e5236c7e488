// The fog effects' shaders, beside FogEffects.cpp: global fog, sun shafts and the clear they use.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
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
} // namespace

std::vector<ImageEffectShaderText> FogEffectShaders()
{
    return {GlobalFog(), SunShafts(), SimpleClear()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(FogEffectShaders)
