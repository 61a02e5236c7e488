// The global device record, device creation at graphics start-up, and the accessors.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <thread>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"

namespace
{
// Creates the one graphics device at start-up and holds it, with the threading mode and render
// thread id, in s_Global for the accessors. The setters for the shell API, creators and callbacks
// fill static slots that InitializeGfxDevice reads, so they must run before it. It turns the API
// into a renderer and flags, from which CreateClientGfxDevice makes either the real device
// directly or a client. The result ends up in s_Global.device, and null there means start-up
// failed.
struct GlobalGfxDevice
{
    int threadingMode = kGfxThreadingNone;
    GfxDevice* device = nullptr;
    GfxDevice* realDevice = nullptr;
    // A default id matches no running thread, so IsRenderThread answers false until
    // RecordRenderThread has run.
    std::thread::id renderThread;
};
GlobalGfxDevice s_Global;
int s_ThreadingSetting = 0;
int s_SelectedAPI = 3;
GfxDeviceCreator s_GLESCreator = nullptr;
GfxDeviceCreator s_MetalCreator = nullptr;
GfxClientCreator s_ClientCreator = nullptr;

enum { kBeforeGfxDeviceCallbackCount = 24 };
BeforeGfxDeviceCallback s_BeforeCallbacks[kBeforeGfxDeviceCallbackCount] = {};
} // namespace

void SetSelectedRenderingAPI(int api) { s_SelectedAPI = api; }
int GetSelectedRenderingAPI() { return s_SelectedAPI; }

int GetRendererForShellRequest(int api)
{
    switch (api)
    {
    case 2: return kGfxRendererOpenGLES20;
    case 3: return kGfxRendererOpenGLES3x;
    case 4: return kGfxRendererMetal;
    default: return kGfxRendererNull;
    }
}

// Any level but 5 passes through: (3, 2) gives 3, while (5, 3) gives 2. A request outside 2 to 5
// keeps the 5, so (5, 0) gives 5.
int ResolveGLESLevel(int level, int shellRequest)
{
    if (level != 5)
        return level;
    switch (shellRequest)
    {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return level;
    }
}

void SetGLESDeviceCreator(GfxDeviceCreator creator) { s_GLESCreator = creator; }
void SetMetalDeviceCreator(GfxDeviceCreator creator) { s_MetalCreator = creator; }
void SetGfxClientCreator(GfxClientCreator creator) { s_ClientCreator = creator; }

// Takes the first empty slot, and start-up runs the slots in that order. A function registered
// twice runs twice; with no slot free nothing is stored.
bool RegisterBeforeGfxDeviceCallback(BeforeGfxDeviceCallback callback)
{
    for (BeforeGfxDeviceCallback& slot : s_BeforeCallbacks)
    {
        if (!slot)
        {
            slot = callback;
            return true;
        }
    }
    return false;
}

void ClearBeforeGfxDeviceCallbacks()
{
    for (BeforeGfxDeviceCallback& slot : s_BeforeCallbacks)
        slot = nullptr;
}

void SetGfxThreadingSetting(int setting) { s_ThreadingSetting = setting; }
int GetGfxThreadingSetting() { return s_ThreadingSetting; }

bool InitializeGfxDevice()
{
    // Step 1 (the player settings) is a before-device callback of the player.
    for (BeforeGfxDeviceCallback callback : s_BeforeCallbacks)
        if (callback)
            callback();

    s_ThreadingSetting = 0;
    // The threaded device is chosen only on request; every device is made directly otherwise.
    if (HasCommandLineArgument("threadedRendering"))
        s_ThreadingSetting = 1;
    const int cpuCount = ShellGetCPUCount();
    const bool interactive = IsInteractiveRun();
    bool threaded;
    if (s_ThreadingSetting == 1)
        threaded = true;
    else
        threaded = cpuCount > 1 && interactive && s_ThreadingSetting != 2;

    const int renderer = GetRendererForShellRequest(GetSelectedRenderingAPI());
    // With 4 CPUs, an interactive run and setting 0, flags are 1 | 4 = 5; the direct bit stays and
    // the real device is made. With threadedRendering the direct bit is cleared, flags become 1
    // and the client path is taken.
    uint32_t flags = (threaded ? kGfxCreateThreaded : 0) | kGfxCreateDirect;
    switch (renderer)
    {
    case 0: case 1: case 2: case 6: case 12: case 13: case 14: case 18:
        if (s_ThreadingSetting != 0)
            flags &= ~kGfxCreateDirect;
        break;
    default:
        // Forced threading asks for the client in front of the real device.
        if (s_ThreadingSetting == 1)
            flags &= ~kGfxCreateDirect;
        break;
    }

    // Stored even when null, because IsGfxDevice tests this pointer; the steps below need a device
    // in place.
    SetGfxDevice(CreateClientGfxDevice(renderer, flags));
    if (!IsGfxDevice())
        return false;
    DecideDeferredSupport();
    CreateNativeTextureRegistry();
    return true;
}

GfxDevice* CreateRealGfxDevice(int renderer, bool)
{
    if (IsGfxRendererGLES(renderer))
        return s_GLESCreator ? s_GLESCreator(5) : nullptr;
    if (renderer == kGfxRendererMetal)
        return s_MetalCreator ? s_MetalCreator(0) : nullptr;
    return nullptr;
}

GfxDevice* CreateClientGfxDevice(int renderer, uint32_t flags)
{
    if (flags & kGfxCreateDirect)
        return CreateRealGfxDevice(renderer, (flags & kGfxCreatePassOn) != 0);
    LogString(FormatString("GfxDevice: creating device client; threaded=%i\n", (flags & kGfxCreateThreaded) ? 1 : 0));
    // Set before the creator runs, so code in the creator can already read the mode; a failed
    // creation puts it back to none. The direct path above leaves the mode alone.
    SetGfxThreadingMode((flags & kGfxCreateThreaded) ? kGfxThreadingThreadedClient : kGfxThreadingClientWithoutThread);
    GfxDevice* client = s_ClientCreator ? s_ClientCreator(renderer, flags) : nullptr;
    if (!client)
        SetGfxThreadingMode(kGfxThreadingNone);
    return client;
}

bool IsGfxDevice() { return s_Global.device != nullptr; }
GfxDevice* GetGfxDevice() { return s_Global.device; }
GfxDevice* GetUncheckedGfxDevice() { return s_Global.device; }
GfxDevice* GetRealGfxDevice() { return s_Global.realDevice ? s_Global.realDevice : s_Global.device; }
GfxDevice* GetUncheckedRealGfxDevice() { return GetRealGfxDevice(); }
void SetGfxDevice(GfxDevice* device) { s_Global.device = device; }

// Also marks the calling thread as the render thread, so call it on the thread that will drive the
// device.
void SetRealGfxDevice(GfxDevice* device)
{
    s_Global.realDevice = device;
    RecordRenderThread();
}

void RecordRenderThread() { s_Global.renderThread = std::this_thread::get_id(); }
bool IsRenderThread() { return s_Global.renderThread == std::this_thread::get_id(); }

// Deletes only what SetRealGfxDevice stored. The pointer is cleared after the delete, so the
// destructor can still reach the device through GetRealGfxDevice.
void DestroyRealGfxDevice()
{
    if (!s_Global.realDevice)
        return;
    delete s_Global.realDevice;
    s_Global.realDevice = nullptr;
}

void SetGfxThreadingMode(int mode) { s_Global.threadingMode = mode; }
int GetGfxThreadingMode() { return s_Global.threadingMode; }
