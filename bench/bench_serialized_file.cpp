// Reading a generated serialized file of 20,000 small objects: opening it and reading every object
// with the stream read (stored layout equal) and with the converting read (stored layout older),
// beside fread of the same file in 7168-byte blocks with the same fields decoded by hand, and
// beside a fuller hand-written reader that also does the checked parse the engine must do. The
// stream read is also paired with that reader in every iteration, and the converting read with the
// stream read, so their ratios hold when a shared machine's speed drifts between benchmarks.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"

#include <unistd.h>

#include <algorithm>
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
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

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

// Opens the file and reads every object; the error it met, or null.
template<class T>
const char* ReadFileOnce(const std::string& path)
{
    SerializedFile* file = VELTO_NEW(SerializedFile, MemoryLabel::Serialization)();
    if (file->InitializeRead(path, ResourceImageGroup(), FileCacherRead::kDefaultCacheSize, 0) != 0)
    {
        file->Release();
        return "the file did not open";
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
    return nullptr;
}

template<class T>
void ReadAll(benchmark::State& state, const std::string& path)
{
    for (auto _ : state)
    {
        if (const char* error = ReadFileOnce<T>(path))
        {
            state.SkipWithError(error);
            return;
        }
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

// What the engine's reader does beyond fread and decode, written out by hand over the same bytes:
// the header and the metadata are parsed (engine version, build target, the types with their type
// trees stepped over by their sizes, the object table, script types and external references), each
// table entry is checked to lie inside the file and to follow its predecessor's identifier, and
// every object is decoded through a cursor that checks each field against the object's own bytes,
// reads its reference's identifiers and compares the bytes consumed with the table's count.
struct PeerEntry
{
    int64_t localIdentifier;
    uint32_t byteStart;
    uint32_t byteSize;
    int32_t typeID;
    uint16_t classID;
    int16_t scriptTypeIndex;
    uint8_t flags;
};

class CheckedCursor
{
public:
    CheckedCursor(const uint8_t* data, size_t begin, size_t end) : m_Data(data), m_At(begin), m_End(end) {}

    template<class T>
    void Take(T& value)
    {
        if (m_End - m_At < sizeof(T))
        {
            m_Failed = true;
            m_At = m_End;
            value = T();
            return;
        }
        memcpy(&value, m_Data + m_At, sizeof(T));
        m_At += sizeof(T);
    }
    // Null when count bytes are not there.
    const uint8_t* Bytes(size_t count)
    {
        if (m_End - m_At < count)
        {
            m_Failed = true;
            m_At = m_End;
            return nullptr;
        }
        const uint8_t* at = m_Data + m_At;
        m_At += count;
        return at;
    }
    // A zero-terminated string inside the range; false when no zero comes.
    bool SkipString()
    {
        const void* zero = memchr(m_Data + m_At, 0, m_End - m_At);
        if (zero == nullptr)
        {
            m_Failed = true;
            m_At = m_End;
            return false;
        }
        m_At = size_t(static_cast<const uint8_t*>(zero) - m_Data) + 1;
        return true;
    }
    void Align4(size_t origin) { m_At = std::min(m_End, origin + ((m_At - origin + 3) & ~size_t(3))); }
    size_t Position() const { return m_At; }
    size_t Left() const { return m_End - m_At; }
    bool Failed() const { return m_Failed; }

private:
    const uint8_t* m_Data;
    size_t m_At;
    size_t m_End;
    bool m_Failed = false;
};

uint32_t BigEndian32(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// Parses the header and the metadata of a little-endian file of the current format version into
// entries; false when anything is out of place.
bool ParseObjectTable(const std::vector<uint8_t>& file, std::vector<PeerEntry>& entries)
{
    entries.clear();
    if (file.size() < 20)
        return false;
    const uint32_t metadataSize = BigEndian32(file.data());
    const uint32_t fileSize = BigEndian32(file.data() + 4);
    const uint32_t version = BigEndian32(file.data() + 8);
    const uint32_t dataOffset = BigEndian32(file.data() + 12);
    if (metadataSize == 0xFFFFFFFFu || version != 15 || fileSize > file.size() || dataOffset > fileSize ||
        file[16] != 0 || metadataSize > fileSize - 20)
        return false;
    const size_t origin = 20;
    CheckedCursor in(file.data(), origin, origin + metadataSize);
    const size_t versionStart = in.Position();
    if (!in.SkipString())
        return false;
    const size_t versionLength = in.Position() - versionStart - 1;
    int32_t buildTarget = 0;
    in.Take(buildTarget);
    if (buildTarget != 9)
        return false;
    uint8_t hasTypeTrees = 0;
    int32_t typeCount = 0;
    in.Take(hasTypeTrees);
    in.Take(typeCount);
    for (int32_t i = 0; i < typeCount && !in.Failed(); ++i)
    {
        int32_t classID = 0;
        in.Take(classID);
        in.Bytes(classID < 0 ? 32 : 16);
        if (hasTypeTrees)
        {
            uint32_t nodeCount = 0;
            uint32_t stringBytes = 0;
            in.Take(nodeCount);
            in.Take(stringBytes);
            if (nodeCount > in.Left() / 24)
                return false;
            in.Bytes(size_t(nodeCount) * 24);
            in.Bytes(stringBytes);
        }
    }
    int32_t objectCount = 0;
    in.Take(objectCount);
    if (in.Failed() || objectCount < 0 || uint64_t(objectCount) > in.Left() / 25)
        return false;
    entries.resize(size_t(objectCount));
    for (int32_t i = 0; i < objectCount; ++i)
    {
        PeerEntry& entry = entries[size_t(i)];
        in.Align4(origin);
        in.Take(entry.localIdentifier);
        in.Take(entry.byteStart);
        in.Take(entry.byteSize);
        in.Take(entry.typeID);
        in.Take(entry.classID);
        in.Take(entry.scriptTypeIndex);
        in.Take(entry.flags);
        const uint64_t start = uint64_t(dataOffset) + entry.byteStart;
        if (in.Failed() || start + entry.byteSize > fileSize ||
            (i > 0 && !(entries[size_t(i) - 1].localIdentifier < entry.localIdentifier)))
            return false;
        entry.byteStart = uint32_t(start);
    }
    int32_t scriptTypeCount = 0;
    in.Take(scriptTypeCount);
    for (int32_t i = 0; i < scriptTypeCount && !in.Failed(); ++i)
    {
        int32_t fileIndex = 0;
        int64_t pathID = 0;
        in.Take(fileIndex);
        in.Align4(origin);
        in.Take(pathID);
    }
    int32_t externalCount = 0;
    in.Take(externalCount);
    for (int32_t i = 0; i < externalCount && !in.Failed(); ++i)
    {
        in.SkipString();
        in.Bytes(20);
        in.SkipString();
    }
    in.SkipString();
    // Files without type trees must come from this engine version.
    if (!hasTypeTrees && objectCount > 0 &&
        (versionLength != strlen(kSerializedFileEngineVersion) ||
         memcmp(file.data() + versionStart, kSerializedFileEngineVersion, versionLength) != 0))
        return false;
    return !in.Failed();
}

// The fields in their stored order, each checked against the object's bytes; false when the
// object's bytes end early or are not used up.
bool DecodeChecked(const std::vector<uint8_t>& file, const PeerEntry& entry, PlainObject& object)
{
    const size_t begin = entry.byteStart;
    CheckedCursor in(file.data(), begin, begin + entry.byteSize);
    in.Take(object.m_Int);
    in.Take(object.m_Float);
    in.Take(object.m_Flag);
    in.Align4(0);
    int32_t length = 0;
    in.Take(length);
    const uint8_t* text = length >= 0 ? in.Bytes(size_t(length)) : nullptr;
    object.m_Text.assign(text ? reinterpret_cast<const char*>(text) : "", text ? size_t(length) : 0);
    in.Align4(0);
    int32_t count = 0;
    in.Take(count);
    const uint8_t* values = count >= 0 && size_t(count) <= in.Left() / 4 ? in.Bytes(size_t(count) * 4) : nullptr;
    object.m_Values.resize(values ? size_t(count) : 0);
    if (values)
        memcpy(object.m_Values.data(), values, size_t(count) * 4);
    in.Take(object.m_FileID);
    in.Take(object.m_PathID);
    // A reference with a path identifier would be looked up; the null one stays null.
    if (object.m_PathID == 0)
        object.m_FileID = 0;
    in.Take(object.m_Wide);
    in.Take(object.m_Short);
    in.Align4(0);
    return !in.Failed() && in.Position() - begin == entry.byteSize;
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

// The peers' read: the file in 7168-byte blocks through fread into one buffer.
static void FreadWholeFile(const std::string& path, std::vector<uint8_t>& buffer)
{
    FILE* file = fopen(path.c_str(), "rb");
    buffer.clear();
    uint8_t block[7168];
    size_t got = 0;
    while ((got = fread(block, 1, sizeof(block), file)) > 0)
        buffer.insert(buffer.end(), block, block + got);
    fclose(file);
}

// Peer: fread the file in 7168-byte blocks into one buffer, then decode each object by hand.
static void BM_FreadAndDecodePeer(benchmark::State& state)
{
    const BenchFiles& files = Files();
    std::vector<uint8_t> buffer;
    for (auto _ : state)
    {
        FreadWholeFile(files.stream, buffer);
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

// Peer: the same fread, then the checked parse of the metadata and the checked decoding of every
// object (see ParseObjectTable and DecodeChecked).
// The checked-parse peer's work once; the error it met, or null.
static const char* FreadParseAndCheckOnce(const BenchFiles& files, std::vector<uint8_t>& buffer,
                                          std::vector<PeerEntry>& entries)
{
    FreadWholeFile(files.stream, buffer);
    if (!ParseObjectTable(buffer, entries) || entries.size() != size_t(kObjectCount))
        return "the peer could not parse the file";
    PlainObject object;
    int64_t sum = 0;
    int64_t mismatches = 0;
    for (const PeerEntry& entry : entries)
    {
        mismatches += DecodeChecked(buffer, entry, object) ? 0 : 1;
        sum += object.m_Int + int64_t(object.m_Values.size());
    }
    if (mismatches != 0)
        return "the peer read an object wrongly";
    benchmark::DoNotOptimize(sum);
    return nullptr;
}

static void BM_FreadParseAndCheckPeer(benchmark::State& state)
{
    const BenchFiles& files = Files();
    std::vector<uint8_t> buffer;
    std::vector<PeerEntry> entries;
    for (auto _ : state)
    {
        if (const char* error = FreadParseAndCheckOnce(files, buffer, entries))
        {
            state.SkipWithError(error);
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}
BENCHMARK(BM_FreadParseAndCheckPeer)->Unit(benchmark::kMillisecond);

// Two reads of the file paired in every iteration; each answers the error it met, or null.
template<class Engine, class Peer>
static void RunPairedReads(benchmark::State& state, const char* counter, Engine engine, Peer peer)
{
    const char* error = nullptr;
    auto keep = [&error](const char* met) {
        if (met)
            error = met;
    };
    RunPaired(state, counter, [&] { keep(engine()); }, [&] { keep(peer()); });
    if (error)
        state.SkipWithError(error);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}

// The stream read paired with the checked-parse peer, and the converting read with the stream read.
static void BM_StreamReadPairedWithCheckedParse(benchmark::State& state)
{
    const BenchFiles& files = Files();
    std::vector<uint8_t> buffer;
    std::vector<PeerEntry> entries;
    RunPairedReads(
        state, "vs_checked_parse", [&] { return ReadFileOnce<WriterTestObject>(files.stream); },
        [&] { return FreadParseAndCheckOnce(files, buffer, entries); });
}
BENCHMARK(BM_StreamReadPairedWithCheckedParse)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_ConvertingReadPairedWithStreamRead(benchmark::State& state)
{
    const BenchFiles& files = Files();
    RunPairedReads(
        state, "vs_stream_read", [&] { return ReadFileOnce<WriterTestObjectV2>(files.convert); },
        [&] { return ReadFileOnce<WriterTestObject>(files.stream); });
}
BENCHMARK(BM_ConvertingReadPairedWithStreamRead)->UseManualTime()->Unit(benchmark::kMillisecond);
