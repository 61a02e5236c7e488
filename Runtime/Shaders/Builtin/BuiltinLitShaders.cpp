// The built-in lit shaders: the diffuse shader's forward, deferred and shadow caster passes, and
// the vertex-lit shader.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
// Depth bias in view depth units (x) and along the normal in world units (z), from the light.
const char* const kCasterVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 velto_MatrixVP;
uniform highp mat4 _Object2World;
uniform highp vec4 velto_LightShadowBias;
#ifdef SHADOWS_CUBE
uniform highp vec4 _LightPositionRange;
OUT highp vec3 v_LightVector;
#endif
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    highp vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz + vec3(0.0, 0.0, 1e-6));
    world.xyz -= n * velto_LightShadowBias.z;
    gl_Position = velto_MatrixVP * world;
    gl_Position.z += velto_LightShadowBias.x * gl_Position.w;
#ifdef SHADOWS_CUBE
    v_LightVector = world.xyz - _LightPositionRange.xyz;
#endif
})";

// A point light's cube holds each caster's distance to the light over its range.
const char* const kCasterFS = R"(#ifdef SHADOWS_CUBE
uniform highp vec4 _LightPositionRange;
VARY highp vec3 v_LightVector;
void main() { FRAGCOLOR = vec4(length(v_LightVector) * _LightPositionRange.w); }
#else
void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, 1.0); }
#endif)";

// Per-vertex lighting from the first four vertex lights (view space) and the ambient colour.
const char* const kVertexLitVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _MainTex_ST;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp vec4 velto_LightPosition0;
uniform highp vec4 velto_LightPosition1;
uniform highp vec4 velto_LightPosition2;
uniform highp vec4 velto_LightPosition3;
uniform lowp vec4 velto_LightColor0;
uniform lowp vec4 velto_LightColor1;
uniform lowp vec4 velto_LightColor2;
uniform lowp vec4 velto_LightColor3;
uniform highp vec4 velto_LightAtten0;
uniform highp vec4 velto_LightAtten1;
uniform highp vec4 velto_LightAtten2;
uniform highp vec4 velto_LightAtten3;
OUT lowp vec4 v_Color;
OUT highp vec2 v_TexCoord0;
highp vec3 Light(highp vec3 p, highp vec3 n, highp vec4 position, lowp vec4 color, highp vec4 atten)
{
    highp vec3 d = position.xyz - p * position.w;
    highp float lengthSq = max(dot(d, d), 1e-6);
    highp float a = 1.0 / (1.0 + lengthSq * atten.z);
    return color.rgb * max(dot(n, d * inversesqrt(lengthSq)), 0.0) * a;
}
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 p = (glstate_matrix_modelview0 * _glesVertex).xyz;
    highp vec3 n = normalize((glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz + vec3(0.0, 0.0, 1e-6));
    highp vec3 c = glstate_lightmodel_ambient.rgb * 2.0;
    c += Light(p, n, velto_LightPosition0, velto_LightColor0, velto_LightAtten0);
    c += Light(p, n, velto_LightPosition1, velto_LightColor1, velto_LightAtten1);
    c += Light(p, n, velto_LightPosition2, velto_LightColor2, velto_LightAtten2);
    c += Light(p, n, velto_LightPosition3, velto_LightColor3, velto_LightAtten3);
    v_Color = vec4(c, 1.0);
    v_TexCoord0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
})";

// The forward passes of the lit shader: the base pass with the main directional light and the
// ambient, the additive pass with one more light. A shadow variant multiplies the light by the
// receiver's shadow term: 1 lit, 1 - strength in shadow.
const char* const kForwardLitVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
OUT highp vec3 v_Normal;
OUT highp vec2 v_TexCoord0;
OUT highp vec3 v_World;
OUT highp vec4 v_Clip;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_Clip = gl_Position;
    v_World = (_Object2World * _glesVertex).xyz;
    v_Normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz + vec3(0.0, 0.0, 1e-6));
    v_TexCoord0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
})";

