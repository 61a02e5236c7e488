#include "Runtime/Network/NetworkViewID.h"

#include <cstdio>

#include "Platform/NetKit/BitStream.h"

namespace
{
// An n-bit field from the value's bytes, low byte first.
void WriteField(BitStream& stream, uint32_t value, uint32_t bits)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    stream.WriteBits(bytes, bits, true);
}

uint32_t ReadField(BitStream& stream, uint32_t bits)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bits, true);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
} // namespace

void NetworkViewID::Write(BitStream& stream) const
{
    const uint32_t prefix = uint32_t(levelPrefix);
    if (!isSceneID)
    {
        if (id < (1u << 14))
        {
            stream.Write0();
            stream.Write1();
            WriteField(stream, id, 14);
        }
        else if (id < (1u << 29))
        {
            stream.Write1();
            stream.Write0();
            stream.Write1();
            WriteField(stream, id, 29);
        }
        return;
    }
    if (id < (1u << 10) && prefix <= 15)
    {
        stream.Write0();
        stream.Write0();
        WriteField(stream, prefix, 4);
        WriteField(stream, id, 10);
    }
    else if (id < (1u << 14) && prefix <= 32767)
    {
        stream.Write1();
        stream.Write0();
        stream.Write0();
        WriteField(stream, prefix, 15);
        WriteField(stream, id, 14);
    }
}

bool NetworkViewID::Read(BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    if (!stream.ReadBit())
    {
        if (stream.ReadBit())
            id = ReadField(stream, 14);
        else
        {
            isSceneID = true;
            levelPrefix = int32_t(ReadField(stream, 4));
            id = ReadField(stream, 10);
        }
        return true;
    }
    // The long forms: 32 bits, or 64 (which holds nothing this side reads).
    if (stream.ReadBit())
        return stream.GetNumberOfUnreadBits() >= 62;
    if (stream.GetNumberOfUnreadBits() < 30)
        return false;
    if (stream.ReadBit())
        id = ReadField(stream, 29);
    else
    {
        isSceneID = true;
        levelPrefix = int32_t(ReadField(stream, 15));
        id = ReadField(stream, 14);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (isSceneID)
        snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, uint32_t(levelPrefix));
    else
        snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}
