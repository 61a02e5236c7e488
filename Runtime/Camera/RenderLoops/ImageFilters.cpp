/*
 * Keeps post-processing callbacks in two ordered lists and runs each list as a chain, where one
 * filter's destination becomes the next one's source. Prepare takes two pool textures, DoRender
 * runs the opaque list and later the final list, and the final run gives the textures back.
 * GetTargetAfterOpaque and both branches of DoRender must agree on which temporary holds the
 * opaque result. The blit functions draw full-screen quads under temporarily replaced device
 * matrices, and CopyToTarget uses one cached copy material. Script components join through hooks
 * that register them with the camera on their own game object.
 */
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Hidden, not saved and not unloaded: the copy material lives for the process.
constexpr int kHiddenObjectFlags = 61;

const FastPropertyName& MainTex()
{
    // A function-local static, so the name is built on the first call and not during static
    // initialisation.
    static const FastPropertyName s_Name("_MainTex");
    return s_Name;
}

// Gives -1 for a target that is null, not a component or without a game object. Such filters sort
// ahead of those with a real index.
int ComponentIndexOf(const Object* target)
{
    const Component* component = ObjectCast<Component>(target);
    const GameObject* go = component ? component->GetGameObjectPtr() : nullptr;
    return go ? go->GetComponentIndex(component) : -1;
}

// The chain runner's state; saved and restored around each run so a filter may render a camera
// with filters of its own.
struct RunnerState
{
    // True only from just before PrepareDestination until the filter's callback returns.
    bool running = false;
    RenderTexture* source = nullptr;
    RenderTexture* finalDestination = nullptr;
};
RunnerState s_Runner;

// Takes the pointer by reference and nulls it, so a second call on the same variable does nothing
// and a texture is not handed back twice.
void Release(RenderTexture*& texture)
{
    if (texture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
    texture = nullptr;
}

// The destination's surfaces for the filter, old contents discarded; false when it cannot be made.
bool PrepareDestination(RenderTexture* destination, RenderTexture* source)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return false;
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    if (destination == nullptr)
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
    }
    else
    {
        // A texture that cannot be created makes DoRender skip this filter's callback.
        if (RenderTexture::EnsureCreated(destination) == nullptr)
            return false;
        color = destination->GetColorSurface();
        depth = destination->GetDepthSurface();
        // For the chain's final destination, when it has the source's size, depth is switched to
        // the source's surface. The test further down then matches it with the source, so no depth
        // is discarded in this case.
        if (destination == s_Runner.finalDestination && s_Runner.running && source != nullptr &&
            source->GetWidth() == destination->GetWidth() && source->GetHeight() == destination->GetHeight() &&
            RenderTexture::EnsureCreated(source) != nullptr)
            depth = source->GetDepthSurface();
    }
    if (color != nullptr && !color->backBuffer)
        device->DiscardContents(color);
    // The source's depth is left alone even when both textures share it, since discarding it would
    // lose the depth of the picture about to be read.
    if (depth != nullptr && !depth->backBuffer && (source == nullptr || depth != source->GetDepthSurface()))
        device->DiscardContents(depth);
    return true;
}
} // namespace

// Prepare and DoRender both ask this first, so without support no temporaries are taken and no
// callback runs.
bool ImageFiltersAvailable()
{
    return GetGfxCaps().hasRenderToTexture && RenderTexture::IsEnabled() && GetRenderTextureCaps().npotRenderTextures > 0;
}

// Borrows the texture from the pool, so the caller has to release it. Null without a device,
// without a current camera or when the pool has none to give.
RenderTexture* GetImageEffectTemporary(bool withDepth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    if (device == nullptr || camera == nullptr)
        return nullptr;
    const Rectf pixels = camera->GetPixelRect();
    int width = std::max(1, int(pixels.width)), height = std::max(1, int(pixels.height));
    // Integer halving with a floor of one pixel: a width of 101 becomes 50, and a width of 1 would
    // become 0 but stays 1.
    if (halfWidth)
        width = std::max(1, width / 2);
    if (halfHeight)
        height = std::max(1, height / 2);
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(
        width, height, withDepth ? 2 : 0, hdr ? device->GetDefaultHDRRTFormat() : device->GetDefaultRTFormat(), 0,
        RenderBufferManager::kReadWriteDefault, std::max(1, antiAliasing));
    if (texture == nullptr)
        return nullptr;
    texture->CorrectVerticalTexelSize(true);
    texture->SetName("ImageEffects Temp");
    return texture;
}

