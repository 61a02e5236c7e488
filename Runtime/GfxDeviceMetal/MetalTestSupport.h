// Test support of the Metal device: a device over the recording stand-in, a frame driven as the
// shell's frame and present path drive it, captured console text, and small draw helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Shell/ShellMetal.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"

inline std::string& CapturedConsole()
{
    static std::string text;
    return text;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    // vsnprintf cuts a message at 8191 characters plus the terminator, so a longer one is captured
    // without its tail.
    char buffer[8192];
    vsnprintf(buffer, sizeof(buffer), format, args);
    CapturedConsole() += buffer;
    return 0;
}

// A plain function pointer cannot reach the fixture, so the counter is a static that
// CountClearQuad and the tests share.
inline int& ClearQuadCount()
{
    static int count = 0;
    return count;
}
inline void CountClearQuad(int, const float*, float, int) { ++ClearQuadCount(); }

class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::ReleaseStandInSystem();
        mtl::ResetStandIn();
        mtl::SetRecordMode(mtl::kRecordMessages);
        ShellSelectMetalStandIn(true);
        SetMetalStandInScreenSize(480, 320);
        SetMetalClearQuadDrawer(&CountClearQuad);
        ClearQuadCount() = 0;
        CapturedConsole().clear();
        // Frame identifiers are process-wide: each test starts from the first frame.
        GetMetalDeviceState().frameCounter = 0;
        GetMetalDeviceState().completedFrame = 0;
        m_OldHook = GetConsolePrintHook();
        SetConsolePrintHook(&CaptureConsole);
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(0));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // SetUp may stop at its assertion with a null device, and gtest still runs TearDown then.
        if (device)
        {
            // Surfaces go first because destroying them needs the device. The call nulls only the
            // loop's copy, so the list is cleared right after.
            for (RenderSurfaceBase* surface : m_Surfaces)
                device->DestroyRenderSurface(surface);
            m_Surfaces.clear();
            MetalEndFrameCommandBuffer();
            delete device;
        }
        SetConsolePrintHook(m_OldHook);
        SetMetalClearQuadDrawer(nullptr);
        ShellSelectMetalStandIn(false);
        mtl::HoldCompletions(false);
        mtl::ReleaseStandInSystem();
        mtl::ResetStandIn();
    }

    // The shell's frame step and the device's BeginFrame.
    void StartFrame()
    {
        const MetalDisplayHooks& display = GetMetalDisplayHooks();
        MetalStartFrameRendering(display.getMainColorSurface(), display.getMainDepthSurface());
        device->BeginFrame();
    }
    // EndFrame, present, the bridge's hand-over and commit.
    void FinishFrame()
    {
        device->EndFrame();
        device->PresentFrameImpl();
        MetalEndFrameCommandBuffer()->commit();
    }

    // Lines of the record holding the text.
    std::vector<std::string> Lines(const std::string& text) const
    {
        // Matching is by plain substring and keeps the recorded order, so a test can check both
        // the count and the sequence of messages.
        std::vector<std::string> out;
        for (const std::string& line : mtl::GetRecord())
            if (line.find(text) != std::string::npos)
                out.push_back(line);
        return out;
    }

    RenderSurfaceMetal* ColorTarget(int width, int height, int samples = 1, uint32_t flags = 0, int format = 7,
                                    int dim = kTexDim2D)
    {
        return Keep(device->CreateRenderColorSurface(device->CreateTextureID(), width, height, samples, 1, dim, format,
                                                     flags));
    }
    // Texture ID 0 keeps the depth surface out of the texture registry. Depth format 1 gives depth
    // alone, 2 adds a separate stencil texture.
    RenderSurfaceMetal* DepthTarget(int width, int height, int depthFormat = 1, int samples = 1)
    {
        return Keep(device->CreateRenderDepthSurface(0, width, height, samples, kTexDim2D, depthFormat, 0));
    }
    RenderSurfaceMetal* Keep(RenderSurfaceBase* surface)
    {
        m_Surfaces.push_back(surface);
        return static_cast<RenderSurfaceMetal*>(surface);
    }
    // Destroys a surface now instead of at the end of the test.
    void Destroy(RenderSurfaceBase*& surface)
    {
        // The list entry has to go first: DestroyRenderSurface sets the caller's pointer to null,
        // after which it could no longer be found.
        m_Surfaces.erase(std::remove(m_Surfaces.begin(), m_Surfaces.end(), surface), m_Surfaces.end());
        device->DestroyRenderSurface(surface);
    }
    void SetTargets(RenderSurfaceMetal* color, RenderSurfaceMetal* depth, int face = -1)
    {
        RenderTargetDesc desc;
        desc.color[0] = color;
        desc.depth = depth;
        desc.colorCount = 1;
        desc.cubemapFace = face;
        device->SetRenderTargets(desc);
    }

    GfxDeviceMetal* device = nullptr;
    ConsolePrintHook m_OldHook = nullptr;
    std::vector<RenderSurfaceBase*> m_Surfaces;
};

// A position-and-colour mesh of n vertices in one stream.
struct MetalTestMesh
{
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    ShaderChannelBindings bindings;
    VertexStreamSource stream;

    MetalTestMesh(GfxDeviceMetal& device, int n, int stride = 16)
    {
        vertices = device.CreateVertexBuffer();
        std::vector<uint8_t> bytes((size_t)n * stride, 0);
        device.UpdateVertexBuffer(vertices, 0, 0, (uint32_t)bytes.size(), bytes.data(), 0);
        indices = device.CreateIndexBuffer();
        std::vector<uint16_t> idx((size_t)n);
        // Index i names vertex i, which holds up to 65536 vertices, the reach of 16 bits.
        for (int i = 0; i < n; ++i)
            idx[(size_t)i] = (uint16_t)i;
        device.UpdateIndexBuffer(indices, 0, 0, (uint32_t)(idx.size() * 2), idx.data(), 0);
        VertexChannelLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        // The position takes 3 floats, bytes 0 to 11, and the colour the 4 bytes from 12, which
        // fills the default stride of 16.
        layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
        declaration = device.GetVertexDeclaration(layout);
        bindings.Init();
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        bindings.Bind(kShaderChannelColor, kVertexCompColor);
        stream = {vertices, (uint32_t)stride};
    }
    // There is no destructor, so call this while the device is still alive.
    void Release(GfxDeviceMetal& device)
    {
        device.DeleteVertexBuffer(vertices);
        device.DeleteIndexBuffer(indices);
    }
};
