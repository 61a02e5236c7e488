// One frame through the Metal device on the stand-in, as the shell's frame and present path drive
// it, compared message by message with the golden trace kept beside the tests: the camera's clear as
// the first pass's load action, a fixed-function draw with its generated programs, pipeline and
// buffers, the present and the final blit onto the drawable. A change of the trace is reviewed like
// a changed frame; VELTO_UPDATE_GOLDEN=1 rewrites it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Runtime/GfxDeviceMetal/MetalTestSupport.h"

namespace
{
const char* const kGoldenPath = VELTO_METAL_GOLDEN_DIR "/FrameTrace.txt";

std::vector<std::string> ReadGolden()
{
    std::vector<std::string> lines;
    std::ifstream in(kGoldenPath);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

TEST_F(MetalDeviceTest, AFrameMatchesTheGoldenTrace)
{
    ClearFixedFunctionCachesMetal();
    // The engine renders into its own colour target, then the present path blits it to the drawable.
    RenderSurfaceMetal* color = ColorTarget(480, 320);
    RenderSurfaceMetal* depth = DepthTarget(480, 320, 2);
    MetalTestMesh mesh(*device, 4);
    const DeviceBlendState* blend = device->CreateBlendState(BlendStateDesc());
    const DeviceDepthState* depthState = device->CreateDepthState(DepthStateDesc());
    const DeviceRasterState* raster = device->CreateRasterState(RasterStateDesc());
    mtl::ClearRecord();

    StartFrame();
    SetTargets(color, depth);
    const float sky[4] = {0.4f, 0.6f, 0.9f, 1.0f};
    device->Clear(kGfxClearAll, sky, 1.0f, 0);
    device->SetBlendState(blend, 0.0f);
    device->SetDepthState(depthState);
    device->SetRasterState(raster);
    DrawBuffersRange range = {};
    range.topology = kPrimitiveQuads;
    range.indexCount = 4;
    range.vertexCount = 4;
    device->DrawBuffers(mesh.indices, &mesh.stream, 1, &range, 1, mesh.declaration, mesh.bindings);
    device->EndFrame();
    device->PresentFrameImpl();
    MetalFinalBlitState blit;
    ASSERT_TRUE(MetalPrepareFinalBlit(blit, mtl::GetStandInSystem().device, GetMetalDisplayHooks().getMainColorSurface()));
    MetalFinalBlit(blit, mtl::GetStandInSystem().device, color->textureID);
    MetalEndFrameCommandBuffer()->commit();
    mtl::DrainCompletions();

    const std::vector<std::string> trace = mtl::GetRecord();
    if (getenv("VELTO_UPDATE_GOLDEN"))
    {
        std::ofstream out(kGoldenPath);
        for (const std::string& line : trace)
            out << line << "\n";
    }
    const std::vector<std::string> golden = ReadGolden();
    ASSERT_FALSE(golden.empty()) << "no golden trace at " << kGoldenPath;
    for (size_t i = 0; i < trace.size() && i < golden.size(); ++i)
        ASSERT_EQ(trace[i], golden[i]) << "message " << i;
    EXPECT_EQ(trace.size(), golden.size());

    EXPECT_EQ(Lines("setLabel: \"Final Blit\"").size(), 1u);
    EXPECT_EQ(Lines("drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset: 3 6 0").size(), 1u);
    EXPECT_EQ(Lines("setLoadAction: 2").size(), 3u);
    ReleaseFinalBlitResources(blit);
    EXPECT_FALSE(blit.pipeline);
    mesh.Release(*device);
}