// The scan covers the whole list and remembers the position after the last index that is not
// greater. With indices 1 and 3 in the list, a filter of index 2 goes between them, and another of
// index 3 goes to the end. Filters of one component therefore keep the order in which they were
// added.
void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    std::vector<ImageFilter>& list = filter.afterOpaque ? m_Opaque : m_Final;
    const int index = ComponentIndexOf(filter.target);
    auto at = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (ComponentIndexOf(it->target) <= index)
            at = it + 1;
    list.insert(at, filter);
}

// Looks in both lists, because the caller does not say which one holds the filter. Target and
// callback must both match, every duplicate goes, and the rest keep their order.
void ImageFilters::RemoveImageFilter(const Object* target, ImageFilterCallback callback)
{
    for (std::vector<ImageFilter>* list : {&m_Opaque, &m_Final})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const ImageFilter& f) { return f.target == target && f.callback == callback; }),
                    list->end());
}

void ImageFilters::ReleaseTemporaries()
{
    // m_LastTarget may point at one of the temporaries without owning it. It is cleared before
    // they go back, or GetAlternateTarget would return a texture that the pool may already have
    // lent to somebody else.
    if (m_LastTarget == m_First || m_LastTarget == m_Second)
        m_LastTarget = nullptr;
    Release(m_First);
    Release(m_Second);
}

