// AllocationOwnershipMap: the four-level granule bitmap behind Contains.
#include "Runtime/Foundation/Memory/AllocationOwnershipMap.h"

#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Records pointers as bits in a sparse tree keyed by address. The upper 32 bits select a region,
// and successive slices of the lower 32 select tables down to a leaf bit. Set creates missing
// tables on the way down, while Clear stops at the first gap. Tables stay in place until the
// destructor, which lets lookups walk them without a lock. The owner passes Set's result to
// AcceptSetResult, after releasing its own locks, to log and learn whether recording worked.
inline uint32_t UpperBits(uintptr_t a) { return uint32_t(uint64_t(a) >> 32); }
// For address 0x123456780 the upper bits are 1, then the indices are 17, 81 and 11, leaf word 3
// and bit 24. TestBelow repeats these shifts inline, so both places must change together.
inline uint32_t Level1Index(uintptr_t a) { return uint32_t(a >> 25) & 127; }
inline uint32_t Level2Index(uintptr_t a) { return uint32_t(a >> 18) & 127; }
inline uint32_t Level3Index(uintptr_t a) { return uint32_t(a >> 13) & 31; }
inline uint32_t LeafWord(uintptr_t a) { return uint32_t(a >> 9) & 15; }
// Each leaf word uses 32 bits, one per 16 bytes; 16 words therefore cover the 8 KiB that one level
// 3 entry spans.
inline uint64_t LeafBit(uintptr_t a) { return uint64_t(1) << (uint32_t(a >> 4) & 31); }
}

// Frees children before the table that points to them. It takes no lock, so no other thread may
// still be using the map.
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
        // The link is read before the node is freed.
        m_ExtraRegions = extra->next;
        freeRegion(extra->table);
        free(extra);
    }
}

void* AllocationOwnershipMap::AllocateTable(uint64_t bytes)
{
    // Zeroed memory is already a valid empty table: null entries, clear bits and a count of 0.
    void* table = calloc(1, bytes);
    if (table)
        __atomic_add_fetch(&m_BookKeepingBytes, bytes, __ATOMIC_RELAXED);
    return table;
}

void AllocationOwnershipMap::FreeTable(void* table, uint64_t bytes)
{
    free(table);
    __atomic_sub_fetch(&m_BookKeepingBytes, bytes, __ATOMIC_RELAXED);
}

