// The built-in shaders of halos and lens flares.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
const char* const kHaloFS = R"(uniform sampler2D _HaloFalloff;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = v_Color * TEX2D(_HaloFalloff, v_TexCoord0).a; })";

// The flare texture is a global the flare manager sets per flare, not a material property.
const char* const kFlareFS = R"(uniform sampler2D _FlareTexture;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = TEX2D(_FlareTexture, v_TexCoord0) * v_Color; })";
} // namespace

std::vector<BuiltinShaderText> FlareAndHaloShaders()
{
    const std::vector<Recipe> recipes = {
        // "_HaloFalloff" is the render settings' global: a material default would hide it.
        {"Internal-Halo.shader", "Hidden/Internal-Halo", kMainTexProperty, "\"Queue\"=\"Transparent\"",
         "ZWrite Off Cull Off Blend OneMinusDstColor One\n", kTexColorVS, kHaloFS, nullptr},
        {"Internal-Flare.shader", "Hidden/Internal-Flare", kMainTexProperty, "\"Queue\"=\"Transparent\"",
         "ZTest Always Cull Off ZWrite Off Blend One One\n", kTexColorVS, kFlareFS, nullptr},
    };
    return ComposeAll(recipes);
}
} // namespace BuiltinShaderPrograms