void ImageFilters::Prepare(bool needsFilterTarget, bool hdr, int antiAliasing)
{
    if (IsEmpty() && !needsFilterTarget)
        return;
    if (!ImageFiltersAvailable())
    {
        // Static, so the message appears once per process and not once per camera or frame.
        static bool s_Warned = false;
        if (!s_Warned)
        {
            s_Warned = true;
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    // A frame that ended before its final filters left its temporaries here.
    ReleaseTemporaries();
    // The second temporary receives the result of the whole opaque chain, so one converting filter
    // anywhere in that list is enough to make it low dynamic range. With hdr set and such a
    // filter, m_First is HDR and m_Second is not.
    bool opaqueToLDR = false;
    for (const ImageFilter& f : m_Opaque)
        opaqueToLDR = opaqueToLDR || f.transformsToLDR;
    m_First = GetImageEffectTemporary(true, hdr, antiAliasing, false, false);
    m_Second = GetImageEffectTemporary(false, hdr && !opaqueToLDR, antiAliasing, false, false);
}

// Gives m_Second exactly where DoRender would pick it, with grab standing in for direct: there
// must be opaque filters, and either a filter target is needed or final filters exist and grab is
// false. Change this condition together with the two in DoRender, or later drawing lands in a
// texture the final run does not read.
RenderTexture* ImageFilters::GetTargetAfterOpaque(bool needsFilterTarget, bool grab) const
{
    if (m_Opaque.empty() || (m_Final.empty() && !needsFilterTarget) || (grab && !needsFilterTarget))
        return m_First;
    return m_Second;
}

// Runs one list from its starting texture to its final destination, swapping between working
// textures on the way. The opaque run leaves m_First and m_Second in place for the final run,
// unless an HDR conversion has already released one; the final run gives back whatever is left.
void ImageFilters::DoRender(RenderTexture* finalTarget, bool needsFilterTarget, bool opaque, bool direct, bool hdr)
{
    if (!ImageFiltersAvailable())
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    // The answer GetAlternateTarget gives if this run neither filters nor copies anything.
    m_LastTarget = RenderTexture::GetActive();
    // A copy, because a callback may add or remove filters. The loop holds a reference into this
    // list, which a change to the member vectors would otherwise invalidate.
    const std::vector<ImageFilter> list = opaque ? m_Opaque : m_Final;

    RenderTexture* source;
    RenderTexture* finalDestination;
    if (opaque)
    {
        source = m_First;
        finalDestination = needsFilterTarget || (!m_Final.empty() && !direct) ? m_Second : finalTarget;
    }
    else
    {
        // Once there are opaque filters this is the same condition as in the opaque branch above,
        // so the final run reads the texture the opaque run wrote.
        const bool fromSecond = !m_Opaque.empty() && (!m_Final.empty() || needsFilterTarget) && (!direct || needsFilterTarget);
        source = fromSecond ? m_Second : m_First;
        finalDestination = finalTarget;
    }

    const RunnerState saved = s_Runner;
    s_Runner.source = source;
    s_Runner.finalDestination = finalDestination;
    s_Runner.running = false;

    // Working textures taken here; they all go back to the pool at the end.
    std::vector<RenderTexture*> taken;
    // Gives a texture back in the middle of the chain and removes whatever still tracks it, either
    // the member or the entry in taken. Without that the clean-up at the end would release it a
    // second time. The caller's variable becomes null.
    const auto releaseChainTexture = [&](RenderTexture*& texture) {
        if (texture == nullptr)
            return;
        if (texture == m_First)
            m_First = nullptr;
        else if (texture == m_Second)
            m_Second = nullptr;
        else
            taken.erase(std::remove(taken.begin(), taken.end(), texture), taken.end());
        Release(texture);
    };
    RenderTexture* working = nullptr;
    bool chainHDR = hdr;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ImageFilter& filter = list[i];
        RenderTexture* destination = finalDestination;
        bool convertedHere = false;
        // Every filter but the last draws into a working texture. In a chain of three without
        // conversion, the first draws from m_First into a new texture T, the second from T back
        // into m_First, and the third from m_First into the final destination, so one extra
        // texture is enough.
        if (i + 1 < list.size())
        {
            // The first converting filter ends the HDR part of the chain. The spare texture is
            // still HDR and cannot be reused, so a low dynamic range one replaces it. Take HDR
            // filters A, B and C, where B converts: A draws m_First into T1, B gives m_First back
            // and draws T1 into a new T2, T1 is then released, and C reads T2.
            if (filter.transformsToLDR && chainHDR)
            {
                releaseChainTexture(working);
                working = GetImageEffectTemporary(false, false, 1, false, false);
                if (working != nullptr)
                    taken.push_back(working);
                chainHDR = false;
                convertedHere = true;
            }
            if (working == nullptr)
            {
                working = GetImageEffectTemporary(false, chainHDR, 1, false, false);
                if (working != nullptr)
                    taken.push_back(working);
            }
            destination = working;
        }
        else if (filter.transformsToLDR && chainHDR)
        {
            chainHDR = false;
            convertedHere = true;
        }
        s_Runner.running = true;
        if (PrepareDestination(destination, source) && filter.callback != nullptr)
            filter.callback(filter.target, source, destination);
        s_Runner.running = false;
        RenderTexture* oldSource = source;
        // After the conversion the old HDR source must not become the next working texture.
        // Releasing it nulls oldSource, so working turns null and a later filter takes a new low
        // dynamic range texture.
        if (hdr && convertedHere && oldSource != nullptr && oldSource != finalDestination)
            releaseChainTexture(oldSource);
        // The texture may be reused as a destination and then read again. A negative texel height
        // left on it would make the blits flip the picture.
        if (oldSource != nullptr)
            oldSource->CorrectVerticalTexelSize(true);
        source = destination;
        working = oldSource;
    }

    bool copied = false;
    // With no final filter nothing has drawn into the target yet, although the camera rendered
    // into a temporary, so the picture is copied across.
    if (!opaque && needsFilterTarget && m_Final.empty())
    {
        CopyToTarget(source, finalTarget);
        copied = true;
    }

    // After at least one filter, source is the last destination; with an empty list it is still
    // the starting texture. Its depth is bound next to the active colour surface only if size and
    // sample count match the active depth, as surfaces bound together have to agree.
    if (device != nullptr && source != nullptr && finalDestination != nullptr && source->GetDepthSurface() != nullptr)
    {
        RenderSurfaceBase* activeDepth = device->GetActiveRenderDepthSurface();
        RenderSurfaceBase* sourceDepth = source->GetDepthSurface();
        const int w = activeDepth ? activeDepth->width : 0, h = activeDepth ? activeDepth->height : 0;
        const int samples = activeDepth ? activeDepth->samples : 1;
        if (sourceDepth != activeDepth && sourceDepth->width == w && sourceDepth->height == h &&
            sourceDepth->samples == samples)
        {
            RenderSurfaceBase* color = device->GetActiveRenderColorSurface(0);
            RenderTexture::SetActiveSurfaces(1, &color, sourceDepth, RenderTexture::GetActive(), 0, -1, 0);
        }
    }

    if (!list.empty() || copied)
        m_LastTarget = finalDestination;
    for (RenderTexture* texture : taken)
        if (texture != m_LastTarget)
            GetRenderBufferManager().ReleaseTempBuffer(texture);
    // An opaque run must not do this, because its result is still to be read from one of the
    // temporaries.
    if (!opaque)
        ReleaseTemporaries();
    s_Runner = saved;
}

namespace
{
PPtr<Velto::Material> s_BlitCopyMaterial;
}

// The slot is emptied as well, so a later GetBlitCopyMaterial starts over with a new material.
void ReleaseBlitCopyMaterial()
{
    if (Velto::Material* material = s_BlitCopyMaterial)
        DeleteObject(material);
    s_BlitCopyMaterial = PPtr<Velto::Material>();
}

Velto::Material* GetBlitCopyMaterial()
{
    PPtr<Velto::Material>& s_Material = s_BlitCopyMaterial;
    // Looked up on every call, so a replaced shader is noticed by the comparison below.
    Shader* shader = FindShaderOrBuiltin("Hidden/BlitCopy");
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Velto::Material* material = s_Material;
    if (material == nullptr || material->GetShader() != shader)
    {
        // The copy shader was replaced (a reload): its old material goes with it.
        if (material != nullptr)
            DeleteObject(material);
        material = Velto::Material::CreateMaterial(shader, kHiddenObjectFlags);
        s_Material = material;
    }
    return material;
}

namespace
{
// The texture-coordinate corner of a source: 1, or the used part of a padded device texture.
void SourceExtent(Texture* source, float& maxU, float& maxV, bool& flipV)
{
    maxU = maxV = 1.0f;
    flipV = false;
    if (source == nullptr)
        return;
    flipV = source->GetTexelSizeY() < 0.0f;
    // Only part of a padded texture holds picture. With 100 data columns in a device width of 128,
    // maxU is 0.78125, and the quad stops there instead of stretching the padding into view.
    if (source->GetUsageMode() == 6 && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
    {
        maxU = float(source->GetDataWidth()) / float(source->GetGLWidth());
        maxV = float(source->GetDataHeight()) / float(source->GetGLHeight());
    }
}

// RenderTexture::SetActive flag: resolve the previous anti-aliased target before switching (even
// when the destination is that same target), its depth contents left undefined.
constexpr uint32_t kSetActiveResolvePrevious = 8;

uint32_t ActiveAntiAliasedFlags()
{
    RenderTexture* active = RenderTexture::GetActive();
    return active != nullptr && active->GetAntiAliasing() > 1 ? kSetActiveResolvePrevious : 0u;
}
} // namespace

void GraphicsBlit(Texture* source, RenderTexture* destination, Velto::Material& material, int pass,
                  bool setDestinationActive, int cubeFace)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // An active anti-aliased target has to be resolved before it is read, so SetActive runs in
    // that case even if the caller passed setDestinationActive as false.
    const uint32_t flags = ActiveAntiAliasedFlags();
    if (flags != 0 || setDestinationActive)
        RenderTexture::SetActive(RenderTexture::EnsureCreated(destination), 0, cubeFace, flags);

    const int passCount = material.GetPassCount();
    // The check comes after the target switch, so a refused blit draws nothing but may already
    // have changed the active target.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        char text[512];
        std::snprintf(text, sizeof(text), "Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d", pass,
                      material.GetName(), passCount);
        ErrorString(text);
        return;
    }
    const bool setsMainTex = source != nullptr && material.HasProperty(MainTex());
    if (setsMainTex)
        material.SetTexture(MainTex(), source->GetInstanceID());
    float maxU, maxV;
    bool flipV;
    SourceExtent(source, maxU, maxV, flipV);
    {
        SavedDeviceMatrices saved(*device);
        device->SetWorldMatrix(Matrix4x4f().GetPtr());
        LoadFullScreenOrthoMatrix(false, *device, -1.0f, 100.0f);
        // With two passes, -1 gives the range 0 to 1 and pass 1 gives 1 to 1. A material without
        // passes gives 0 to -1, and the loop does not run.
        const int first = pass == -1 ? 0 : pass, last = pass == -1 ? passCount - 1 : pass;
        for (int i = first; i <= last; ++i)
            if (const ShaderChannelBindings* channels = material.SetPass(i, GetGlobalShaderState()))
                GraphicsHelper::DrawQuad(*device, channels, flipV, maxU, maxV);
    }
    // Clears the property instead of restoring it, so the material does not keep pointing at a
    // source that may go back to the pool. A texture the caller had set there is gone afterwards.
    if (setsMainTex)
        material.SetTexture(MainTex(), 0);
}

