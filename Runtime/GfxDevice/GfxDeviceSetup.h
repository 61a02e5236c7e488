// Creation of the one global graphics device and the accessors every subsystem reaches it by.
#pragma once

#include <cstdint>

class GfxDevice;

enum GfxCreateFlags
{
    kGfxCreateThreaded = 1 << 0,
    kGfxCreatePassOn = 1 << 1,
    kGfxCreateDirect = 1 << 2,
    kGfxCreateNoWorker = 1 << 3,
    kGfxCreateNoRenderThread = 1 << 4,
};

enum GfxThreadingMode
{
    kGfxThreadingNone = 0,
    kGfxThreadingThreadedClient = 1,
    kGfxThreadingClientWithoutThread = 2,
};

// The rendering API the shell chose (2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal); the shell sets it
// before graphics start-up. Until then OpenGL ES 3 is assumed.
void SetSelectedRenderingAPI(int api);
int GetSelectedRenderingAPI();
// Renderer type for a shell request: 2 -> 8, 3 -> 11, 4 -> 16, else 4.
int GetRendererForShellRequest(int api);
// OpenGL ES level 5 stands for the level matching the shell's request (2 -> 1, 3 -> 2, 4 -> 3, 5 -> 4).
int ResolveGLESLevel(int level, int shellRequest);

// The real devices register how they are made; no OpenGL ES or Metal device is linked otherwise.
typedef GfxDevice* (*GfxDeviceCreator)(int level);
void SetGLESDeviceCreator(GfxDeviceCreator creator);
void SetMetalDeviceCreator(GfxDeviceCreator creator);
// The threaded client, when one is linked: (renderer, flags) -> client or null.
typedef GfxDevice* (*GfxClientCreator)(int renderer, uint32_t flags);
void SetGfxClientCreator(GfxClientCreator creator);

// Entries of the before-graphics-device callback list (24 entries).
typedef void (*BeforeGfxDeviceCallback)();
bool RegisterBeforeGfxDeviceCallback(BeforeGfxDeviceCallback callback);
void ClearBeforeGfxDeviceCallbacks();

// Threading-mode setting: 0 automatic, 1 force threaded, 2 force not threaded.
void SetGfxThreadingSetting(int setting);
int GetGfxThreadingSetting();

bool InitializeGfxDevice();
GfxDevice* CreateRealGfxDevice(int renderer, bool flag);
GfxDevice* CreateClientGfxDevice(int renderer, uint32_t flags);

bool IsGfxDevice();
GfxDevice* GetGfxDevice();
GfxDevice* GetUncheckedGfxDevice();
GfxDevice* GetRealGfxDevice();
GfxDevice* GetUncheckedRealGfxDevice();
void SetGfxDevice(GfxDevice* device);
void SetRealGfxDevice(GfxDevice* device);
void RecordRenderThread();
bool IsRenderThread();
void DestroyRealGfxDevice();
void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();
