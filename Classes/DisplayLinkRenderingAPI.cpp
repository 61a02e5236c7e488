// The rendering API choice.
#include "Classes/DisplayLinkRenderingAPI.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>

#include "Classes/EngineBridge.h"
#include "Classes/VeltoAppController.h"
#include "Platform/GLContext/GLContext.h"
#include "Platform/Shell/ShellMetal.h"
#include "Platform/Shell/ShellViews.h"

namespace
{
// Size of the array that receives the build's list, also passed along as the limit for the number
// of entries.
const int kMaxRenderingAPIs = 3;
const char* const kMetalBundlePath = "/System/Library/Frameworks/Metal.framework";

// Zero stands both for no choice yet and for a choice in which nothing worked, so selecting again
// after a failure does not raise the assertion about a second call.
int g_ChosenAPI = 0;
// Owned here: deleted when a new context replaces it and when the choice is reset.
EAGLContext* g_Context = nullptr;
void* g_MetalBundle = nullptr;

// The frames go to the context's own surface: a square of the screen's longer side in pixels
// holds the screen in either orientation.
bool CreateGLESContext(int api)
{
    const ShellScreen& screen = ShellScreen::Main();
    // For example, a screen of 320 by 568 points at scale 2 gives a side of 1136 pixels. Without a
    // usable screen size the context is made without given dimensions.
    const int side = int(std::max(screen.bounds.width, screen.bounds.height) * screen.scale);
    EAGLContext* context = side > 0 ? EAGLContext::Create(api, nullptr, side, side) : EAGLContext::Create(api);
    if (context == nullptr)
        return false;
    // The old context goes only after the new one exists, so a failed attempt leaves the earlier
    // one in place.
    delete g_Context;
    g_Context = context;
    // The graphics device takes the current context for its own.
    EAGLContext::SetCurrentContext(context);
    return true;
}

// The framework is a folder; on a system without it nothing is loaded.
bool LoadMetalBundle()
{
    struct stat info;
    if (stat(kMetalBundlePath, &info) != 0)
        return false;
    // The handle is kept so that UnloadMetalBundle can close it later.
    g_MetalBundle = dlopen((std::string(kMetalBundlePath) + "/Metal").c_str(), RTLD_LAZY | RTLD_LOCAL);
    return g_MetalBundle != nullptr;
}

void UnloadMetalBundle()
{
    if (g_MetalBundle != nullptr)
        dlclose(g_MetalBundle);
    // Clearing the handle makes a repeated call harmless and lets the reset call this without
    // knowing whether anything was loaded.
    g_MetalBundle = nullptr;
}

bool CreateMetalDevice()
{
    // A null name opens the running program itself, so the function is looked up at run time and
    // the program links without it. A missing symbol gives null, which counts as no device.
    void* image = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY);
    if (image == nullptr)
        return false;
    typedef void* (*CreateDevice)();
    CreateDevice create = reinterpret_cast<CreateDevice>(dlsym(image, "MTLCreateSystemDefaultDevice"));
    const bool found = create != nullptr && create() != nullptr;
    dlclose(image);
    return found;
}
} // namespace

RenderingAPIProbes DefaultRenderingAPIProbes()
{
    RenderingAPIProbes probes;
    probes.getRenderingAPIs = &EngineGetRenderingAPIs;
    probes.createGLESContext = &CreateGLESContext;
    probes.loadMetalBundle = &LoadMetalBundle;
    probes.unloadMetalBundle = &UnloadMetalBundle;
    probes.createMetalDevice = &CreateMetalDevice;
    // This engine's shell runs on the current platform version.
    probes.osAtLeast70 = true;
    probes.osAtLeast80 = true;
    return probes;
}

namespace
{
bool LoadMetalStandIn()
{
    ShellSelectMetalStandIn(true);
    return (bool)ShellGetMetalBundle();
}
void UnloadMetalStandIn() { ShellSelectMetalStandIn(false); }
bool CreateMetalStandInDevice() { return (bool)ShellGetMetalDevice(); }
} // namespace

RenderingAPIProbes MetalStandInRenderingAPIProbes()
{
    // Starts from the default probes, so the build's list and the OpenGL ES contexts stay real and
    // only the three Metal probes are replaced.
    RenderingAPIProbes probes = DefaultRenderingAPIProbes();
    probes.loadMetalBundle = &LoadMetalStandIn;
    probes.unloadMetalBundle = &UnloadMetalStandIn;
    probes.createMetalDevice = &CreateMetalStandInDevice;
    return probes;
}

int SelectRenderingAPI(const RenderingAPIProbes& probes)
{
    if (g_ChosenAPI != 0)
        ShellAssertionFailure("-[VeltoAppController selectRenderingAPI]", "Classes/DisplayLinkRenderingAPI.cpp",
                              __LINE__, "[VeltoAppController selectRenderingApi] called twice");
    int apis[kMaxRenderingAPIs];
    const int count = probes.getRenderingAPIs(kMaxRenderingAPIs, apis);
    int chosen = 0;
    // The loop ends at the first success. With the list 4, 3, 2 and no Metal framework, entry 4
    // fails to load, the break leaves only the switch, and entry 3 is tried next.
    for (int i = 0; i < count && chosen == 0; ++i)
    {
        switch (apis[i])
        {
            case 2:
                if (probes.createGLESContext(2))
                    chosen = 2;
                break;
            case 3:
                if (probes.osAtLeast70 && probes.createGLESContext(3))
                    chosen = 3;
                break;
            case 4:
                // The version is checked first, so the bundle is not loaded on a system that is
                // too old.
                if (!probes.osAtLeast80 || !probes.loadMetalBundle())
                    break;
                // On success the bundle stays loaded for as long as the choice stands; without a
                // device it is released before the next entry is tried.
                if (probes.createMetalDevice())
                    chosen = 4;
                else
                    probes.unloadMetalBundle();
                break;
            // An unknown number is passed over and does not end the search.
            default:
                break;
        }
    }
    g_ChosenAPI = chosen;
    return chosen;
}

int GetChosenRenderingAPI()
{
    if (g_ChosenAPI == 0)
        ShellAssertionFailure("-[VeltoAppController renderingAPI]", "Classes/DisplayLinkRenderingAPI.cpp", __LINE__,
                              "[VeltoAppController renderingAPI] called before [VeltoAppController selectRenderingApi]");
    return g_ChosenAPI;
}

EAGLContext* ShellGetEAGLContext()
{
    return g_Context;
}

void ResetRenderingAPIChoice()
{
    // With the choice back at zero, the next selection counts as a first one. Deleting a null
    // context does nothing, so a reset without a choice is allowed.
    g_ChosenAPI = 0;
    delete g_Context;
    g_Context = nullptr;
    UnloadMetalBundle();
}
