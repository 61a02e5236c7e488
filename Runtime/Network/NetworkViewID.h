// NetworkViewID: the identifier of a networked object across peers, either allocated (from the
// batches the server hands out) or fixed in a level (a scene identifier with its level prefix).
#pragma once

#include <cstdint>
#include <string>

class BitStream;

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

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;

    // 16 or 32 bits by size; an identifier too large for both forms writes nothing.
    void Write(BitStream& stream) const;
    // False, leaving the zero identifier, when the stream holds too few bits.
    bool Read(BitStream& stream);
};
