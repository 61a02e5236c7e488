// NetworkStateStream: reads or writes the values of one networked object over the kit's bit
// stream. In its delta form (state synchronisation) every value carries a changed bit and goes on
// the wire only when it differs from the previous state, and the stream builds the new state,
// which the caller keeps for the next update. The plain form (remote-procedure-call parameters,
// network instantiation) puts every value on the wire.
//
// State buffers (previous and new) hold the values in the order they are serialized, host byte
// order, no padding: float and int 4 bytes, bool and char 1 byte, view identifier 12 bytes.
// Nothing stops on an error: a read past the end clears noError and falls back to the previous
// value (delta) or leaves the value as it was; the caller decides from noError.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

class NetworkStateStream
{
public:
    // The delta form: previousState (not owned, may be null with size 0) is what was sent last;
    // newState (the caller's) receives the state after this update.
    NetworkStateStream(BitStream& stream, dynamic_array<uint8_t>* newStateBuffer, const uint8_t* previous,
                       int32_t previousSize, bool reading)
        : bitStream(stream), previousState(previous), previousStateSize(previous && previousSize > 0 ? previousSize : 0),
          newState(newStateBuffer), isReading(reading)
    {
    }
    // The plain form: no previous or new state.
    NetworkStateStream(BitStream& stream, bool reading) : bitStream(stream), isReading(reading) {}

    void SerializeFloat(float& value, float maxDelta)
    {
        if (!newState)
            return SerializePlain32(value);
        float previous = 0.0f;
        TakePrevious(&previous, 4);
        if (isReading)
            ReadChanged32(value, previous);
        // Within the delta the remembered state stays at the last value sent, so small changes
        // cannot pile up unsent beyond it.
        else if (std::fabs(value - previous) <= maxDelta)
        {
            bitStream.Write0();
            AppendState(&previous, 4);
            return;
        }
        else
            WriteChanged32(value);
        AppendState(&value, 4);
    }

    void SerializeInt(int32_t& value)
    {
        if (!newState)
            return SerializePlain32(value);
        int32_t previous = 0;
        TakePrevious(&previous, 4);
        if (isReading)
            ReadChanged32(value, previous);
        else if (value == previous)
            bitStream.Write0();
        else
            WriteChanged32(value);
        AppendState(&value, 4);
    }

    // One bit, with or without delta; the state keeps one byte, 0 or 1.
    void SerializeBool(bool& value)
    {
        uint8_t previous = 0;
        if (newState)
            TakePrevious(&previous, 1);
        if (isReading)
        {
            if (bitStream.GetNumberOfUnreadBits() == 0)
                noError = false;
            else
                value = bitStream.ReadBit();
        }
        else
        {
            if (value)
                bitStream.Write1();
            else
                bitStream.Write0();
            if (!newState || uint8_t(value) != previous)
                dataWritten = true;
        }
        if (newState)
        {
            const uint8_t stored = value ? 1 : 0;
            AppendState(&stored, 1);
        }
    }

    void SerializeChar(char& value)
    {
        if (!newState)
        {
            if (isReading)
                noError &= bitStream.ReadBits(reinterpret_cast<uint8_t*>(&value), 8);
            else
            {
                bitStream.WriteBits(reinterpret_cast<const uint8_t*>(&value), 8);
                dataWritten = true;
            }
            return;
        }
        char previous = 0;
        TakePrevious(&previous, 1);
        if (isReading)
        {
            if (!ReadChangedBit())
                value = previous;
            else if (!bitStream.ReadBits(reinterpret_cast<uint8_t*>(&value), 8))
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
            bitStream.WriteBits(reinterpret_cast<const uint8_t*>(&value), 8);
            dataWritten = true;
        }
        AppendState(&value, 1);
    }

    void SerializeVector3(Vector3f& value, float maxDelta)
    {
        SerializeFloat(value.x, maxDelta);
        SerializeFloat(value.y, maxDelta);
        SerializeFloat(value.z, maxDelta);
    }

    void SerializeQuaternion(Quaternionf& value, float maxDelta)
    {
        SerializeFloat(value.x, maxDelta);
        SerializeFloat(value.y, maxDelta);
        SerializeFloat(value.z, maxDelta);
        SerializeFloat(value.w, maxDelta);
    }

    void SerializeViewID(NetworkViewID& value);

    // `length` bytes of buffer, through the kit's byte write and read; the caller carries the
    // length (remote procedure calls send it as an int first). That length comes from the peer,
    // so a length beyond the buffer's capacity (or below 0) is refused: noError clears and
    // nothing is read or written.
    void SerializeString(char* buffer, int32_t& length, int32_t capacity);

    BitStream& bitStream;
    int32_t readPosition = 0;
    const uint8_t* previousState = nullptr;
    int32_t previousStateSize = 0;
    dynamic_array<uint8_t>* newState = nullptr;
    int32_t newStatePosition = 0;
    bool dataWritten = false;
    bool isReading;
    bool noError = true;

private:
    // The next previous value (0 beyond the end); the position advances all the same. The size is
    // 0 without a previous state, and the position only grows from 0.
    void TakePrevious(void* value, int32_t size)
    {
        if (int64_t(readPosition) + size <= previousStateSize)
            memcpy(value, previousState + readPosition, size_t(size));
        else
            memset(value, 0, size_t(size));
        readPosition += size;
    }

    void AppendState(const void* value, int32_t size)
    {
        const uint64_t needed = uint64_t(newStatePosition) + uint64_t(size);
        if (needed > newState->capacity())
            newState->reserve(needed > 2 * newState->capacity() ? needed : 2 * newState->capacity());
        newState->resize_uninitialized(needed);
        memcpy(newState->data() + newStatePosition, value, size_t(size));
        newStatePosition += size;
    }

    // Four bytes in network (big-endian) order.
    template<typename T>
    void Write32(const T& value)
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        if (BitStream::DoEndianSwap())
            bits = __builtin_bswap32(bits);
        bitStream.WriteBits(reinterpret_cast<const uint8_t*>(&bits), 32);
    }
    template<typename T>
    bool Read32(T& value)
    {
        uint32_t bits;
        if (!bitStream.ReadBits(reinterpret_cast<uint8_t*>(&bits), 32))
            return false;
        if (BitStream::DoEndianSwap())
            bits = __builtin_bswap32(bits);
        memcpy(&value, &bits, 4);
        return true;
    }

    template<typename T>
    void SerializePlain32(T& value)
    {
        if (isReading)
            noError &= Read32(value);
        else
        {
            Write32(value);
            dataWritten = true;
        }
    }

    // The changed bit of a delta read; none left clears noError and counts as unchanged.
    bool ReadChangedBit()
    {
        if (bitStream.GetNumberOfUnreadBits() == 0)
        {
            noError = false;
            return false;
        }
        return bitStream.ReadBit();
    }

    template<typename T>
    void ReadChanged32(T& value, const T& previous)
    {
        if (!ReadChangedBit())
            value = previous;
        else if (!Read32(value))
        {
            noError = false;
            value = previous;
        }
    }

    template<typename T>
    void WriteChanged32(const T& value)
    {
        bitStream.Write1();
        Write32(value);
        dataWritten = true;
    }
};
