#include "Runtime/GfxDevice/GLES/GLESDevice.h"

// First form: the device lands in the next commits.
GfxDevice* CreateGfxDeviceGLES(int) { return nullptr; }
GpuProgram* CreateGlslGpuProgramGLES(const char*, GpuProgramCreationOutput&) { return nullptr; }
