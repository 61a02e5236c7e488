// Reading a generated serialized file of 20,000 small objects: opening it and reading every object
// with the stream read (stored layout equal) and with the converting read (stored layout older),
// beside fread of the same file in 7168-byte blocks with the same fields decoded by hand.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/SerializedFileWriter.h"
#include "Tools/WriterTestClasses.h"

namespace
{
const int kObjectCount = 20000;

char g_StreamPath[128];
char g_ConvertPath[128];

struct BenchFiles
{
    std::string stream;   // stored as WriterTestObject
    std::string convert;  // the same data stored under WriterTestObjectV2
    std::vector<SerializedFileWriter::WrittenObject> objects;
};

const BenchFiles& Files()
{
    static BenchFiles files = [] {
        GetMemoryManager().ThreadInitialize(0);
        RegisterWriterTestClasses();
        RegisterBasicConversions();
        BenchFiles made;
        made.stream = "/tmp/velto-bench-serialized-" + std::to_string(getpid());
        made.convert = made.stream + "-converted";
        snprintf(g_StreamPath, sizeof(g_StreamPath), "%s", made.stream.c_str());
        snprintf(g_ConvertPath, sizeof(g_ConvertPath), "%s", made.convert.c_str());
        std::vector<WriterTestObject> objects(kObjectCount);
        SerializedFileWriter stream;
        SerializedFileWriter convert;
        for (int i = 0; i < kObjectCount; ++i)
        {
            FillWriterTestObject(objects[size_t(i)], i);
            stream.AddObject(i + 1, objects[size_t(i)]);
            convert.AddObjectAs(i + 1, objects[size_t(i)], WriterTestObjectV2::kClassID);
        }
        if (!stream.WriteToFile(made.stream) || !convert.WriteToFile(made.convert))
            std::abort();
        made.objects = stream.GetWrittenObjects();
        CreateFileSystem();
        CreateAsyncReadManager();
        atexit([] {
            DestroyAsyncReadManager();
            unlink(g_StreamPath);
            unlink(g_ConvertPath);
        });
        return made;
    }();
    return files;
}

template<class T>
void ReadAll(benchmark::State& state, const std::string& path)
{
    for (auto _ : state)
    {
        SerializedFile* file = VELTO_NEW(SerializedFile, MemoryLabel::Serialization)();
        if (file->InitializeRead(path, ResourceImageGroup(), FileCacherRead::kDefaultCacheSize, 0) != 0)
        {
            state.SkipWithError("the file did not open");
            file->Release();
            return;
        }
        T object;
        int64_t sum = 0;
        for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
        {
            file->ReadObject(entry.first, 1, true, nullptr, nullptr, object);
            sum += object.m_Int + int64_t(object.m_Values.size());
        }
        benchmark::DoNotOptimize(sum);
        file->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}

// The peer's decoding of one object: the fields in their stored order, alignment included.
struct PlainObject
{
    int32_t m_Int;
    float m_Float;
    uint8_t m_Flag;
    std::string m_Text;
    std::vector<int32_t> m_Values;
    int32_t m_FileID;
    int64_t m_PathID;
    int64_t m_Wide;
    uint16_t m_Short;
};

size_t Align4(size_t at) { return (at + 3) & ~size_t(3); }

template<class T>
size_t Take(const uint8_t* data, size_t at, T& value)
{
    memcpy(&value, data + at, sizeof(T));
    return at + sizeof(T);
}

void DecodePlain(const uint8_t* data, PlainObject& object)
{
    size_t at = Take(data, 0, object.m_Int);
    at = Take(data, at, object.m_Float);
    at = Align4(Take(data, at, object.m_Flag));
    int32_t length = 0;
    at = Take(data, at, length);
    object.m_Text.assign(reinterpret_cast<const char*>(data + at), size_t(length));
    at = Align4(at + size_t(length));
    int32_t count = 0;
    at = Take(data, at, count);
    object.m_Values.resize(size_t(count));
    memcpy(object.m_Values.data(), data + at, size_t(count) * 4);
    at += size_t(count) * 4;
    at = Take(data, at, object.m_FileID);
    at = Take(data, at, object.m_PathID);
    at = Take(data, at, object.m_Wide);
    Take(data, at, object.m_Short);
}
} // namespace

static void BM_SerializedFileStreamRead(benchmark::State& state)
{
    ReadAll<WriterTestObject>(state, Files().stream);
}
BENCHMARK(BM_SerializedFileStreamRead)->Unit(benchmark::kMillisecond);

static void BM_SerializedFileConvertingRead(benchmark::State& state)
{
    ReadAll<WriterTestObjectV2>(state, Files().convert);
}
BENCHMARK(BM_SerializedFileConvertingRead)->Unit(benchmark::kMillisecond);

// Peer: fread the file in 7168-byte blocks into one buffer, then decode each object by hand.
static void BM_FreadAndDecodePeer(benchmark::State& state)
{
    const BenchFiles& files = Files();
    std::vector<uint8_t> buffer;
    for (auto _ : state)
    {
        FILE* file = fopen(files.stream.c_str(), "rb");
        buffer.clear();
        uint8_t block[7168];
        size_t got = 0;
        while ((got = fread(block, 1, sizeof(block), file)) > 0)
            buffer.insert(buffer.end(), block, block + got);
        fclose(file);
        PlainObject object;
        int64_t sum = 0;
        for (const SerializedFileWriter::WrittenObject& written : files.objects)
        {
            DecodePlain(buffer.data() + written.byteStart, object);
            sum += object.m_Int + int64_t(object.m_Values.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_FreadAndDecodePeer)->Unit(benchmark::kMillisecond);
