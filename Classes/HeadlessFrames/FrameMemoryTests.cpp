// Thousands of drawn frames of the first scene leave the player's resident memory where it was
// after the first few hundred: each presented frame is finished by the driver before long, and
// the dynamic vertex buffer's chunks come back from the buffer pool instead of new GL buffers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Classes/HeadlessFrames/HeadlessFramesSupport.h"
#include "Platform/GLContext/GLContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// Resident memory from the kernel's page counts.
double ResidentMegabytes()
{
    long total = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return -1.0;
    const int read = std::fscanf(statm, "%ld %ld", &total, &resident);
    std::fclose(statm);
    if (read != 2)
        return -1.0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Turns the application's run loop as the program does until the player has drawn the frame.
void RunUntilFrame(int frame)
{
    DrawingPlayer& player = Player();
    ShellRunLoop& loop = player.application->GetRunLoop();
    while (player.controller->GetRenderedFrameCount() < frame)
    {
        player.backend->PumpEvents(*player.application);
        loop.RunTurn();
        // The display link's next tick: at once on the headless clock, in real time in a window.
        if (loop.PendingTaskCount() == 0)
            loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
    }
}

size_t Count(const std::vector<const char*>& calls, const char* name)
{
    return size_t(std::count_if(calls.begin(), calls.end(), [name](const char* call) { return std::string(call) == name; }));
}
} // namespace

TEST(FrameMemoryTest, TwoThousandDrawnFramesKeepResidentMemoryFlatAfterTheFirstTwoHundred)
{
    ASSERT_EQ(ShellAppState::Active, Player().application->GetState());
    GfxDeviceGLES* device = IsGfxDevice() ? GetGLESDevice(GetGfxDevice()) : nullptr;
    ASSERT_NE(nullptr, device) << "the player runs without its OpenGL ES device";

    RunUntilFrame(200);
    const double after200 = ResidentMegabytes();
    ASSERT_GT(after200, 0.0);

    RunUntilFrame(1900);
    // The last hundred frames make no GL buffer: every chunk is drawn from a pooled one.
    std::vector<const char*> calls;
    device->GetGL().callLog = &calls;
    RunUntilFrame(2000);
    device->GetGL().callLog = nullptr;
    const double after2000 = ResidentMegabytes();
    std::printf("Resident memory: %.1f MB after frame 200, %.1f MB after frame 2000\n", after200, after2000);

    EXPECT_LT(after2000 - after200, 4.0) << "resident " << after200 << " MB after frame 200, " << after2000
                                          << " MB after frame 2000";
    EXPECT_GT(Count(calls, "glDrawElements"), 100u) << "the frames drew nothing";
    EXPECT_EQ(0u, Count(calls, "glGenBuffers"));
    EXPECT_EQ(0u, Count(calls, "glBufferData"));
    // The presented frame waits behind its fence, not the one before it.
    EXPECT_EQ(1, device->GetMainContext()->FramesInFlight());
}
