// Atomic operations of the engine: 32-bit counters, barriers, pointer exchange and the
// 128-bit {pointer, tag} compare-and-swap behind the lock-free stacks, queues and job groups.
#pragma once

#include <cstdint>

// Adds and answers the new value (full barrier).
inline int32_t AtomicAdd(volatile int32_t* value, int32_t amount)
{
    return __atomic_add_fetch(value, amount, __ATOMIC_SEQ_CST);
}

inline int32_t AtomicIncrement(volatile int32_t* value) { return AtomicAdd(value, 1); }
inline int32_t AtomicDecrement(volatile int32_t* value) { return AtomicAdd(value, -1); }

// Stores newValue when *value equals expected; answers whether it did (full barrier).
inline bool AtomicCompareExchange(volatile int32_t* value, int32_t newValue, int32_t expected)
{
    return __atomic_compare_exchange_n(value, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

inline int32_t AtomicLoad(const volatile int32_t* value) { return __atomic_load_n(value, __ATOMIC_ACQUIRE); }
inline int32_t AtomicLoadRelaxed(const volatile int32_t* value) { return __atomic_load_n(value, __ATOMIC_RELAXED); }
inline void AtomicStore(volatile int32_t* value, int32_t newValue) { __atomic_store_n(value, newValue, __ATOMIC_RELEASE); }

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer does not model fences; a read-modify-write on one shared word orders as well.
inline void AtomicMemoryBarrier()
{
    static int32_t s_BarrierWord;
    __atomic_fetch_add(&s_BarrierWord, 0, __ATOMIC_SEQ_CST);
}
#else
inline void AtomicMemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
#endif

template<typename T>
inline T* AtomicExchangePointer(T* volatile* pointer, T* newValue)
{
    return __atomic_exchange_n(pointer, newValue, __ATOMIC_ACQ_REL);
}

template<typename T>
inline T* AtomicLoadPointer(T* const volatile* pointer) { return __atomic_load_n(pointer, __ATOMIC_ACQUIRE); }

template<typename T>
inline void AtomicStorePointer(T* volatile* pointer, T* newValue) { __atomic_store_n(pointer, newValue, __ATOMIC_RELEASE); }

inline void* AtomicLoadWordRelaxed(void* const volatile* word) { return __atomic_load_n(word, __ATOMIC_RELAXED); }
inline void AtomicStoreWordRelaxed(void* volatile* word, void* value) { __atomic_store_n(word, value, __ATOMIC_RELAXED); }

// A pointer and a 64-bit tag that change together. The tag grows on every change, so a pointer
// that went away and came back does not compare equal.
struct alignas(16) AtomicTaggedPointer
{
    void* pointer;
    uint64_t tag;
};

// Reads both words. They may be torn under a concurrent change; the compare-and-swap that
// follows every read then fails and the caller reads again.
inline AtomicTaggedPointer AtomicLoadTagged(const volatile AtomicTaggedPointer* unit)
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer orders only accesses of the same size and address as the 128-bit
    // exchanges; read the unit the same way there.
    unsigned __int128 value = __sync_val_compare_and_swap((volatile unsigned __int128*)unit, 0, 0);
    return AtomicTaggedPointer{(void*)(uintptr_t)(uint64_t)value, (uint64_t)(value >> 64)};
#endif
    AtomicTaggedPointer result;
    result.tag = __atomic_load_n(&unit->tag, __ATOMIC_ACQUIRE);
    result.pointer = __atomic_load_n(&unit->pointer, __ATOMIC_ACQUIRE);
    return result;
}

// Replaces *unit by desired when it equals expected, both words at once; answers whether it did.
inline bool AtomicCompareExchangeTagged(volatile AtomicTaggedPointer* unit, AtomicTaggedPointer desired,
                                        AtomicTaggedPointer expected)
{
    unsigned __int128 want = ((unsigned __int128)expected.tag << 64) | (uint64_t)(uintptr_t)expected.pointer;
    unsigned __int128 put = ((unsigned __int128)desired.tag << 64) | (uint64_t)(uintptr_t)desired.pointer;
#if defined(__x86_64__) && defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
    // cmpxchg16b directly: std::atomic of 16 bytes would go through libatomic.
    return __sync_bool_compare_and_swap((volatile unsigned __int128*)unit, want, put);
#else
    return __atomic_compare_exchange_n((unsigned __int128*)unit, &want, put, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
#endif
}

// Replaces *unit unconditionally and answers the old value.
inline AtomicTaggedPointer AtomicExchangeTagged(volatile AtomicTaggedPointer* unit, AtomicTaggedPointer desired)
{
    for (;;)
    {
        AtomicTaggedPointer current = AtomicLoadTagged(unit);
        if (AtomicCompareExchangeTagged(unit, desired, current))
            return current;
    }
}
