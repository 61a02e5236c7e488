// Reading 100 MB of 4-byte scalars from a file through the file cacher and the cached reader,
// beside plain fread of the same file (in 7168-byte blocks, and a scalar at a time).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/FileCacherRead.h"

namespace
{
const uint64_t kFileBytes = 100ull * 1000 * 1000;

char g_BenchPath[128];

// The file is written once; later runs read it from the page cache, as fread does.
const std::string& BenchFile()
{
    static std::string path = [] {
        std::string name = "/tmp/velto-bench-serialize-read-" + std::to_string(getpid());
        // The clean-up runs after this string is gone, so it keeps its own copy of the name.
        snprintf(g_BenchPath, sizeof(g_BenchPath), "%s", name.c_str());
        FILE* file = fopen(name.c_str(), "wb");
        std::vector<uint32_t> chunk(1 << 16);
        uint32_t state = 0x12345678;
        for (uint64_t written = 0; written < kFileBytes; written += chunk.size() * 4)
        {
            for (uint32_t& value : chunk)
                value = state = state * 1664525u + 1013904223u;
            fwrite(chunk.data(), 4, chunk.size(), file);
        }
        fclose(file);
        CreateFileSystem();
        CreateAsyncReadManager();
        atexit([] {
            DestroyAsyncReadManager();
            unlink(g_BenchPath);
        });
        return name;
    }();
    return path;
}

void Finish(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
} // namespace

static void BM_FileCacherScalars(benchmark::State& state)
{
    const std::string& path = BenchFile();
    for (auto _ : state)
    {
        FileCacherRead cacher(path.c_str(), uint64_t(state.range(0)));
        CachedReader reader;
        reader.InitRead(cacher, 0, kFileBytes);
        uint32_t sum = 0;
        for (uint64_t i = 0; i < kFileBytes / 4; ++i)
        {
            uint32_t value;
            reader.Read(value);
            sum += value;
        }
        reader.End();
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
// The persistent manager's block size, and larger blocks that spread the hand-over to the read
// thread over more bytes.
BENCHMARK(BM_FileCacherScalars)->Arg(FileCacherRead::kDefaultCacheSize)->Arg(64 << 10)->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_FreadBlocksThenScalars(benchmark::State& state)
{
    const std::string& path = BenchFile();
    std::vector<uint8_t> block(FileCacherRead::kDefaultCacheSize);
    for (auto _ : state)
    {
        FILE* file = fopen(path.c_str(), "rb");
        uint32_t sum = 0;
        size_t count;
        while ((count = fread(block.data(), 1, block.size(), file)) > 0)
        {
            for (size_t offset = 0; offset + 4 <= count; offset += 4)
            {
                uint32_t value;
                memcpy(&value, block.data() + offset, 4);
                sum += value;
            }
        }
        fclose(file);
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_FreadBlocksThenScalars)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_FreadEachScalar(benchmark::State& state)
{
    const std::string& path = BenchFile();
    for (auto _ : state)
    {
        FILE* file = fopen(path.c_str(), "rb");
        uint32_t sum = 0;
        uint32_t value;
        while (fread_unlocked(&value, 4, 1, file) == 1)
            sum += value;
        fclose(file);
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}
BENCHMARK(BM_FreadEachScalar)->Unit(benchmark::kMillisecond)->UseRealTime();
