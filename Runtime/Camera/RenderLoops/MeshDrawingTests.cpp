/*
 * Checks the guards and the statistics of the procedural draws against a device that records calls
 * instead of drawing. The fixture installs that device and saves the global capabilities, the
 * tests switch single capabilities on and off, and the expectations compare logged messages,
 * recorded draws and frame counters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// Turns each procedural call into one number, so that a test can check both that a call arrived
// and which arguments it had.
struct ProceduralDevice : RecordingGfxDevice
{
    void DrawNullGeometry(int, int vertexCount, int instanceCount) override
    {
        procedural.push_back(vertexCount * instanceCount);
    }
    void DrawNullGeometryIndirect(int, ComputeBufferID buffer, uint32_t offset) override
    {
        indirect.push_back((int)buffer * 1000 + (int)offset);
    }
    std::vector<int> procedural;
    std::vector<int> indirect;
};

// The capabilities and the device pointer are global, so both are put back after a test; otherwise
// a switched-off capability would leak into later tests.
struct ProceduralDrawTest : ::testing::Test
{
    void SetUp() override
    {
        saved = GetGfxCaps();
        SetGfxDevice(&device);
        device.GetFrameStats().ResetFrame();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGfxCaps() = saved;
    }
    GfxCaps saved;
    ProceduralDevice device;
};
} // namespace

TEST_F(ProceduralDrawTest, InstancedDrawNeedsInstancingAndCountsEveryVertex)
{
    GetGfxCaps().hasInstancing = false;
    {
        TestConsoleCapture console;
        DrawProceduralChecked(0, 6, 4);
        // The repeated call shows that the message is logged on each refusal, not just once.
        DrawProceduralChecked(0, 6, 4);
        EXPECT_EQ(2, console.CountContaining("Can't do instanced Graphics.DrawProcedural"));
    }
    EXPECT_TRUE(device.procedural.empty());
    EXPECT_EQ(0, device.GetFrameStats().drawCalls);

    DrawProceduralChecked(0, 6, 1);  // one instance needs no instancing
    GetGfxCaps().hasInstancing = true;
    DrawProceduralChecked(0, 6, 4);
    ASSERT_EQ(2u, device.procedural.size());
    const GfxDeviceStats& stats = device.GetFrameStats();
    EXPECT_EQ(2, stats.drawCalls);
    EXPECT_EQ(2, stats.drawRanges);
    // 6 x 1 from the single instance plus 6 x 4 from the instanced draw makes 30; the two refused
    // draws add nothing.
    EXPECT_EQ(30, stats.vertices);
    EXPECT_EQ(30, stats.primitives);
}

TEST_F(ProceduralDrawTest, IndirectDrawChecksCapabilitiesThenTheBuffer)
{
    struct Case
    {
        bool instancing, indirect;
        ComputeBufferID buffer;
        const char* message;
    };
    // The rows follow the order of the checks: either missing capability gives the same message,
    // then the zero buffer is refused, and the last row draws.
    const Case cases[] = {
        {true, false, 3, "Can't do indirect Graphics.DrawProcedural"},
        {false, true, 3, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, 0, "Graphics.DrawProcedural with invalid buffer"},
        {true, true, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        GetGfxCaps().hasInstancing = c.instancing;
        GetGfxCaps().hasIndirectDraw = c.indirect;
        device.indirect.clear();
        TestConsoleCapture console;
        DrawProceduralIndirectChecked(0, c.buffer, 16);
        if (c.message)
        {
            EXPECT_TRUE(console.Contains(c.message)) << c.message;
            EXPECT_TRUE(device.indirect.empty());
        }
        else
        {
            EXPECT_TRUE(console.Empty());
            ASSERT_EQ(1u, device.indirect.size());
            // Buffer 3 and offset 16 are recorded as 3 * 1000 + 16.
            EXPECT_EQ(3016, device.indirect[0]);
        }
    }
    // The counters are not reset between rows, so 1 proves that three of the four rows left them
    // alone.
    EXPECT_EQ(1, device.GetFrameStats().drawCalls);
    EXPECT_EQ(1, device.GetFrameStats().vertices);
}
