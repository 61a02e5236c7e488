// Render textures: clears, full-screen quads, explicit render targets and the back-buffer binding.
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NativeTextureRegistry.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/ParserModel.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// Moves a surface's load and store actions into the caller's variables and zeroes them on the
// surface, so a requested action applies to one binding only. For a null surface the outputs stay
// as they were, so callers must give them a starting value.
void TakeActions(RenderSurfaceBase* surface, int32_t& load, int32_t& store)
{
    if (!surface)
        return;
    load = surface->loadAction;
    store = surface->storeAction;
    surface->loadAction = surface->storeAction = 0;
}

// An index of -1 marks a literal. Otherwise the property is looked up in the sheet and the global
// shader state, and the value kept in v serves as the fallback when neither supplies it.
float Resolve(const Prismor::FloatVal& v, const Prismor::PropertySheet* sheet)
{
    if (v.ref.index == -1)
        return v.value;
    const float* found = Prismor::LookupFloat(sheet, GetGlobalShaderState(), v.ref, nullptr);
    return found ? *found : v.value;
}

// A reference for the whole vector wins. Without one, or when its lookup fails, each component is
// resolved alone, so x may come from a property while y stays a literal.
Vector4f Resolve(const Prismor::VectorVal& v, const Prismor::PropertySheet* sheet)
{
    if (v.ref.index != -1)
    {
        const Vector4f* found = Prismor::LookupVector(sheet, GetGlobalShaderState(), v.ref, nullptr);
        if (found)
            return *found;
    }
    return Vector4f(Resolve(v.x, sheet), Resolve(v.y, sheet), Resolve(v.z, sheet), Resolve(v.w, sheet));
}

// The Metal device's binding, installed when one exists.
void (*s_MetalBindNativeTexture)(TextureID, intptr_t, int) = nullptr;
} // namespace

namespace GraphicsHelper
{
void Clear(int clearFlags, const float color[4], int stencil, const Prismor::PropertySheet* sheet, float depth)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    const RectInt viewport = device->GetViewport();
    const RectInt whole{0, 0, device->GetCurrentTargetWidth(), device->GetCurrentTargetHeight()};
    // The device clear serves only a viewport equal to the whole target. On a 64x64 target, a
    // viewport of {0, 0, 32, 64} differs, so the quad is drawn and the right half keeps its
    // pixels.
    if (viewport == whole)
        device->Clear(clearFlags, color, depth, stencil);
    else
        ClearWithQuad(clearFlags, color, sheet);
}

void ClearWithQuad(int clearFlags, const float color[4], const Prismor::PropertySheet* sheet)
{
    GfxDevice* device = GetGfxDevice();
    Shader* shader = Shader::GetClearShader();
    if (!device || !shader || !shader->GetShaderData())
        return;
    Prismor::ShaderData& data = *shader->GetShaderData();
    // The mask in clearFlags & 7 yields a pass index from 0 to 7, one for each combination of
    // three flag bits. A shader with another pass count is refused, since the index could then
    // miss its pass.
    if (data.subShaders.empty() || data.GetActiveSubShader().passes.size() != 8)
        return;
    const ShaderChannelBindings* channels =
        shader->ApplyPass(data.activeSubShaderIndex, clearFlags & 7, 0, sheet, GetGlobalShaderState());
    // Wireframe mode would draw the quad's edges instead of filling it, so it is switched off
    // here. This mode and the three matrices are saved as copies and put back after the draw,
    // leaving the caller's state unchanged; an early return added below would break that.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    const Matrix4x4f world = device->GetWorldMatrix(), view = device->GetViewMatrix();
    const Matrix4x4f projection = device->GetProjectionMatrix();
    Matrix4x4f identity, ortho;
    // With x and y running from 0 to 1, the unit quad covers exactly the viewport, which confines
    // the clear to that rectangle.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    device->SetWorldMatrix(identity.GetPtr());
    device->SetViewMatrix(identity.GetPtr());
    device->SetProjectionMatrix(ortho);
    device->ImmediateBegin(kPrimitiveQuads, channels);
    device->ImmediateColor(color[0], color[1], color[2], color[3]);
    device->ImmediateVertex(0, 0, -100);
    device->ImmediateVertex(0, 1, -100);
    device->ImmediateVertex(1, 1, -100);
    device->ImmediateVertex(1, 0, -100);
    device->ImmediateEnd();
    device->SetWireframe(wireframe);
    device->SetWorldMatrix(world.GetPtr());
    device->SetViewMatrix(view.GetPtr());
    device->SetProjectionMatrix(projection);
}

