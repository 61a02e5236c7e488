// AllocationOwnershipMap: the four-level granule bitmap behind Contains.
#include "Runtime/Foundation/Memory/AllocationOwnershipMap.h"

#include <cstdlib>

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
    for (int32_t i = 0; i < m_ExtraRegionCount; ++i)
        freeRegion(m_ExtraRegions[i].table);
    free(m_ExtraRegions);
}

void* AllocationOwnershipMap::AllocateTable(uint64_t bytes)
{
    void* table = calloc(1, bytes);
    if (table)
        m_BookKeepingBytes += bytes;
    return table;
}

AllocationOwnershipMap::Level1* AllocationOwnershipMap::FindLevel1(uint32_t upperBits) const
{
    if (upperBits == 0)
        return m_Regions[0].table;
    for (int32_t i = 1; i < kRegionSlots; ++i)
        if (m_Regions[i].table && m_Regions[i].upperBits == upperBits)
            return m_Regions[i].table;
    for (int32_t i = 0; i < m_ExtraRegionCount; ++i)
        if (m_ExtraRegions[i].upperBits == upperBits)
            return m_ExtraRegions[i].table;
    return nullptr;
}

AllocationOwnershipMap::Level1* AllocationOwnershipMap::FindOrCreateLevel1(uint32_t upperBits, bool& extraRegion)
{
    Level1* found = FindLevel1(upperBits);
    if (found)
        return found;
    Region* slot = nullptr;
    if (upperBits == 0)
        slot = &m_Regions[0];
    else
    {
        for (int32_t i = 1; i < kRegionSlots && !slot; ++i)
            if (!m_Regions[i].table)
                slot = &m_Regions[i];
    }
    if (!slot)
    {
        Region* grown = static_cast<Region*>(realloc(m_ExtraRegions, sizeof(Region) * (m_ExtraRegionCount + 1)));
        if (!grown)
            return nullptr;
        m_ExtraRegions = grown;
        slot = &m_ExtraRegions[m_ExtraRegionCount];
        slot->table = nullptr;
        extraRegion = true;
    }
    Level1* table = static_cast<Level1*>(AllocateTable(sizeof(Level1)));
    if (!table)
        return nullptr;
    slot->upperBits = upperBits;
    slot->table = table;
    if (extraRegion)
        ++m_ExtraRegionCount;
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
        if (!(l2 = static_cast<Level2*>(AllocateTable(sizeof(Level2)))))
            return kSetFailed;
        ++l1->count;
    }
    Level3*& l3 = l2->entries[Level2Index(a)];
    if (!l3)
    {
        if (!(l3 = static_cast<Level3*>(AllocateTable(sizeof(Level3)))))
            return kSetFailed;
        ++l2->count;
    }
    Leaf*& leaf = l3->entries[Level3Index(a)];
    if (!leaf)
    {
        if (!(leaf = static_cast<Leaf*>(AllocateTable(sizeof(Leaf)))))
            return kSetFailed;
        ++l3->count;
    }
    uint64_t& word = leaf->words[LeafWord(a)];
    uint64_t bit = LeafBit(a);
    if (!(word & bit))
    {
        word |= bit;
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
    word &= ~bit;
    if (--leaf->count == 0)
    {
        l3->entries[Level3Index(a)] = nullptr;
        --l3->count;
        free(leaf);
        m_BookKeepingBytes -= sizeof(Leaf);
    }
}

bool AllocationOwnershipMap::Test(const void* pointer) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    Level1* l1 = FindLevel1(UpperBits(a));
    Level2* l2 = l1 ? l1->entries[Level1Index(a)] : nullptr;
    Level3* l3 = l2 ? l2->entries[Level2Index(a)] : nullptr;
    Leaf* leaf = l3 ? l3->entries[Level3Index(a)] : nullptr;
    return leaf && (leaf->words[LeafWord(a)] & LeafBit(a)) != 0;
}
