// Draws a texture over the whole bound framebuffer with a textured quad (alpha forced to 1): the
// display code copies the engine's target surface into the system surface with it.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

class SurfaceBlitterGLES
{
public:
    bool Init(GfxDeviceGLES& device);
    void Release(GfxDeviceGLES& device);
    void Blit(GfxDeviceGLES& device, TextureID texture);

private:
    uint32_t m_Program = 0, m_VertexBuffer = 0, m_IndexBuffer = 0;
    int m_SamplerLocation = -1;
    DeviceDepthState* m_Depth = nullptr;
    DeviceStencilState* m_Stencil = nullptr;
    DeviceBlendState* m_Blend = nullptr;
    DeviceRasterState* m_Raster = nullptr;
};
