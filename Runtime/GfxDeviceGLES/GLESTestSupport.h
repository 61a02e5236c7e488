// Test support: a headless OpenGL ES device over an EGL pbuffer (Mesa llvmpipe), for tests that
// draw and read pixels back. Header only.
//
//   GLESTestDevice gles(64, 64);          // context + device (GLSL programs registered)
//   VELTO_REQUIRE_GL(gles, "no headless EGL context");   // fails unless VELTO_ALLOW_NO_GL=1
//   gles->BeginFrame(); ... gles.ReadPixel(x, y)
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/GLContext/GLContext.h"
#include "Runtime/Foundation/Utilities/GraphicsTestRequirement.h"
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

class GLESTestDevice
{
public:
    // api 2 or 3; the pbuffer is framebuffer 0 and the back buffer of the device. level 0 takes the
    // api's level (1 or 2); 3 asks an api-3 context for OpenGL ES 3.1 (compute), which the player
    // never selects.
    explicit GLESTestDevice(int width = 64, int height = 64, int api = 3, bool makeGlobal = true, int level = 0)
        : m_Previous(GetUncheckedRealGfxDevice()), m_MadeGlobal(makeGlobal)
    {
        // Shaders loaded on this device get GLSL programs, as in the player; without the factory
        // their passes would draw nothing.
        RegisterGLESDevice();
        m_Context = EAGLContext::Create(api, nullptr, width, height);
        if (!m_Context || !EAGLContext::SetCurrentContext(m_Context))
            return;
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(level > 0 ? level : api == 2 ? 1 : 2));
        if (m_Device && makeGlobal)
        {
            SetRealGfxDevice(m_Device);
            SetGfxDevice(m_Device);
        }
    }
    ~GLESTestDevice()
    {
        if (m_Device && m_MadeGlobal)
        {
            SetGfxDevice(m_Previous);
            SetRealGfxDevice(m_Previous);
        }
        delete m_Device;
        EAGLContext::SetCurrentContext(nullptr);
        delete m_Context;
    }
    GLESTestDevice(const GLESTestDevice&) = delete;
    GLESTestDevice& operator=(const GLESTestDevice&) = delete;

    explicit operator bool() const { return m_Device != nullptr; }
    GfxDeviceGLES* operator->() const { return m_Device; }
    GfxDeviceGLES& Device() const { return *m_Device; }
    GlLayerGLES& GL() const { return m_Device->GetGL(); }
    EAGLContext* Context() const { return m_Context; }

    // RGBA of one pixel of the current target (origin bottom left).
    uint32_t ReadPixel(int x, int y) const
    {
        uint8_t p[4] = {};
        m_Device->CaptureScreenshot(x, y, 1, 1, p);
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    }
    std::vector<uint8_t> ReadPixels(int x, int y, int width, int height) const
    {
        std::vector<uint8_t> pixels((size_t)width * height * 4);
        m_Device->CaptureScreenshot(x, y, width, height, pixels.data());
        return pixels;
    }

private:
    GfxDevice* m_Previous;
    bool m_MadeGlobal;
    EAGLContext* m_Context = nullptr;
    GfxDeviceGLES* m_Device = nullptr;
};
