// Transfer throughput: 100 MB of scalars through StreamRead from memory beside memcpy, and the
// converting read of fields stored in reversed order beside the stream read of the same data.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// 104,857,600 bytes, an exact multiple of both the 20 stored bytes of a Record (5,242,880 records)
// and the 1 MiB block, so the scalar benchmark leaves no bytes unread.
constexpr uint64_t kScalarBytes = 100ull * 1024 * 1024;
constexpr uint64_t kBlockSize = 1024 * 1024;

// 20 bytes of mixed scalars.
struct Record
{
    // Transfer visits the fields in declaration order, which becomes the stored order. The 20
    // bytes are the sum of the field sizes, 4 + 4 + 2 + 1 + 1 + 8; sizeof(Record) can be larger,
    // because the compiler may pad before the double.
    static const char* GetTypeString() { return "Record"; }
    float a = 0;
    int32_t b = 0;
    int16_t c = 0;
    uint8_t d = 0;
    uint8_t e = 0;
    double f = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
        transfer.Transfer(e, "e");
        transfer.Transfer(f, "f");
    }
};

// Adds no data, only a Transfer that hides the one in Record. The choice is made by static type,
// so the same object is stored f first as a ReversedRecord and a first as a Record. GetTypeString
// is inherited, so both give the type name "Record"; the field names must match too, since the
// converting read finds fields by them.
struct ReversedRecord : Record
{
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(f, "f");
        transfer.Transfer(e, "e");
        transfer.Transfer(d, "d");
        transfer.Transfer(c, "c");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

template<class T>
struct Many
{
    // The same name for every T, so data stored from Many<ReversedRecord> and read into
    // Many<Record> differs only in the order of the element's fields.
    static const char* GetTypeString() { return "Many"; }
    std::vector<T> records;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(records, "records");
    }
};

// One contiguous buffer plus pointers to its start and to every kBlockSize step, the form the
// block reader is given. The pointers aim into bytes, so bytes must not be resized afterwards.
// Moving a Stream keeps them valid, whereas a copy's blocks would still point into the source's
// buffer.
struct Stream
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> blocks;

    explicit Stream(uint64_t size) : bytes(size)
    {
        // The last block may be shorter than kBlockSize: 2.5 MiB gives three pointers, the third
        // with half a block behind it. Readers therefore need the total length as well.
        for (uint64_t at = 0; at < size; at += kBlockSize)
            blocks.push_back(bytes.data() + at);
    }
};

Stream RandomScalars(uint64_t size)
{
    Stream stream(size);
    // A fixed seed gives the same bytes on every run. The multiply and add wrap modulo 2^32, and
    // the top byte is taken because the low bits of such a generator repeat after short periods.
    uint32_t x = 12345;
    for (uint64_t i = 0; i < size; ++i)
    {
        x = x * 1664525u + 1013904223u;
        stream.bytes[i] = uint8_t(x >> 24);
    }
    return stream;
}

// Serializes data into the writer's own blocks, then flattens them into a Stream whose blocks have
// this file's kBlockSize. The two block sizes are independent. A non-null tree also receives the
// layout of data; pass nullptr when the reader needs none.
template<class T>
Stream Write(T& data, TypeTree* tree)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite writer;
    writer.GetCachedWriter().InitWrite(blocks);
    writer.Transfer(data, "Base");
    // Finish the write before the length is taken and the blocks are copied below.
    writer.GetCachedWriter().CompleteWriting();
    Stream stream(blocks.GetFileLength());
    for (uint64_t at = 0; at < stream.bytes.size(); at += BlockMemoryCacheWriter::kBlockSize)
    {
        // The final block is cut to the bytes that remain, so the copy stays inside stream.bytes.
        const uint64_t n = std::min<uint64_t>(BlockMemoryCacheWriter::kBlockSize, stream.bytes.size() - at);
        memcpy(stream.bytes.data() + at, blocks.GetCacheBlocks()[at / BlockMemoryCacheWriter::kBlockSize], n);
    }
    if (tree)
    {
        // Runs the same Transfer as the write did, so the tree lists the fields in the order they
        // were stored.
        GenerateTypeTree generate(*tree, 0);
        generate.Transfer(data, "Base");
    }
    return stream;
}

void BM_Memcpy100MB(benchmark::State& state)
{
    Stream source = RandomScalars(kScalarBytes);
    // The vector zero-fills its storage, so the destination has been written once before timing
    // starts.
    std::vector<uint8_t> destination(kScalarBytes);
    for (auto _ : state)
    {
        memcpy(destination.data(), source.bytes.data(), kScalarBytes);
        // Exposing the pointer and then clobbering memory makes the copied bytes count as
        // observed; otherwise the compiler could drop the copy.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kScalarBytes));
}
BENCHMARK(BM_Memcpy100MB)->Unit(benchmark::kMillisecond);

// One field at a time: the inline scalar path of the stream read.
void BM_StreamReadScalars100MB(benchmark::State& state)
{
    Stream source = RandomScalars(kScalarBytes);
    // The reader is given pointers into source, so source is declared first and outlives it.
    MemoryCacherReadBlocks cacher(source.blocks.data(), kScalarBytes, kBlockSize);
    const uint64_t records = kScalarBytes / 20;
    // Read into records in place, as objects are read; memcpy writes the same amount.
    std::vector<Record> out(records);
    for (auto _ : state)
    {
        StreamRead transfer;
        transfer.GetCachedReader().InitRead(cacher, 0, kScalarBytes);
        // Fields can straddle blocks. 1,048,576 is 52,428 * 20 + 16, so the record at index 52,428
        // has the first four bytes of f at the end of the first block and the other four at the
        // start of the second.
        for (uint64_t i = 0; i < records; ++i)
            transfer.Transfer(out[i], "record");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        transfer.GetCachedReader().End();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * records * 20));
}
BENCHMARK(BM_StreamReadScalars100MB)->Unit(benchmark::kMillisecond);

