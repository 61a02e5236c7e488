/*
 * Keeps one set of overlay callbacks and calls render only when flag bit 0 is set, both pointers
 * exist and isActive answers true.
 */
#include "Runtime/Camera/Cameras/CameraDebugOverlay.h"

namespace
{
CameraDebugOverlayHooks g_Hooks;
}

void SetCameraDebugOverlayHooks(const CameraDebugOverlayHooks& hooks) { g_Hooks = hooks; }
const CameraDebugOverlayHooks& GetCameraDebugOverlayHooks() { return g_Hooks; }

void RenderCameraDebugOverlay(unsigned flags)
{
    if ((flags & 1u) && g_Hooks.isActive && g_Hooks.render && g_Hooks.isActive())
        g_Hooks.render();
}
