// MemoryPoisoning: in address-sanitizer builds, the engine's own arenas mark the bytes they hold
// but have not handed out, so the sanitizer reports reads and writes there as it would on the
// system heap. Everywhere else these are empty.
#pragma once

#include <cstddef>

#if defined(VELTO_SANITIZER_BUILD)
#if defined(__SANITIZE_ADDRESS__)
#define VELTO_POISON_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTO_POISON_MEMORY 1
#endif
#endif
#endif

#if defined(VELTO_POISON_MEMORY)
#include <sanitizer/asan_interface.h>

inline void PoisonMemory(const void* begin, size_t bytes) { __asan_poison_memory_region(begin, bytes); }
inline void UnpoisonMemory(const void* begin, size_t bytes) { __asan_unpoison_memory_region(begin, bytes); }
inline bool IsMemoryPoisoned(const void* address) { return __asan_address_is_poisoned(address) != 0; }
constexpr bool kMemoryPoisoning = true;
#else
inline void PoisonMemory(const void*, size_t) {}
inline void UnpoisonMemory(const void*, size_t) {}
inline bool IsMemoryPoisoned(const void*) { return false; }
constexpr bool kMemoryPoisoning = false;
#endif