// Draws the unit square at z 0.1 with whatever matrices and shader pass are current; the caller
// sets these up first and passes the channels that belong to the pass. A maxU or maxV below 1
// shows just the part of the texture that starts at coordinate 0.
void DrawQuad(GfxDevice& device, const ShaderChannelBindings* channels, bool flipV, float maxU, float maxV)
{
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1, 1, 1, 1);
    // vA belongs to the edge at y = 0 and vB to the edge at y = 1. With maxV = 0.5, flipV gives vA
    // = 0.5 and vB = 0; without it they are 0 and 0.5.
    const float vA = flipV ? maxV : 0.0f, vB = flipV ? 0.0f : maxV;
    device.ImmediateTexCoordAll(0, vA, 0);
    device.ImmediateVertex(0, 0, 0.1f);
    device.ImmediateTexCoordAll(0, vB, 0);
    device.ImmediateVertex(0, 1, 0.1f);
    device.ImmediateTexCoordAll(maxU, vB, 0);
    device.ImmediateVertex(1, 1, 0.1f);
    device.ImmediateTexCoordAll(maxU, vA, 0);
    device.ImmediateVertex(1, 0, 0.1f);
    device.ImmediateEnd();
}

void SetRenderTargets(GfxDevice& device, int colorCount, RenderSurfaceBase** colors, RenderSurfaceBase* depth,
                      int mipLevel, int cubeFace, uint32_t flags)
{
    RenderTargetDesc desc;
    // Keeps the loop within the supported number of targets. Surfaces past the limit are ignored
    // and keep their pending actions.
    if (colorCount > kMaxSupportedRenderTargets)
        colorCount = kMaxSupportedRenderTargets;
    for (int i = 0; i < colorCount; ++i)
    {
        desc.color[i] = colors[i];
        // Taking the actions resets them, so a surface listed twice passes them to its first slot
        // and gives 0 to the second.
        TakeActions(colors[i], desc.colorLoadAction[i], desc.colorStoreAction[i]);
    }
    desc.colorCount = colorCount;
    desc.depth = depth;
    TakeActions(depth, desc.depthLoadAction, desc.depthStoreAction);
    desc.mipLevel = mipLevel;
    desc.cubemapFace = cubeFace;
    desc.flags = flags;
    device.SetRenderTargets(desc);
}

// The recording forms get the values resolved now: the display lists of this engine are
// recorded and played with the same sheets.
void SetBlendState(const DeviceBlendState* state, const Prismor::FloatVal& alphaRef,
                   const Prismor::PropertySheet* sheet, const ShaderPropertyBlock*)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    // The reference value is resolved before the branch, so recording and immediate drawing
    // receive the same number; state is handed on as given.
    const float ref = Resolve(alphaRef, sheet);
    if (device->IsRecording())
        device->RecordSetBlendState(state, ref, nullptr);
    else
        device->SetBlendState(state, ref);
}

void SetMaterial(const Prismor::VectorVal& ambient, const Prismor::VectorVal& diffuse,
                 const Prismor::VectorVal& specular, const Prismor::VectorVal& emission,
                 const Prismor::FloatVal& shininess, const Prismor::PropertySheet* sheet, const ShaderPropertyBlock*)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    // Each of the five values is resolved separately, so a property missing from the sheets
    // affects only its own value, which falls back to the one stored in the pass.
    GfxMaterialParams m;
    m.ambient = Resolve(ambient, sheet);
    m.diffuse = Resolve(diffuse, sheet);
    m.specular = Resolve(specular, sheet);
    m.emissive = Resolve(emission, sheet);
    m.shininess = Resolve(shininess, sheet);
    if (device->IsRecording())
        device->RecordSetMaterial(m, nullptr);
    else
        device->SetMaterial(m.ambient.GetPtr(), m.diffuse.GetPtr(), m.specular.GetPtr(), m.emissive.GetPtr(),
                            m.shininess);
}

