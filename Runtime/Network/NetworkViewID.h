// NetworkViewID: the identifier of a networked object across peers, either allocated (from the
// batches the server hands out) or fixed in a level (a scene identifier with its level prefix).
#pragma once

#include <cstdint>
#include <string>

#include "Platform/NetKit/BitStream.h"

struct NetworkViewID
{
    int32_t levelPrefix = 0;
    uint32_t id = 0;
    bool isSceneID = false;

    bool operator==(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && id == other.id && isSceneID == other.isSceneID;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }

    // Stored as its three fields (a level's scene views keep theirs).
    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(levelPrefix, "m_LevelPrefix");
        transfer.Transfer(isSceneID, "m_IsSceneID");
        transfer.Align();
    }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;

    // 16 or 32 bits by size; an identifier too large for both forms writes nothing. Inline: a
    // state update or a call writes one per view, and the caller's stream stays in registers.
    inline void Write(BitStream& stream) const;
    // False, leaving the zero identifier, when the stream holds too few bits.
    inline bool Read(BitStream& stream);
};

namespace NetworkViewIDBits
{
// An n-bit field from the value's bytes, low byte first.
inline void WriteField(BitStream& stream, uint32_t value, uint32_t bits)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    stream.WriteBits(bytes, bits, true);
}

inline uint32_t ReadField(BitStream& stream, uint32_t bits)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bits, true);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
} // namespace NetworkViewIDBits

inline void NetworkViewID::Write(BitStream& stream) const
{
    const uint32_t prefix = uint32_t(levelPrefix);
    if (!isSceneID)
    {
        if (id < (1u << 14))
        {
            stream.Write0();
            stream.Write1();
            NetworkViewIDBits::WriteField(stream, id, 14);
        }
        else if (id < (1u << 29))
        {
            stream.Write1();
            stream.Write0();
            stream.Write1();
            NetworkViewIDBits::WriteField(stream, id, 29);
        }
        return;
    }
    if (id < (1u << 10) && prefix <= 15)
    {
        stream.Write0();
        stream.Write0();
        NetworkViewIDBits::WriteField(stream, prefix, 4);
        NetworkViewIDBits::WriteField(stream, id, 10);
    }
    else if (id < (1u << 14) && prefix <= 32767)
    {
        stream.Write1();
        stream.Write0();
        stream.Write0();
        NetworkViewIDBits::WriteField(stream, prefix, 15);
        NetworkViewIDBits::WriteField(stream, id, 14);
    }
}

inline bool NetworkViewID::Read(BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    if (!stream.ReadBit())
    {
        if (stream.ReadBit())
            id = NetworkViewIDBits::ReadField(stream, 14);
        else
        {
            isSceneID = true;
            levelPrefix = int32_t(NetworkViewIDBits::ReadField(stream, 4));
            id = NetworkViewIDBits::ReadField(stream, 10);
        }
        return true;
    }
    // The long forms: 32 bits, or 64, of which only the kind bit is read; what follows its three
    // marker bits is the next value's.
    if (stream.ReadBit())
    {
        if (stream.GetNumberOfUnreadBits() < 62)
            return false;
        isSceneID = !stream.ReadBit();
        return true;
    }
    if (stream.GetNumberOfUnreadBits() < 30)
        return false;
    if (stream.ReadBit())
        id = NetworkViewIDBits::ReadField(stream, 29);
    else
    {
        isSceneID = true;
        levelPrefix = int32_t(NetworkViewIDBits::ReadField(stream, 15));
        id = NetworkViewIDBits::ReadField(stream, 14);
    }
    return true;
}

