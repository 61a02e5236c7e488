// Tests of the shared stream buffer: ring wrap and blocking, streaming between threads,
// reading a caller's buffer and growing.
#include "Runtime/Foundation/Threads/SharedStreamBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// The wait callback is a plain function pointer with no user data, so its count lives here. It is
// atomic because the writer under test can run on its own thread while the test thread reads the
// count.
std::atomic<int> s_WriterWaits{0};
void CountWriterWait(bool waiting, int32_t, int32_t)
{
    // A wait is reported twice, with true at its start and false at its end; counting only the
    // starts makes one wait count once.
    if (waiting)
        ++s_WriterWaits;
}

int s_Errors = 0;
void CountErrors(const char*, std::string&, std::string&, int, std::string&, int&, uint32_t, int32_t)
{
    ++s_Errors;
}

// Fills the bytes before submitting them, so the reader is not offered memory that is still being
// written. On a full threaded ring the call blocks in GetWritePointer.
void WriteBytes(SharedStreamBuffer& buffer, char value, uint32_t count)
{
    memset(buffer.GetWritePointer(count), value, count);
    buffer.WriteSubmitData();
}

// Answers false for a null pointer or at the first wrong byte. The release comes after the
// comparison, because the writer may reuse the bytes once they are released, and it happens on a
// mismatch too, so a waiting writer still gets its room.
bool ReadBytes(SharedStreamBuffer& buffer, char value, uint32_t count)
{
    const char* data = (const char*)buffer.GetReadPointer(count);
    bool same = data != nullptr;
    for (uint32_t i = 0; same && i < count; ++i)
        same = data[i] == value;
    buffer.ReadReleaseData();
    return same;
}
}

TEST(SharedStreamBufferTests, RingWrapsAfterReleaseWithoutWaiting)
{
    SharedStreamBuffer buffer;
    buffer.Create(SharedStreamBuffer::kModeThreaded, 1024);
    buffer.SetWaitCallbacks(CountWriterWait, nullptr);
    s_WriterWaits = 0;
    WriteBytes(buffer, 'A', 700);
    EXPECT_TRUE(ReadBytes(buffer, 'A', 700));
    // The first write ended at 700, which leaves 324 of 1024 bytes, too few for 700 more. The
    // writer therefore starts again at offset 0: its position ends at 700 and its base moves up by
    // one ring, to 1024. The read in between is essential, since on a single thread a blocked
    // writer would never be released.
    WriteBytes(buffer, 'B', 700);
    EXPECT_EQ(buffer.GetWriterPosition(), 700);
    EXPECT_EQ(buffer.GetWriterBase(), 1024);
    EXPECT_TRUE(ReadBytes(buffer, 'B', 700));
    EXPECT_EQ(buffer.GetReaderBase(), 1024);
    EXPECT_EQ(s_WriterWaits.load(), 0);
}

TEST(SharedStreamBufferTests, FullRingBlocksWriterUntilReaderReleases)
{
    SharedStreamBuffer buffer;
    buffer.Create(SharedStreamBuffer::kModeThreaded, 1024);
    // A low spin count brings the blocked writer to its sleep quickly.
    buffer.SetSpinCount(10);
    buffer.SetWaitCallbacks(CountWriterWait, nullptr);
    s_WriterWaits = 0;
    WriteBytes(buffer, 'A', 700);

    std::atomic<bool> written{false};
    std::thread writer([&] {
        WriteBytes(buffer, 'B', 700);
        written = true;
    });
    // Waits until the writer is known to be blocked. Without this, the check below could pass
    // merely because the new thread had not started yet.
    while (!buffer.IsWriterWaiting())
        std::this_thread::yield();
    EXPECT_FALSE(written.load());
    // The unread bytes are still intact while the writer waits.
    EXPECT_TRUE(ReadBytes(buffer, 'A', 700));
    // The join has to follow the read of the 'A' bytes: their release is what lets the writer
    // continue, so joining earlier would hang.
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_TRUE(ReadBytes(buffer, 'B', 700));
    EXPECT_GE(s_WriterWaits.load(), 1);
    EXPECT_GT(buffer.GetWriterWaitTime(), 0.0);
}

TEST(SharedStreamBufferTests, StreamingDataCrossesThreadsIntact)
{
    struct Case
    {
        uint32_t ringSize, alignment, chunkSize, spinCount;
    };
    // Small rings force wraps; spin count 0 makes every wait sleep, exercising the wake-ups.
    const Case cases[] = {{1024, 4, 256, 10000}, {1024, 16, 300, 0}, {4096, 1, 100000, 5}, {256, 8, 0, 0}};
    for (const Case& c : cases)
    {
        // Many times the largest ring: 100000 bytes go round 4096 more than 24 times, so both
        // sides must run at once.
        const uint32_t total = 100000;
        std::vector<unsigned char> source(total), received(total, 0);
        // i * 31 alone repeats every 256 bytes, and each ring size here is a multiple of 256, so a
        // stale byte from the previous lap would look right. The i / 251 term shifts the pattern:
        // byte 0 is 0, byte 256 is 1 and byte 4096 is 16.
        for (uint32_t i = 0; i < total; ++i)
            source[i] = (unsigned char)(i * 31 + i / 251);

        SharedStreamBuffer buffer;
        buffer.Create(SharedStreamBuffer::kModeThreaded, c.ringSize);
        buffer.SetSpinCount((int32_t)c.spinCount);
        std::thread writer([&] {
            for (int pass = 0; pass < 3; ++pass)
                buffer.WriteStreamingData(source.data(), total, c.alignment, c.chunkSize);
        });
        bool same = true;
        // All three passes are read even after a mismatch; stopping early could leave the writer
        // blocked on a full ring and the join below waiting forever. The cursors are not reset
        // between passes.
        for (int pass = 0; pass < 3; ++pass)
        {
            buffer.ReadStreamingData(received.data(), total, c.alignment, c.chunkSize);
            same = same && received == source;
        }
        writer.join();
        EXPECT_TRUE(same) << c.ringSize << " " << c.alignment << " " << c.chunkSize;
    }
}

