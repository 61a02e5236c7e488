// The presentation surface of one display on OpenGL ES: the system colour renderbuffer that
// takes the drawable's storage, its depth buffer and framebuffer, the engine's back-buffer
// binding at frame start and the present. A windowed drawable presents framebuffer 0.
#pragma once

#include <cstdint>

class EAGLContext;
class EAGLDrawable;
class GfxDeviceGLES;

struct VeltoDisplaySurfaceGLES
{
    EAGLContext* context = nullptr;
    EAGLDrawable* drawable = nullptr;
    int api = 3;
    uint32_t systemFramebuffer = 0;
    uint32_t systemColorBuffer = 0;
    uint32_t depthBuffer = 0;
    int systemWidth = 0, systemHeight = 0;
    bool disableDepthAndStencil = false;
};

// Makes the system framebuffer over the drawable (renderbuffer storage from the drawable) and its
// depth buffer; false when the framebuffer is not complete.
bool CreateSystemSurfaceGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface);
void DestroySystemSurfaceGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface);
// Frame start: the device's back buffer becomes the display's system framebuffer.
void StartFrameRenderingGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface);
// Presents the system colour buffer.
bool PresentGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface);
// The display the device presents through on PresentFrame (none: the context's own present).
void SetMainDisplaySurfaceGLES(VeltoDisplaySurfaceGLES* surface);
