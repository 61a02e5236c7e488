// How the built-in shaders' texts are made, for the files that hold them by shader family: the
// programs of a stage written once for both OpenGL ES levels (and Metal), a text's recipe, the
// stages several families share, and each family's list.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Shaders/BuiltinShaders.h"

namespace BuiltinShaderPrograms
{
// Stage bodies use: IN (vertex input), OUT (vertex output), VARY (fragment input), TEX2D, TEXCUBE,
// TEXCUBELOD (an explicit mip; the first level's mip choice where the level has no such lookup in
// fragment programs) and FRAGCOLOR.

// The vertex program carries both stages; the fragment slot holds the empty GLSL program. Metal
// has a program for each slot.
std::string Programs(const char* vertex, const char* fragment);

// One keyword variant of a program: its keywords, each also defined for the stage text.
struct Variant
{
    std::vector<const char*> keywords;
    // Only OpenGL ES 3 has depth-compare samplers without an extension.
    bool es3Only = false;
};

// One sub-program per variant and level (OpenGL ES 3-only variants on that level alone) and their
// Metal programs; extra: defines of every variant that are not keywords (which pass it is).
std::string VariantPrograms(const std::vector<Variant>& variants, const char* vertex, const char* fragment,
                            const char* extra = nullptr);
// The G-buffer pass's programs: four targets on OpenGL ES 3 and Metal, the albedo alone on OpenGL ES 2.
std::string GBufferPrograms(const std::vector<Variant>& variants, const char* vertex, const char* fragment);

// A text's recipe: its names, properties, tags and one pass of state and stages, or passes of its
// own.
struct Recipe
{
    const char* resource;
    const char* name;
    const char* properties;
    const char* tags;
    const char* state;
    const char* vertex;
    const char* fragment;
    const char* tail;
    // Passes in place of the one of state, vertex and fragment.
    const char* passes = nullptr;
};

std::string Compose(const Recipe& r);
// Each recipe's text under its resource and shader names, in the recipes' order.
std::vector<BuiltinShaderText> ComposeAll(const std::vector<Recipe>& recipes);

// Stages, state and properties several families share.
extern const char* const kPositionOnlyVS;
extern const char* const kColorVS;
extern const char* const kTexColorVS;
extern const char* const kTexVS;
extern const char* const kVertexColorFS;
extern const char* const kColoredFS;
extern const char* const kTexTimesColorFS;
extern const char* const kOverlayState;
extern const char* const kMainTexProperty;

// Each family's shaders, in the order of the whole list.
std::vector<BuiltinShaderText> InternalShaders();
std::vector<BuiltinShaderText> GUIShaders();
std::vector<BuiltinShaderText> FlareAndHaloShaders();
std::vector<BuiltinShaderText> SpriteAndUIShaders();
std::vector<BuiltinShaderText> LitShaders();
std::vector<BuiltinShaderText> DeferredShaders();
std::vector<BuiltinShaderText> ScreenSpaceShadowShaders();
std::vector<BuiltinShaderText> ReflectionProbeShaders();
std::vector<BuiltinShaderText> SplashShadowShaders();
std::vector<BuiltinShaderText> GIDebugShaders();
std::vector<BuiltinShaderText> DepthNormalsShaders();
} // namespace BuiltinShaderPrograms
