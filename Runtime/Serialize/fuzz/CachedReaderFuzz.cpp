// Fuzz target of the cached reader: a window over a block stream and a program of reads, skips
// and moves, each checked against the plain bytes. Input: mode byte (bits 0-1 block size, bit 2
// guard the block starts), window start (2 bytes), window size (2 bytes, 0xFFFF: to the end of
// all positions), data length (2 bytes), the data, then the program.
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/fuzz/SerializeFuzzSupport.h"

namespace
{
struct Input
{
    const uint8_t* at;
    const uint8_t* end;
    bool Empty() const { return at >= end; }
    uint8_t Byte() { return at < end ? *at++ : 0; }
    uint16_t U16()
    {
        const uint16_t low = Byte();
        return uint16_t(low | (Byte() << 8));
    }
    // Mostly small positions; a negative one stands for a position near 2^64.
    uint64_t Position() { return uint64_t(int64_t(int16_t(U16()))); }
};

struct Model
{
    uint64_t windowStart;
    uint64_t windowEnd;
    const uint8_t* data;
    uint64_t length;

    // Whether [position, position + size) lies inside the window and the stream, without sums.
    bool Inside(uint64_t position, uint64_t size) const
    {
        return position >= windowStart && size <= windowEnd && position <= windowEnd - size && size <= length &&
               position <= length - size;
    }
};

// Bulk reads are at most 16 KB (two default blocks and more).
constexpr uint64_t kMaximumBulkRead = 0x4000;

bool AllZero(const uint8_t* bytes, uint64_t size)
{
    static const uint8_t zeros[kMaximumBulkRead] = {};
    return std::memcmp(bytes, zeros, size) == 0;
}

// A read of size bytes that was at position: its bytes and the reader's state afterwards.
void CheckRead(const Model& model, CachedReader& reader, bool wasOut, uint64_t position, const uint8_t* bytes,
               uint64_t size)
{
    if (wasOut)
    {
        VELTO_FUZZ_CHECK(reader.IsOutOfBounds(), "the out-of-bounds state was cleared");
        VELTO_FUZZ_CHECK(AllZero(bytes, size), "a read after out-of-bounds delivered data");
    }
    else if (model.Inside(position, size))
    {
        VELTO_FUZZ_CHECK(!reader.IsOutOfBounds(), "a read inside the window was refused");
        VELTO_FUZZ_CHECK(std::memcmp(bytes, model.data + position, size) == 0, "a read delivered other bytes");
        VELTO_FUZZ_CHECK(reader.GetPosition() == position + size, "a read left the cursor elsewhere");
    }
    else if (position >= model.windowStart)
    {
        VELTO_FUZZ_CHECK(reader.IsOutOfBounds(), "a read outside the window was not refused");
        VELTO_FUZZ_CHECK(AllZero(bytes, size), "a refused read delivered data");
    }
}

template<class T>
void SequentialRead(const Model& model, CachedReader& reader)
{
    const bool wasOut = reader.IsOutOfBounds();
    const uint64_t position = reader.GetPosition();
    T value;
    std::memset(&value, 0xA5, sizeof(value));
    reader.Read(value);
    CheckRead(model, reader, wasOut, position, reinterpret_cast<const uint8_t*>(&value), sizeof(value));
}

void BulkRead(const Model& model, CachedReader& reader, uint64_t size)
{
    const bool wasOut = reader.IsOutOfBounds();
    const uint64_t position = reader.GetPosition();
    std::vector<uint8_t> bytes(size, 0xA5);
    reader.Read(bytes.data(), size);
    CheckRead(model, reader, wasOut, position, bytes.data(), size);
}

template<class T, void (CachedReader::*ReadAt)(T&, uint64_t)>
void ReadAtPosition(const Model& model, CachedReader& reader, uint64_t position)
{
    const bool wasOut = reader.IsOutOfBounds();
    T value;
    std::memset(&value, 0xA5, sizeof(value));
    (reader.*ReadAt)(value, position);
    CheckRead(model, reader, wasOut, position, reinterpret_cast<const uint8_t*>(&value), sizeof(value));
}

// A move to target: allowed inside the window, refused past its end. Moves before the window's
// start inside the current block are not checked by the reader; the next read is.
void CheckMove(const Model& model, CachedReader& reader, bool wasOut, uint64_t target, bool valid)
{
    if (wasOut)
        VELTO_FUZZ_CHECK(reader.IsOutOfBounds(), "the out-of-bounds state was cleared");
    else if (valid && model.Inside(target, 0))
    {
        VELTO_FUZZ_CHECK(!reader.IsOutOfBounds(), "a move inside the window was refused");
        VELTO_FUZZ_CHECK(reader.GetPosition() == target, "a move went elsewhere");
    }
    else if (!valid || target > model.windowEnd || target > model.length)
        VELTO_FUZZ_CHECK(reader.IsOutOfBounds(), "a move outside the window was not refused");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetMemoryManager().ThreadInitialize(0);
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    Input input{bytes, bytes + size};
    const uint8_t mode = input.Byte();
    static const uint64_t kBlockSizes[4] = {16, 8, 64, 7168};
    const uint64_t blockSize = kBlockSizes[mode & 3];
    const GuardedBuffer::Edge edge = mode & 4 ? GuardedBuffer::kGuardStart : GuardedBuffer::kGuardEnd;
    const uint64_t windowStart = input.U16();
    const uint16_t storedWindowSize = input.U16();
    const uint64_t windowSize = storedWindowSize == 0xFFFF ? UINT64_MAX : storedWindowSize;
    uint64_t length = input.U16();
    const uint64_t left = uint64_t(input.end - input.at);
    length = length < left ? length : left;
    const uint8_t* data = input.at;
    input.at += length;

    GuardedBlockStream stream(data, length, blockSize, edge);
    const Model model{windowStart, windowSize > UINT64_MAX - windowStart ? UINT64_MAX : windowStart + windowSize,
                      data, length};
    CachedReader reader;
    reader.InitRead(stream, windowStart, windowSize);
    VELTO_FUZZ_CHECK(reader.IsOutOfBounds() || reader.GetPosition() == windowStart, "the window opened elsewhere");

    for (int steps = 0; !input.Empty() && steps < 256; ++steps)
    {
        switch (input.Byte() % 13)
        {
        case 0: SequentialRead<uint8_t>(model, reader); break;
        case 1: SequentialRead<uint16_t>(model, reader); break;
        case 2: SequentialRead<uint32_t>(model, reader); break;
        case 3: SequentialRead<uint64_t>(model, reader); break;
        case 4: BulkRead(model, reader, uint64_t(input.Byte()) * 3 + 1); break;
        case 5: BulkRead(model, reader, (input.U16() & (kMaximumBulkRead - 1)) + 1); break;
        case 6: ReadAtPosition<uint8_t, &CachedReader::ReadUInt8At>(model, reader, input.Position()); break;
        case 7: ReadAtPosition<uint16_t, &CachedReader::ReadUInt16At>(model, reader, input.Position()); break;
        case 8: ReadAtPosition<uint32_t, &CachedReader::ReadUInt32At>(model, reader, input.Position()); break;
        case 9: ReadAtPosition<uint64_t, &CachedReader::ReadUInt64At>(model, reader, input.Position()); break;
        case 10:
        {
            const bool wasOut = reader.IsOutOfBounds();
            const uint64_t target = input.Position();
            reader.SetPosition(target);
            CheckMove(model, reader, wasOut, target, true);
            break;
        }
        case 11:
        {
            const bool wasOut = reader.IsOutOfBounds();
            const uint64_t from = reader.GetPosition();
            const int64_t step = int16_t(input.U16());
            reader.Skip(step);
            const bool valid = step >= 0 ? from <= UINT64_MAX - uint64_t(step) : from >= uint64_t(-step);
            CheckMove(model, reader, wasOut, from + uint64_t(step), valid);
            break;
        }
        default:
        {
            const bool wasOut = reader.IsOutOfBounds();
            const uint64_t from = reader.GetPosition();
            reader.Align4();
            if (!wasOut)
                VELTO_FUZZ_CHECK(reader.GetPosition() - from <= 3, "aligning moved more than 3 bytes");
            break;
        }
        }
    }
    reader.End();
    return 0;
}
