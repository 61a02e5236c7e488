// The GLSL text the written scenes' own shaders share.
#pragma once

#include <string>

// Opaque and depth-writing, so overlapping meshes show the nearer one whatever the draw order: the
// vertex transform and one colour, under VERTEX and FRAGMENT.
extern const char* const kUnlitColourStage;

// A shader of one opaque ForwardBase pass with a _Color property, its vertex program the stage for
// GLES3 and GLES; each gets its IN, FRAGCOLOR and then the extra defines (varyings) before the stage.
std::string ForwardBaseShaderText(const char* name, const char* stage, const char* es3Defines, const char* es2Defines);
