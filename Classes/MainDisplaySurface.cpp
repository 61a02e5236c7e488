/*
 * Keeps at most one display in g_Display, pairing a drawable of the screen's pixel size with the
 * surface the GL device renders into. Creation and later rebuilds both go through Rebuild, which
 * fits the drawable to the screen and then remakes the surface. A finished surface is registered
 * with the GL layer along with the present callback and the screenshot hooks, and teardown
 * unregisters them before it frees anything. Creation, teardown, rebuild and frame start do their
 * GL work inside a MainDisplayContextScope.
 */
#include "Classes/MainDisplaySurface.h"

#include <memory>

#include "Classes/EngineBridge.h"
#include "Classes/FrameServices.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ScreenManager.h"
#include "Platform/GLContext/GLContext.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/DisplaySurfaceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
struct MainDisplay
{
    GfxDeviceGLES* device = nullptr;
    // Declared before the surface, so it is destroyed after the surface, which holds a raw pointer
    // to it.
    std::unique_ptr<EAGLDrawable> drawable;
    VeltoDisplaySurfaceGLES surface;
};
std::unique_ptr<MainDisplay> g_Display;

// The screen's own pixel size in its current orientation, as the view reported it.
void SystemSize(const MainDisplay& display, int& width, int& height)
{
    const IPhoneScreenState& screen = GetIPhoneScreenState();
    width = screen.surfaceWidth;
    height = screen.surfaceHeight;
    // One bad dimension rejects the pair: 0 x 960 from the view is replaced by the target
    // resolution, and if that is no better, by the context's default framebuffer size.
    if (width <= 0 || height <= 0)
        EngineGetTargetResolution(width, height);
    if (width <= 0 || height <= 0)
    {
        width = display.device->GetMainContext()->DefaultFramebufferWidth();
        height = display.device->GetMainContext()->DefaultFramebufferHeight();
    }
}

// Needs g_Display with its device and drawable already set. The drawable is resized before the
// surface is remade over it, and keeps its storage when the size has not changed.
bool Rebuild(const RenderingSurfaceParams& params)
{
    MainDisplay& display = *g_Display;
    int width = 0, height = 0;
    SystemSize(display, width, height);
    if (width != display.drawable->Width() || height != display.drawable->Height())
        display.drawable->SetSize(width, height);
    if (RecreateSurfaceGLES(*display.device, display.surface, params))
        return true;
    ErrorString("The main display's surface could not be made");
    return false;
}

void Presented(VeltoDisplaySurfaceGLES& surface)
{
    if (surface.drawable)
        PlayerFramePresented(surface.drawable->LastFrame(), surface.drawable->Width(), surface.drawable->Height());
    if (RenderPluginDelegate* plugin = GetRenderPluginDelegate())
        plugin->OnFrameResolved();
}
} // namespace

// m_Client stays null when the current device is the real one, which makes the scope do nothing.
// The destructor tests this stored pointer instead of asking for the device again, so the release
// goes to the same object that was acquired.
MainDisplayContextScope::MainDisplayContextScope()
    : m_Client(IsGfxDevice() && GetGfxDevice() != GetRealGfxDevice() ? GetGfxDevice() : nullptr)
{
    if (m_Client)
        m_Client->AcquireThreadOwnership();
}

MainDisplayContextScope::~MainDisplayContextScope()
{
    if (m_Client)
        m_Client->ReleaseThreadOwnership();
}

