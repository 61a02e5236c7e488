// The built-in shaders of the deferred paths: the light passes into the light buffer and over the
// G-buffer, and the depth-normals texture combined from the camera's depth and normals.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
// Deferred lighting. The light pass draws each light's volume (or a screen quad, whose normal
// carries the camera-space ray) and lights the pixel from the scene depth and the world normal the
// base pass wrote. Without high range the light buffer holds exp2(-light), multiplied together,
// so one pass per light adds in log space and the cleared white buffer means no light.
const char* const kPrePassLightVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 v_Screen;
OUT highp vec3 v_Ray;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_Screen = gl_Position;
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    v_Ray = mix(vec3(view.xy, -view.z), _glesNormal, _LightAsQuad);
})";

const char* const kPrePassLightFS = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
VARY highp vec4 v_Screen;
VARY highp vec3 v_Ray;
void main()
{
    highp vec2 uv = v_Screen.xy / v_Screen.w * 0.5 + 0.5;
    highp float depth = TEX2D(_CameraDepthTexture, uv).r;
    highp vec3 ray = v_Ray * (_ProjectionParams.z / v_Ray.z);
    highp vec3 world = (_CameraToWorld * vec4(ray / (_ZBufferParams.x * depth + _ZBufferParams.y), 1.0)).xyz;
    highp vec3 n = normalize(TEX2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec4 l = _LightMatrix0 * vec4(world, 1.0);
    highp float atten = clamp(1.0 - dot(l.xyz, l.xyz), 0.0, 1.0);
#if defined(SPOT)
    highp vec2 cone = l.xy / max(l.w, 1e-6);
    atten *= l.w > 0.0 && dot(cone, cone) < 0.25 ? 1.0 : 0.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * max(dot(n, normalize(toLight + vec3(0.0, 0.0, 1e-6))), 0.0) * atten;
#ifdef HDR_LIGHT_BUFFER
    FRAGCOLOR = vec4(light, 1.0);
#else
    FRAGCOLOR = vec4(exp2(-light), 1.0);
#endif
})";

// One light over the G-buffer: the light pass of the deferred lighting path with the albedo
// applied here, and the light's cookie: projected for a spot light, in light space for a
// directional light, a cube around a point light.
const char* const kDeferredShadingLightFS = R"(uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#else
uniform sampler2D _LightTexture0;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
VARY highp vec4 v_Screen;
VARY highp vec3 v_Ray;
void main()
{
    highp vec2 uv = v_Screen.xy / v_Screen.w * 0.5 + 0.5;
    highp float depth = TEX2D(_CameraDepthTexture, uv).r;
    highp vec3 ray = v_Ray * (_ProjectionParams.z / v_Ray.z);
    highp vec3 world = (_CameraToWorld * vec4(ray / (_ZBufferParams.x * depth + _ZBufferParams.y), 1.0)).xyz;
    highp vec3 n = normalize(TEX2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    highp vec4 l = _LightMatrix0 * vec4(world, 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#if defined(DIRECTIONAL_COOKIE)
    atten *= TEX2D(_LightTexture0, l.xy).a;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - world;
    highp float atten = clamp(1.0 - dot(l.xyz, l.xyz), 0.0, 1.0);
#if defined(SPOT)
    highp vec2 cone = l.xy / max(l.w, 1e-6);
    atten *= l.w > 0.0 && dot(cone, cone) < 0.25 ? TEX2D(_LightTexture0, cone + 0.5).a : 0.0;
#elif defined(POINT_COOKIE)
    atten *= TEXCUBE(_LightTexture0, l.xyz).a;
#endif
#endif
    highp vec3 light = _LightColor.rgb * max(dot(n, normalize(toLight + vec3(0.0, 0.0, 1e-6))), 0.0) * atten;
    highp vec3 lit = TEX2D(_CameraGBufferTexture0, uv).rgb * light;
#ifdef VELTO_HDR_ON
    FRAGCOLOR = vec4(lit, 0.0);
#else
    FRAGCOLOR = vec4(exp2(-lit), 1.0);
#endif
})";

const char* const kDeferredShadingFinalFS = R"(uniform highp sampler2D _LightBuffer;
VARY highp vec2 v_TexCoord0;
void main()
{
    highp vec4 buffered = TEX2D(_LightBuffer, v_TexCoord0);
    FRAGCOLOR = vec4(-log2(max(buffered.rgb, vec3(1e-4))), buffered.a);
})";

