// The built-in depth-normals replacement shader: one sub-shader per render type it draws into the
// camera's depth-normals texture.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
const char* const kDepthNormalVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
OUT highp vec4 v_TexCoord0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = (glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz;
    highp float depth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
    v_TexCoord0 = vec4(normalize(n + vec3(0.0, 0.0, 1e-6)), depth);
})";

const char* const kDepthNormalFS = R"(VARY highp vec4 v_TexCoord0;
void main()
{
    highp vec2 n = v_TexCoord0.xy / (v_TexCoord0.z + 1.0) * 0.5 + 0.5;
    highp float d = clamp(v_TexCoord0.w, 0.0, 1.0);
    highp vec2 e = fract(vec2(1.0, 255.0) * d);
    e.x -= e.y / 255.0;
    FRAGCOLOR = vec4(n, e);
})";

// Alpha-tested objects: the texture's coordinates ride along, and pixels under the cut-off are
// dropped as the object's own pass drops them.
const char* const kDepthNormalCutoutVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _MainTex_ST;
OUT highp vec4 v_TexCoord0;
OUT highp vec2 v_TexCoord1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = (glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz;
    highp float depth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
    v_TexCoord0 = vec4(normalize(n + vec3(0.0, 0.0, 1e-6)), depth);
    v_TexCoord1 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
})";

const char* const kDepthNormalCutoutFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
VARY highp vec4 v_TexCoord0;
VARY highp vec2 v_TexCoord1;
void main()
{
    if (TEX2D(_MainTex, v_TexCoord1).a * _Color.a < _Cutoff)
        discard;
    highp vec2 n = v_TexCoord0.xy / (v_TexCoord0.z + 1.0) * 0.5 + 0.5;
    highp float d = clamp(v_TexCoord0.w, 0.0, 1.0);
    highp vec2 e = fract(vec2(1.0, 255.0) * d);
    e.x -= e.y / 255.0;
    FRAGCOLOR = vec4(n, e);
})";

// The depth-normals replacement shader: one sub-shader per "RenderType" it draws; objects of any
// other type (transparent ones) are left out of the texture.
std::string DepthNormalsText()
{
    return std::string("Shader \"Hidden/Camera-DepthNormalTexture\" {\n") +
           "Properties {\n_MainTex (\"Base\", 2D) = \"white\" { }\n_Color (\"Color\", Color) = (1,1,1,1)\n"
           "_Cutoff (\"Alpha cutoff\", Float) = 0.5\n}\n" +
           "SubShader {\nTags { \"RenderType\"=\"Opaque\" }\nPass {\n" +
           Programs(kDepthNormalVS, kDepthNormalFS) + "}\n}\n" +
           "SubShader {\nTags { \"RenderType\"=\"TransparentCutout\" }\nPass {\nCull Off\n" +
           Programs(kDepthNormalCutoutVS, kDepthNormalCutoutFS) + "}\n}\n" +
           "Fallback Off\n}\n";
}
} // namespace

std::vector<BuiltinShaderText> DepthNormalsShaders()
{
    return {{"Camera-DepthNormalTexture.shader", "Hidden/Camera-DepthNormalTexture", DepthNormalsText()}};
}
} // namespace BuiltinShaderPrograms
