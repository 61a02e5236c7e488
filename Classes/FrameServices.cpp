#include "Classes/FrameServices.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "Classes/DisplayLink.h"
#include "Classes/MainDisplaySurface.h"
#include "Classes/PlayerCommandLine.h"
#include "Classes/ScreenManager.h"
#include "Platform/Shell/PlayerPrefs.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
struct FrameOutput
{
    std::string folder;
    int every = 0;
    int lastFrame = 0; // the '-frames' limit, 0 when the run has none
    int frame = 0;
    int width = 0, height = 0;
    bool failed = false;         // a frame could not be written; no more are tried
    bool keepingFrame = false;   // whether the frame being drawn is read back at its present
    bool ending = false;         // a stop was asked for: the next frame is the run's last
    bool windowCopyPending = false; // presented on the render thread: the window gets it next frame
    std::vector<uint8_t> pixels; // the last kept frame, bottom row first as images are kept
};
FrameOutput g_Output;
Rectf g_WindowRect(0, 0, 0, 0);

void ScreenSize(int& width, int& height)
{
    float w = 0, h = 0;
    if (GetPlayerLoopServices().getScreenSize)
        GetPlayerLoopServices().getScreenSize(w, h);
    width = int(w);
    height = int(h);
}

// A frame that cannot be written ends the run with exit code 1: a capture that silently misses
// its frames is worse than none.
void FailFrameOutput(const std::string& path, const std::string& reason)
{
    ErrorString("The frame could not be written to " + path + ": " + reason);
    SetPlayerRunFailed(1);
    g_Output.failed = true;
    if (ShellApplication* application = ShellApplication::Shared())
        application->GetRunLoop().Post([application] { application->Send(ShellEvent::Terminate); });
}

// Empty when the folder exists (made when missing) and takes files.
std::string FrameFolderProblem(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return error.message();
    if (!std::filesystem::is_directory(folder, error))
        return std::strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK) != 0)
        return std::strerror(errno);
    return std::string();
}

bool WritePicture(const std::string& path)
{
    if (g_Output.failed)
        return false;
    const std::string problem = FrameFolderProblem(g_Output.folder);
    if (!problem.empty())
    {
        FailFrameOutput(path, problem);
        return false;
    }
    ImageReference image(g_Output.width, g_Output.height, g_Output.width * 4, kTexFormatRGBA32,
                         g_Output.pixels.data());
    std::vector<uint8_t> bytes;
    if (!EncodeImageToPNG(image, bytes))
    {
        FailFrameOutput(path, "the PNG encoder failed");
        return false;
    }
    // Written beside the path and renamed over it, so a full disk or a stopped run never leaves a
    // cut frame behind.
    if (const FileReplaceFailure failure = ReplaceFileWithBytes(path, bytes.data(), bytes.size()))
    {
        FailFrameOutput(path, std::strerror(failure.error));
        return false;
    }
    return true;
}

bool Windowed()
{
    ShellApplication* application = ShellApplication::Shared();
    return application && application->GetBackend().HasNativeWindow();
}

bool IsWrittenFrame(int frame)
{
    return g_Output.every > 0 && frame % g_Output.every == 0;
}

// The frame's start in the shell: the window rectangle follows the screen, and the main display
// keeps the frame about to be drawn when the window shows it or the writer needs it.
void StartFrameStep()
{
    // The last frame's present (on the render thread, when there is one) reads what this step sets.
    MainDisplayContextScope context;
    if (g_Output.windowCopyPending)
    {
        g_Output.windowCopyPending = false;
        ShellApplication::Shared()->GetBackend().PresentPixels(g_Output.pixels.data(), g_Output.width, g_Output.height);
    }
    int width = 0, height = 0;
    ScreenSize(width, height);
    if (width > 0 && height > 0)
        SetPlayerWindowRect(width, height);
    const int frame = ++g_Output.frame;
    // The folder is checked at the first frame, not only when the last one is written.
    if (frame == 1 && !g_Output.folder.empty())
    {
        const std::string problem = FrameFolderProblem(g_Output.folder);
        if (!problem.empty())
            FailFrameOutput(FrameOutputPath(g_Output.folder, IsWrittenFrame(1) ? 1 : 0), problem);
    }
    bool keep = Windowed();
    if (!g_Output.folder.empty())
        keep = keep || IsWrittenFrame(frame) || g_Output.lastFrame <= 0 || frame == g_Output.lastFrame ||
               g_Output.ending;
    g_Output.keepingFrame = keep;
    KeepMainDisplayFrames(keep);
    StartMainDisplayFrame();
}

