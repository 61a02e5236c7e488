/*
 * Moves view identifiers and raw character runs through the stream, in either direction. An
 * identifier has two shapes: its own variable-length encoding on the wire and a fixed 12-byte
 * image in the state buffers, which the delta path unpacks to compare and packs again to remember.
 */
#include "Runtime/Network/NetworkStateStream.h"

namespace
{
// A view identifier in a state buffer: its three fields as 32-bit values.
void PackViewID(const NetworkViewID& value, uint8_t out[12])
{
    const uint32_t fields[3] = {uint32_t(value.levelPrefix), value.id, value.isSceneID ? 1u : 0u};
    memcpy(out, fields, 12);
}

NetworkViewID UnpackViewID(const uint8_t in[12])
{
    uint32_t fields[3];
    memcpy(fields, in, 12);
    NetworkViewID value;
    value.levelPrefix = int32_t(fields[0]);
    value.id = fields[1];
    value.isSceneID = fields[2] != 0;
    return value;
}
} // namespace

void NetworkStateStream::SerializeViewID(NetworkViewID& value)
{
    if (!newState)
    {
        if (isReading)
            noError &= value.Read(bitStream);
        else
        {
            value.Write(bitStream);
            dataWritten = true;
        }
        return;
    }
    // Taken for reads as well: a changed bit of 0 carries no identifier, and the position must
    // move on 12 bytes for the next value.
    uint8_t stored[12];
    TakePrevious(stored, 12);
    const NetworkViewID previous = UnpackViewID(stored);
    if (isReading)
    {
        if (!ReadChangedBit())
            value = previous;
        else if (!value.Read(bitStream))
        {
            noError = false;
            value = previous;
        }
    }
    else if (value == previous)
        bitStream.Write0();
    else
    {
        bitStream.Write1();
        value.Write(bitStream);
        dataWritten = true;
    }
    // After a failed read this stores the previous identifier again, so later values keep their
    // offsets.
    PackViewID(value, stored);
    AppendState(stored, 12);
}

void NetworkStateStream::SerializeString(char* buffer, int32_t& length, int32_t capacity)
{
    // With a capacity of 8, a length of 8 passes and 9 is refused.
    if (length < 0 || length > capacity || (length > 0 && buffer == nullptr))
    {
        noError = false;
        return;
    }
    if (isReading)
        noError &= bitStream.Read(buffer, uint32_t(length));
    else
    {
        bitStream.Write(buffer, uint32_t(length));
        dataWritten = true;
    }
}
