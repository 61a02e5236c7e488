/*
 * Keeps the cameras in two lists of instance IDs, one for the screen and one for cameras with a
 * target texture, each ordered by depth at insertion, and renders them in that order. While a list
 * is being rendered, additions and removals are queued; ApplyPendingChanges carries them out after
 * the pass, so a script may enable or disable cameras from a camera callback. The rest ties this
 * to the engine: small step functions look up their managers when called, several with a fallback
 * for a missing one, and InstallCameraPlayerLoopServices stores them in the player loop, scene
 * loading and render texture tables.
 */
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/GrabPass.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Shaders/ShaderRuntime.h"

#include <algorithm>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Probes/ReflectionProbeRendering.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Owned here. Destroy also nulls the pointer, so a later Create or GetCameraRegistry starts again
// with an empty registry.
CameraRegistry* g_Registry = nullptr;

// The lists hold instance IDs and not pointers, so a camera destroyed while listed resolves to
// null here instead of leaving a dangling pointer. Callers must test the result.
Camera* Resolve(int32_t id)
{
    return PPtr<Camera>(id).Get();
}

void RemoveAll(std::list<int32_t>& list, int32_t id)
{
    list.remove(id);
}

// Only display 0 exists on this platform.
bool IsDisplayActive(int display)
{
    return display == 0;
}
} // namespace

namespace
{
int (*g_DisplayCount)() = nullptr;
}

int ShellGetDisplayCount()
{
    // Without an installed function the answer is 1, and a back end that reports 0 or less is also
    // raised to 1.
    const int count = g_DisplayCount ? g_DisplayCount() : 1;
    return count > 1 ? count : 1;
}

void SetShellDisplayCountFunction(int (*count)())
{
    g_DisplayCount = count;
}

void CameraRegistry::Create()
{
    if (g_Registry == nullptr)
        g_Registry = new CameraRegistry();
}

void CameraRegistry::Destroy()
{
    delete g_Registry;
    g_Registry = nullptr;
}

CameraRegistry* FindCameraRegistry()
{
    return g_Registry;
}

// Unlike FindCameraRegistry this never returns null: a call after Destroy makes a new registry, so
// code that must not bring one to life uses FindCameraRegistry.
CameraRegistry& GetCameraRegistry()
{
    // Tests and tools that register no graphics settings still get a registry.
    if (g_Registry == nullptr)
        CameraRegistry::Create();
    return *g_Registry;
}

Camera* CameraRegistry::GetCurrentCamera() const
{
    return Resolve(m_CurrentCamera);
}

void CameraRegistry::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera ? camera->GetInstanceID() : 0;
}

