// The bytes of one fuzz input read as a script: one byte, or a three-byte number, at a time;
// past the end everything reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzInput
{
    const uint8_t* data;
    size_t size;
    uint8_t Byte() { return size ? (--size, *data++) : 0; }
    // Little-endian, read in order whatever the compiler's evaluation order.
    uint32_t Number()
    {
        uint32_t low = Byte();
        uint32_t middle = Byte();
        return low | (middle << 8) | (uint32_t(Byte()) << 16);
    }
};
