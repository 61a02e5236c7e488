// Utilities: the two published Murmur hashes the engine keys data with (script-class cache,
// shader property blocks, particle collision cache).
#pragma once

#include <cstdint>

uint64_t MurmurHash64A(const void* data, uint32_t length, uint64_t seed);
// The incremental variant of MurmurHash2; shader property blocks use seed 0x9747b28c.
uint32_t MurmurHash2A(const void* data, uint32_t length, uint32_t seed);