// Also serves to re-sort a camera that is already listed: the ID is taken out of both lists first,
// then inserted by the camera's present depth and target texture.
void CameraRegistry::AddCamera(Camera* camera)
{
    int32_t id = camera ? camera->GetInstanceID() : 0;
    if (m_InsideRenderLoop)
    {
        // The latest request wins, so a removal queued earlier in the pass is dropped. An ID
        // queued twice does no harm, because the real insertion removes the earlier entry first.
        RemoveAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    RemoveAll(m_Cameras, id);
    RemoveAll(m_OffscreenCameras, id);
    if (camera == nullptr)
        return;
    std::list<int32_t>& list = camera->GetTargetTexture().IsValid() ? m_OffscreenCameras : m_Cameras;
    auto it = list.begin();
    for (; it != list.end(); ++it)
    {
        Camera* other = Resolve(*it);
        // Stops at the first deeper camera, so equal depths keep the order in which they were
        // added. With depths 0, 1, 1, 2 a new camera of depth 1 goes in just before the 2. IDs
        // that no longer resolve are stepped over.
        if (other && other->GetDepth() > camera->GetDepth())
            break;
    }
    list.insert(it, id);
}

// Inside a pass the lists stay untouched and the ID is queued; only the pending addition and the
// current camera are changed at once.
void CameraRegistry::RemoveCamera(Camera* camera)
{
    int32_t id = camera ? camera->GetInstanceID() : 0;
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    if (m_InsideRenderLoop)
        m_CamerasToRemove.push_back(id);
    else
    {
        RemoveAll(m_Cameras, id);
        RemoveAll(m_OffscreenCameras, id);
    }
    // The current camera must not stay on a removed one, so the first on-screen camera takes its
    // place, or none (0) if that list is empty.
    if (m_CurrentCamera == id && id != 0)
        m_CurrentCamera = m_Cameras.empty() ? 0 : m_Cameras.front();
}

// Runs the queued requests through RemoveCamera and AddCamera, so m_InsideRenderLoop must already
// be false; otherwise both would only queue them again.
void CameraRegistry::ApplyPendingChanges()
{
    // Swapped into a local list because RemoveCamera edits m_CamerasToRemove, which would break a
    // loop running over it.
    std::list<int32_t> removals;
    removals.swap(m_CamerasToRemove);
    for (int32_t id : removals)
    {
        if (Camera* camera = Resolve(id))
            RemoveCamera(camera);
        else
        {
            // A camera destroyed during the pass: drop its stale entries too.
            RemoveAll(m_Cameras, id);
            RemoveAll(m_OffscreenCameras, id);
        }
    }
    std::list<int32_t> additions;
    additions.swap(m_CamerasToAdd);
    for (int32_t id : additions)
        if (Camera* camera = Resolve(id))
            AddCamera(camera);
}

// The culling results live on this stack frame, so a fresh set is made for each camera and
// Camera::Render has to finish its culling jobs before returning.
void CameraRegistry::RenderOne(Camera& camera)
{
    CameraCullingResults results;
    if (camera.GetEnabled())
        camera.CullWithOwnSettings(results);
    // A callback during culling may have disabled the camera.
    if (camera.GetEnabled())
        camera.Render(results, nullptr, Camera::kRenderFlagSetRenderTarget);
}

void CameraRegistry::RenderCameras()
{
    m_InsideRenderLoop = true;
    RendererScene& scene = GetRendererScene();
    // Walks a copy of the IDs and resolves each just before its turn, so a camera destroyed by an
    // earlier camera's scripts comes back as null and is not drawn.
    std::vector<int32_t> ids(m_Cameras.begin(), m_Cameras.end());
    for (int32_t id : ids)
    {
        Camera* camera = Resolve(id);
        if (camera && camera->GetTargetDisplay() != 0 && !IsDisplayActive(camera->GetTargetDisplay()))
            continue;
        // Begin and End stay paired even if the ID no longer resolves; only the drawing between
        // them is skipped.
        scene.BeginCameraRendering();
        m_CurrentCamera = camera ? id : 0;
        if (camera)
            RenderOne(*camera);
        scene.EndCameraRendering();
    }
    m_InsideRenderLoop = false;
    ApplyPendingChanges();
}

void CameraRegistry::RenderOffscreenCameras()
{
    m_InsideRenderLoop = true;
    // Camera::SetupRender overwrites m_CurrentViewport for each camera, so the value from before
    // the pass is put back afterwards.
    RectInt savedViewport = m_CurrentViewport;
    std::vector<int32_t> ids(m_OffscreenCameras.begin(), m_OffscreenCameras.end());
    for (int32_t id : ids)
    {
        Camera* camera = Resolve(id);
        m_CurrentCamera = camera ? id : 0;
        if (camera)
            RenderOne(*camera);
    }
    m_CurrentViewport = savedViewport;
    m_InsideRenderLoop = false;
    ApplyPendingChanges();
    // Probes see what the off-screen cameras drew this frame.
    GetReflectionProbeManager().UpdateRealtimeProbes();
}

void CameraRegistry::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // Only on-screen cameras follow the window. One with an explicitly set aspect keeps it.
    for (int32_t id : m_Cameras)
        if (Camera* camera = Resolve(id))
            if (camera->IsImplicitAspect())
                camera->ResetAspect();
}

void CameraRegistry::InvokeOnRenderObject()
{
    BehaviourList& receivers = GetRenderObjectReceivers();
    if (receivers.IsEmpty())
        return;
    // Walk a detached copy: a node goes back to the main list before its call, so a behaviour
    // that leaves during a call is unlinked from whichever list holds it.
    BehaviourList pending;
    pending.SpliceBack(receivers);
    while (!pending.IsEmpty())
    {
        // Taking the head anew each time keeps the walk valid when a call unlinks other waiting
        // behaviours. Nodes are put back on the receivers list and not on pending, so the loop
        // ends.
        BehaviourListNode& node = *pending.head.next;
        node.Unlink();
        receivers.PushBack(node);
        static_cast<MonoBehaviour*>(node.behaviour)->CallRenderObject();
    }
}

