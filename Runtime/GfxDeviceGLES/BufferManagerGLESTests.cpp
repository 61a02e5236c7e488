/*
 * Checks the pooling rules and the draw buffer built on them against a real GL context. The
 * manager is a process-wide singleton whose frame counter runs on from test to test, so the tests
 * work with frame differences and empty the pools before and after. Buffers go through the
 * acquire, mark, release and advance steps, and the results are read from pointer identity, pool
 * counts and logged GL calls.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDeviceGLES/BufferManagerGLES.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"

namespace
{
class BufferManagerGLESTest : public testing::Test
{
protected:
    BufferManagerGLESTest() : gles(16, 16) {}
    void SetUp() override
    {
        VELTO_REQUIRE_GL(gles, "no headless EGL context");
        manager().ReleaseAll();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there may be no device.
        if (gles)
            manager().ReleaseAll();
    }
    static BufferManagerGLES& manager() { return BufferManagerGLES::Get(); }
    // Advances until the frame counter is one before a multiple of ten.
    static void AdvanceToBeforeTrim()
    {
        // Stopping one frame short lets the test release its buffers first and then trigger the
        // trim with a single AdvanceFrame.
        while ((manager().GetFrame() + 1) % 10 != 0)
            manager().AdvanceFrame();
    }
    GLESTestDevice gles;
};
} // namespace

TEST_F(BufferManagerGLESTest, PooledBufferIsReusedBelowTwiceTheRequest)
{
    struct Case
    {
        uint32_t pooled;
        // For a request of 1000 the reusable sizes run from 1000 to 1999: 2000 is already twice
        // the request and 999 is too small.
        bool reused;
    } cases[] = {{1999, true}, {2000, false}, {1000, true}, {999, false}};
    for (const Case& c : cases)
    {
        manager().ReleaseAll();
        DataBufferGLES* pooled = manager().AcquireBuffer(c.pooled, kDataBufferDynamicVertex);
        // The buffer was never marked used, so it goes straight to the pool and can be found by
        // the next acquire.
        manager().ReleaseBuffer(pooled);
        DataBufferGLES* got = manager().AcquireBuffer(1000, kDataBufferDynamicVertex);
        EXPECT_EQ(got == pooled, c.reused) << "pooled " << c.pooled;
        manager().ReleaseBuffer(got);
    }
}

TEST_F(BufferManagerGLESTest, BufferDrawnRecentlyStaysInFlightForThreeFrames)
{
    DataBufferGLES* buffer = manager().AcquireBuffer(64, kDataBufferStaticVertex);
    buffer->MarkUsed(); // drawn in frame f
    const uint32_t drawn = manager().GetFrame();
    manager().AdvanceFrame();
    manager().AdvanceFrame();
    // Two frames after the draw the difference is 2, below 4, so the release parks the buffer
    // instead of pooling it.
    manager().ReleaseBuffer(buffer); // released at f + 2
    EXPECT_EQ(manager().InFlightCount(), 1u);
    manager().AdvanceFrame(); // f + 3
    EXPECT_EQ(manager().InFlightCount(), 1u);
    manager().AdvanceFrame(); // f + 4: no longer in flight
    EXPECT_EQ(manager().GetFrame(), drawn + 4);
    EXPECT_EQ(manager().InFlightCount(), 0u);
    EXPECT_EQ(manager().PooledCount(kDataBufferStaticVertex), 1u);
}

TEST_F(BufferManagerGLESTest, TrimFreesLargeIdleBuffersFirst)
{
    AdvanceToBeforeTrim();
    const uint32_t trimFrame = manager().GetFrame() + 1;
    DataBufferGLES* large = manager().AcquireBuffer(600000, kDataBufferDynamicVertex);
    // A different usage puts the small buffer in a pool of its own, so each count below speaks for
    // one buffer.
    DataBufferGLES* small = manager().AcquireBuffer(6000, kDataBufferDynamicIndex);
    // At release the age is 8, past the in-flight limit, so both are pooled at once. The trim then
    // sees age 9.
    large->SetLastUseForTests(trimFrame - 9);
    small->SetLastUseForTests(trimFrame - 9);
    manager().ReleaseBuffer(large);
    manager().ReleaseBuffer(small);
    manager().AdvanceFrame();
    EXPECT_EQ(manager().PooledCount(kDataBufferDynamicVertex), 0u) << "9 + 50 >= 59";
    EXPECT_EQ(manager().PooledCount(kDataBufferDynamicIndex), 1u) << "9 + 1 < 59";
}

TEST_F(BufferManagerGLESTest, DrawBufferUpdatesAndWrites)
{
    // A full first upload creates the GL buffer with its data in one call.
    DrawBufferGLES vertices(false);
    const uint8_t bytes[512] = {1, 2, 3};
    std::vector<const char*> calls;
    // The log is attached around this one Update, so calls made by other steps do not enter the
    // counts.
    gles.GL().callLog = &calls;
    vertices.Update(0, sizeof(bytes), bytes);
    gles.GL().callLog = nullptr;
    int data = 0, subData = 0;
    for (const char* c : calls)
    {
        data += strcmp(c, "glBufferData") == 0;
        subData += strcmp(c, "glBufferSubData") == 0;
    }
    EXPECT_EQ(data, 1);
    EXPECT_EQ(subData, 0);
    ASSERT_NE(vertices.GetName(), 0u);

    // A new usage mode gives up the old data buffer even when it is large enough.
    DataBufferGLES* before = vertices.GetData();
    vertices.Update(1, sizeof(bytes), bytes);
    EXPECT_NE(vertices.GetData(), before);

    // BeginWrite(0, 0) maps the whole buffer; past the end answers null.
    uint8_t* write = static_cast<uint8_t*>(vertices.BeginWrite(0, 0));
    ASSERT_NE(write, nullptr);
    memset(write, 7, sizeof(bytes));
    vertices.EndWrite(sizeof(bytes));
    EXPECT_EQ(vertices.BeginWrite(500, 64), nullptr);
    EXPECT_EQ(DrawBufferGLES::MapUsage(false, 3), kDataBufferStreamOutVertex);
    EXPECT_EQ(DrawBufferGLES::MapUsage(true, 2), kDataBufferDynamicIndex);
}

TEST_F(BufferManagerGLESTest, DynamicUpdateOfABufferInFlightMovesToAnotherBuffer)
{
    DrawBufferGLES vertices(false);
    const uint8_t bytes[64] = {};
    vertices.Update(1, sizeof(bytes), bytes);
    DataBufferGLES* first = vertices.GetData();
    vertices.MarkUsed();
    // Mode and size are unchanged, which leaves the in-flight check as the sole reason to switch
    // buffers.
    vertices.Update(1, sizeof(bytes), bytes);
    EXPECT_NE(vertices.GetData(), first) << "the GPU may still read the first one";
}