Velto::Material* FindPackedSpriteMaterial()
{
    const char* const name = "Sprites-Default.mat";
    BuiltinResourceTable& table = GetBuiltinResources();
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (!table.IsReady() || persistent == nullptr)
        return nullptr;
    int64_t local = 0;
    for (const BuiltinResourceEntry& entry : table.GetEntries())
        if (entry.classID == Velto::Material::kClassID && std::strcmp(entry.name, name) == 0)
            local = entry.localIdentifier;
    dynamic_array<int64_t> locals(MemoryLabel::TempAlloc);
    persistent->GetLocalIDsInFile(kBuiltinResourcePath, locals);
    for (int64_t stored : locals)
        if (stored == local && local != 0)
            return table.GetResource<Velto::Material>(name);
    return nullptr;
}

// The packed material, which the stored sprite renderers use too; a data folder without it gets
// one made from the sprite shader's own text rather than a failed load logged. None without a device.
Velto::Material* FindOrMakeDefaultSpriteMaterial()
{
    if (!IsGfxDevice())
        return nullptr;
    if (Velto::Material* packed = FindPackedSpriteMaterial())
        return packed;
    Shader* shader = Shader::CreateFromText(FindBuiltinShaderText("Sprites-Default.shader"));
    if (shader == nullptr)
        return nullptr;
    Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
    if (material != nullptr)
        material->SetName("Sprites-Default");
    return material;
}

void ReapplyResolution()
{
    ScreenManager& screen = GetScreenManager();
    screen.RequestResolution(screen.GetWidth(), screen.GetHeight(), screen.IsFullScreen(), 0);
}
} // namespace

// After the device presented: the window and the writer get exactly the presented frame.
void PlayerFramePresented(const std::vector<uint8_t>& rgba, int width, int height)
{
    if (!g_Output.keepingFrame || rgba.empty())
        return;
    g_Output.pixels = rgba;
    g_Output.width = width;
    g_Output.height = height;
    // The window is the main thread's: a present on the render thread leaves the copy to it.
    if (Windowed() && !Thread::CurrentThreadIsMainThread())
        g_Output.windowCopyPending = true;
    else if (Windowed())
        ShellApplication::Shared()->GetBackend().PresentPixels(g_Output.pixels.data(), width, height);
    if (!g_Output.folder.empty() && IsWrittenFrame(g_Output.frame))
        WritePicture(FrameOutputPath(g_Output.folder, g_Output.frame));
}

void SetPlayerWindowRect(int width, int height)
{
    const Rectf rect(0, 0, float(width), float(height));
    if (rect.width == g_WindowRect.width && rect.height == g_WindowRect.height)
        return;
    g_WindowRect = rect;
    GetCameraRegistry().SetWindowRect(rect);
}

std::string FrameOutputPath(const std::string& folder, int frame)
{
    if (frame <= 0)
        return JoinPath(folder, "frame.png");
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
    return JoinPath(folder, name);
}

namespace
{
struct PlayerSlot
{
    const char* name;
    bool filled;
};

void ReportEmpty(const PlayerSlot* slots, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!slots[i].filled)
            ReportEmptyPlayerSlot(slots[i].name);
}
} // namespace