void CameraRegistry::AddCustomRenderable(Renderable* renderable, int renderQueue)
{
    // multimap inserts after equal keys, keeping insertion order.
    m_CustomRenderables.insert(std::make_pair((int32_t)renderQueue, renderable));
}

void CameraRegistry::RemoveCustomRenderable(Renderable* renderable)
{
    // One renderable may be registered under several queues; all its entries go. erase returns the
    // following iterator, so the walk goes on from a valid position.
    for (auto it = m_CustomRenderables.begin(); it != m_CustomRenderables.end();)
        it = it->second == renderable ? m_CustomRenderables.erase(it) : std::next(it);
}

void FlushRendererUpdates()
{
    Renderer::ProcessPendingUpdates();
}

namespace
{
void ApplyPendingRendererUpdatesStep()
{
    GetRendererScene().ApplyPendingUpdates();
}

// Ahead of input: the temporary render textures no camera used for that many frames go back.
void GarbageCollectRenderBuffersStep(int unusedFrames)
{
    GetRenderBufferManager().GarbageCollect(unusedFrames);
}

void RenderOffscreenStep()
{
    GetCameraRegistry().RenderOffscreenCameras();
}

void RenderCamerasStep()
{
    GetCameraRegistry().RenderCameras();
}

// End of frame: the scene-wide one-frame renderers go, visibility ages by a frame.
// Shaders whose programs failed at draw time go over to the default once the frame is drawn.
void UpdateQueuedShadersStep() { Shader::ApplyScheduledChanges(); }

void EndOfFrameStep()
{
    RendererScene& scene = GetRendererScene();
    scene.GetIntermediateRenderers().Clear(0);
    scene.EndFrameVisibilityUpdate();
}
} // namespace

namespace
{
// Returns false and leaves out untouched when there is no registry or no current camera.
bool CurrentCameraRect(RectInt& out)
{
    CameraRegistry* registry = FindCameraRegistry();
    Camera* camera = registry ? registry->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    out = RoundRectToPixels(camera->GetPixelRect());
    return true;
}

RectInt WindowRect()
{
    CameraRegistry* registry = FindCameraRegistry();
    // The fallback equals the registry's own initial window rectangle, 128 by 128.
    return RoundRectToPixels(registry ? registry->GetWindowRect() : Rectf(0, 0, 128, 128));
}

bool BuildHasRenderTexture()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings == nullptr || settings->hasRenderTexture;
}

// The current level's bones per vertex for skinned meshes; 4 without quality settings.
int QualityBlendWeights()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetLevelCount() > 0 ? quality->GetCurrent().blendWeights : 4;
}

// The frame's skinning, on the GPU where the player settings allow it.
void SkinnedMeshesStep()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Set before the skinning update on each call, so a changed player setting takes effect in the
    // same step. Without player settings GPU skinning is off.
    SkinnedMeshRenderer::SetGPUSkinningAllowed(settings && settings->gpuSkinning);
    UpdateSkinnedMeshesStep();
}

// 0 without quality settings.
int CurrentVSyncCount()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetLevelCount() > 0 ? quality->GetCurrent().vSyncCount : 0;
}

// Filled by position, so the order must match the fields of RenderTextureCameraHooks. It has
// static lifetime because its address is what gets installed.
const RenderTextureCameraHooks kRenderTextureCameraHooks = {&CurrentCameraRect, &WindowRect,
                                                            &BuildHasRenderTexture};

// The level-loading moments of the global callback tables; the context is the scene path, the
// object lists the awake queue.
void BeforeAwakeLoadedObjects(const std::string& path, LoadAwakeQueue& queue, int mode)
{
    // The arguments travel as untyped pointers, so a receiver must cast them back to std::string
    // and LoadAwakeQueue. Both are the caller's objects, borrowed for the call.
    GlobalCallbacks::Get().beforeAwakeFromLoad.Invoke((void*)&path, (void*)&queue, mode);
}