const char* const kForwardLitFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
VARY highp vec3 v_Normal;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_World;
VARY highp vec4 v_Clip;
highp float ShadowTerm()
{
#if defined(SHADOWS_SCREEN)
    return TEX2D(_ShadowMapTexture, v_Clip.xy / v_Clip.w * 0.5 + 0.5).r;
#elif defined(SHADOWS_CUBE)
    highp vec3 v = v_World - _LightPositionRange.xyz;
    highp float stored = TEXCUBE(_ShadowMapTexture, v).r;
    return length(v) * _LightPositionRange.w - 0.02 > stored ? _LightShadowData.x : 1.0;
#elif defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE)
    highp vec4 coord = _World2Shadow * vec4(v_World, 1.0);
    return mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord.xyz / coord.w));
#elif defined(SHADOWS_DEPTH)
    highp vec4 coord = _World2Shadow * vec4(v_World, 1.0);
    highp vec3 p = coord.xyz / coord.w;
    return p.z - 0.01 > TEX2D(_ShadowMapTexture, p.xy).r ? _LightShadowData.x : 1.0;
#else
    return 1.0;
#endif
}
// Point and spot lights fade to nothing at their range; a spot lights only inside its cone.
highp float Attenuation()
{
#if defined(POINT) || defined(SPOT)
    highp vec4 l = _LightMatrix0 * vec4(v_World, 1.0);
    highp float falloff = clamp(1.0 - dot(l.xyz, l.xyz), 0.0, 1.0);
#if defined(SPOT)
    highp vec2 cone = l.xy / max(l.w, 1e-6);
    falloff *= l.w > 0.0 && dot(cone, cone) < 0.25 ? 1.0 : 0.0;
#endif
    return falloff;
#else
    return 1.0;
#endif
}
void main()
{
    lowp vec4 albedo = TEX2D(_MainTex, v_TexCoord0) * _Color;
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - v_World * _WorldSpaceLightPos0.w;
    highp float ndotl = max(dot(normalize(v_Normal), normalize(toLight + vec3(0.0, 0.0, 1e-6))), 0.0);
    highp vec3 light = _LightColor0.rgb * ndotl * Attenuation() * ShadowTerm();
#ifdef FORWARD_ADD
    FRAGCOLOR = vec4(albedo.rgb * light, 0.0);
#else
    FRAGCOLOR = vec4(albedo.rgb * (glstate_lightmodel_ambient.rgb * 2.0 + light), albedo.a);
#endif
})";

// The base pass writes the world normal; the final pass lights the albedo by the light buffer
// and the ambient colour, as the forward base pass does.
const char* const kPrePassBaseFS = R"(VARY highp vec3 v_Normal;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_World;
VARY highp vec4 v_Clip;
void main() { FRAGCOLOR = vec4(normalize(v_Normal) * 0.5 + 0.5, 0.0); })";

const char* const kPrePassFinalFS = R"(uniform sampler2D _MainTex;
uniform highp sampler2D _LightBuffer;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
VARY highp vec3 v_Normal;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_World;
VARY highp vec4 v_Clip;
void main()
{
    lowp vec4 albedo = TEX2D(_MainTex, v_TexCoord0) * _Color;
    highp vec3 buffered = TEX2D(_LightBuffer, v_Clip.xy / v_Clip.w * 0.5 + 0.5).rgb;
#ifdef HDR_LIGHT_BUFFER
    highp vec3 light = buffered;
#else
    highp vec3 light = -log2(max(buffered, vec3(1e-4)));
#endif
    FRAGCOLOR = vec4(albedo.rgb * (glstate_lightmodel_ambient.rgb * 2.0 + light), albedo.a);
})";

// Deferred shading. The G-buffer pass writes albedo, (no) specular, the world normal and the
// ambient-lit albedo into four targets at once. Outside high range the fourth target holds
// exp2(-light) as the light buffer above does, so the lights multiply into it and the final pass
// takes the log back; in high range it is the camera's own target and the lights add into it.
// Alpha in the fourth target marks drawn pixels, so the final pass leaves the background alone.
const char* const kGBufferFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
VARY highp vec3 v_Normal;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_World;
VARY highp vec4 v_Clip;
void main()
{
    lowp vec4 albedo = TEX2D(_MainTex, v_TexCoord0) * _Color;
    highp vec3 ambient = albedo.rgb * glstate_lightmodel_ambient.rgb * 2.0;
    GBUFFER0 = vec4(albedo.rgb, 1.0);
    GBUFFER1 = vec4(0.0);
    GBUFFER2 = vec4(normalize(v_Normal) * 0.5 + 0.5, 1.0);
#ifdef VELTO_HDR_ON
    GBUFFER3 = vec4(ambient, 1.0);
#else
    GBUFFER3 = vec4(exp2(-ambient), 1.0);
#endif
})";