// An array of floats: one bulk read into the container.
void BM_StreamReadFloatArray100MB(benchmark::State& state)
{
    std::vector<float> values(kScalarBytes / 4, 1.5f);
    Stream source = Write(values, nullptr);
    // The length comes from the written stream and not from kScalarBytes, so it covers whatever
    // the writer stores beside the floats.
    MemoryCacherReadBlocks cacher(source.blocks.data(), source.bytes.size(), kBlockSize);
    std::vector<float> read;
    // The first read grows the container; the loop measures reads into one that has room.
    {
        StreamRead warm;
        warm.GetCachedReader().InitRead(cacher, 0, source.bytes.size());
        warm.Transfer(read, "Base");
        warm.GetCachedReader().End();
    }
    for (auto _ : state)
    {
        StreamRead transfer;
        transfer.GetCachedReader().InitRead(cacher, 0, source.bytes.size());
        transfer.Transfer(read, "Base");
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(read.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * source.bytes.size()));
}
BENCHMARK(BM_StreamReadFloatArray100MB)->Unit(benchmark::kMillisecond);

constexpr int kRecords = 200000;

Many<Record> MakeRecords()
{
    Many<Record> many;
    many.records.resize(kRecords);
    // The values follow from the index, with the narrow fields wrapping: i = 70000 gives b =
    // 70000, c = 4464, d = 112, e = 17 and f = 35000. Only a, b and f tell all records apart, and
    // the converting benchmark checks b.
    for (int i = 0; i < kRecords; ++i)
    {
        Record& r = many.records[size_t(i)];
        r.a = float(i);
        r.b = i;
        r.c = int16_t(i);
        r.d = uint8_t(i);
        r.e = uint8_t(i >> 8);
        r.f = i * 0.5;
    }
    return many;
}

void BM_StreamReadRecords(benchmark::State& state)
{
    Many<Record> stored = MakeRecords();
    Stream source = Write(stored, nullptr);
    MemoryCacherReadBlocks cacher(source.blocks.data(), source.bytes.size(), kBlockSize);
    Many<Record> read;
    for (auto _ : state)
    {
        StreamRead transfer;
        transfer.GetCachedReader().InitRead(cacher, 0, source.bytes.size());
        transfer.Transfer(read, "Base");
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(read.records.data());
    }
    // Counted in records, as in the converting benchmark, so the two rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations() * kRecords));
}
BENCHMARK(BM_StreamReadRecords)->Unit(benchmark::kMillisecond);

// The same records stored with their fields in reversed order, found by name.
void BM_ConvertingReadReversedRecords(benchmark::State& state)
{
    Many<Record> forward = MakeRecords();
    Many<ReversedRecord> stored;
    stored.records.resize(kRecords);
    // Assigning through the base reference copies every field, as ReversedRecord adds none. The
    // values thus equal those of BM_StreamReadRecords and only the stored order differs.
    for (int i = 0; i < kRecords; ++i)
        static_cast<Record&>(stored.records[size_t(i)]) = forward.records[size_t(i)];
    TypeTree tree;
    Stream source = Write(stored, &tree);
    MemoryCacherReadBlocks cacher(source.blocks.data(), source.bytes.size(), kBlockSize);
    Many<Record> read;
    for (auto _ : state)
    {
        // The reader is built from the tree of the stored layout, while the target type is
        // Many<Record> with its fields in forward order. The tree must come from the same Write
        // call as the bytes.
        ConvertingRead transfer(tree.Root(), 0, int32_t(source.bytes.size()), 0);
        transfer.GetCachedReader().InitRead(cacher, 0, source.bytes.size());
        transfer.Transfer(read, "Base");
        transfer.GetCachedReader().End();
        benchmark::DoNotOptimize(read.records.data());
    }
    // Checked after the loop, so it costs no measured time. The size test comes first, which keeps
    // back() from being called on an empty vector; the last record must hold b = 199,999.
    if (read.records.size() != size_t(kRecords) || read.records.back().b != kRecords - 1)
        state.SkipWithError("converting read gave other records");
    state.SetItemsProcessed(int64_t(state.iterations() * kRecords));
}
BENCHMARK(BM_ConvertingReadReversedRecords)->Unit(benchmark::kMillisecond);
} // namespace
