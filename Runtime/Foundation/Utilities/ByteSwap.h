// Byte order: the one way every reader of data stored in the other byte order reverses values.
#pragma once

#include <cstdint>
#include <cstring>

// Reverses the bytes of a value of 2, 4 or 8 bytes in place; single bytes stay as they are.
// Works on any trivially copyable type of those widths (integers, floats, enumerations).
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                  "only values of 1, 2, 4 or 8 bytes have a byte order");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        memcpy(&value, &v, 8);
    }
}

// The value with its bytes reversed.
template<class T>
inline T SwappedEndianBytes(T value)
{
    SwapEndianBytes(value);
    return value;
}
