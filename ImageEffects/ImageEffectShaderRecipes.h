// How the effect shaders' texts are made, for the files beside the effects that hold them: a
// shader is its passes' recipes (state lines and a fragment body over the blit's vertex stage),
// composed into both OpenGL ES levels by ImageEffectShaders.cpp; each family lists its shaders.
#pragma once

#include <string>
#include <vector>

#include "ImageEffects/ImageEffectShaders.h"

namespace EffectShaderRecipes
{
struct PassRecipe
{
    std::string state;  // blend and colour-mask lines besides the overlay state
    std::string body;   // uniforms and main()
    bool taps = false;
    const char* vertex = nullptr;  // a vertex stage of its own instead of the blit's
};

PassRecipe Copy();
PassRecipe Body(const char* body, const char* state = "");
PassRecipe Body(const std::string& body, const char* state = "");
PassRecipe WithVertex(const char* vertex, const char* body, const char* state = "");

ImageEffectShaderText Make(const char* name, const char* properties, std::vector<PassRecipe> passes);
ImageEffectShaderText MakeComputeClass(const char* name, const char* properties, std::vector<PassRecipe> passes);

// The depth-and-normals texture's decoding, for the occlusion and edge shaders.
extern const char* const kDepthNormals;

// Each family's shaders in the order of the whole list, from the file beside its effects.
std::vector<ImageEffectShaderText> BloomEffectShaders();
std::vector<ImageEffectShaderText> BlurEffectShaders();
std::vector<ImageEffectShaderText> ColorCorrectionEffectShaders();
std::vector<ImageEffectShaderText> ContrastEffectShaders();
std::vector<ImageEffectShaderText> DepthOfFieldEffectShaders();
std::vector<ImageEffectShaderText> LegacyDepthOfFieldShaders();
std::vector<ImageEffectShaderText> AmbientOcclusionEffectShaders();
std::vector<ImageEffectShaderText> MotionBlurEffectShaders();
std::vector<ImageEffectShaderText> NoiseEffectShaders();
std::vector<ImageEffectShaderText> FogEffectShaders();
std::vector<ImageEffectShaderText> EdgeEffectShaders();
std::vector<ImageEffectShaderText> LensEffectShaders();
} // namespace EffectShaderRecipes