template<typename Table>
Table* AllocationOwnershipMap::InstallTable(Table** entry, uint64_t* parentCount)
{
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the table's zeroed contents.
    Table* table = __atomic_load_n(entry, __ATOMIC_ACQUIRE);
    if (table)
        return table;
    Table* fresh = static_cast<Table*>(AllocateTable(sizeof(Table)));
    if (!fresh)
        return nullptr;
    Table* expected = nullptr;
    // Of several racing threads one succeeds, and only that one raises the parent's count. On
    // failure the exchange writes the winner's pointer into expected.
    if (__atomic_compare_exchange_n(entry, &expected, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    {
        __atomic_add_fetch(parentCount, 1, __ATOMIC_RELAXED);
        return fresh;
    }
    // Another thread installed one first: use theirs.
    FreeTable(fresh, sizeof(Table));
    return expected;
}

AllocationOwnershipMap::Level1* AllocationOwnershipMap::FindLevel1Slow(uint32_t upperBits) const
{
    // Slot 0 is reserved for upper bits 0, the value that unclaimed slots also hold, so the search
    // below can start at 1.
    if (upperBits == 0)
        return __atomic_load_n(&m_Regions[0].table, __ATOMIC_ACQUIRE);
    for (int32_t i = 1; i < kRegionSlots; ++i)
    {
        Level1* table = __atomic_load_n(&m_Regions[i].table, __ATOMIC_ACQUIRE);
        // The table is checked first: upperBits is meaningful only once the table pointer is
        // visible.
        if (table && m_Regions[i].upperBits == upperBits)
            return table;
    }
    for (ExtraRegion* extra = __atomic_load_n(&m_ExtraRegions, __ATOMIC_ACQUIRE); extra; extra = extra->next)
        if (extra->upperBits == upperBits)
            return extra->table;
    return nullptr;
}

int32_t AllocationOwnershipMap::GetExtraRegionCount() const
{
    int32_t count = 0;
    // The list only grows at its head, so this walk counts the nodes present when it started.
    for (ExtraRegion* extra = __atomic_load_n(&m_ExtraRegions, __ATOMIC_ACQUIRE); extra; extra = extra->next)
        ++count;
    return count;
}

// Slots never change once their table is set, so readers may use whichever slot they see; a
// racing publish only picks which valid slot is hot.
void AllocationOwnershipMap::PublishHotRegion(uint32_t upperBits)
{
    const Region* hot = __atomic_load_n(&m_HotRegion, __ATOMIC_RELAXED);
    if (hot && hot->upperBits == upperBits)
        return;
    // Only fixed slots can become hot; pointers in extra regions go through FindLevel1Slow.
    for (const Region& region : m_Regions)
    {
        if (__atomic_load_n(&region.table, __ATOMIC_ACQUIRE) && region.upperBits == upperBits)
        {
            __atomic_store_n(&m_HotRegion, &region, __ATOMIC_RELEASE);
            return;
        }
    }
}

AllocationOwnershipMap::Level1* AllocationOwnershipMap::FindOrCreateLevel1(uint32_t upperBits, bool& extraRegion)
{
    // The hot region moves only when a region is claimed: threads whose heaps lie in different
    // regions would otherwise rewrite it on every new block.
    Level1* found = FindLevel1(upperBits);
    if (found)
        return found;
    // Serialises claims, so two threads cannot give the same upper bits two separate tables.
    AllocatorSpinLock::AutoLock lock(m_RegionLock);
    // Another thread may have claimed the region while this one waited.
    found = FindLevel1Slow(upperBits);
    if (found)
        return found;
    // Stays null when the region is not 0 and slots 1 to 4 are all taken, which sends the claim to
    // the extra list.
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
        // Must come before the release store of the table, since readers trust upperBits as soon
        // as they see a table.
        slot->upperBits = upperBits;
        __atomic_store_n(&slot->table, table, __ATOMIC_RELEASE);
        PublishHotRegion(upperBits);
        return table;
    }
    // Past the fixed slots the list grows as far as the heap's addresses need.
    ExtraRegion* extra = static_cast<ExtraRegion*>(malloc(sizeof(ExtraRegion)));
    if (!extra)
    {
        FreeTable(table, sizeof(Level1));
        return nullptr;
    }
    extra->upperBits = upperBits;
    extra->table = table;
    // The node is complete before the release store makes it the list head, so readers cannot meet
    // a half-filled one.
    extra->next = m_ExtraRegions;
    __atomic_store_n(&m_ExtraRegions, extra, __ATOMIC_RELEASE);
    // Set only for the call that adds the region; later pointers in the same region report kSetOk.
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
    // If a deeper table cannot be allocated, those installed so far stay linked and a later Set
    // reuses them.
    Level2* l2 = InstallTable(&l1->entries[Level1Index(a)], &l1->count);
    if (!l2)
        return kSetFailed;
    Level3* l3 = InstallTable(&l2->entries[Level2Index(a)], &l2->count);
    if (!l3)
        return kSetFailed;
    Leaf* leaf = InstallTable(&l3->entries[Level3Index(a)], &l3->count);
    if (!leaf)
        return kSetFailed;
    uint64_t bit = LeafBit(a);
    // fetch_or returns the old word, so recording the same pointer twice counts it once.
    if (!(__atomic_fetch_or(&leaf->words[LeafWord(a)], bit, __ATOMIC_RELAXED) & bit))
        __atomic_add_fetch(&leaf->count, 1, __ATOMIC_RELAXED);
    return extraRegion ? kSetNewExtraRegion : kSetOk;
}

void AllocationOwnershipMap::Clear(const void* pointer)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    Level1* l1 = FindLevel1(UpperBits(a));
    Level2* l2 = l1 ? __atomic_load_n(&l1->entries[Level1Index(a)], __ATOMIC_ACQUIRE) : nullptr;
    Level3* l3 = l2 ? __atomic_load_n(&l2->entries[Level2Index(a)], __ATOMIC_ACQUIRE) : nullptr;
    Leaf* leaf = l3 ? __atomic_load_n(&l3->entries[Level3Index(a)], __ATOMIC_ACQUIRE) : nullptr;
    // A missing table on the path means the pointer was not recorded, so there is nothing to
    // clear.
    if (!leaf)
        return;
    uint64_t bit = LeafBit(a);
    // The count drops only if the bit was set, so a repeated Clear leaves it unchanged. An emptied
    // leaf is kept for reuse.
    if (__atomic_fetch_and(&leaf->words[LeafWord(a)], ~bit, __ATOMIC_RELAXED) & bit)
        __atomic_sub_fetch(&leaf->count, 1, __ATOMIC_RELAXED);
}

#if !defined(VELTO_SANITIZER_BUILD)
namespace
{
// Set while this thread writes a region log line: a hook that allocates may reach another map.
thread_local bool t_WritingRegionLog = false;
}
#endif

bool AllocationOwnershipMap::AcceptSetResult(SetResult result)
{
    // The thread flag is tested before the exchange, so a call made while logging does not use up
    // this map's single log line.
    if (result == kSetNewExtraRegion)
    {
#if !defined(VELTO_SANITIZER_BUILD)
        // A sanitizer's own heap spreads its size classes over many regions by design, so the
        // line would only be noise there.
        if (!t_WritingRegionLog && !__atomic_exchange_n(&m_ExtraRegionLogged, true, __ATOMIC_RELAXED))
        {
            t_WritingRegionLog = true;
            ErrorString("Using memoryadresses from more that 16GB of memory");
            t_WritingRegionLog = false;
        }
#endif
    }
    // A new extra region still counts as success; only a failed table allocation gives false.
    return result != kSetFailed;
}
