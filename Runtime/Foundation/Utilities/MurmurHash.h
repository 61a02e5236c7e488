// Utilities: the published Murmur hashes the engine keys data with (script-class cache,
// shader property blocks, particle collision cache).
#pragma once

#include <cstdint>

uint64_t MurmurHash64A(const void* data, uint32_t length, uint64_t seed);
// The plain 32-bit MurmurHash2; the script-class cache keys its names with seed 0xD00DD00D.
uint32_t MurmurHash2(const void* data, uint32_t length, uint32_t seed);
// The incremental variant of MurmurHash2; shader property blocks use seed 0x9747b28c.
uint32_t MurmurHash2A(const void* data, uint32_t length, uint32_t seed);
