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
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
#if defined(VELTO_SANITIZER_BUILD)
// The sanitizers keep freed memory aside and run every frame many times slower: fewer frames, and
// only the buffer and fence checks.
const int kSettledFrame = 100, kLastFrame = 300;
const bool kMeasureMemory = false;
#else
const int kSettledFrame = 200, kLastFrame = 2000;
const bool kMeasureMemory = true;
#endif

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

    RunUntilFrame(kSettledFrame);
    const double settled = ResidentMegabytes();
    ASSERT_GT(settled, 0.0);

    RunUntilFrame(kLastFrame - 100);
    // The last hundred frames make no GL buffer: every chunk is drawn from a pooled one.
    std::vector<const char*> calls;
    device->GetGL().callLog = &calls;
    RunUntilFrame(kLastFrame);
    device->GetGL().callLog = nullptr;
    const double last = ResidentMegabytes();
    std::printf("Resident memory: %.1f MB after frame %d, %.1f MB after frame %d\n", settled, kSettledFrame, last,
                kLastFrame);

    if (kMeasureMemory)
    {
        EXPECT_LT(last - settled, 4.0) << "resident " << settled << " MB after frame " << kSettledFrame << ", "
                                       << last << " MB after frame " << kLastFrame;
    }
    EXPECT_GT(Count(calls, "glDrawElements"), 100u) << "the frames drew nothing";
    EXPECT_EQ(0u, Count(calls, "glGenBuffers"));
    EXPECT_EQ(0u, Count(calls, "glBufferData"));
    // The presented frame waits behind its fence, not the one before it.
    EXPECT_EQ(1, device->GetMainContext()->FramesInFlight());
}
