// Web streams and memory files: a 64 MiB "VeltoWeb" archive fed to a WebStream in 16 KiB
// arrivals beside liblzma decoding the same body in the same 262,144-byte pieces into a plain
// buffer; 64 MiB written and read in 4 KiB blocks through memory files beside the same copies
// into a plain array of 4,096-byte blocks.
#include <benchmark/benchmark.h>

#include <lzma.h>

#include <cstring>
#include <random>
#include <vector>

#include "BenchPaired.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Web/WebStream.h"
#include "Tools/WriteWebStream/WebStreamWriter.h"

namespace
{
constexpr uint64_t kArchiveBytes = 64ull << 20;
constexpr uint64_t kArrival = 16384;
constexpr uint64_t kBlock = 4096;

// The static's initialiser runs once, so each benchmark that uses the engine can call this first,
// whatever the order they run in.
void SetUpEngine()
{
    static bool ready = [] {
        GetMemoryManager().ThreadInitialize(0);
        CreateFileSystem();
        return true;
    }();
    (void)ready;
}

const WebStreamArchive& Archive()
{
    static WebStreamArchive archive = [] {
        // Text-like bytes: compressible, yet with enough entropy that decoding costs time.
        std::mt19937 random(7);
        std::vector<uint8_t> data(kArchiveBytes);
        // Twenty equally likely letters carry about 4.3 bits a byte, so the data can shrink to
        // little more than half, some 35 MiB.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t('a' + random() % 20);
        WebStreamWriteOptions options;
        options.levelLastFiles = {0};
        return WriteWebStream({{"data.bin", std::move(data)}}, options);
    }();
    return archive;
}

void BM_WebStreamFeedBesideLzma(benchmark::State& state)
{
    SetUpEngine();
    const WebStreamArchive& archive = Archive();
    // The peer's loop writes up to archive.payloadLength bytes here, so that length must not pass
    // kArchiveBytes + 4096.
    std::vector<uint8_t> plain(kArchiveBytes + 4096);
    std::vector<uint8_t> piece(262144);
    // The time and the count add up over all passes, so the counter at the end is a mean over
    // every arrival fed.
    double feedSeconds = 0.0;
    uint64_t arrivals = 0;
    RunPaired(
        state, "engine/lzma",
        [&] {
            // Each pass feeds a new stream. The Retain here is matched by the Release at the end
            // of the pass, after the last use.
            WebStream* stream = VELTO_NEW(WebStream, MemoryLabel::File)(nullptr, 0, 0, 0);
            stream->Retain();
            for (uint64_t at = 0; at < archive.bytes.size(); at += kArrival)
            {
                // The last arrival may be shorter than 16,384 bytes, and the flag passed to Feed
                // is true for that one alone.
                uint64_t size = std::min<uint64_t>(kArrival, archive.bytes.size() - at);
                // Only the Feed call is timed here. The wait for the stream's thread is left out
                // of the counter, though it is part of the engine's paired run.
                double start = WallClock::Seconds();
                stream->Feed(archive.bytes.data() + at, int32_t(size), at + size == archive.bytes.size());
                feedSeconds += WallClock::Seconds() - start;
                ++arrivals;
            }
            // The wait must come before IsFailed, or the result could be read while the stream's
            // thread is still at work.
            stream->WaitForThread();
            if (stream->IsFailed())
                state.SkipWithError(stream->GetError().c_str());
            stream->Release();
        },
        [&] {
            const uint8_t* body = archive.bytes.data() + archive.headerSize;
            size_t bodySize = archive.bytes.size() - archive.headerSize;
            // The entry with LZMA_VLI_UNKNOWN ends the filter list, which liblzma reads up to that
            // mark.
            lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
            // The first five bytes of the body hold the decoder's properties. With no allocator
            // given, liblzma allocates the options with malloc, which is why free releases them.
            lzma_properties_decode(&filters[0], nullptr, body, 5);
            lzma_stream stream = LZMA_STREAM_INIT;
            lzma_raw_decoder(&stream, filters);
            free(filters[0].options);
            // A raw decoder expects no header, so the input starts 13 bytes into the body, past
            // the properties just read.
            stream.next_in = body + 13;
            stream.avail_in = bodySize - 13;
            uint64_t done = 0;
            while (done < archive.payloadLength)
            {
                stream.next_out = piece.data();
                // The room offered never exceeds what is left of the payload, so the loop ends by
                // count and the copy stays within it.
                stream.avail_out = std::min<uint64_t>(piece.size(), archive.payloadLength - done);
                uint64_t asked = stream.avail_out;
                lzma_code(&stream, LZMA_RUN);
                uint64_t produced = asked - stream.avail_out;
                // No output means that the input ran out or decoding failed. Without this exit the
                // loop would never end.
                if (!produced)
                    break;
                memcpy(plain.data() + done, piece.data(), produced);
                done += produced;
            }
            lzma_end(&stream);
            benchmark::DoNotOptimize(plain.data());
        });
    // The factor turns seconds into nanoseconds, and the test avoids dividing by zero when nothing
    // was fed.
    state.counters["main_thread_ns_per_arrival"] = arrivals ? feedSeconds / double(arrivals) * 1e9 : 0.0;
}
BENCHMARK(BM_WebStreamFeedBesideLzma)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// What the main thread's copy of one arrival costs in plain memory.
void BM_ArrivalMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(kArrival, 1), to(kArrival);
    for (auto _ : state)
    {
        memcpy(to.data(), from.data(), kArrival);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArrivalMemcpy);

void BM_MemoryFilesBesideBlockArray(benchmark::State& state)
{
    SetUpEngine();
    std::vector<uint8_t> block(kBlock, 3), back(kBlock);
    // 64 MiB in blocks of 4,096 bytes makes 16,384 writes and as many reads in a pass.
    const uint64_t blocks = kArchiveBytes / kBlock;
    RunPaired(
        state, "engine/array",
        [&] {
            GetFileSystem().MountMemoryFileSystem();
            FileAccessor file;
            file.Open("mem:/bench.bin", FileOpenMode::ReadWrite);
            uint64_t count = 0;
            for (uint64_t i = 0; i < blocks; ++i)
                file.Write(kBlock, block.data(), &count);
            // Writing leaves the position at the end of the file, so the reads need it back at the
            // start.
            file.Seek(0, FileOrigin::Begin);
            for (uint64_t i = 0; i < blocks; ++i)
                file.Read(kBlock, back.data(), &count);
            file.Close();
            // The file is closed and then deleted within the pass, so the next pass writes to a
            // new one.
            FileSystemEntry("mem:/bench.bin").Delete(false);
            benchmark::DoNotOptimize(back.data());
        },
        [&] {
            std::vector<uint8_t*> array;
            // Only the list of pointers grows beyond 64 entries, by reallocating. The blocks
            // themselves stay where they are.
            array.reserve(64);
            for (uint64_t i = 0; i < blocks; ++i)
            {
                uint8_t* fresh = static_cast<uint8_t*>(malloc(kBlock));
                memcpy(fresh, block.data(), kBlock);
                array.push_back(fresh);
            }
            for (uint64_t i = 0; i < blocks; ++i)
                memcpy(back.data(), array[i], kBlock);
            // Each block has its own allocation and is freed here, so a pass leaves no memory
            // behind.
            for (uint8_t* stored : array)
                free(stored);
            benchmark::DoNotOptimize(back.data());
        });
}
BENCHMARK(BM_MemoryFilesBesideBlockArray)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
