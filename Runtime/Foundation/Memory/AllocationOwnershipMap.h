// AllocationOwnershipMap: one bit per 16-byte granule of address space, so an allocator can say
// whether it owns any pointer with a few table lookups. No operation takes a lock: bits change by
// atomic or/and, new tables are installed by compare-and-swap, and tables are only ever added
// (an emptied leaf stays where it is), so a reader always walks tables that map the address it
// asks about. Only claiming a new 4 GiB region takes a short spin lock.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/AllocatorSpinLock.h"

class AllocationOwnershipMap
{
public:
    AllocationOwnershipMap() = default;
    ~AllocationOwnershipMap();

    AllocationOwnershipMap(const AllocationOwnershipMap&) = delete;
    AllocationOwnershipMap& operator=(const AllocationOwnershipMap&) = delete;

    enum SetResult
    {
        kSetOk,
        // The pointer lies in a new 4 GiB region past the fixed slots; the owner hands this to
        // AcceptSetResult once it holds no lock, since logging may allocate.
        kSetNewExtraRegion,
        // A table could not be had from the system heap.
        kSetFailed,
    };
    SetResult Set(const void* pointer);
    // What the owner does with Set's result, holding no lock: the first extra region of the map
    // is logged (once per map, and never from inside another of this thread's region logs), and
    // the answer is false when the pointer could not be recorded.
    bool AcceptSetResult(SetResult result);
    void Clear(const void* pointer);
    bool Test(const void* pointer) const;
    // Test without any call: 1 or 0, or -1 when the pointer lies outside the region most recently
    // given a table (Test then has the answer).
    int32_t TestInHotRegion(const void* pointer) const;

    // Bytes spent on tables.
    uint64_t GetBookKeepingBytes() const { return __atomic_load_n(&m_BookKeepingBytes, __ATOMIC_RELAXED); }
    // Regions past the fixed slots in use.
    int32_t GetExtraRegionCount() const;

    enum
    {
        kRegionSlots = 5,
        kLevel1Entries = 128,
        kLevel2Entries = 128,
        kLevel3Entries = 32,
        kLeafWords = 16,
    };

private:
    // Every table keeps its live-entry count after the entries (sizes as the tables are laid out).
    struct Leaf
    {
        uint64_t words[kLeafWords];
        uint64_t count;
    };
    struct Level3
    {
        Leaf* entries[kLevel3Entries];
        uint64_t count;
    };
    struct Level2
    {
        Level3* entries[kLevel2Entries];
        uint64_t count;
    };
    struct Level1
    {
        Level2* entries[kLevel1Entries];
        uint64_t count;
    };
    struct Region
    {
        uint32_t upperBits;
        Level1* table;
    };

    Level1* FindLevel1(uint32_t upperBits) const;
    Level1* FindLevel1Slow(uint32_t upperBits) const;
    static bool TestBelow(const Level1* l1, uintptr_t a);
    void PublishHotRegion(uint32_t upperBits);
    Level1* FindOrCreateLevel1(uint32_t upperBits, bool& extraRegion);
    Leaf* FindLeaf(uintptr_t address) const;
    void* AllocateTable(uint64_t bytes);
    void FreeTable(void* table, uint64_t bytes);
    // Installs a fresh table in an empty entry, or answers the one another thread put there first.
    template<typename Table>
    Table* InstallTable(Table** entry, uint64_t* parentCount);

    // Regions past the fixed slots: rare, kept in a list that only grows, so readers need no lock.
    struct ExtraRegion
    {
        uint32_t upperBits;
        Level1* table;
        ExtraRegion* next;
    };

    Region m_Regions[kRegionSlots] = {};
    // The fixed slot the last new table went into; published after the slot's fields.
    const Region* m_HotRegion = nullptr;
    ExtraRegion* m_ExtraRegions = nullptr;
    uint64_t m_BookKeepingBytes = 0;
    // Guards claiming a region slot or adding an extra region (rare); nothing else locks.
    AllocatorSpinLock m_RegionLock;
    bool m_ExtraRegionLogged = false;
};

// Every free asks this, so the usual case (the pointer lies in the region of the latest new
// table) is answered inline.
inline AllocationOwnershipMap::Level1* AllocationOwnershipMap::FindLevel1(uint32_t upperBits) const
{
    const Region* hot = __atomic_load_n(&m_HotRegion, __ATOMIC_ACQUIRE);
    if (__builtin_expect(hot != nullptr && hot->upperBits == upperBits, 1))
        return hot->table;
    return FindLevel1Slow(upperBits);
}

inline bool AllocationOwnershipMap::TestBelow(const Level1* l1, uintptr_t a)
{
    if (!l1)
        return false;
    Level2* l2 = __atomic_load_n(&l1->entries[(a >> 25) & 127], __ATOMIC_ACQUIRE);
    if (!l2)
        return false;
    Level3* l3 = __atomic_load_n(&l2->entries[(a >> 18) & 127], __ATOMIC_ACQUIRE);
    if (!l3)
        return false;
    Leaf* leaf = __atomic_load_n(&l3->entries[(a >> 13) & 31], __ATOMIC_ACQUIRE);
    return leaf && (__atomic_load_n(&leaf->words[(a >> 9) & 15], __ATOMIC_RELAXED) & (uint64_t(1) << ((a >> 4) & 31))) != 0;
}

inline bool AllocationOwnershipMap::Test(const void* pointer) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    return TestBelow(FindLevel1(uint32_t(uint64_t(a) >> 32)), a);
}

inline int32_t AllocationOwnershipMap::TestInHotRegion(const void* pointer) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    const Region* hot = __atomic_load_n(&m_HotRegion, __ATOMIC_ACQUIRE);
    if (__builtin_expect(hot == nullptr || hot->upperBits != uint32_t(uint64_t(a) >> 32), 0))
        return -1;
    return TestBelow(hot->table, a) ? 1 : 0;
}
