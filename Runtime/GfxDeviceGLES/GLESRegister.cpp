/*
 * Hands device creation two function pointers, one to make the device and one to build programs.
 */
#include "Runtime/GfxDeviceGLES/GLESDevice.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"

void RegisterGLESDevice()
{
    SetGLESDeviceCreator(&CreateGfxDeviceGLES);
    SetGLESGpuProgramFactory(&CreateGlslGpuProgramGLES);
}