void AfterAwakeLoadedObjects(const std::string& path, LoadAwakeQueue& queue, int mode)
{
    GlobalCallbacks::Get().afterAwakeFromLoad.Invoke((void*)&path, (void*)&queue, mode);
}

void AfterWorldDestroyed()
{
    GlobalCallbacks::Get().didUnloadScene.Invoke();
}

void AfterLevelLoad()
{
    GlobalCallbacks::Get().didAwakeLoadedObjects.Invoke();
}

void AfterLevelReplaced()
{
    GlobalCallbacks::Get().didLoadLevel.Invoke();
}

void ReleaseAllTemporaryRenderTextures()
{
    GetRenderBufferManager().GarbageCollect(0);
}

// A player without procedural materials has no system: the step does nothing.
void ProcessProceduralTexturesStep()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(false);
}

// A load operation waits for the procedural materials made while it loaded (its batch); the
// preload step integrates their outputs meanwhile.
void BeginProceduralLoadBatchStep()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->BeginLoadBatch();
}

bool ProceduralLoadBatchDone()
{
    SubstanceSystem* system = GetSubstanceSystem();
    // A missing system counts as done; otherwise a load would wait for a batch that nothing can
    // finish.
    return system == nullptr || system->IsBatchDone();
}

void UpdateProceduralTexturesWhileLoading(bool quitting)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(quitting);
}

double ProceduralAnimationTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->activeTime.currentTime : 0.0;
}

void ApplyCurrentQualityLevel()
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}
} // namespace

// Stores only function pointers; the managers are fetched when a step runs, so they need not exist
// yet.
void InstallCameraPlayerLoopServices()
{
    SetRenderTextureCameraHooks(&kRenderTextureCameraHooks);
    InstallReflectionProbeRendering();
    InstallScriptImageFilterHooks();
    ResetGrabPassTextures();
    SetGrabPassFunction(&ApplyGrabPass);
    INSTALL_PLAYER_LOOP_SERVICE(getVSyncCount, &CurrentVSyncCount);
    INSTALL_PLAYER_LOOP_SERVICE(applyPendingRendererUpdates, &ApplyPendingRendererUpdatesStep);
    INSTALL_PLAYER_LOOP_SERVICE(garbageCollectRenderBuffers, &GarbageCollectRenderBuffersStep);
    INSTALL_PLAYER_LOOP_SERVICE(flushRendererUpdates, &FlushRendererUpdates);
    INSTALL_PLAYER_LOOP_SERVICE(updateSkinnedMeshes, &SkinnedMeshesStep);
    SetSkinBlendWeightsSource(&QualityBlendWeights);
    INSTALL_PLAYER_LOOP_SERVICE(renderOffscreenCameras, &RenderOffscreenStep);
    INSTALL_PLAYER_LOOP_SERVICE(renderCameras, &RenderCamerasStep);
    INSTALL_PLAYER_LOOP_SERVICE(clearIntermediateRenderers, &EndOfFrameStep);
    INSTALL_PLAYER_LOOP_SERVICE(updateQueuedShaders, &UpdateQueuedShadersStep);
    INSTALL_PLAYER_LOOP_SERVICE(processProceduralTextures, &ProcessProceduralTexturesStep);
    SetSubstanceTimeSource(&ProceduralAnimationTime);
    ProceduralLoadHooks& procedural = GetProceduralLoadHooks();
    procedural.beginBatch = &BeginProceduralLoadBatchStep;
    procedural.isBatchDone = &ProceduralLoadBatchDone;
    procedural.update = &UpdateProceduralTexturesWhileLoading;

    SceneLoadingCallbacks& loading = GetSceneLoadingCallbacks();
    loading.beforeAwakeLoadedObjects = &BeforeAwakeLoadedObjects;
    loading.afterAwakeLoadedObjects = &AfterAwakeLoadedObjects;
    loading.afterWorldDestroyed = &AfterWorldDestroyed;
    loading.afterLevelLoad = &AfterLevelLoad;
    loading.afterLevelReplaced = &AfterLevelReplaced;
    loading.releaseTemporaryRenderTextures = &ReleaseAllTemporaryRenderTextures;
    loading.flushRendererUpdates = &FlushRendererUpdates;
    loading.applyQualitySettings = &ApplyCurrentQualityLevel;
}
