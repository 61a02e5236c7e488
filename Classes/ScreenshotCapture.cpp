/*
 * Keeps one pending request in file-level state, reads the rendered frame back when the capture
 * runs, and hands the pixels to a single writer thread for encoding. A plain capture is one read;
 * a super-sized one shifts the cameras, renders and reads once per tile, then puts cameras,
 * textures and anisotropy limits back. Each capture joins the previous write before starting its
 * own, so a slow write holds up the next capture, not the current one.
 */
#include "Classes/ScreenshotCapture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
std::string g_PendingFile;
bool g_Pending = false;
int g_SuperSize = 1;

struct StoreJob
{
    std::string fileName;
    std::unique_ptr<Image> image;
};

// The one writer; joined before each new job and at shutdown.
Thread& Writer()
{
    static Thread s_Writer;
    return s_Writer;
}

void* StoreScreenshot(void* data)
{
    // Takes ownership of the raw pointer first, so the job and its image are freed on success and
    // failure alike.
    std::unique_ptr<StoreJob> job(static_cast<StoreJob*>(data));
    Image& image = *job->image;
    // Dropping to three channels discards the alpha that was read back, which makes the stored
    // file opaque.
    if (image.GetFormat() != kTexFormatRGB24)
        image.ReformatImage(image.GetWidth(), image.GetHeight(), kTexFormatRGB24);
    std::vector<uint8_t> bytes;
    if (!EncodeImageToPNG(image, bytes) || !WriteBytesToFile(bytes.data(), bytes.size(), job->fileName.c_str()))
        ErrorString("Failed to store screen shot");
    return nullptr;
}

// On the render thread (threaded rendering presents there) the real device reads.
bool ReadFrame(Image& image, int x, int y)
{
    GfxDevice* device = Thread::CurrentThreadIsMainThread() ? GetGfxDevice() : GetRealGfxDevice();
    return device->CaptureScreenshot(x, y, image.GetWidth(), image.GetHeight(), image.GetImageData());
}

// The frame again: cameras, the immediate-mode GUI, the canvas overlays.
void RenderFrameAgain()
{
    GetCameraRegistry().RenderCameras();
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->Repaint();
    if (PlayerLoopHook overlays = GetPlayerLoopHooks().CanvasRenderOverlays)
        overlays();
}
void (*g_RenderTile)() = &RenderFrameAgain;

// Holds an instance ID, not a pointer: it is looked up before each use, so a camera destroyed
// between tiles is skipped.
struct SavedCamera
{
    int32_t id;
    Rectf viewport;
};

struct SavedTexture
{
    int32_t id;
    float mipBias;
};

// The scene as a super-sized capture needs it: finer mip levels and full anisotropy.
std::vector<SavedTexture> SharpenTextures(float levels)
{
    std::vector<SavedTexture> saved;
    std::vector<Object*> textures;
    Object::FindObjectsOfType(Texture::kClassID, &textures, false);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        saved.push_back(SavedTexture{texture->GetInstanceID(), texture->GetSettings().m_MipBias});
        // A negative bias picks finer mip levels. For a factor of 2, levels is 1, so a bias of 0
        // becomes -2.
        if (texture->GetDimension() == 2 && texture->HasMipMap())
            texture->GetSettings().m_MipBias += -1.0f - levels;
        texture->ApplySettings();
    }
    return saved;
}

void RestoreTextures(const std::vector<SavedTexture>& saved)
{
    for (const SavedTexture& entry : saved)
        if (Texture* texture = PPtr<Texture>(entry.id).Get())
        {
            // Writes the saved value back instead of subtracting the change, so no rounding error
            // is left behind.
            texture->GetSettings().m_MipBias = entry.mipBias;
            texture->ApplySettings();
        }
}

void OffsetProjection(Camera& camera, int i, int m, int n)
{
    // Start from the unshifted matrix; otherwise each tile's offset would add to the one before.
    camera.ResetProjectionMatrix();
    const Rectf pixels = camera.GetPixelRect();
    Matrix4x4f projection = camera.GetProjectionMatrix();
    // A pixel spans 2 / width in normalized device space. With width 4 and n = 2, tile 0 gives
    // -0.25, half a pixel, and tile 1 gives 0.
    const float dx = (float(i) / n - 0.5f) / (pixels.width * 0.5f);
    const float dy = (float(m) / n - 0.5f) / (pixels.height * 0.5f);
    // The signs differ but the picture moves the same way: an orthographic w is 1, while a
    // perspective divide by minus z turns +dx times z into -dx.
    if (camera.GetOrthographic())
    {
        projection.Get(0, 3) -= dx;
        projection.Get(1, 3) -= dy;
    }
    else
    {
        projection.Get(0, 2) += dx;
        projection.Get(1, 2) += dy;
    }
    camera.SetProjectionMatrix(projection);
}

