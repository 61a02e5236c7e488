// The built-in shadow shaders: the collector of screen-space shadows from the camera's depth, and
// the splash shadows' caster, blur and receivers.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
// The collector's quad carries each corner's far-plane position in view space as its normal.
const char* const kCollectShadowsVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 v_TexCoord0;
OUT highp vec3 v_Ray;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_TexCoord0 = _glesMultiTexCoord0.xy; v_Ray = _glesNormal; })";

// Depth to a view position along the corner ray, to the world, to the shadow map; the shadow term
// (1 lit, 1 - strength shadowed) in every channel.
const char* const kCollectShadowsFS = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_Ray;
void main()
{
    highp float depth = TEX2D(_CameraDepthTexture, v_TexCoord0).r;
    // Perspective: along the corner ray by the linear depth; orthographic: straight back from the
    // pixel, the depth running linearly from near to far.
    highp vec3 view = velto_OrthoParams.w > 0.5
        ? vec3(v_Ray.xy, mix(_ProjectionParams.y, _ProjectionParams.z, depth))
        : v_Ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = _CameraToWorld * vec4(view, 1.0);
    highp vec4 coord = _World2Shadow * world;
    highp vec3 p = coord.xyz / coord.w;
    highp float stored = TEX2D(_ShadowMapTexture, p.xy).r;
    highp float shadow = p.z - 0.01 > stored ? _LightShadowData.x : 1.0;
    FRAGCOLOR = vec4(shadow);
})";

// Reads no varying or uniform, so it can follow a vertex stage that passes on a position alone.
const char* const kBlackFS = "void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, 1.0); }";

// Averages the four diagonal neighbours, each one texel away in x and y, with equal weights of
// 0.25; the centre itself is not sampled. A lone texel of 0.4 among zeros thus leaves 0.1 at each
// diagonal neighbour and 0 in its own place. Repeated runs spread it further.
const char* const kBlurFS = R"(uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
VARY highp vec2 v_TexCoord0;
void main()
{
    highp vec2 d = _MainTex_TexelSize.xy;
    lowp vec4 c = TEX2D(_MainTex, v_TexCoord0 + vec2(-d.x, -d.y)) + TEX2D(_MainTex, v_TexCoord0 + vec2(d.x, -d.y)) +
                  TEX2D(_MainTex, v_TexCoord0 + vec2(-d.x, d.y)) + TEX2D(_MainTex, v_TexCoord0 + vec2(d.x, d.y));
    FRAGCOLOR = c * 0.25;
})";
} // namespace

std::vector<BuiltinShaderText> ScreenSpaceShadowShaders()
{
    // The fields are filled by position, so their order must match Recipe's. The last one, passes,
    // is left out and stays null, which selects the single pass made of state, vertex and
    // fragment.
    const std::vector<Recipe> recipes = {
        {"Internal-PrePassCollectShadows.shader", "Hidden/Internal-PrePassCollectShadows", "", "", kOverlayState,
         kCollectShadowsVS, kCollectShadowsFS, nullptr},
    };
    return ComposeAll(recipes);
}

// The caster writes black, the blur softens an image of it, and a receiver multiplies the result
// onto what is already drawn. Both receivers depend on white meaning no shadow, as multiplying by
// 1 changes nothing.
std::vector<BuiltinShaderText> SplashShadowShaders()
{
    // Blend DstColor Zero gives source times destination: a shadow value of 0.5 over 0.6 leaves
    // 0.3. Offset -1, -1 pulls the receiver slightly towards the camera, so that it can lie on a
    // surface without depth fighting. The simple receiver takes its colour from the vertices alone
    // and so declares no texture property.
    const std::vector<Recipe> recipes = {
        {"Internal-SplashShadowCaster.shader", "Hidden/Internal-SplashShadowCaster", "", "", "Cull Off\n",
         kPositionOnlyVS, kBlackFS, nullptr},
        {"Internal-SplashShadowBlur.shader", "Hidden/Internal-SplashShadowBlur", kMainTexProperty, "", kOverlayState,
         kTexVS, kBlurFS, nullptr},
        {"Internal-SplashShadowReceiver.shader", "Hidden/Internal-SplashShadowReceiver", kMainTexProperty,
         "\"Queue\"=\"Transparent\"", "ZWrite Off Blend DstColor Zero Offset -1, -1\n", kTexColorVS,
         kTexTimesColorFS, nullptr},
        {"Internal-SplashShadowReceiverSimple.shader", "Hidden/Internal-SplashShadowReceiverSimple", "",
         "\"Queue\"=\"Transparent\"", "ZWrite Off Blend DstColor Zero Offset -1, -1\n", kColorVS, kVertexColorFS,
         nullptr},
    };
    return ComposeAll(recipes);
}
} // namespace BuiltinShaderPrograms
