// The main screen's presentation surface on OpenGL ES: a drawable of the screen's pixel size over
// the device's context and the display surface the device renders into and presents through.
// The main view rebuilds it when the rendering size or the surface settings change; each frame
// starts by making it the device's back buffer.
#pragma once

#include <cstdint>
#include <vector>

struct RenderingSurfaceParams;

// Once the OpenGL ES device is up; false (with an error logged) when the surface cannot be made.
bool CreateMainDisplaySurface();
// Before the device goes.
void DestroyMainDisplaySurface();
bool HasMainDisplaySurface();
// The surface's current settings; false while there is no surface.
bool GetMainDisplaySurfaceParams(RenderingSurfaceParams& current);
// Whether the device multisamples the surface (false while there is none).
bool MainDisplaySupportsMultisampling();
// Rebuilds the surface with the settings, telling the render plugins (nothing while there is none).
void RecreateMainDisplaySurface(const RenderingSurfaceParams& params);
// Frame start: the device's back buffer becomes the display's engine surfaces.
void StartMainDisplayFrame();
// Whether the following presents read the presented frame back for the player's frame services.
void KeepMainDisplayFrames(bool keep);
// Between frames, the frame presented last, read again from a headless surface (RGBA, bottom row
// first); false when there is none to read (no surface, none presented, a window).
bool ReadMainDisplayPresentedFrame(std::vector<uint8_t>& rgba, int& width, int& height);

class GfxDevice;
// The display's surface and what its presents hand out are the real device's: with the threaded
// device, whose render thread presents, the main thread takes the context while it works on them
// (nothing happens with a direct device). Scopes nest.
class MainDisplayContextScope
{
public:
    MainDisplayContextScope();
    ~MainDisplayContextScope();
    MainDisplayContextScope(const MainDisplayContextScope&) = delete;
    MainDisplayContextScope& operator=(const MainDisplayContextScope&) = delete;

private:
    GfxDevice* m_Client;
};
