// The engine's built-in shaders: Prismor texts with GLSL programs for OpenGL ES 2 and 3, by the
// resource file name the engine loads them under.
#pragma once

#include <string>
#include <vector>

struct BuiltinShaderText
{
    std::string resourceName; // "Internal-ErrorShader.shader"
    std::string shaderName;   // the name its text declares, "Hidden/InternalErrorShader"
    std::string text;
};

extern const char* const kErrorShaderResource;
extern const char* const kClearShaderResource;

// Every built-in shader, in a fixed order.
const std::vector<BuiltinShaderText>& GetBuiltinShaderTexts();
// The text of a built-in resource file name, or null.
const char* FindBuiltinShaderText(const char* resourceName);