void SetColor(const Prismor::VectorVal& color, const Prismor::PropertySheet* sheet, const ShaderPropertyBlock*)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    // c is a local, so the pointer passed below is valid only during the call.
    const Vector4f c = Resolve(color, sheet);
    if (device->IsRecording())
        device->RecordSetColor(c.GetPtr(), nullptr);
    else
        device->SetColor(c.GetPtr());
}

void EnableFog(int fogMode, const Prismor::FloatVal& start, const Prismor::FloatVal& end,
               const Prismor::FloatVal& density, const Prismor::VectorVal& color, const Prismor::PropertySheet* sheet,
               const ShaderPropertyBlock*)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    GfxFogParams fog;
    // The mode is a plain number and is used as given; the colour, range and density may each come
    // from a property.
    fog.fogMode = fogMode;
    fog.color = Resolve(color, sheet);
    fog.start = Resolve(start, sheet);
    fog.end = Resolve(end, sheet);
    fog.density = Resolve(density, sheet);
    if (device->IsRecording())
        device->RecordEnableFog(fog, nullptr);
    else
        device->EnableFog(fog);
}
} // namespace GraphicsHelper

// Binds a colour and depth pair, or the back buffer when the colour side names no usable render
// texture. Returns false without a device, and otherwise the result of the call that does the
// binding.
bool SetRenderTargetFromBuffers(RenderBuffer& color, RenderBuffer& depth, int mipLevel, int cubeFace)
{
    // The zeros stand for null surfaces, which TakeActions skips. The actions are taken ahead of
    // the checks, so they are used up on every path and cannot leak into a later binding.
    int32_t colorLoad = 0, colorStore = 0, depthLoad = 0, depthStore = 0;
    TakeActions(color.surface, colorLoad, colorStore);
    TakeActions(depth.surface, depthLoad, depthStore);
    RenderTexture* rt = PPtr<RenderTexture>(color.textureInstanceID);
    // Three cases lead to the back buffer: the instance ID no longer resolves to a render texture,
    // there is no colour surface, or the surface itself is marked as the back buffer.
    if (!rt || !color.surface || color.surface->backBuffer)
        return RenderTexture::SetActive(nullptr, 0, -1, 0);
    GfxDevice* device = GetTextureDevice();
    if (!device)
        return false;
    RenderTargetDesc desc;
    desc.colorCount = 1;
    if (RenderTexture::IsEnabled())
    {
        desc.color[0] = color.surface;
        desc.depth = depth.surface;
        desc.colorLoadAction[0] = colorLoad;
        desc.colorStoreAction[0] = colorStore;
        desc.depthLoadAction = depthLoad;
        desc.depthStoreAction = depthStore;
    }
    else
    {
        // With render textures disabled, the device's own surfaces take the place of the pair. The
        // taken actions are not passed on, so the description keeps its initial ones.
        desc.color[0] = device->GetBackBufferColorSurface();
        desc.depth = device->GetBackBufferDepthSurface();
    }
    desc.mipLevel = mipLevel;
    desc.cubemapFace = cubeFace;
    desc.flags = 0;
    return RenderTexture::ApplyRenderTargetDesc(rt, desc, 0);
}

// A later call replaces the binder, and null removes it; BindBackBufferTexture then skips the
// Metal binding.
void SetMetalBindNativeTexture(MetalNativeTextureBinder binder) { s_MetalBindNativeTexture = binder; }

void BindBackBufferTexture(Texture& texture, int renderingAPI, intptr_t nativeRecord, int width, int height)
{
    texture.SetBackBufferSize(width, height);
    // The vertical texel size is negative for API 4. An 800x400 surface gives (0.00125, 0.0025)
    // elsewhere and (0.00125, -0.0025) there. Both sizes must be nonzero, or the division yields
    // infinity.
    const float s = renderingAPI == 4 ? -1.0f : 1.0f;
    texture.SetTexelSize(1.0f / float(width), s / float(height));
    if (renderingAPI == 4)
    {
        if (s_MetalBindNativeTexture)
            s_MetalBindNativeTexture(texture.GetTextureID(), nativeRecord, 0);
        // Metal textures are bound through the binder alone and never enter the registry used
        // below.
        return;
    }
    // Register replaces an existing entry's record in place.
    GetNativeTextureRegistry().Register(texture.GetTextureID(), nativeRecord);
}
