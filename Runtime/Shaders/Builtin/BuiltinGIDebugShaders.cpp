// The built-in shaders of the GI debug drawing: the flat colour it outlines with, a texture's
// colour, and the second UVs as positions.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
const char* const kUV1VS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 v_TexCoord0;
void main()
{
    gl_Position = vec4(_glesMultiTexCoord1.xy * 2.0 - 1.0, 0.0, 1.0) + 0.0 * (glstate_matrix_mvp * _glesVertex);
    v_TexCoord0 = _glesMultiTexCoord1.xy;
})";

const char* const kTextureUVFS = R"(uniform sampler2D _MainTex;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, v_TexCoord0).rgb, 1.0); })";

const char* const kUVsFS = R"(VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = vec4(v_TexCoord0, 0.0, 1.0); })";
} // namespace

std::vector<BuiltinShaderText> GIDebugShaders()
{
    const std::vector<Recipe> recipes = {
        // The flat colour the GI debug drawing outlines with.
        {"Unlit-Color.shader", "Unlit/Color", "_Color (\"Main Color\", Color) = (1,1,1,1)\n", "\"RenderType\"=\"Opaque\"",
         "", kColorVS, kColoredFS, nullptr},
        {"Internal-GIDebugTextureUV.shader", "Hidden/GIDebug/TextureUV", kMainTexProperty, "", "", kTexVS,
         kTextureUVFS, nullptr},
        {"Internal-GIDebugUV1sAsPositions.shader", "Hidden/GIDebug/UV1sAsPositions", "", "", "Cull Off\n", kUV1VS,
         kUVsFS, nullptr},
    };
    return ComposeAll(recipes);
}
} // namespace BuiltinShaderPrograms
