// The shaders the image effects draw with: our own texts in the engine's shader language, each a
// full-screen program per pass, with the pass counts and property names the effects use.
#pragma once

#include <string>
#include <vector>

struct ImageEffectShaderText
{
    std::string name;     // the name the text declares, "Hidden/FastBlur"
    int passCount;
    std::string text;
    // Its programs need OpenGL ES 3.1 (the devices that report compute shaders).
    bool computeClass = false;
};

// Every effect shader, in a fixed order.
const std::vector<ImageEffectShaderText>& GetImageEffectShaderTexts();
// The text of a shader by its declared name, or null.
const ImageEffectShaderText* FindImageEffectShader(const char* name);
// A shader of one full-screen pass per fragment body (each a main() over _MainTex and uv), for
// effects' stand-ins in tests.
std::string ImageEffectShaderFromBodies(const char* name, const std::vector<std::string>& bodies);
