#include "Classes/FrameServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Classes/ScreenManager.h"
#include "Platform/Shell/PlayerPrefs.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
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
    std::vector<uint8_t> pixels; // the last captured frame, bottom row first as images are kept
    std::vector<uint8_t> next;   // the frame being read, swapped with pixels: frames reuse two buffers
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

void SetWindowRect(int width, int height)
{
    const Rectf rect(0, 0, float(width), float(height));
    if (rect.width == g_WindowRect.width && rect.height == g_WindowRect.height)
        return;
    g_WindowRect = rect;
    GetCameraRegistry().SetWindowRect(rect);
}

bool WritePicture(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(g_Output.folder, ignored);
    ImageReference image(g_Output.width, g_Output.height, g_Output.width * 4, kTexFormatRGBA32,
                         g_Output.pixels.data());
    if (!WriteImageToPNGFile(image, path.c_str()))
    {
        ErrorString("The frame could not be written to " + path);
        return false;
    }
    return true;
}

// Reads the back buffer before the present. GL rows come bottom first, the order images keep and
// the PNG encoder turns over, so they are stored as they come.
void CaptureFrame()
{
    GfxDevice* device = IsGfxDevice() ? GetGfxDevice() : nullptr;
    int width = 0, height = 0;
    ScreenSize(width, height);
    if (device == nullptr || width <= 0 || height <= 0)
        return;
    std::vector<uint8_t>& next = g_Output.next;
    next.assign(size_t(width) * size_t(height) * 4, 0);
    if (!device->CaptureScreenshot(0, 0, width, height, next.data()))
        return;
    g_Output.width = width;
    g_Output.height = height;
    g_Output.pixels.swap(next);
}

void RenderCamerasStep()
{
    int width = 0, height = 0;
    ScreenSize(width, height);
    if (width > 0 && height > 0)
        SetWindowRect(width, height);
    GetCameraRegistry().RenderCameras();
    // The temporary render textures no camera used for a while go back.
    GetRenderBufferManager().GarbageCollect(15);
    // A window shows what was drawn off screen.
    ShellApplication* application = ShellApplication::Shared();
    const bool windowed = application && application->GetBackend().HasNativeWindow();
    if (windowed)
    {
        CaptureFrame();
        if (!g_Output.pixels.empty())
            application->GetBackend().PresentPixels(g_Output.pixels.data(), g_Output.width, g_Output.height);
    }
    if (g_Output.folder.empty())
        return;
    ++g_Output.frame;
    const bool periodic = g_Output.every > 0 && g_Output.frame % g_Output.every == 0;
    const bool last = g_Output.lastFrame <= 0 || g_Output.frame == g_Output.lastFrame;
    if (!periodic && !last)
        return;
    if (!windowed)
        CaptureFrame();
    if (periodic && !g_Output.pixels.empty())
        WritePicture(FrameOutputPath(g_Output.folder, g_Output.frame));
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

void ReapplyResolution()
{
    ScreenManager& screen = GetScreenManager();
    screen.RequestResolution(screen.GetWidth(), screen.GetHeight(), screen.IsFullScreen(), 0);
}
} // namespace

std::string FrameOutputPath(const std::string& folder, int frame)
{
    if (frame <= 0)
        return JoinPath(folder, "frame.png");
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
    return JoinPath(folder, name);
}

void InstallPlayerFrameServices()
{
    InstallCameraPlayerLoopServices();
    GetPlayerLoopServices().renderCameras = &RenderCamerasStep;
    SetScreenWindowRectHook(&SetWindowRect);
    QualitySettingsServices& quality = GetQualitySettingsServices();
    quality.getIntPreference = [](const char* key, int defaultValue) { return int(PlayerPrefsGetInt(key, defaultValue)); };
    quality.reapplyResolution = &ReapplyResolution;

    g_Output = FrameOutput();
    g_Output.folder = GetFirstCommandLineValue("writeFrames");
    g_Output.every = std::atoi(GetFirstCommandLineValue("writeFramesEvery").c_str());
    g_Output.lastFrame = std::atoi(GetFirstCommandLineValue("frames").c_str());
}

void InitializePlayerFrameGraphics()
{
    // The packed material, which the stored sprite renderers use too; a data folder without it
    // gets one made from the sprite shader's own text rather than a failed load logged.
    if (Velto::Material* packed = FindPackedSpriteMaterial())
    {
        SpriteRenderer::SetDefaultSpriteMaterial(PPtr<Velto::Material>(packed->GetInstanceID()));
        return;
    }
    Shader* shader = Shader::CreateFromText(FindBuiltinShaderText("Sprites-Default.shader"));
    if (shader == nullptr)
        return;
    Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
    if (material == nullptr)
        return;
    material->SetName("Sprites-Default");
    SpriteRenderer::SetDefaultSpriteMaterial(PPtr<Velto::Material>(material->GetInstanceID()));
}

void FinishPlayerFrameOutput()
{
    if (g_Output.folder.empty())
        return;
    if (g_Output.pixels.empty())
    {
        ErrorString("No frame was rendered to write to " + g_Output.folder);
        return;
    }
    WritePicture(FrameOutputPath(g_Output.folder, 0));
}