// Tile pixel (x, y) of tile (i, m) goes to (x N + i, y N + m).
void InterleaveTile(const Image& tile, Image& result, int i, int m, int n)
{
    const int width = tile.GetWidth();
    for (int y = 0; y < tile.GetHeight(); ++y)
    {
        const uint8_t* from = tile.GetRowPtr(y);
        // With n = 2, pixel (3, 2) of tile (1, 0) lands in row 4, column 7. Both images must have
        // four bytes per pixel.
        uint8_t* to = result.GetRowPtr(y * n + m);
        for (int x = 0; x < width; ++x)
            std::memcpy(to + size_t(x * n + i) * 4, from + size_t(x) * 4, 4);
    }
}

std::unique_ptr<Image> CaptureSuperSized(int x, int y, int width, int height, int n)
{
    auto result = std::make_unique<Image>(width * n, height * n, kTexFormatRGBA32);
    Image tile(width, height, kTexFormatRGBA32);
    CameraRegistry& registry = GetCameraRegistry();
    std::vector<SavedCamera> cameras;
    for (int32_t id : registry.GetOnscreenCameras())
        if (Camera* camera = PPtr<Camera>(id).Get())
            cameras.push_back(SavedCamera{id, camera->GetNormalizedViewportRect()});
    // Each doubling of the resolution calls for one mip level finer, hence the base-2 logarithm.
    const std::vector<SavedTexture> textures = SharpenTextures(std::log2(float(n)));
    int anisoMin = 0, anisoMax = 0;
    Texture::GetAnisoLimits(anisoMin, anisoMax);
    Texture::SetAnisoLimits(16, 16);
    bool captured = true;
    for (int m = 0; m < n && captured; ++m)
        for (int i = 0; i < n && captured; ++i)
        {
            for (const SavedCamera& saved : cameras)
                if (Camera* camera = PPtr<Camera>(saved.id).Get())
                    OffsetProjection(*camera, i, m, n);
            g_RenderTile();
            // Must follow the render, since it reads whatever frame the device holds now. A failed
            // read ends both loops.
            captured = ReadFrame(tile, x, y);
            if (captured)
                InterleaveTile(tile, *result, i, m, n);
        }
    // Reached after a failed read too, so the scene's settings are restored before the null result
    // is returned.
    Texture::SetAnisoLimits(anisoMin, anisoMax);
    RestoreTextures(textures);
    for (const SavedCamera& saved : cameras)
        if (Camera* camera = PPtr<Camera>(saved.id).Get())
        {
            camera->SetNormalizedViewportRect(saved.viewport);
            camera->ResetProjectionMatrix();
        }
    if (!captured)
        result.reset();
    return result;
}
} // namespace

void RequestScreenshot(const char* fileName, int superSize)
{
    // Null and empty names both clear the request. The name is copied, so the caller's buffer need
    // not outlive the call.
    g_Pending = fileName && fileName[0];
    g_PendingFile = g_Pending ? fileName : "";
    g_SuperSize = superSize < 2 ? 1 : superSize;
}

bool IsScreenshotRequested()
{
    return g_Pending;
}

void CaptureRequestedScreenshot()
{
    if (!g_Pending)
        return;
    const Rectf window = GetCameraRegistry().GetWindowRect();
    const int x = int(window.x), y = int(window.y), width = int(window.width), height = int(window.height);
    int n = g_SuperSize;
    // Rendering again belongs to the main thread: a present on the render thread reads the frame
    // it has.
    if (n >= 2 && !Thread::CurrentThreadIsMainThread())
    {
        WarningString("A super-sized screenshot needs the main thread; capturing at the screen's size");
        n = 1;
    }
    std::unique_ptr<Image> image;
    // Without a device or with an empty window the image stays null, which ends in the logged
    // failure below.
    if (IsGfxDevice() && width > 0 && height > 0)
    {
        if (n < 2)
        {
            image = std::make_unique<Image>(width, height, kTexFormatRGBA32);
            if (!ReadFrame(*image, x, y))
                image.reset();
        }
        else
            image = CaptureSuperSized(x, y, width, height, n);
    }
    if (image)
    {
        // The job carries its own copy of the name, because the pending one is cleared below while
        // the writer may still be running.
        StoreJob* job = new StoreJob{g_PendingFile, std::move(image)};
        Writer().WaitForExit();
        Writer().Run(&StoreScreenshot, job);
    }
    else
        ErrorString("Failed to capture screen shot");
    // Cleared after a failure as well, so a failed capture is not retried on the next frame.
    g_Pending = false;
    g_PendingFile.clear();
}

void SetScreenshotTileRendererForTests(void (*render)())
{
    g_RenderTile = render ? render : &RenderFrameAgain;
}

void WaitForScreenshotWriter()
{
    Writer().WaitForExit();
}