bool CreateMainDisplaySurface()
{
    GfxDeviceGLES* device = IsGfxDevice() ? GetGLESDevice(GetRealGfxDevice()) : nullptr;
    if (device == nullptr || device->GetMainContext() == nullptr)
        return false;
    MainDisplayContextScope context;
    g_Display = std::make_unique<MainDisplay>();
    MainDisplay& display = *g_Display;
    display.device = device;
    display.surface.context = device->GetMainContext();
    int width = 0, height = 0;
    SystemSize(display, width, height);
    display.drawable = std::make_unique<EAGLDrawable>(width, height);
    display.surface.drawable = display.drawable.get();
    RenderingSurfaceParams params;
    // The rendering size comes from the target resolution while the drawable took the screen's
    // size, so the two may differ.
    EngineGetTargetResolution(params.width, params.height);
    if (!Rebuild(params))
    {
        // The surface is destroyed while its drawable still exists. Nothing has been registered
        // yet, so there are no hooks to undo.
        DestroySurfaceGLES(*device, display.surface);
        g_Display.reset();
        return false;
    }
    SetMainDisplaySurfaceGLES(&display.surface);
    SetMainDisplayPresentedCallbackGLES(&Presented);
    SetScreenshotHooksGLES(&EngineIsScreenshotPending, &EngineCaptureScreenshot);
    if (RenderPluginDelegate* plugin = GetRenderPluginDelegate())
        plugin->MainDisplayInited(&display.surface);
    return true;
}

void DestroyMainDisplaySurface()
{
    if (!g_Display)
        return;
    MainDisplayContextScope context;
    // The callback, the hooks and the surface pointer go first, so the GL layer is not left
    // holding a surface that is about to be freed.
    SetMainDisplayPresentedCallbackGLES(nullptr);
    SetScreenshotHooksGLES(nullptr, nullptr);
    SetMainDisplaySurfaceGLES(nullptr);
    // Taken out of g_Display now because the device is still needed after the reset below.
    GfxDeviceGLES& device = *g_Display->device;
    DestroySurfaceGLES(device, g_Display->surface);
    g_Display.reset();
    // The back buffer is the context's own framebuffer again.
    device.RestoreStateAfterExternalRendering(1);
}

bool HasMainDisplaySurface()
{
    return g_Display != nullptr;
}

bool GetMainDisplaySurfaceParams(RenderingSurfaceParams& current)
{
    if (!g_Display)
        return false;
    // The width and height are the surface's rendering size, not the drawable's pixel size.
    const VeltoDisplaySurfaceGLES& s = g_Display->surface;
    current.samples = s.msaaSamples;
    current.width = int(s.targetWidth);
    current.height = int(s.targetHeight);
    current.srgb = s.srgb;
    current.disableDepthAndStencil = s.disableDepthAndStencil;
    current.useCoreVideo = s.useCoreVideo;
    return true;
}

bool MainDisplaySupportsMultisampling()
{
    return g_Display && g_Display->device->GetGL().caps.hasMultisampling;
}

void RecreateMainDisplaySurface(const RenderingSurfaceParams& params)
{
    if (!g_Display)
        return;
    MainDisplayContextScope context;
    RenderPluginDelegate* plugin = GetRenderPluginDelegate();
    if (plugin)
        plugin->OnBeforeMainDisplaySurfaceRecreate(params);
    Rebuild(params);
    if (plugin)
        plugin->OnAfterMainDisplaySurfaceRecreate();
}

void StartMainDisplayFrame()
{
    if (g_Display)
    {
        MainDisplayContextScope context;
        StartFrameRenderingGLES(*g_Display->device, g_Display->surface);
    }
}

void KeepMainDisplayFrames(bool keep)
{
    if (g_Display)
    {
        MainDisplayContextScope context;
        g_Display->drawable->keepLastFrame = keep;
    }
}

bool ReadMainDisplayPresentedFrame(std::vector<uint8_t>& rgba, int& width, int& height)
{
    if (!g_Display || g_Display->drawable->PresentedFrames() == 0)
        return false;
    MainDisplayContextScope context;
    // The outputs are written only after this check, so a false return leaves the caller's buffer
    // and sizes as they were.
    if (!ReadPresentedFrameGLES(*g_Display->device, g_Display->surface) || g_Display->drawable->LastFrame().empty())
        return false;
    rgba = g_Display->drawable->LastFrame();
    width = g_Display->drawable->Width();
    height = g_Display->drawable->Height();
    return true;
}
