// AllocationOwnershipMap: the four-level granule bitmap behind Contains.
#include "Runtime/Foundation/Memory/AllocationOwnershipMap.h"

#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
inline uint32_t UpperBits(uintptr_t a) { return uint32_t(uint64_t(a) >> 32); }
inline uint32_t Level1Index(uintptr_t a) { return uint32_t(a >> 25) & 127; }
inline uint32_t Level2Index(uintptr_t a) { return uint32_t(a >> 18) & 127; }
inline uint32_t Level3Index(uintptr_t a) { return uint32_t(a >> 13) & 31; }
inline uint32_t LeafWord(uintptr_t a) { return uint32_t(a >> 9) & 15; }
inline uint64_t LeafBit(uintptr_t a) { return uint64_t(1) << (uint32_t(a >> 4) & 31); }
}

AllocationOwnershipMap::~AllocationOwnershipMap()
{
    auto freeRegion = [](Level1* l1) {
        if (!l1)
            return;
        for (Level2* l2 : l1->entries)
        {
            if (!l2)
                continue;
            for (Level3* l3 : l2->entries)
            {
                if (!l3)
                    continue;
                for (Leaf* leaf : l3->entries)
                    free(leaf);
                free(l3);
            }
            free(l2);
        }
        free(l1);
    };
    for (Region& region : m_Regions)
        freeRegion(region.table);

    while (ExtraRegion* extra = m_ExtraRegions)
    {
        m_ExtraRegions = extra->next;
        freeRegion(extra->table);
        free(extra);
    }
}

void* AllocationOwnershipMap::AllocateTable(uint64_t bytes)
{
    void* table = calloc(1, bytes);
    if (table)
        m_BookKeepingBytes += bytes;
    return table;
}

AllocationOwnershipMap::Level1* AllocationOwnershipMap::FindLevel1Slow(uint32_t upperBits) const
{
    if (upperBits == 0)
        return __atomic_load_n(&m_Regions[0].table, __ATOMIC_ACQUIRE);
    for (int32_t i = 1; i < kRegionSlots; ++i)
    {
        Level1* table = __atomic_load_n(&m_Regions[i].table, __ATOMIC_ACQUIRE);
        if (table && m_Regions[i].upperBits == upperBits)
            return table;
    }
    for (ExtraRegion* extra = __atomic_load_n(&m_ExtraRegions, __ATOMIC_ACQUIRE); extra; extra = extra->next)
        if (extra->upperBits == upperBits)
            return extra->table;
    return nullptr;
}

// Runs under the owner's lock; slots never change once their table is set, so readers may use
// whichever slot they see.
void AllocationOwnershipMap::PublishHotRegion(uint32_t upperBits)
{
    const Region* hot = __atomic_load_n(&m_HotRegion, __ATOMIC_RELAXED);
    if (hot && hot->upperBits == upperBits)
        return;
    for (const Region& region : m_Regions)
    {
        if (region.table && region.upperBits == upperBits)
        {
            __atomic_store_n(&m_HotRegion, &region, __ATOMIC_RELEASE);
            return;
        }
    }
}

AllocationOwnershipMap::Level1* AllocationOwnershipMap::FindOrCreateLevel1(uint32_t upperBits, bool& extraRegion)
{
    Level1* found = FindLevel1(upperBits);
    if (found)
    {
        PublishHotRegion(upperBits);
        return found;
    }
    Region* slot = nullptr;
    if (upperBits == 0)
        slot = &m_Regions[0];
    else
    {
        for (int32_t i = 1; i < kRegionSlots && !slot; ++i)
            if (!m_Regions[i].table)
                slot = &m_Regions[i];
    }
    Level1* table = static_cast<Level1*>(AllocateTable(sizeof(Level1)));
    if (!table)
        return nullptr;
    if (slot)
    {
        slot->upperBits = upperBits;
        __atomic_store_n(&slot->table, table, __ATOMIC_RELEASE);
        PublishHotRegion(upperBits);
        return table;
    }
    ExtraRegion* extra = static_cast<ExtraRegion*>(malloc(sizeof(ExtraRegion)));
    if (!extra)
    {
        free(table);
        m_BookKeepingBytes -= sizeof(Level1);
        return nullptr;
    }
    extra->upperBits = upperBits;
    extra->table = table;
    extra->next = m_ExtraRegions;
    __atomic_store_n(&m_ExtraRegions, extra, __ATOMIC_RELEASE);
    extraRegion = true;
    return table;
}

AllocationOwnershipMap::SetResult AllocationOwnershipMap::Set(const void* pointer)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    bool extraRegion = false;
    Level1* l1 = FindOrCreateLevel1(UpperBits(a), extraRegion);
    if (!l1)
        return kSetFailed;
    Level2*& l2 = l1->entries[Level1Index(a)];
    if (!l2)
    {
        Level2* table = static_cast<Level2*>(AllocateTable(sizeof(Level2)));
        if (!table)
            return kSetFailed;
        __atomic_store_n(&l2, table, __ATOMIC_RELEASE);
        ++l1->count;
    }
    Level3*& l3 = l2->entries[Level2Index(a)];
    if (!l3)
    {
        Level3* table = static_cast<Level3*>(AllocateTable(sizeof(Level3)));
        if (!table)
            return kSetFailed;
        __atomic_store_n(&l3, table, __ATOMIC_RELEASE);
        ++l2->count;
    }
    Leaf*& leaf = l3->entries[Level3Index(a)];
    if (!leaf)
    {
        Leaf* table = static_cast<Leaf*>(AllocateTable(sizeof(Leaf)));
        if (!table)
            return kSetFailed;
        __atomic_store_n(&leaf, table, __ATOMIC_RELEASE);
        ++l3->count;
    }
    uint64_t& word = leaf->words[LeafWord(a)];
    uint64_t bit = LeafBit(a);
    if (!(word & bit))
    {
        __atomic_store_n(&word, word | bit, __ATOMIC_RELAXED);
        ++leaf->count;
    }
    return extraRegion ? kSetNewExtraRegion : kSetOk;
}

void AllocationOwnershipMap::Clear(const void* pointer)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    Level1* l1 = FindLevel1(UpperBits(a));
    Level2* l2 = l1 ? l1->entries[Level1Index(a)] : nullptr;
    Level3* l3 = l2 ? l2->entries[Level2Index(a)] : nullptr;
    Leaf* leaf = l3 ? l3->entries[Level3Index(a)] : nullptr;
    if (!leaf)
        return;
    uint64_t& word = leaf->words[LeafWord(a)];
    uint64_t bit = LeafBit(a);
    if (!(word & bit))
        return;
    __atomic_store_n(&word, word & ~bit, __ATOMIC_RELAXED);
    --leaf->count;
}

bool AllocationOwnershipMap::AcceptSetResult(SetResult result)
{
    if (result == kSetNewExtraRegion)
        ErrorString("Using memoryadresses from more that 16GB of memory");
    return result != kSetFailed;
}
