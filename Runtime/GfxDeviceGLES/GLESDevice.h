// Entry points of the OpenGL ES device.
#pragma once

class GfxDevice;
class GpuProgram;
struct GpuProgramCreationOutput;

// Installs the OpenGL ES device creator and its GLSL program factory into device creation.
// Start-up calls it once before InitializeGfxDevice.
void RegisterGLESDevice();

// Level: 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 with the extension pack, 5 the shell's request.
// Creates the main GL context when none is current. Null when no context can be made.
GfxDevice* CreateGfxDeviceGLES(int level);
// Builds a GLSL program from a text whose API tag was stripped; never null.
GpuProgram* CreateGlslGpuProgramGLES(const char* source, GpuProgramCreationOutput& output);