void ReportEmptyPlayerSlots()
{
    const PlayerLoopServices& s = GetPlayerLoopServices();
#define VELTO_SERVICE(step) {"the player-loop step " #step, s.step != nullptr}
    const PlayerSlot services[] = {
        VELTO_SERVICE(getVSyncCount), VELTO_SERVICE(getScreenRefreshRate), VELTO_SERVICE(getScreenSize),
        VELTO_SERVICE(updateMouseInsideScreen), VELTO_SERVICE(applyResolutionRequest),
        VELTO_SERVICE(processProceduralTextures), VELTO_SERVICE(updateWebStreams), VELTO_SERVICE(updatePreloading),
        VELTO_SERVICE(applyPendingRendererUpdates), VELTO_SERVICE(garbageCollectRenderBuffers),
        VELTO_SERVICE(processPendingShellEvents), VELTO_SERVICE(audioFixedUpdate), VELTO_SERVICE(audioUpdate),
        VELTO_SERVICE(processGUIInputEvents), VELTO_SERVICE(getGUIMouseUsed), VELTO_SERVICE(sendMouseEvents),
        VELTO_SERVICE(guiRepaint), VELTO_SERVICE(networkUpdate), VELTO_SERVICE(networkScriptUpdate),
        VELTO_SERVICE(flushRendererUpdates), VELTO_SERVICE(updateSkinnedMeshes), VELTO_SERVICE(renderOffscreenCameras),
        VELTO_SERVICE(renderCameras), VELTO_SERVICE(clearIntermediateRenderers),
        VELTO_SERVICE(updateQueuedShaders), VELTO_SERVICE(processGameCenterCallbacks),
    };
#undef VELTO_SERVICE
    // A step added to the table must be added here too.
    static_assert(sizeof(PlayerLoopServices) == std::size(services) * sizeof(void (*)()));

    const PlayerLoopHooks& h = GetPlayerLoopHooks();
#define VELTO_HOOK(step) {"the player-loop step " #step, h.step != nullptr}
    const PlayerSlot hooks[] = {
        VELTO_HOOK(AnimatorFixedUpdateEvaluate), VELTO_HOOK(AnimatorUpdateEvaluate), VELTO_HOOK(AnimatorUpdatePrepare),
        VELTO_HOOK(AnimatorFixedUpdatePrepare), VELTO_HOOK(PhysicsSimulate), VELTO_HOOK(PhysicsInterpolate),
        VELTO_HOOK(PhysicsLateUpdate), VELTO_HOOK(PhysicsResetInterpolatedPoses), VELTO_HOOK(Physics2DAfterFixedSteps),
        VELTO_HOOK(Physics2DSimulate), VELTO_HOOK(LegacyAnimationUpdate), VELTO_HOOK(CanvasUpdateWorldSpace),
        VELTO_HOOK(CanvasUpdateCameraSpace), VELTO_HOOK(CanvasRenderOverlays), VELTO_HOOK(CanvasUpdateRects),
        VELTO_HOOK(CanvasUpdateCameraSpaceTransforms), VELTO_HOOK(CanvasSendWillRender), VELTO_HOOK(TextGarbageCollect),
        VELTO_HOOK(ParticlesBeginUpdate), VELTO_HOOK(ParticlesEndUpdate), VELTO_HOOK(LocalWindUpdate),
        VELTO_HOOK(GIUpdate), VELTO_HOOK(CloudServicesUpdate),
    };
#undef VELTO_HOOK
    static_assert(sizeof(PlayerLoopHooks) == std::size(hooks) * sizeof(PlayerLoopHook));

    // The modules' interfaces and the object core's services.
    const PlayerSlot modules[] = {
        {"the animation module interface", GetIAnimation() != nullptr},
        {"the animation state network provider", GetIAnimationStateNetworkProvider() != nullptr},
        {"the realtime GI module interface", GetIRealtimeGI() != nullptr},
        {"the 2D physics module interface", GetIPhysics2D() != nullptr},
        {"the physics module interface", GetIPhysics() != nullptr},
        {"the raycast module interface", GetIRaycast() != nullptr},
        {"the text rendering module interface", GetITextRendering() != nullptr},
        {"the audio module interface", GetIAudio() != nullptr},
        {"the particle system module interface", GetIParticleSystem() != nullptr},
        {"the object persistence services", GetObjectPersistenceServices() != nullptr},
        {"the object scripting services", GetObjectScriptingServices() != nullptr},
    };
    ReportEmpty(services, std::size(services));
    ReportEmpty(hooks, std::size(hooks));
    ReportEmpty(modules, std::size(modules));
}

void InstallPlayerFrameServices()
{
    InstallCameraPlayerLoopServices();
    SpriteRenderer::SetDefaultSpriteMaterialLookup(&FindOrMakeDefaultSpriteMaterial);
    GetShellFrameSteps().startFrameRendering = &StartFrameStep;
    QualitySettingsServices& quality = GetQualitySettingsServices();
    quality.getIntPreference = [](const char* key, int defaultValue) { return int(PlayerPrefsGetInt(key, defaultValue)); };
    quality.reapplyResolution = &ReapplyResolution;

    SetPlayerFrameOutput(GetFirstCommandLineValue("writeFrames"), GetPlayerRunOptions().writeFramesEvery,
                         GetPlayerRunOptions().frames);
}

void SetPlayerFrameOutput(const std::string& folder, int every, int lastFrame)
{
    g_Output = FrameOutput();
    g_Output.folder = folder;
    g_Output.every = every;
    g_Output.lastFrame = lastFrame;
}

void KeepPlayerFrameForStop()
{
    g_Output.ending = true;
}

bool StartPlayerFrameDisplay()
{
    return CreateMainDisplaySurface();
}

void InitializePlayerFrameGraphics()
{
    StartPlayerFrameDisplay();
}

void ReleasePlayerFrameGraphics()
{
    DestroyMainDisplaySurface();
}

void FinishPlayerFrameOutput()
{
    MainDisplayContextScope context;
    if (g_Output.folder.empty() || g_Output.failed)
        return;
    // A run that ends before its frame limit without a stop signal (a terminate event, the content's
    // quit) did not read its last frame back at its present: the surface still holds it.
    if (g_Output.frame > 0 && !g_Output.keepingFrame)
        ReadMainDisplayPresentedFrame(g_Output.pixels, g_Output.width, g_Output.height);
    if (g_Output.pixels.empty())
    {
        ErrorString("No frame was rendered to write to " + g_Output.folder);
        SetPlayerRunFailed(1);
        return;
    }
    WritePicture(FrameOutputPath(g_Output.folder, 0));
}
