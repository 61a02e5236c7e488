// Web streams: the download pipeline over archives of the Tools writer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Web/WebStream.h"
#include "Tools/WriteWebStream/WebStreamWriter.h"

namespace
{
// A retained stream, released at the end of the test.
struct StreamHandle
{
    // There is no cache URL, so the archive unpacks into memory. A crc of 0 means no check value.
    explicit StreamHandle(uint32_t crc = 0) : stream(VELTO_NEW(WebStream, MemoryLabel::File)(nullptr, 0, 0, crc))
    {
        // This reference is the one the destructor gives back, and that release deletes the
        // stream, so a handle must not be copied.
        stream->Retain();
    }
    ~StreamHandle() { stream->Release(); }
    WebStream* operator->() const { return stream; }
    WebStream* stream;
};

// The values stay below 16, so a byte carries 4 bits and LZMA can hardly get below half the size:
// 4 MiB of files still make about 2 MiB of archive, or 16 blocks. The fixed seed gives the same
// bytes on each run.
std::vector<uint8_t> Noise(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random() % 16);
    return bytes;
}

// Cuts a download into arrivals: 120000 bytes by 50000 come as 50000, 50000 and 20000. The last
// cut bytes are never fed, yet the piece before them is marked as finished, as in a download that
// ended early. arrival must not be 0, or the loop would not advance.
void FeedInArrivals(WebStream* stream, const std::vector<uint8_t>& bytes, size_t arrival, size_t cut = 0)
{
    size_t end = bytes.size() - cut;
    for (size_t at = 0; at < end; at += arrival)
    {
        size_t piece = std::min(arrival, end - at);
        stream->Feed(bytes.data() + at, int32_t(piece), at + piece == end);
    }
}

// A failed read is reported but does not stop the test, since gtest's ASSERT macros cannot be used
// in a function that returns a value.
std::string Contents(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, path.c_str())) << path;
    return text;
}

TEST(WebStreamTest, RawArchiveInOnePieceIsUnpackedInsideFeed)
{
    WebStreamWriteOptions options;
    options.compressed = false;
    options.levelLastFiles = {0};
    WebStreamArchive archive = WriteWebStream({{"CAB-one", {'h', 'i'}}}, options);
    StreamHandle stream;
    // The archive is raw and arrives whole and finished in the first call, so everything is
    // unpacked when Feed returns and the checks need no wait.
    stream->Feed(archive.bytes.data(), int32_t(archive.bytes.size()), true);
    EXPECT_TRUE(stream->IsCompleted());
    EXPECT_FALSE(stream->IsFailed()) << stream->GetError();
    EXPECT_EQ(Contents("mem:/CAB-one/CAB-one"), "hi");
    // Level progress is counted apart from the unpacking, so readiness is only checked after this
    // call.
    stream->UpdateLevels();
    EXPECT_TRUE(stream->IsReady());
    EXPECT_TRUE(stream->IsDone());
    EXPECT_FALSE(stream->IsLinked());
}

TEST(WebStreamTest, CompressedArchiveGoesThroughTheThreadWithinTheBlockLimits)
{
    std::vector<WebStreamFile> files = {{"a.bin", Noise(3 << 20, 1)}, {"b.bin", Noise(1 << 20, 2)}};
    WebStreamWriteOptions options;
    options.levelLastFiles = {0, 1};
    options.levelsBeforeStreaming = 2;
    WebStreamArchive archive = WriteWebStream(files, options);
    StreamHandle stream;

    // The thread decodes far slower than the bytes are copied, so the main thread meets the limit.
    std::atomic<bool> sampling{true};
    std::atomic<int32_t> mostInFlight{0};
    std::atomic<int32_t> mostPooled{0};
    // The counts fall again as the thread catches up, so they have to be watched while the feeding
    // runs. Loading, comparing and storing in separate steps is enough because only this thread
    // writes the two maxima.
    std::thread sampler([&] {
        while (sampling)
        {
            mostInFlight = std::max(mostInFlight.load(), stream->GetBlocksInFlight());
            mostPooled = std::max(mostPooled.load(), WebStream::CountPooledBlocks());
        }
    });
    // Eight arrivals of 16384 bytes fill one block.
    FeedInArrivals(stream.stream, archive.bytes, 16384);
    stream->WaitForThread();
    // The sampler is stopped and joined before the first ASSERT, because leaving the test with a
    // thread still joinable would terminate the process.
    sampling = false;
    sampler.join();

    EXPECT_LE(mostInFlight.load(), kMaxWebStreamBlocksInFlight);
    // The sampler can miss a peak shorter than its own loop, so 8 blocks are accepted as well as
    // the full 9.
    EXPECT_GE(mostInFlight.load(), kMaxWebStreamBlocksInFlight - 1);
    EXPECT_LE(mostPooled.load(), kMaxPooledWebStreamBlocks);
    EXPECT_EQ(stream->GetBlocksInFlight(), 0);
    ASSERT_FALSE(stream->IsFailed()) << stream->GetError();
    EXPECT_TRUE(stream->IsCompleted());
    // No UpdateLevels call is needed, since WaitForThread has already advanced the levels.
    EXPECT_EQ(stream->GetLevelsDone(), 2);
    EXPECT_TRUE(stream->IsDone());
    std::string folder = stream->GetReader()->GetFolder();
    EXPECT_EQ(Contents(folder + "/a.bin"), std::string(files[0].data.begin(), files[0].data.end()));
    EXPECT_EQ(Contents(folder + "/b.bin"), std::string(files[1].data.begin(), files[1].data.end()));
}

