// The presentation surface of one display on OpenGL ES: the system colour renderbuffer that takes
// the drawable's storage (a window presents framebuffer 0), an optional target texture of another
// rendering size, an optional multisampled framebuffer, the depth buffer, the engine's surfaces
// over whichever of these it renders into, the rebuild decision when sizes or samples change,
// and the resolve, copy, discard and present of each frame.
#pragma once

#include <cstdint>

#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/SurfaceBlitterGLES.h"

class EAGLContext;
class EAGLDrawable;

// MSAA samples, requested width and height (0 or less: the system size), sRGB, no depth and
// stencil, CoreVideo target.
struct RenderingSurfaceParams
{
    int32_t samples = 0;
    int32_t width = -1;
    int32_t height = -1;
    int32_t srgb = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t useCoreVideo = 0;
};

struct VeltoDisplaySurfaceGLES
{
    // Engine surfaces the device renders into, and the system surfaces when a copy is needed.
    RenderSurfaceGLES engineColor, engineDepth;
    RenderSurfaceGLES systemColor, systemDepth;
    bool hasSystemSurfaces = false;
    TextureID targetTextureID = 0;
    uint32_t targetWidth = 0, targetHeight = 0, systemWidth = 0, systemHeight = 0;
    int32_t msaaSamples = 0, useCoreVideo = 0, srgb = 0, disableDepthAndStencil = 0, isMainDisplay = 0, api = 3;
    EAGLDrawable* drawable = nullptr;
    EAGLContext* context = nullptr;
    uint32_t systemFramebuffer = 0, systemColorRenderbuffer = 0, targetFramebuffer = 0, targetColorTexture = 0;
    uint32_t msaaFramebuffer = 0, msaaColorRenderbuffer = 0, depthRenderbuffer = 0;
    uint32_t colorFormat = 0, depthFormat = 0;
    bool systemSurfaceMade = false;
    SurfaceBlitterGLES blitter;
};

struct SurfaceRebuild
{
    bool target = false, depth = false, systemChanged = false;
};
// Which parts a recreation rebuilds for a new system size.
SurfaceRebuild DecideSurfaceRebuild(const VeltoDisplaySurfaceGLES& surface, const RenderingSurfaceParams& params,
                                    uint32_t newSystemWidth, uint32_t newSystemHeight, bool msaaSupported);
// Rebuilds what the parameters and the drawable's size need; false when GL objects could not be made.
bool RecreateSurfaceGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface, const RenderingSurfaceParams& params);
void DestroySurfaceGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface);
// Frame start: the device's back buffer becomes the display's engine surfaces.
void StartFrameRenderingGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface);
// Resolves the multisampled buffer, copies a target of another size into the system surface and
// discards what is not needed any more.
void PreparePresentGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface);
bool PresentGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface);
// Reads the system surface back into its headless drawable's last frame, between frames: the frame
// presented last. False for a window or a surface without its own renderbuffer.
bool ReadPresentedFrameGLES(GfxDeviceGLES& device, VeltoDisplaySurfaceGLES& surface);
// The display the device presents through on PresentFrame (none: the context's own present).
void SetMainDisplaySurfaceGLES(VeltoDisplaySurfaceGLES* surface);
// A device's present: the main display surface's when there is one (false without one).
bool PresentMainDisplayGLES(GfxDeviceGLES& device);
// Called after each present of the main display: the drawable then holds the presented frame
// when it keeps its frames.
// The main display's present asks the engine for a pending screenshot after the resolve and has
// it captured from the frame's framebuffer (null: no screenshots).
typedef bool (*ScreenshotPendingGLES)();
typedef void (*CaptureScreenshotGLES)();
void SetScreenshotHooksGLES(ScreenshotPendingGLES isPending, CaptureScreenshotGLES capture);
typedef void (*DisplayPresentedCallbackGLES)(VeltoDisplaySurfaceGLES& surface);
void SetMainDisplayPresentedCallbackGLES(DisplayPresentedCallbackGLES callback);
