// The one global object that knows every enabled camera and renders them each frame.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Foundation/Math/Rect.h"

class Camera;
struct CameraCullingResults;

// Draws itself at a render-queue position inside a render loop.
class Renderable
{
public:
    virtual ~Renderable() {}
    virtual void Render(const CameraCullingResults& results) = 0;
};

class CameraRegistry
{
public:
    static void Create();
    static void Destroy();

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void ApplyPendingChanges();
    void RenderOffscreenCameras();
    void RenderCameras();
    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);

    // Each script behaviour that implements OnRenderObject, once, in list order; those that join
    // during the walk wait for the next one.
    void InvokeOnRenderObject();

    void AddCustomRenderable(Renderable* renderable, int renderQueue);
    void RemoveCustomRenderable(Renderable* renderable);
    const std::multimap<int32_t, Renderable*>& GetCustomRenderables() const { return m_CustomRenderables; }

    const std::list<int32_t>& GetOnscreenCameras() const { return m_Cameras; }
    const std::list<int32_t>& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsInsideRenderLoop() const { return m_InsideRenderLoop; }

    RectInt m_CurrentViewport = {0, 0, 128, 128};

private:
    void RenderOne(Camera& camera);

    int32_t m_CurrentCamera = 0;
    std::list<int32_t> m_Cameras;
    std::list<int32_t> m_OffscreenCameras;
    std::list<int32_t> m_CamerasToAdd;
    std::list<int32_t> m_CamerasToRemove;
    bool m_InsideRenderLoop = false;
    Rectf m_WindowRect = Rectf(0, 0, 128, 128);
    std::multimap<int32_t, Renderable*> m_CustomRenderables;
};

// Displays the shell has connected, as its back end answers (at least 1; 1 until one is installed).
int ShellGetDisplayCount();
void SetShellDisplayCountFunction(int (*count)());

// Null before CameraRegistry::Create and after Destroy.
CameraRegistry* FindCameraRegistry();
CameraRegistry& GetCameraRegistry();

// Runs the renderers' deferred scene updates before rendering.
void FlushRendererUpdates();
// Installs the camera steps (and the quality level's vSyncCount) into the player loop's service
// table, the camera rectangles the render textures ask for, and the level-loading moments of the
// global callback tables.
void InstallCameraPlayerLoopServices();