void GraphicsBlitMultiTap(Texture* source, RenderTexture* destination, Velto::Material& material, int tapCount,
                          const Vector2f* offsets, int cubeFace)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // Unlike GraphicsBlit, this makes the destination active on every call.
    RenderTexture::SetActive(RenderTexture::EnsureCreated(destination), 0, cubeFace, ActiveAntiAliasedFlags());
    // Taps use texture units 0 to 7. Null offsets count as no taps, which also keeps offsets[0]
    // below from being read.
    tapCount = offsets != nullptr ? std::clamp(tapCount, 0, 8) : 0;
    const bool setsMainTex = source != nullptr && material.HasProperty(MainTex());
    if (setsMainTex)
        material.SetTexture(MainTex(), source->GetInstanceID());
    const bool flipped = source != nullptr && source->GetTexelSizeY() < 0.0f;
    // Converts texel offsets to texture coordinates: an offset of 2 on a source 256 wide moves a
    // tap by 0.0078125. A zero size gives 0, so no division by zero takes place.
    const float texelX = source && source->GetDataWidth() > 0 ? 1.0f / float(source->GetDataWidth()) : 0.0f;
    const float texelY = source && source->GetDataHeight() > 0 ? 1.0f / float(source->GetDataHeight()) : 0.0f;
    {
        SavedDeviceMatrices saved(*device);
        device->SetWorldMatrix(Matrix4x4f().GetPtr());
        LoadFullScreenOrthoMatrix(false, *device, -1.0f, 100.0f);
        static const FastPropertyName kBlurOffsets("_BlurOffsets");
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int p = 0; p < material.GetPassCount(); ++p)
        {
            // Set before SetPass, so that the pass is applied with these values.
            material.SetColor(kBlurOffsets, ColorRGBA(tapCount ? offsets[0].x : 0, tapCount ? offsets[0].y : 0, 0,
                                                      flipped ? 1.0f : 0.0f));
            const ShaderChannelBindings* channels = material.SetPass(p, GetGlobalShaderState());
            if (channels == nullptr)
                continue;
            device->ImmediateBegin(kPrimitiveQuads, channels);
            device->ImmediateColor(1, 1, 1, 1);
            for (const float* corner : corners)
            {
                // For a flipped source both the corner and the tap offset change sign. At corner 0
                // with an offset of 1 and 256 rows, v is 1 - 1/256, which is one texel inwards,
                // just as it is for an upright source.
                const float v = flipped ? 1.0f - corner[1] : corner[1];
                for (int i = 0; i < tapCount; ++i)
                {
                    const float dy = offsets[i].y * texelY;
                    device->ImmediateTexCoord(i, corner[0] + offsets[i].x * texelX, v + (flipped ? -dy : dy), 0);
                }
                // The vertex comes last, because in immediate mode it takes up the texture
                // coordinates set before it.
                device->ImmediateVertex(corner[0], corner[1], 0.1f);
            }
            device->ImmediateEnd();
        }
    }
    if (setsMainTex)
        material.SetTexture(MainTex(), 0);
}