// Takes the stream over from its thread halfway through the download and decodes the remainder
// step by step, checking that the result matches the threaded path.
TEST(WebStreamTest, APumpedStreamDecodesOnTheCallersThreadAndNeverWaitsForBlocks)
{
    std::vector<WebStreamFile> files = {{"a.bin", Noise(3 << 20, 3)}, {"b.bin", Noise(1 << 20, 4)}};
    WebStreamWriteOptions options;
    options.levelLastFiles = {0, 1};
    WebStreamArchive archive = WriteWebStream(files, options);
    StreamHandle stream;
    const size_t half = archive.bytes.size() / 2;
    stream->Feed(archive.bytes.data(), int32_t(half), false);
    // This stops the thread for good. From here on blocks are only processed by calls made on this
    // thread.
    stream->PumpStream();
    EXPECT_TRUE(stream->IsPumped());
    // The rest is far more than the blocks one stream may hold: without its thread, feeding
    // decodes to make room instead of waiting for ever.
    stream->Feed(archive.bytes.data() + half, int32_t(archive.bytes.size() - half), true);
    EXPECT_LE(stream->GetBlocksInFlight(), kMaxWebStreamBlocksInFlight);
    // The step limit turns a stream that no longer moves into a failed assertion instead of an
    // endless loop. At most 9 blocks are waiting here, so 1000 is far more than needed.
    int steps = 0;
    while (!stream->IsCompleted() && !stream->IsFailed() && steps < 1000)
    {
        stream->PumpStream();
        ++steps;
    }
    ASSERT_TRUE(stream->IsDone());
    ASSERT_FALSE(stream->IsFailed()) << stream->GetError();
    EXPECT_TRUE(stream->IsCompleted());
    EXPECT_EQ(stream->GetLevelsDone(), 2);
    EXPECT_EQ(stream->GetBlocksInFlight(), 0);
    // The end has been reached, so another step has nothing to move on.
    EXPECT_FALSE(stream->PumpStream());
    std::string folder = stream->GetReader()->GetFolder();
    // With == inside EXPECT_TRUE, a mismatch does not print megabytes of both strings.
    EXPECT_TRUE(Contents(folder + "/a.bin") == std::string(files[0].data.begin(), files[0].data.end()));
    EXPECT_TRUE(Contents(folder + "/b.bin") == std::string(files[1].data.begin(), files[1].data.end()));

    // Pumped before a byte came, and left half fed: the release still ends cleanly.
    StreamHandle early;
    // Nothing is queued and the download has not ended, so the step reports no progress.
    EXPECT_FALSE(early->PumpStream());
    early->Feed(archive.bytes.data(), int32_t(half), false);
    // Half the archive is about 1 MiB, so a whole block is ready for this step.
    EXPECT_TRUE(early->PumpStream());
    EXPECT_FALSE(early->IsDone());
}

// Each case breaks one thing in an otherwise valid archive and expects the exact error text. The
// header case needs no cut: a text of 140000 bytes does not fit in a block of 131072, and the
// header is parsed from the first block alone.
TEST(WebStreamTest, BrokenDownloadsFail)
{
    struct Case
    {
        const char* what;
        bool compressed;
        size_t headerText;
        size_t cut;
        const char* error;
    };
    const Case cases[] = {
        {"raw 10 bytes short", false, 5, 10, "Bad file length."},
        {"compressed 10 bytes short", true, 5, 10, "Bad file length."},
        {"header past the first block", true, 140000, 0, "Invalid Velto Web File (Can't parse header)."},
    };
    for (const Case& c : cases)
    {
        WebStreamWriteOptions options;
        options.compressed = c.compressed;
        options.headerText1 = std::string(c.headerText, 't');
        options.levelLastFiles = {0};
        WebStreamArchive archive = WriteWebStream({{"f", Noise(300000, 3)}}, options);
        StreamHandle stream;
        // The arrivals do not line up with the blocks: the third one has 31072 bytes for the first
        // block and 18928 for the second.
        FeedInArrivals(stream.stream, archive.bytes, 50000, c.cut);
        stream->WaitForThread();
        EXPECT_TRUE(stream->IsFailed()) << c.what;
        EXPECT_EQ(stream->GetError(), c.error) << c.what;
        // A failed stream also counts as done, so a caller that polls IsDone does not wait for
        // ever.
        EXPECT_TRUE(stream->IsDone()) << c.what;
    }
}

