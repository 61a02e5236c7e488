// Shared pieces of the serialization fuzz targets: a block stream whose blocks fault at their
// edges, the mode byte the inputs start with, and the classes the stored bytes are read into.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedResource.h"

class Object;

// The first byte of a stream input: byte order, the class read, the block size and which edge of
// each block is guarded.
struct FuzzMode
{
    explicit FuzzMode(uint8_t bits) : bits(bits) {}
    bool BigEndian() const { return bits & 1; }
    int Wanted() const { return (bits >> 1) & 3; }
    // Block sizes are multiples of 4, as the engine's are; 7,168 is the file cacher's.
    uint64_t BlockSize() const
    {
        static const uint64_t sizes[4] = {7168, 16, 8, 256};
        return sizes[(bits >> 3) & 3];
    }
    GuardedBuffer::Edge Guard() const { return bits & 0x20 ? GuardedBuffer::kGuardStart : GuardedBuffer::kGuardEnd; }
    uint8_t bits;
};

// Bytes served block by block, each block its own guarded copy; blocks at or past the end are empty.
// Checks that the reader unlocks only what it locked.
class GuardedBlockStream : public CacheReaderBase
{
public:
    GuardedBlockStream(const uint8_t* data, uint64_t size, uint64_t blockSize, GuardedBuffer::Edge edge)
        : m_Data(data), m_Size(size), m_BlockSize(blockSize), m_Empty(nullptr, 0, edge)
    {
        for (uint64_t at = 0; at < size; at += blockSize)
        {
            const uint64_t length = size - at < blockSize ? size - at : blockSize;
            m_Blocks.push_back(std::make_unique<GuardedBuffer>(data + at, length, edge));
        }
    }
    ~GuardedBlockStream() override { VELTO_FUZZ_CHECK(m_Locked.empty(), "a block is still locked"); }

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override
    {
        uint8_t* out = static_cast<uint8_t*>(destination);
        const uint64_t available = position < m_Size ? m_Size - position : 0;
        const uint64_t copied = size < available ? size : available;
        if (copied)
            std::memcpy(out, m_Data + position, copied);
        if (copied < size)
            std::memset(out + copied, 0, size - copied);
        return copied == size;
    }
    bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override
    {
        const GuardedBuffer& buffer =
            block >= 0 && uint64_t(block) < m_Blocks.size() ? *m_Blocks[uint64_t(block)] : m_Empty;
        *begin = buffer.Data();
        *end = buffer.Data() + buffer.Size();
        m_Locked.push_back(block);
        return true;
    }
    void UnlockCacheBlock(int32_t block) override
    {
        for (size_t i = 0; i < m_Locked.size(); ++i)
            if (m_Locked[i] == block)
            {
                m_Locked.erase(m_Locked.begin() + long(i));
                return;
            }
        VELTO_FUZZ_CHECK(false, "a block was unlocked that was not locked");
    }
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "fuzz input"; }
    uint64_t GetFileLength() const override { return m_Size; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_BlockSize;
    std::vector<std::unique_ptr<GuardedBuffer>> m_Blocks;
    GuardedBuffer m_Empty;
    std::vector<int32_t> m_Locked;
};

// The classes the stream and converting reads fill, chosen by FuzzMode::Wanted. They hold the field
// kinds stored objects are made of: scalars, strings, arrays of scalars, of strings and of
// structures, nested structures, references, typeless data and alignment.
struct FuzzRecord
{
    static const char* GetTypeString() { return "Record"; }
    int32_t a = 0;
    float b = 0;
    EngineString c;
    dynamic_array<int32_t> d;
    Vector3f e;
    std::vector<EngineString> f;
    uint8_t g = 0;
    PPtr<Object> h;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
        transfer.Transfer(e, "e");
        transfer.Transfer(f, "f");
        transfer.Transfer(g, "g");
        transfer.Align();
        transfer.Transfer(h, "h");
    }
};

// The typeless count is checked against every byte the input holds: a reader that hands on a count
// that cannot be there makes its caller allocate it.
extern uint64_t g_FuzzInputSize;

struct FuzzImage
{
    static const char* GetTypeString() { return "Image"; }
    int32_t width = 0;
    std::vector<uint8_t> pixels;
    int32_t height = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        uint32_t count = uint32_t(pixels.size());
        transfer.TransferTypeless(&count, "image data");
        VELTO_FUZZ_CHECK(count <= g_FuzzInputSize, "a typeless count beyond the input");
        pixels.resize(count);
        transfer.TransferTypelessData(count, pixels.data());
        transfer.Transfer(height, "height");
    }
};

struct FuzzPoint
{
    static const char* GetTypeString() { return "Point"; }
    int16_t x = 0;
    uint64_t y = 0;
    EngineString label;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Align();
        transfer.Transfer(y, "y");
        transfer.Transfer(label, "label");
    }
};

struct FuzzNested
{
    static const char* GetTypeString() { return "Nested"; }
    std::vector<FuzzPoint> points;
    dynamic_array<uint8_t> bytes;
    double ratio = 0;
    StreamedResource resource;
    std::vector<std::vector<int32_t>> grid;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(points, "points");
        transfer.Transfer(bytes, "bytes");
        transfer.Align();
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(resource, "resource");
        transfer.Transfer(grid, "grid");
    }
};

struct FuzzWords
{
    static const char* GetTypeString() { return "Words"; }
    std::vector<EngineString> words;
    int64_t last = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(words, "words");
        transfer.Transfer(last, "last");
    }
};

// Runs read(object) with an object of the class the mode names.
template<class Read>
void WithWantedObject(const FuzzMode& mode, Read read)
{
    switch (mode.Wanted())
    {
    case 0: { FuzzRecord object; read(object); break; }
    case 1: { FuzzImage object; read(object); break; }
    case 2: { FuzzNested object; read(object); break; }
    default: { FuzzWords object; read(object); break; }
    }
}
