// 10^6 view identifiers written and read back through the bit stream beside a bare loop writing
// and reading the same 16- and 32-bit forms with the stream's bit calls; both must give the same
// bits and the same identifiers.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"

#include <cstring>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"

namespace
{
// Encodes a fixed list of identifiers into one long bit stream, then decodes the whole stream into
// a second list. EngineWork does it with NetworkViewID's own methods and BareWork spells out the
// same bit layout by hand. Leading bits select the form, so the two halves of BareWork must change
// together, and in step with NetworkViewID.
const size_t kIDs = 1000000;

const std::vector<NetworkViewID>& BenchIDs()
{
    static std::vector<NetworkViewID> ids = [] {
        std::vector<NetworkViewID> list(kIDs);
        uint32_t state = 0x2468ACEu;
        for (NetworkViewID& id : list)
        {
            // The low three bits of this generator step through all eight values before repeating,
            // so every eight identifiers hold five small ones, two drawn from the long range and
            // one scene identifier.
            state = state * 1664525u + 1013904223u;
            // Mostly small allocated identifiers, some long ones, some scene identifiers.
            const uint32_t kind = state & 7;
            id.isSceneID = kind == 7;
            // The limits match the field widths in BareWork: 14 bits for 16384, 29 bits for the
            // long form, 10 bits for 1024, and 4 bits for the level prefix below 16.
            id.id = kind < 5 ? (state >> 8) % 16384 : kind < 7 ? (state >> 4) % (1u << 29) : (state >> 8) % 1024;
            id.levelPrefix = id.isSceneID ? int32_t((state >> 20) % 16) : 0;
        }
        return list;
    }();
    return ids;
}

void Field(BitStream& stream, uint32_t value, uint32_t bits)
{
    // Shifts split the value low byte first, so the result does not depend on the machine's byte
    // order. The value must fit in the given number of bits.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    stream.WriteBits(bytes, bits, true);
}

uint32_t ReadField(BitStream& stream, uint32_t bits)
{
    // Bytes that a short field does not reach stay zero, so they add nothing to the result.
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bits, true);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void EngineWork(const std::vector<NetworkViewID>& ids, BitStream& stream, std::vector<NetworkViewID>& back)
{
    stream.Reset();
    for (const NetworkViewID& id : ids)
        id.Write(stream);
    // Reading starts at the first identifier because nothing has been read since the reset. The
    // second list must be as long as the first.
    for (NetworkViewID& id : back)
        id.Read(stream);
}

void BareWork(const std::vector<NetworkViewID>& ids, BitStream& stream, std::vector<NetworkViewID>& back)
{
    stream.Reset();
    for (const NetworkViewID& id : ids)
    {
        if (id.isSceneID)
        {
            // Prefix 00, then 4 + 10 bits, 16 in all.
            stream.Write0();
            stream.Write0();
            Field(stream, uint32_t(id.levelPrefix), 4);
            Field(stream, id.id, 10);
        }
        else if (id.id < 16384)
        {
            // Prefix 01, then 14 bits, 16 in all. Identifier 16383 is the last to fit; 16384 takes
            // the long form.
            stream.Write0();
            stream.Write1();
            Field(stream, id.id, 14);
        }
        else
        {
            // Prefix 101, then 29 bits, 32 in all.
            stream.Write1();
            stream.Write0();
            stream.Write1();
            Field(stream, id.id, 29);
        }
    }
    for (NetworkViewID& id : back)
    {
        // Clears what the previous iteration left, since the branches below set only the fields
        // their form carries.
        id = NetworkViewID();
        if (!stream.ReadBit())
        {
            if (stream.ReadBit())
                id.id = ReadField(stream, 14);
            else
            {
                id.isSceneID = true;
                id.levelPrefix = int32_t(ReadField(stream, 4));
                id.id = ReadField(stream, 10);
            }
        }
        else
        {
            // Skips the remaining two prefix bits, so that the 29-bit field starts at the right
            // place.
            stream.ReadBit();
            stream.ReadBit();
            id.id = ReadField(stream, 29);
        }
    }
}
} // namespace

static void BM_NetworkViewIDsPairedWithBareLoop(benchmark::State& state)
{
    const std::vector<NetworkViewID>& ids = BenchIDs();
    BitStream engineStream, bareStream;
    std::vector<NetworkViewID> engineBack(kIDs), bareBack(kIDs);
    RunPaired(
        state, "vs_bare", [&] { EngineWork(ids, engineStream, engineBack); },
        [&] { BareWork(ids, bareStream, bareBack); });
    // The bit counts are compared first, so the byte comparison runs only on streams of equal
    // length.
    if (engineStream.GetNumberOfBitsUsed() != bareStream.GetNumberOfBitsUsed() ||
        memcmp(engineStream.GetData(), bareStream.GetData(), engineStream.GetNumberOfBytesUsed()) != 0 ||
        engineBack != ids || bareBack != ids)
        state.SkipWithError("the identifiers and the bare loop disagree");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kIDs));
}
BENCHMARK(BM_NetworkViewIDsPairedWithBareLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
