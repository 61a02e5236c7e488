// The networking kit's bit stream: bits packed most-significant first into whole bytes, written
// at the end and read from a read offset. An n-bit write takes its bits from the bytes given, in
// memory order: whole bytes first, then, right-aligned, the low n mod 8 bits of the next byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/NetKit/NetAddress.h"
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
    // A stream to read of bitCount bits (at most the bytes' own bits).
    BitStream(const uint8_t* bytes, size_t count, uint64_t bitCount) : BitStream(bytes, count)
    {
        if (bitCount < m_BitsUsed)
            m_BitsUsed = bitCount;
    }
    // A stream to read over bytes it does not copy, which must outlive it; a write copies them first.
    static BitStream Borrowing(const uint8_t* bytes, size_t count, uint64_t bitCount)
    {
        BitStream stream;
        Octet* first = reinterpret_cast<Octet*>(const_cast<uint8_t*>(bytes));
        stream.m_Data.assign_external(first, first + count);
        stream.m_BitsUsed = bitCount < uint64_t(count) * 8 ? bitCount : uint64_t(count) * 8;
        return stream;
    }
    static BitStream Borrowing(const uint8_t* bytes, size_t count) { return Borrowing(bytes, count, uint64_t(count) * 8); }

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

    // Whole integers in network byte order (most significant byte first).
    void WriteU8(uint8_t value) { WriteBits(&value, 8); }
    void WriteU16(uint16_t value) { WriteNet(value); }
    void WriteU32(uint32_t value) { WriteNet(value); }
    void WriteI32(int32_t value) { WriteNet(uint32_t(value)); }
    void WriteU64(uint64_t value) { WriteNet(value); }
    bool ReadU8(uint8_t& value) { return ReadBits(&value, 8); }
    bool ReadU16(uint16_t& value) { return ReadNet(value); }
    bool ReadU32(uint32_t& value) { return ReadNet(value); }
    bool ReadI32(int32_t& value)
    {
        uint32_t bits;
        if (!ReadNet(bits))
            return false;
        value = int32_t(bits);
        return true;
    }
    bool ReadU64(uint64_t& value) { return ReadNet(value); }

    // An address: the 32-bit IPv4 address bit-inverted, then the 16-bit port.
    void WriteAddress(const SystemAddress& address)
    {
        WriteU32(~address.ip);
        WriteU16(address.port);
    }
    bool ReadAddress(SystemAddress& address)
    {
        if (GetNumberOfUnreadBits() < 48)
            return false;
        uint32_t inverted = 0;
        ReadU32(inverted);
        address.ip = ~inverted;
        return ReadU16(address.port);
    }

    // Every bit of another stream, appended.
    void WriteStream(const BitStream& other)
    {
        uint64_t bits = other.GetNumberOfBitsUsed();
        const uint8_t* data = other.GetData();
        while (bits > 0)
        {
            const uint32_t chunk = bits > 0x40000000u ? 0x40000000u : uint32_t(bits);
            WriteBits(data, chunk, false);
            data += chunk / 8;
            bits -= chunk;
        }
    }
    // False, moving nothing, when fewer bits are left.
    bool IgnoreBits(uint64_t count)
    {
        if (count > GetNumberOfUnreadBits())
            return false;
        m_ReadOffset += count;
        return true;
    }

    uint64_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    uint64_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) >> 3; }
    uint64_t GetReadOffset() const { return m_ReadOffset; }
    uint64_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    const uint8_t* GetData() const { return reinterpret_cast<const uint8_t*>(m_Data.data()); }
    void ResetReadPointer() { m_ReadOffset = 0; }
    void SetReadOffset(uint64_t offset) { m_ReadOffset = offset < m_BitsUsed ? offset : m_BitsUsed; }
    void Reset()
    {
        m_BitsUsed = 0;
        m_ReadOffset = 0;
    }

private:
    template<typename T>
    void WriteNet(T value)
    {
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = uint8_t(value >> (8 * (sizeof(T) - 1 - i)));
        WriteBits(bytes, sizeof(T) * 8);
    }
    template<typename T>
    bool ReadNet(T& value)
    {
        uint8_t bytes[sizeof(T)];
        if (!ReadBits(bytes, sizeof(T) * 8))
            return false;
        T result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result = T(result << 8) | T(bytes[i]);
        value = result;
        return true;
    }

    void Reserve(uint64_t bits)
    {
        // Borrowed bytes are never written: the first write takes a copy.
        if (!m_Data.owns_data())
            m_Data.reserve(m_Data.size() + 1);
        const uint64_t bytes = (m_BitsUsed + bits + 7) >> 3;
        if (bytes <= m_Data.size())
            return;
        // A message's first write makes room for a typical message at once: doubling from one
        // byte would reallocate at every power of two.
        if (m_Data.capacity() < kFirstCapacity)
            m_Data.reserve(bytes > kFirstCapacity ? bytes : kFirstCapacity);
        m_Data.resize_initialized(bytes, Octet(0), true);
    }
    static constexpr uint64_t kFirstCapacity = 64;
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