void CopyToTarget(Texture* source, RenderTexture* destination)
{
    if (source != nullptr || destination == nullptr)
    {
        if (Velto::Material* material = GetBlitCopyMaterial())
            GraphicsBlit(source, destination, *material, -1, true, -1);
        return;
    }
    // The grab covers the whole destination, unless a camera is rendering; then it is limited to
    // that camera's pixel rectangle.
    RectInt rect{0, 0, destination->GetWidth(), destination->GetHeight()};
    if (Camera* camera = GetCameraRegistry().GetCurrentCamera(); camera != nullptr && camera->GetIsRendering())
        rect = RoundRectToPixels(camera->GetPixelRect());
    destination->GrabPixels(rect.x, rect.y, rect.width, rect.height);
}

namespace
{
// Adding and removing both pass this function's address, and the pair of component and address is
// what RemoveImageFilter matches on.
void RenderScriptImageFilter(Object* target, RenderTexture* source, RenderTexture* destination)
{
    MonoBehaviour::RenderImageFilter(target, source, destination);
}

Camera* CameraOf(MonoBehaviour& behaviour)
{
    GameObject* go = behaviour.GetGameObjectPtr();
    return go ? go->QueryComponent<Camera>() : nullptr;
}

void AddScriptImageFilter(MonoBehaviour& behaviour, bool transformsToLDR, bool afterOpaque)
{
    if (Camera* camera = CameraOf(behaviour))
        camera->AddImageFilter(ImageFilter{&behaviour, &RenderScriptImageFilter, transformsToLDR, afterOpaque});
}

// The filter list holds a bare pointer to the component, so this has to run while the component is
// still alive and on the same game object as the camera.
void RemoveScriptImageFilter(MonoBehaviour& behaviour)
{
    if (Camera* camera = CameraOf(behaviour))
        camera->RemoveImageFilter(&behaviour, &RenderScriptImageFilter);
}

// Has static storage, so the address passed to SetImageFilterHooks stays valid while the program
// runs.
const ImageFilterHooks kScriptImageFilterHooks = {&AddScriptImageFilter, &RemoveScriptImageFilter};
} // namespace

void InstallScriptImageFilterHooks() { SetImageFilterHooks(&kScriptImageFilterHooks); }
