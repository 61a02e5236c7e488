// Render textures: small device-level helpers: clearing the current target (with a shader-drawn
// quad when the viewport covers only part of it), a full-screen textured quad, render targets
// from raw surfaces or from a script colour/depth buffer pair, and the back-buffer texture binding.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class Texture;
struct ShaderChannelBindings;
struct DeviceBlendState;
class ShaderPropertyBlock;
namespace Prismor
{
class PropertySheet;
struct FloatVal;
struct VectorVal;
}

// A script colour or depth buffer: the render texture's instance ID and one of its surfaces.
struct RenderBuffer
{
    int32_t textureInstanceID = 0;
    RenderSurfaceBase* surface = nullptr;
};

namespace GraphicsHelper
{
void Clear(int clearFlags, const float color[4], int stencil, const Prismor::PropertySheet* sheet, float depth);
void ClearWithQuad(int clearFlags, const float color[4], const Prismor::PropertySheet* sheet);
void DrawQuad(GfxDevice& device, const ShaderChannelBindings* channels, bool flipV, float maxU, float maxV);
void SetRenderTargets(GfxDevice& device, int colorCount, RenderSurfaceBase** colors, RenderSurfaceBase* depth,
                      int mipLevel, int cubeFace, uint32_t flags);

// Fixed-function state whose values may come from material properties: resolved through the
// sheet (device built-ins, the sheet, the global sheet), or handed to the device's recording
// form while it records a display list.
void SetBlendState(const DeviceBlendState* state, const Prismor::FloatVal& alphaRef,
                   const Prismor::PropertySheet* sheet, const ShaderPropertyBlock* block);
void SetMaterial(const Prismor::VectorVal& ambient, const Prismor::VectorVal& diffuse,
                 const Prismor::VectorVal& specular, const Prismor::VectorVal& emission,
                 const Prismor::FloatVal& shininess, const Prismor::PropertySheet* sheet,
                 const ShaderPropertyBlock* block);
void SetColor(const Prismor::VectorVal& color, const Prismor::PropertySheet* sheet, const ShaderPropertyBlock* block);
void EnableFog(int fogMode, const Prismor::FloatVal& start, const Prismor::FloatVal& end,
               const Prismor::FloatVal& density, const Prismor::VectorVal& color, const Prismor::PropertySheet* sheet,
               const ShaderPropertyBlock* block);
} // namespace GraphicsHelper

bool SetRenderTargetFromBuffers(RenderBuffer& color, RenderBuffer& depth, int mipLevel, int cubeFace);

// Sizes the texture that stands for a display surface (the screen manager's LowerResBlitTexture,
// or a render texture) and binds the native record to its texture identifier (rendering API 2 or
// 3 OpenGL ES; 4 Metal, through the Metal device's binding).
void BindBackBufferTexture(Texture& texture, int renderingAPI, intptr_t nativeRecord, int width, int height);
// The Metal device installs its native-texture binding (texture identifier, Metal texture, flag).
typedef void (*MetalNativeTextureBinder)(TextureID texture, intptr_t metalTexture, int flag);
void SetMetalBindNativeTexture(MetalNativeTextureBinder binder);
