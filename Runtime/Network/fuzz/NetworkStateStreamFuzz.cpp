// Fuzz target of the network state stream: a peer's bits read as a list of values, with delta
// against an arbitrary previous state or without. Input: a flags byte (bit 0: delta), the
// previous state's length and bytes, a count and that many value kinds, then the peer's bits.
// Checks: the new state is exactly as long as the values read, a string length beyond its buffer
// is refused, and the values read, written again the same way and read back, come back bit for
// bit (plain) or give the writer's new state (delta).
#include <cstring>
#include <vector>

#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Network/NetworkStateStream.h"

namespace
{
constexpr int32_t kStringCapacity = 16;

// The values of one pass, each as its bytes, in order.
struct Values
{
    std::vector<uint8_t> bytes;
    size_t position = 0;

    template<typename T>
    void Take(T& value, bool reading)
    {
        if (reading)
        {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
            bytes.insert(bytes.end(), p, p + sizeof(T));
        }
        else
        {
            memcpy(&value, bytes.data() + position, sizeof(T));
            position += sizeof(T);
        }
    }
};

// Runs the kinds through the stream: reading collects the values, writing sends them.
void Run(NetworkStateStream& stream, const std::vector<uint8_t>& kinds, Values& values, int32_t stringLength)
{
    const bool reading = stream.isReading;
    for (uint8_t kind : kinds)
    {
        switch (kind % 8)
        {
            case 0: { float v = 0; if (!reading) values.Take(v, false); stream.SerializeFloat(v, (kind >> 3) * 0.01f); if (reading) values.Take(v, true); break; }
            case 1: { int32_t v = 0; if (!reading) values.Take(v, false); stream.SerializeInt(v); if (reading) values.Take(v, true); break; }
            case 2: { bool v = false; if (!reading) values.Take(v, false); stream.SerializeBool(v); if (reading) values.Take(v, true); break; }
            case 3: { char v = 0; if (!reading) values.Take(v, false); stream.SerializeChar(v); if (reading) values.Take(v, true); break; }
            case 4: { Vector3f v(0, 0, 0); if (!reading) values.Take(v, false); stream.SerializeVector3(v, 0.0f); if (reading) values.Take(v, true); break; }
            case 5: { Quaternionf v(0, 0, 0, 1); if (!reading) values.Take(v, false); stream.SerializeQuaternion(v, 0.0f); if (reading) values.Take(v, true); break; }
            case 6:
            {
                // Field by field: the record has padding.
                NetworkViewID v;
                if (!reading)
                {
                    values.Take(v.levelPrefix, false);
                    values.Take(v.id, false);
                    values.Take(v.isSceneID, false);
                }
                stream.SerializeViewID(v);
                if (reading)
                {
                    values.Take(v.levelPrefix, true);
                    values.Take(v.id, true);
                    values.Take(v.isSceneID, true);
                }
                break;
            }
            default:
            {
                // Strings only travel without delta; the length is the peer's.
                if (stream.newState)
                    break;
                char buffer[kStringCapacity] = {};
                int32_t length = stringLength;
                if (!reading)
                    values.Take(buffer, false);
                stream.SerializeString(buffer, length, kStringCapacity);
                VELTO_FUZZ_CHECK(!(stringLength < 0 || stringLength > kStringCapacity) || !stream.noError,
                                 "a string longer than its buffer was taken");
                if (reading)
                    values.Take(buffer, true);
                break;
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const bool delta = data[0] & 1;
    const int32_t stringLength = int8_t(data[1]);
    size_t at = 2;
    const size_t previousSize = data[at++];
    if (size - at < previousSize)
        return 0;
    GuardedBuffer previous(data + at, previousSize, GuardedBuffer::kGuardEnd);
    at += previousSize;
    if (at >= size)
        return 0;
    const size_t kindCount = data[at++] % 64;
    if (size - at < kindCount)
        return 0;
    const std::vector<uint8_t> kinds(data + at, data + at + kindCount);
    at += kindCount;

    // The peer's bits.
    BitStream incoming(data + at, size - at);
    dynamic_array<uint8_t> readState;
    NetworkStateStream in = delta ? NetworkStateStream(incoming, &readState, previous.Data(), int32_t(previousSize), true)
                                  : NetworkStateStream(incoming, true);
    Values values;
    Run(in, kinds, values, stringLength);
    if (delta)
        VELTO_FUZZ_CHECK(int64_t(readState.size()) == in.newStatePosition && in.readPosition == in.newStatePosition,
                         "the new state is not as long as the values read");
    if (stringLength < 0 || stringLength > kStringCapacity)
        return 0;

    // Written again the same way and read back, the values come back bit for bit.
    BitStream wire;
    dynamic_array<uint8_t> writeState;
    NetworkStateStream out = delta ? NetworkStateStream(wire, &writeState, previous.Data(), int32_t(previousSize), false)
                                   : NetworkStateStream(wire, false);
    Run(out, kinds, values, stringLength);
    VELTO_FUZZ_CHECK(out.noError, "writing failed");
    BitStream again(wire.GetData(), wire.GetNumberOfBytesUsed());
    dynamic_array<uint8_t> againState;
    NetworkStateStream back = delta ? NetworkStateStream(again, &againState, previous.Data(), int32_t(previousSize), true)
                                    : NetworkStateStream(again, true);
    Values backValues;
    Run(back, kinds, backValues, stringLength);
    VELTO_FUZZ_CHECK(back.noError, "reading what was written failed");
    // With delta a value within its maximum (-0 against 0 among them) comes back as the previous
    // one: there the new states must agree instead.
    if (!delta)
        VELTO_FUZZ_CHECK(backValues.bytes == values.bytes, "values did not come back");
    else
        VELTO_FUZZ_CHECK(againState.size() == writeState.size() &&
                             (writeState.empty() || memcmp(againState.data(), writeState.data(), writeState.size()) == 0),
                         "the reader's new state differs from the writer's");
    return 0;
}
