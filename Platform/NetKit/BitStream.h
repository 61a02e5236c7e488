// The networking kit's bit stream: bits packed most-significant first into whole bytes, written
// at the end and read from a read offset. An n-bit write takes its bits from the bytes given, in
// memory order: whole bytes first, then, right-aligned, the low n mod 8 bits of the next byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class BitStream
{
    // The stored bytes' own type: unlike uint8_t it aliases nothing else, so writing bits does not
    // make the compiler reload its callers' positions and counts from memory.
    enum class Octet : uint8_t
    {
    };

public:
    BitStream() : m_Data(MemoryLabel::Network) {}
    // A stream to read: a copy of the bytes, every bit of them used.
    BitStream(const uint8_t* bytes, size_t count) : m_Data(MemoryLabel::Network)
    {
        m_Data.assign(reinterpret_cast<const Octet*>(bytes), reinterpret_cast<const Octet*>(bytes) + count);
        m_BitsUsed = uint64_t(count) * 8;
    }

    // Whether the host's byte order differs from the network's (big-endian): callers reverse
    // multi-byte values before writing them and after reading them.
    static constexpr bool DoEndianSwap() { return true; }

    void WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned = true)
    {
        Reserve(bitCount);
        while (bitCount >= 8)
        {
            WriteByteBits(*input++, 8);
            bitCount -= 8;
        }
        if (bitCount > 0)
        {
            uint8_t last = *input;
            // Left-aligned input already holds its bits at the top.
            if (rightAligned)
                last = uint8_t(last << (8 - bitCount));
            WriteByteBits(last, bitCount);
        }
    }

    // False, leaving the output and the read offset alone, when fewer than bitCount bits are left.
    // The last partial byte is right-aligned (its high bits cleared) or left-aligned.
    bool ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned = true)
    {
        if (bitCount > GetNumberOfUnreadBits())
            return false;
        while (bitCount >= 8)
        {
            *output++ = ReadByteBits(8);
            bitCount -= 8;
        }
        if (bitCount > 0)
        {
            const uint8_t top = ReadByteBits(bitCount);
            *output = rightAligned ? uint8_t(top >> (8 - bitCount)) : top;
        }
        return true;
    }

    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    void WriteBit(bool one)
    {
        Reserve(1);
        const uint64_t index = m_BitsUsed >> 3;
        const uint32_t shift = 7 - uint32_t(m_BitsUsed & 7);
        if (shift == 7)
            m_Data[index] = Octet(uint32_t(one) << 7);
        else
            m_Data[index] = Octet(uint8_t(m_Data[index]) | (uint32_t(one) << shift));
        ++m_BitsUsed;
    }
    // The next bit; false without moving when none is left (callers test GetNumberOfUnreadBits).
    bool ReadBit()
    {
        if (m_ReadOffset >= m_BitsUsed)
            return false;
        const bool one = (uint8_t(m_Data[m_ReadOffset >> 3]) >> (7 - (m_ReadOffset & 7))) & 1;
        ++m_ReadOffset;
        return one;
    }

    void Write(const void* bytes, uint32_t count) { WriteBits(static_cast<const uint8_t*>(bytes), count * 8, true); }
    bool Read(void* bytes, uint32_t count)
    {
        if (uint64_t(count) * 8 > GetNumberOfUnreadBits())
            return false;
        return ReadBits(static_cast<uint8_t*>(bytes), count * 8, true);
    }

    uint64_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    uint64_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) >> 3; }
    uint64_t GetReadOffset() const { return m_ReadOffset; }
    uint64_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    const uint8_t* GetData() const { return reinterpret_cast<const uint8_t*>(m_Data.data()); }
    void ResetReadPointer() { m_ReadOffset = 0; }
    void Reset()
    {
        m_BitsUsed = 0;
        m_ReadOffset = 0;
    }

private:
    void Reserve(uint64_t bits)
    {
        const uint64_t bytes = (m_BitsUsed + bits + 7) >> 3;
        if (bytes > m_Data.size())
            m_Data.resize_initialized(bytes, Octet(0), true);
    }
    // The top `count` bits of value go next; the room is reserved.
    void WriteByteBits(uint8_t value, uint32_t count)
    {
        value = uint8_t(value & (0xFF00u >> count));
        const uint64_t index = m_BitsUsed >> 3;
        const uint32_t used = uint32_t(m_BitsUsed & 7);
        if (used == 0)
            m_Data[index] = Octet(value);
        else
        {
            m_Data[index] = Octet(uint8_t(m_Data[index]) | (value >> used));
            if (count > 8 - used)
                m_Data[index + 1] = Octet(uint8_t(value << (8 - used)));
        }
        m_BitsUsed += count;
    }
    // The next `count` bits, at the top of the byte; the bits are there.
    uint8_t ReadByteBits(uint32_t count)
    {
        const uint64_t index = m_ReadOffset >> 3;
        const uint32_t used = uint32_t(m_ReadOffset & 7);
        uint32_t value = uint32_t(uint8_t(m_Data[index])) << used;
        if (used + count > 8)
            value |= uint32_t(uint8_t(m_Data[index + 1])) >> (8 - used);
        m_ReadOffset += count;
        return uint8_t(value & (0xFF00u >> count));
    }

    dynamic_array<Octet> m_Data;
    uint64_t m_BitsUsed = 0;
    uint64_t m_ReadOffset = 0;
};