// Runs the same archive without and with its check value and stops the download after the first
// level. Ready is the same in both rounds; done is not.
TEST(WebStreamTest, WithACheckValueDoneWaitsForTheWholeArchive)
{
    std::vector<WebStreamFile> files = {{"first", {'1'}}, {"rest", Noise(2 << 20, 4)}};
    WebStreamWriteOptions options;
    options.compressed = false;
    options.levelLastFiles = {0, 1};
    // One completed level is enough for the stream to be ready, and that level ends with the
    // one-byte file near the start of the payload.
    options.levelsBeforeStreaming = 1;
    WebStreamArchive archive = WriteWebStream(files, options);
    for (uint32_t crc : {0u, archive.crc})
    {
        StreamHandle stream(crc);
        // Four whole blocks: the first level is complete, the archive is not.
        stream->Feed(archive.bytes.data(), int32_t(4 * kWebStreamBlockSize), false);
        // The thread decodes at its own pace, so the test polls, with a deadline that keeps a
        // broken stream from hanging it.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stream->IsReady() && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // This stands in for the once-per-frame update; without it the level count would not
            // advance and the loop would run until its deadline.
            WebStream::UpdateAllWebStreams();
        }
        EXPECT_TRUE(stream->IsReady());
        // Without a check value ready is enough. With one the stream must also be completed,
        // because the value covers all the files.
        EXPECT_EQ(stream->IsDone(), crc == 0);
        size_t rest = archive.bytes.size() - 4 * kWebStreamBlockSize;
        stream->Feed(archive.bytes.data() + 4 * kWebStreamBlockSize, int32_t(rest), true);
        stream->WaitForThread();
        EXPECT_TRUE(stream->IsDone());
        EXPECT_FALSE(stream->IsFailed()) << stream->GetError();
    }
}

TEST(WebStreamTest, ReleasingAWaitingStreamReturnsItsBlocks)
{
    WebStreamArchive archive = WriteWebStream({{"f", Noise(100000, 5)}}, WebStreamWriteOptions());
    WebStream* stream = VELTO_NEW(WebStream, MemoryLabel::File)(nullptr, 0, 0, 0);
    stream->Retain();
    // Less than a block: it waits in the queue for more.
    stream->Feed(archive.bytes.data(), 1000, false);
    // A partly filled block counts too: 1000 of its 131072 bytes are used.
    EXPECT_EQ(stream->GetBlocksInFlight(), 1);
    // The last reference goes, so the pointer is dead after this line and the pool is asked
    // through a static function.
    stream->Release();
    // At least one rather than exactly one, since earlier tests may have left free blocks in the
    // pool.
    EXPECT_GE(WebStream::CountPooledBlocks(), 1);
}

// Two small archives whose stated sizes promise gigabytes: one whose complete size is below its
// header size (the payload length would wrap), one that states a file of 3.5 GB outright. Each
// fails with one logged error, whole or in pieces, and its files take memory only for the bytes
// that came.
TEST(WebStreamTest, StatedSizesNeverAllocateAheadOfTheBytes)
{
    struct Case
    {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"total-below-header", "Invalid Velto Web File (Can't parse header)."},
        {"stated-4GB-file", "Bad file length."},
    };
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(MemoryLabel::File);
    for (const Case& c : cases)
        for (size_t arrival : {size_t(0), size_t(7)})
        {
            const std::string what = std::string(c.file) + (arrival ? " in pieces" : " whole");
            std::string text;
            ASSERT_TRUE(ReadStringFromFile(&text, (std::string(VELTO_WEBSTREAM_SEEDS_DIR) + "/" + c.file).c_str()));
            const std::vector<uint8_t> bytes(text.begin(), text.end());
            // The peak covers the allocator's whole life, so earlier tests may have pushed it high
            // already. The final check therefore allows the larger of this old peak and 4 MiB
            // above the current use.
            const uint64_t peakBefore = allocator->GetPeakAllocatedMemorySize();
            const uint64_t before = allocator->GetAllocatedMemorySize();
            TestConsoleCapture console;
            {
                // The inner scope releases the stream before the messages are counted, so an error
                // logged during the release would be counted too.
                StreamHandle stream;
                // An arrival of 0 stands for the whole file and is replaced by its size here,
                // because FeedInArrivals cannot step by 0.
                FeedInArrivals(stream.stream, bytes, arrival ? arrival : bytes.size());
                stream->WaitForThread();
                EXPECT_TRUE(stream->IsFailed()) << what;
                EXPECT_EQ(stream->GetError(), c.error) << what;
            }
            EXPECT_EQ(console.Total(), 1) << what << "\n" << console.Text();
            EXPECT_EQ(console.CountContaining(c.error), 1) << what;
            // A download block, the raw reader's staging buffer and bookkeeping, nothing of the
            // size the archive states.
            EXPECT_LE(allocator->GetPeakAllocatedMemorySize(), std::max(peakBefore, before + (4u << 20))) << what;
        }
}
} // namespace