const char* const kVertexLitFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { lowp vec4 albedo = TEX2D(_MainTex, v_TexCoord0) * _Color; FRAGCOLOR = vec4(albedo.rgb * v_Color.rgb, albedo.a); })";

// Lit shaders cast shadows and fill the camera depth texture through this pass.
std::string CasterPass()
{
    return std::string("Pass {\nName \"ShadowCaster\"\n") +
           "Tags { \"LightMode\"=\"ShadowCaster\" }\nZWrite On ZTest LEqual\n" +
           VariantPrograms({{}, {{"SHADOWS_CUBE"}}}, kCasterVS, kCasterFS) + "}\n";
}

// Receivers: the base pass takes the main directional light's map (or the collected screen
// texture), the additive pass a directional, spot or point light's.
std::string ForwardLitPasses()
{
    const std::vector<Variant> base = {
        {}, {{"SHADOWS_DEPTH"}}, {{"SHADOWS_DEPTH", "SHADOWS_NATIVE"}, true}, {{"SHADOWS_SCREEN"}}};
    std::vector<Variant> add;
    for (const char* light : {"DIRECTIONAL", "SPOT"})
        for (const Variant& shadow : {Variant{}, Variant{{"SHADOWS_DEPTH"}}, Variant{{"SHADOWS_DEPTH", "SHADOWS_NATIVE"}, true}})
        {
            Variant v = shadow;
            v.keywords.insert(v.keywords.begin(), light);
            add.push_back(v);
        }
    add.push_back({{"POINT"}});
    add.push_back({{"POINT", "SHADOWS_CUBE"}});
    return std::string("Pass {\nName \"FORWARD\"\nTags { \"LightMode\"=\"ForwardBase\" }\n") +
           VariantPrograms(base, kForwardLitVS, kForwardLitFS) + "}\n" +
           "Pass {\nName \"FORWARD_DELTA\"\nTags { \"LightMode\"=\"ForwardAdd\" }\nZWrite Off Blend One One\n" +
           VariantPrograms(add, kForwardLitVS, kForwardLitFS, "#define FORWARD_ADD 1\n") + "}\n" +
           "Pass {\nName \"PREPASS\"\nTags { \"LightMode\"=\"PrePassBase\" }\n" +
           VariantPrograms({{}}, kForwardLitVS, kPrePassBaseFS) + "}\n" +
           "Pass {\nName \"PREPASS\"\nTags { \"LightMode\"=\"PrePassFinal\" }\nZWrite Off\n" +
           VariantPrograms({{}, {{"HDR_LIGHT_BUFFER"}}}, kForwardLitVS, kPrePassFinalFS) + "}\n" +
           "Pass {\nName \"DEFERRED\"\nTags { \"LightMode\"=\"Deferred\" }\n" +
           GBufferPrograms({{}, {{"VELTO_HDR_ON"}}}, kForwardLitVS, kGBufferFS) + "}\n";
}
} // namespace

std::vector<BuiltinShaderText> LitShaders()
{
    static const std::string s_CasterPass = CasterPass();
    static const std::string s_ForwardLitPasses = ForwardLitPasses();
    const std::vector<Recipe> recipes = {
        {"Normal-Diffuse.shader", "Legacy Shaders/Diffuse",
         "_Color (\"Main Color\", Color) = (1,1,1,1)\n_MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n",
         "\"RenderType\"=\"Opaque\"", "", nullptr, nullptr, s_CasterPass.c_str(), s_ForwardLitPasses.c_str()},
        {"Normal-VertexLit.shader", "Legacy Shaders/VertexLit",
         "_Color (\"Main Color\", Color) = (1,1,1,1)\n_MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n",
         "\"RenderType\"=\"Opaque\"", "Tags { \"LightMode\"=\"Vertex\" }\n", kVertexLitVS, kVertexLitFS,
         s_CasterPass.c_str()},
    };
    return ComposeAll(recipes);
}
} // namespace BuiltinShaderPrograms
