// InstanceIDMap: the one process-wide map from instance identifier to live object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <functional>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Memory/MemoryManager.h"

class Object;

// Robert Jenkins' 32-bit integer mix; the map masks it by its bucket count.
struct InstanceIDHash
{
    size_t operator()(int32_t instanceID) const
    {
        uint32_t a = uint32_t(instanceID);
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

enum
{
    kInstanceIDMapEmptyKey = -1,
    kInstanceIDMapDeletedKey = -2,
    kInstanceIDMapInitialBuckets = 0x20000,
    // The library's constructor takes an item count and keeps the table at most half full.
    kInstanceIDMapInitialItems = kInstanceIDMapInitialBuckets / 4,
};

// The hash table library wants the pre-C++11 allocator interface in full.
template<class T>
class InstanceIDMapAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    template<class U>
    struct rebind
    {
        typedef InstanceIDMapAllocator<U> other;
    };

    InstanceIDMapAllocator() {}
    template<class U>
    InstanceIDMapAllocator(const InstanceIDMapAllocator<U>&) {}

    pointer address(reference value) const { return &value; }
    const_pointer address(const_reference value) const { return &value; }
    pointer allocate(size_type count, const void* = nullptr)
    {
        return static_cast<pointer>(AllocateWithLabel(count * sizeof(T), 16, MemoryLabel::STL, 0, "", __LINE__));
    }
    void deallocate(pointer memory, size_type) { FreeWithLabel(memory, MemoryLabel::STL); }
    size_type max_size() const { return size_type(-1) / sizeof(T); }
    void construct(pointer where, const T& value) { new (where) T(value); }
    void destroy(pointer where) { where->~T(); }

    template<class U>
    bool operator==(const InstanceIDMapAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const InstanceIDMapAllocator<U>&) const { return false; }
};

typedef google::dense_hash_map<int32_t, Object*, InstanceIDHash, std::equal_to<int32_t>,
                               InstanceIDMapAllocator<std::pair<const int32_t, Object*>>>
    InstanceIDMap;

// The map, or null before static set-up. Main-thread readers take no lock; every writer and the
// loading thread hold the object-creation lock.
extern InstanceIDMap* g_InstanceIDMap;
inline InstanceIDMap* GetInstanceIDMap()
{
    return g_InstanceIDMap;
}
// Static set-up and clean-up of the map (through CreateObjectRegistry / DestroyObjectRegistry).
void CreateInstanceIDMap();
void DestroyInstanceIDMap();

// Room for count more objects in one step, before a burst of registrations whose size is known:
// the library shrinks the map on the first insert after erases, and without this the burst would
// regrow it through every doubling. The caller holds the object-creation lock. A count of 0 does
// nothing (the library would take a request for 0 as leave to shrink).
inline void ReserveInstanceIDMap(InstanceIDMap* map, size_t count)
{
    if (count != 0)
        map->resize(map->size() + count);
}

// Where the identifier's probe starts, for a prefetch before an insert or lookup; main thread, no
// lock (the main thread is the map's only writer). The caller prefetches: the compiler drops a call
// to a function whose only effect is a prefetch.
inline const void* InstanceIDMapHomeBucket(const InstanceIDMap* map, int32_t instanceID)
{
    const size_t buckets = map->bucket_count();
    return buckets == 0 ? nullptr : &*map->begin(InstanceIDHash()(instanceID) & (buckets - 1));
}

// Main-thread lookup without the lock; null when absent or before set-up.
inline Object* FindObjectInInstanceIDMap(InstanceIDMap* map, int32_t instanceID)
{
    InstanceIDMap::const_iterator found = map->find(instanceID);
    return found == map->end() ? nullptr : found->second;
}
