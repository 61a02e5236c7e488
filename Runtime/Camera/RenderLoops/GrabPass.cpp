/*
 * Copies the current camera's picture into a pooled texture and publishes it under a global shader
 * property. The textures live in file-level state: one slot for the latest unnamed grab and a list
 * with one entry per name. ApplyGrabPass fills both and needs a current camera;
 * ReleaseGrabPassTextures must follow at the end of the camera's render, or the named entries
 * would show an old picture to the next one.
 */
#include "Runtime/Camera/RenderLoops/GrabPass.h"

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// The texture is null when the pool could not supply one; the entry stays and is tried again at
// the next grab of that name.
struct NamedGrab
{
    FastPropertyName name;
    RenderTexture* texture;
};

RenderTexture* s_Unnamed = nullptr;
dynamic_array<NamedGrab>& NamedGrabs()
{
    static dynamic_array<NamedGrab> s_Named;
    return s_Named;
}

const FastPropertyName& GrabTextureName()
{
    static const FastPropertyName s_Name("_GrabTexture");
    return s_Name;
}

// Takes the size of the active render texture, or else the camera's pixel rectangle rounded to
// whole pixels: 31.6 + 0.5 is cut to 32. The caller owns the result and must give it back to the
// pool; it may be null.
RenderTexture* TakeGrabTexture(const Camera& camera)
{
    int width, height;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        const Rectf rect = camera.GetPixelRect();
        width = int(unsigned(rect.width + 0.5f));
        height = int(unsigned(rect.height + 0.5f));
    }
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(
        width, height, 2, camera.GetUsingHDR() ? kRTFormatDefaultHDR : kRTFormatDefault, 0, 0, 1);
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}

void Grab(const Camera& camera, RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const RectInt rect = RoundRectToPixels(camera.GetTargetViewport());
    texture->GrabPixels(rect.x, rect.y, rect.width, rect.height);
    texture->CorrectVerticalTexelSize(false);
}
} // namespace

void ApplyGrabPass(const Prismor::Pass& pass)
{
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    if (camera == nullptr)
        return;
    RenderTexture* texture = nullptr;
    const bool unnamed = pass.grabTextureName.index == -1;
    if (unnamed)
    {
        // The previous grab is returned before a new one is taken, so repeated unnamed grabs hold
        // one texture at most.
        if (s_Unnamed != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(s_Unnamed);
        s_Unnamed = texture = TakeGrabTexture(*camera);
        Grab(*camera, texture);
    }
    else
    {
        dynamic_array<NamedGrab>& named = NamedGrabs();
        NamedGrab* found = nullptr;
        for (NamedGrab& entry : named)
            if (entry.name == pass.grabTextureName)
            {
                found = &entry;
                break;
            }
        // A name that already has its texture skips the copy, so later passes see the scene as it
        // was at the first grab.
        if (found != nullptr && found->texture != nullptr)
            texture = found->texture;
        else
        {
            // An entry the pool left without a texture is filled and grabbed now, so the name
            // never shows a texture nobody drew into.
            texture = TakeGrabTexture(*camera);
            if (found != nullptr)
                found->texture = texture;
            else
                named.push_back(NamedGrab{pass.grabTextureName, texture});
            Grab(*camera, texture);
        }
    }
    if (texture == nullptr)
        return;
    texture->SetFilterMode(1);
    // Published on every call, including those that reuse a named texture.
    texture->SetGlobalProperty(unnamed ? GrabTextureName() : pass.grabTextureName);
}

void ReleaseGrabPassTextures()
{
    RenderBufferManager& pool = GetRenderBufferManager();
    if (s_Unnamed != nullptr)
        pool.ReleaseTempBuffer(s_Unnamed);
    // Cleared so that the next unnamed grab does not release the same texture a second time.
    s_Unnamed = nullptr;
    for (const NamedGrab& entry : NamedGrabs())
        if (entry.texture != nullptr)
            pool.ReleaseTempBuffer(entry.texture);
    NamedGrabs().resize_uninitialized(0);
}

void ResetGrabPassTextures()
{
    s_Unnamed = nullptr;
    NamedGrabs().resize_uninitialized(0);
}

RenderTexture* GetUnnamedGrabTexture() { return s_Unnamed; }

RenderTexture* GetNamedGrabTexture(FastPropertyName name)
{
    for (const NamedGrab& entry : NamedGrabs())
        if (entry.name == name)
            return entry.texture;
    return nullptr;
}
