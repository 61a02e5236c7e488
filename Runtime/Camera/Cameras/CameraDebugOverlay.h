// A door for a diagnostic overlay that a library above the cameras draws after a camera (the GI
// debug view): the cameras call it when one is installed and active; empty, nothing is drawn.
#pragma once

struct CameraDebugOverlayHooks
{
    bool (*isActive)() = nullptr;
    void (*render)() = nullptr;
};
void SetCameraDebugOverlayHooks(const CameraDebugOverlayHooks& hooks);
const CameraDebugOverlayHooks& GetCameraDebugOverlayHooks();
// After a camera's own drawing, for a render whose flags have bit 0 (a standalone render) set.
void RenderCameraDebugOverlay(unsigned flags);
