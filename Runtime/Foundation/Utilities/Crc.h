// Utilities: the engine CRC, the checksum every stored or compared CRC of the engine uses.
// Its table is the most-significant-bit-first table of 0x04C11DB7 driven by the reflected
// (least-significant-bit-first) update, so it differs from the common CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint32_t CrcInit() { return 0xFFFFFFFFu; }
uint32_t CrcUpdate(uint32_t crc, const void* data, size_t length);
inline uint32_t CrcFinalize(uint32_t crc) { return ~crc; }

// The 256-entry table; entry i is the remainder of (i << 24) by the polynomial.
const uint32_t* GetCrcTable();
