// Utilities: SpookyHash version 2 (128-bit form and its 64- and 32-bit cuts), used by cloud
// analytics, global illumination and the particle collision cache.
#pragma once

#include <cstddef>
#include <cstdint>

// hash1 and hash2 are the seeds on entry and receive the two words of the hash.
void SpookyHash128(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2);
uint64_t SpookyHash64(const void* data, size_t length, uint64_t seed);
uint32_t SpookyHash32(const void* data, size_t length, uint32_t seed);

// Inputs below this size take the short path; longer ones run the 12-word state.
constexpr size_t kSpookyShortLimit = 192;

// The two paths on their own, for any length; SpookyHash128 picks one by kSpookyShortLimit.
void SpookyHashShort(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2);
void SpookyHashLong(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2);
