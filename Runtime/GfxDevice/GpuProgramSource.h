// GPU program text: choosing the texts a device can run by their API tag, and cutting the
// per-stage blocks out of a GLSL text.
#pragma once

#include <string>

class GpuProgram;
struct GpuProgramCreationOutput;

// The OpenGL ES and Metal devices install how they build a program from a text (the OpenGL ES
// one receives the text after its tag, the Metal one the whole text).
typedef GpuProgram* (*GpuProgramFactory)(const char* source, GpuProgramCreationOutput& output);
void SetGLESGpuProgramFactory(GpuProgramFactory factory);
void SetMetalGpuProgramFactory(GpuProgramFactory factory);

GpuProgram* CreateGpuProgramFromSource(const char* source, GpuProgramCreationOutput& output);
bool IsGpuProgramSourceUnsupported(const char* source);
std::string PreprocessShaderSource(const std::string& keyword, const std::string& source, std::string* rest);
