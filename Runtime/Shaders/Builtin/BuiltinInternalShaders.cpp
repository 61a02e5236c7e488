// The device's own built-in shaders: the error shader, the clear shader with one pass per
// clear-flag combination, and the flat colour of immediate drawing.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
const char* const kMagentaFS = "void main() { FRAGCOLOR = vec4(1.0, 0.0, 1.0, 1.0); }";

// The clear shader has one pass per clear-flag combination (bit 0 colour, 1 depth, 2 stencil),
// so the flags pick the pass; pass 0, which writes nothing, is the recipe's own.
std::string ClearPasses()
{
    std::string p;
    for (int flags = 1; flags < 8; ++flags)
        p += std::string("Pass {\nZTest Always Cull Off ") + ((flags & 1) ? "" : "ColorMask 0\n") +
             ((flags & 2) ? "" : "ZWrite Off\n") +
             ((flags & 4) ? "Stencil { Ref 0 Comp Always Pass Zero }\n" : "") +
             Programs(kColorVS, kVertexColorFS) + "}\n";
    return p;
}
} // namespace

std::vector<BuiltinShaderText> InternalShaders()
{
    static const std::string s_ClearPasses = ClearPasses();
    const std::vector<Recipe> recipes = {
        {kErrorShaderResource, "Hidden/InternalErrorShader", "", "", "", kPositionOnlyVS, kMagentaFS, nullptr},
        {kClearShaderResource, "Hidden/InternalClear", "", "", "ZTest Always Cull Off ColorMask 0 ZWrite Off\n", kColorVS, kVertexColorFS,
         s_ClearPasses.c_str()},
        {"Internal-Colored.shader", "Hidden/Internal-Colored", "_Color (\"Color\", Color) = (1,1,1,1)\n", "",
         "Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Off\n", kColorVS, kColoredFS, nullptr},
    };
    return ComposeAll(recipes);
}
} // namespace BuiltinShaderPrograms
