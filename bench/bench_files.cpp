// The file layer: binding a path to its handler, listing a folder of 1000 files, copying a 16 MiB
// file through the layer's 64 KiB pieces, and reading it through the file cacher's 7168-byte
// blocks, each beside the plain C library calls.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Serialize/FileCacherRead.h"

namespace
{
const int kListedFiles = 1000;
const uint64_t kCopyBytes = 16ull << 20;

struct BenchFolder
{
    std::string root;
    std::string listed;
    std::string source;
    std::string destination;

    BenchFolder()
    {
        char pattern[] = "/tmp/velto-bench-files-XXXXXX";
        root = mkdtemp(pattern);
        listed = root + "/listed";
        mkdir(listed.c_str(), 0755);
        for (int i = 0; i < kListedFiles; ++i)
            fclose(fopen((listed + "/file" + std::to_string(i)).c_str(), "wb"));
        source = root + "/source";
        destination = root + "/destination";
        FILE* file = fopen(source.c_str(), "wb");
        std::vector<char> chunk(1 << 20, 'v');
        for (uint64_t written = 0; written < kCopyBytes; written += chunk.size())
            fwrite(chunk.data(), 1, chunk.size(), file);
        fclose(file);
        CreateFileSystem();
        CreateAsyncReadManager();
    }
    ~BenchFolder()
    {
        DestroyAsyncReadManager();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

void BM_BindEntry(benchmark::State& state)
{
    const char* path = "/usr/share/velto3d/Data/sharedassets0.assets";
    Folder();
    for (auto _ : state)
    {
        FileSystemEntry entry(path);
        benchmark::DoNotOptimize(entry.Handler());
    }
}
BENCHMARK(BM_BindEntry);

void BM_ListFolderThroughTheLayer(benchmark::State& state)
{
    const std::string& listed = Folder().listed;
    dynamic_array<DirectoryEntry> list;
    for (auto _ : state)
    {
        list.resize_uninitialized(0);
        GetFileSystem().Enumerate(listed.c_str(), list, false, 0);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kListedFiles);
}
BENCHMARK(BM_ListFolderThroughTheLayer)->Unit(benchmark::kMicrosecond);

// readdir with one stat and one lstat per name, as the layer does.
void BM_ListFolderWithReaddir(benchmark::State& state)
{
    const std::string& listed = Folder().listed;
    for (auto _ : state)
    {
        DIR* directory = opendir(listed.c_str());
        int count = 0;
        while (dirent* item = readdir(directory))
        {
            std::string path = listed + "/" + item->d_name;
            struct stat status;
            stat(path.c_str(), &status);
            lstat(path.c_str(), &status);
            ++count;
        }
        closedir(directory);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kListedFiles);
}
BENCHMARK(BM_ListFolderWithReaddir)->Unit(benchmark::kMicrosecond);

void BM_CopyFileThroughTheLayer(benchmark::State& state)
{
    BenchFolder& folder = Folder();
    FileSystemEntry source(folder.source.c_str());
    FileSystemEntry destination(folder.destination.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(CopyFileThroughAccessors(source, destination));
    state.SetBytesProcessed(state.iterations() * kCopyBytes);
}
BENCHMARK(BM_CopyFileThroughTheLayer)->Unit(benchmark::kMillisecond);

void BM_CopyFileWithFreadFwrite(benchmark::State& state)
{
    BenchFolder& folder = Folder();
    std::vector<char> buffer(65536);
    for (auto _ : state)
    {
        FILE* in = fopen(folder.source.c_str(), "rb");
        FILE* out = fopen(folder.destination.c_str(), "wb");
        size_t count;
        while ((count = fread(buffer.data(), 1, buffer.size(), in)) > 0)
            fwrite(buffer.data(), 1, count, out);
        fclose(in);
        fclose(out);
    }
    state.SetBytesProcessed(state.iterations() * kCopyBytes);
}
BENCHMARK(BM_CopyFileWithFreadFwrite)->Unit(benchmark::kMillisecond);

// The reader's use of the bytes: one pass over each block, the same for the cacher and fread.
uint64_t FoldBlock(const uint8_t* begin, const uint8_t* end)
{
    uint64_t fold = 0;
    for (; end - begin >= 8; begin += 8)
    {
        uint64_t word;
        memcpy(&word, begin, 8);
        fold ^= word;
    }
    for (; begin < end; ++begin)
        fold ^= *begin;
    return fold;
}

// Every block of the file in order, as a serialized file's objects are read.
void BM_ReadFileThroughTheCacher(benchmark::State& state)
{
    BenchFolder& folder = Folder();
    const uint64_t blockSize = FileCacherRead::kDefaultCacheSize;
    const int32_t blocks = int32_t((kCopyBytes + blockSize - 1) / blockSize);
    for (auto _ : state)
    {
        FileCacherRead cacher(folder.source.c_str(), blockSize);
        uint64_t fold = 0;
        for (int32_t block = 0; block < blocks; ++block)
        {
            uint8_t* begin;
            uint8_t* end;
            cacher.LockCacheBlock(block, &begin, &end);
            fold ^= FoldBlock(begin, end);
            cacher.UnlockCacheBlock(block);
        }
        benchmark::DoNotOptimize(fold);
    }
    state.SetBytesProcessed(state.iterations() * kCopyBytes);
}
BENCHMARK(BM_ReadFileThroughTheCacher)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFileWithFread(benchmark::State& state)
{
    BenchFolder& folder = Folder();
    std::vector<uint8_t> buffer(FileCacherRead::kDefaultCacheSize);
    for (auto _ : state)
    {
        FILE* in = fopen(folder.source.c_str(), "rb");
        uint64_t fold = 0;
        size_t count;
        while ((count = fread(buffer.data(), 1, buffer.size(), in)) > 0)
            fold ^= FoldBlock(buffer.data(), buffer.data() + count);
        fclose(in);
        benchmark::DoNotOptimize(fold);
    }
    state.SetBytesProcessed(state.iterations() * kCopyBytes);
}
BENCHMARK(BM_ReadFileWithFread)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