TEST(SharedStreamBufferTests, ReadsCallerBufferAndRefusesToReadPastIt)
{
    const int32_t values[3] = {7, -8, 9};
    SharedStreamBuffer buffer(values, sizeof(values));
    EXPECT_EQ(buffer.GetMode(), SharedStreamBuffer::kModeReadOnly);
    EXPECT_EQ(buffer.ReadValue<int32_t>(), 7);
    EXPECT_EQ(buffer.ReadValue<int32_t>(), -8);
    EXPECT_EQ(buffer.ReadValue<int32_t>(), 9);

    s_Errors = 0;
    SetLogPreprocessHook(CountErrors);
    // The three reads used all 12 bytes, so 4 more would end at 16. The refusal gives null and
    // exactly one logged error.
    EXPECT_EQ(buffer.GetReadPointer(4), nullptr);
    SetLogPreprocessHook(nullptr);
    EXPECT_EQ(s_Errors, 1);
    EXPECT_EQ(buffer.GetSize(), sizeof(values)); // the caller's memory is not freed or changed

    // Pointed at other memory, it starts over there.
    const int32_t more[1] = {42};
    buffer.CreateReadOnly(more, sizeof(more));
    EXPECT_EQ(buffer.GetCurrentSize(), sizeof(more));
    EXPECT_EQ(buffer.ReadValue<int32_t>(), 42);
}

TEST(SharedStreamBufferTests, RefusesWritesToCallerBuffer)
{
    int32_t values[2] = {7, 8};
    SharedStreamBuffer buffer(values, sizeof(values));
    s_Errors = 0;
    SetLogPreprocessHook(CountErrors);
    // Small enough to fit the caller's memory: still refused, and said so.
    EXPECT_EQ(buffer.GetWritePointer(4), nullptr);
    // WriteValue checks for the null pointer and stores nothing, but the attempt still logs the
    // second of the three expected errors.
    buffer.WriteValue<int32_t>(99);
    // Starting over does not make it writable.
    buffer.Reset();
    EXPECT_EQ(buffer.GetWritePointer(4), nullptr);
    SetLogPreprocessHook(nullptr);
    EXPECT_EQ(s_Errors, 3);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 8);
    EXPECT_EQ(buffer.ReadValue<int32_t>(), 7);
}

TEST(SharedStreamBufferTests, GrowableBufferGrowsAndReadsBack)
{
    SharedStreamBuffer buffer;
    buffer.Create(SharedStreamBuffer::kModeGrowable, 0);
    std::vector<char> data(100, 'x');
    memcpy(buffer.GetWritePointer(100), data.data(), 100);
    // The buffer starts at size 0, and a request for 100 bytes takes it to 8192. The data size
    // follows the writer position instead, so it is 100.
    EXPECT_EQ(buffer.GetSize(), 8192u);
    EXPECT_EQ(buffer.GetDataSize(), 100u);

    // A write larger than the grow step grows by its own size.
    std::vector<unsigned char> big(20000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (unsigned char)i;
    // The writer stands at 100, which alignment 16 rounds up to 112, so the data ends at 20112,
    // well past the 8192 bytes held.
    buffer.WriteStreamingData(big.data(), (uint32_t)big.size(), 16, 1u << 30);
    EXPECT_GE(buffer.GetSize(), buffer.GetDataSize());
    buffer.WriteSubmitData();

    // Steps over the first 100 bytes so that the reader, too, stands at 100 and rounds up to 112.
    // The read below must use the writer's alignment, or it would start at the wrong byte.
    EXPECT_NE(buffer.GetReadPointer(100), nullptr);
    std::vector<unsigned char> back(big.size());
    buffer.ReadStreamingData(back.data(), (uint32_t)back.size(), 16, 1u << 30);
    EXPECT_EQ(back, big);
}

TEST(SharedStreamBufferTests, ResetStartsOverAndDestructionFreesStorage)
{
    SharedStreamBuffer buffer;
    buffer.Create(SharedStreamBuffer::kModeThreaded, 512);
    WriteBytes(buffer, 'C', 100);
    EXPECT_TRUE(ReadBytes(buffer, 'C', 100));
    buffer.Reset();
    EXPECT_EQ(buffer.GetWriterPosition(), 0);
    EXPECT_EQ(buffer.GetReaderPosition(), 0);
    // From position 100 these 500 bytes would end at 600, past the 512 byte ring; after the reset
    // they fit from offset 0.
    WriteBytes(buffer, 'D', 500);
    EXPECT_TRUE(ReadBytes(buffer, 'D', 500));
    // Creating again releases the old ring and semaphores first.
    buffer.Create(SharedStreamBuffer::kModeGrowable, 16);
    EXPECT_EQ(buffer.GetDataSize(), 0u);
}