const char* const kCombineDepthNormalsFS = R"(uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _CameraDepthTexture;
VARY highp vec2 v_TexCoord0;
void main()
{
    highp vec3 n = TEX2D(_CameraNormalsTexture, v_TexCoord0).xyz * 2.0 - 1.0;
    highp float d = TEX2D(_CameraDepthTexture, v_TexCoord0).r;
    FRAGCOLOR = vec4(n.xy * 0.5 + 0.5, d, 1.0);
})";

// Pass 0 lights a low-range buffer, pass 1 a high-range one; the loop sets the stencil, culling
// and depth test per light.
std::string PrePassLightingPasses()
{
    const std::vector<Variant> lights = {{{"POINT"}}, {{"SPOT"}}, {{"DIRECTIONAL"}}, {{"POINT_COOKIE"}},
                                         {{"DIRECTIONAL_COOKIE"}}};
    return std::string("Pass {\nZWrite Off Blend DstColor Zero\n") +
           VariantPrograms(lights, kPrePassLightVS, kPrePassLightFS) + "}\n" +
           "Pass {\nZWrite Off Blend One One\n" +
           VariantPrograms(lights, kPrePassLightVS, kPrePassLightFS, "#define HDR_LIGHT_BUFFER 1\n") + "}\n";
}

// Pass 0 lights the G-buffer (blend factors set per frame: added in high range, multiplied
// otherwise); pass 1 resolves the low-range lighting target into the camera's image.
std::string DeferredShadingPasses()
{
    std::vector<Variant> lights;
    for (const char* light : {"POINT", "SPOT", "DIRECTIONAL", "POINT_COOKIE", "DIRECTIONAL_COOKIE"})
        for (bool hdr : {false, true})
            lights.push_back(hdr ? Variant{{light, "VELTO_HDR_ON"}} : Variant{{light}});
    return std::string("Pass {\nZWrite Off Blend [_SrcBlend] [_DstBlend]\n") +
           VariantPrograms(lights, kPrePassLightVS, kDeferredShadingLightFS) + "}\n" +
           "Pass {\n" + kOverlayState + "Blend SrcAlpha OneMinusSrcAlpha\n" +
           Programs(kTexVS, kDeferredShadingFinalFS) + "}\n";
}
} // namespace

std::vector<BuiltinShaderText> DeferredShaders()
{
    static const std::string s_PrePassLightingPasses = PrePassLightingPasses();
    static const std::string s_DeferredShadingPasses = DeferredShadingPasses();
    const std::vector<Recipe> recipes = {
        {"Internal-PrePassLighting.shader", "Hidden/Internal-PrePassLighting", "", "", "", nullptr, nullptr, nullptr,
         s_PrePassLightingPasses.c_str()},
        {"Internal-DeferredShading.shader", "Hidden/Internal-DeferredShading",
         "_LightTexture0 (\"Cookie\", 2D) = \"white\" { }\n_SrcBlend (\"Src\", Float) = 1\n_DstBlend (\"Dst\", Float) = 1\n", "", "",
         nullptr, nullptr, nullptr, s_DeferredShadingPasses.c_str()},
        {"Internal-CombineDepthNormals.shader", "Hidden/Internal-CombineDepthNormals", "", "", kOverlayState, kTexVS,
         kCombineDepthNormalsFS, nullptr},
    };
    return ComposeAll(recipes);
}
} // namespace BuiltinShaderPrograms
