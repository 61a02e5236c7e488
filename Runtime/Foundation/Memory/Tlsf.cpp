// Tlsf: the two-level segregated fit heap.
#include "Runtime/Foundation/Memory/Tlsf.h"

#include <cstdio>
#include <cstring>

namespace
{
// With these values first-level class 0 holds sizes below 256 in steps of 8, and classes 1 to 24
// each cover one power of two, from 256 up to just under 4 GiB, cut into 32 equal steps.
constexpr uint32_t kAlignSizeLog2 = 3;
constexpr uint64_t kAlignSize = uint64_t(1) << kAlignSizeLog2;
constexpr uint32_t kSlIndexCountLog2 = 5;
constexpr uint32_t kSlIndexCount = 1u << kSlIndexCountLog2;
constexpr uint32_t kFlIndexMax = 32;
constexpr uint32_t kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
constexpr uint32_t kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
constexpr uint64_t kSmallBlockSize = uint64_t(1) << kFlIndexShift;

// Sizes are multiples of 8, so the low bits of the size word are free to carry these flags. Read a
// size through BlockSizeOf, which masks them off.
constexpr uint64_t kBlockFreeBit = 1;
constexpr uint64_t kPrevFreeBit = 2;

// The previous-block pointer lies in the last word of the previous block and is valid only
// while that block is free; the free-list links lie in the payload of a free block.
struct BlockHeader
{
    BlockHeader* prevPhysical;
    uint64_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

// A used block costs only its size word, since its previous-block word is lent to the payload
// before it.
constexpr uint64_t kBlockHeaderOverhead = sizeof(uint64_t);
constexpr uint64_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(uint64_t);
// 24 bytes: a free payload must hold both list links and, in its last word, the next block's
// prevPhysical. Anything smaller would make them overlap.
constexpr uint64_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
constexpr uint64_t kBlockSizeMax = uint64_t(1) << kFlIndexMax;
constexpr uint64_t kPoolOverhead = 2 * kBlockHeaderOverhead;
}

// Sits at the start of the memory given to Create, with the pool right behind it. A second-level
// bit is set exactly while its list has blocks, and a first-level bit while its second-level word
// is not zero; the search trusts the bits and does not test the lists. Nothing here locks, so
// callers on several threads must take turns.
struct TlsfControl
{
    // Ends every free list in place of a null pointer, so linking and unlinking can write to
    // neighbours without a test.
    BlockHeader blockNull;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

namespace
{
inline int Ffs(uint32_t word) { return word ? __builtin_ctz(word) : -1; }
inline int Fls(uint64_t size) { return size ? 63 - __builtin_clzll(size) : -1; }

inline uint64_t BlockSizeOf(const BlockHeader* b) { return b->size & ~(kBlockFreeBit | kPrevFreeBit); }
inline void SetBlockSize(BlockHeader* b, uint64_t size) { b->size = size | (b->size & (kBlockFreeBit | kPrevFreeBit)); }
inline bool IsLast(const BlockHeader* b) { return BlockSizeOf(b) == 0; }
inline bool IsFree(const BlockHeader* b) { return (b->size & kBlockFreeBit) != 0; }
inline void SetFree(BlockHeader* b) { b->size |= kBlockFreeBit; }
inline void SetUsed(BlockHeader* b) { b->size &= ~kBlockFreeBit; }
inline bool IsPrevFree(const BlockHeader* b) { return (b->size & kPrevFreeBit) != 0; }
inline void SetPrevFree(BlockHeader* b) { b->size |= kPrevFreeBit; }
inline void SetPrevUsed(BlockHeader* b) { b->size &= ~kPrevFreeBit; }

inline BlockHeader* FromPointer(const void* p)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - kBlockStartOffset);
}
inline void* ToPointer(const BlockHeader* b)
{
    return const_cast<char*>(reinterpret_cast<const char*>(b)) + kBlockStartOffset;
}
inline BlockHeader* OffsetToBlock(const void* p, int64_t offset)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) + offset);
}
// Steps back one word from the payload's end, because the next header begins with the word it
// shares with this payload. For a payload at 0x1000 of size 104 the next header is at 0x1060 and
// its payload at 0x1070. The sentinel has no next block, so walks must stop there.
inline BlockHeader* NextBlock(const BlockHeader* b)
{
    return OffsetToBlock(ToPointer(b), int64_t(BlockSizeOf(b) - kBlockHeaderOverhead));
}
inline BlockHeader* LinkNext(BlockHeader* b)
{
    BlockHeader* next = NextBlock(b);
    next->prevPhysical = b;
    return next;
}
// Overwrites the last payload word with the back pointer, so the contents must no longer be
// needed. Both flags change together: the block's own and the copy its successor keeps for
// MergePrev.
inline void MarkAsFree(BlockHeader* b)
{
    BlockHeader* next = LinkNext(b);
    SetPrevFree(next);
    SetFree(b);
}
inline void MarkAsUsed(BlockHeader* b)
{
    BlockHeader* next = NextBlock(b);
    SetPrevUsed(next);
    SetUsed(b);
}

inline uint64_t AlignUp(uint64_t x, uint64_t align) { return (x + align - 1) / align * align; }
inline char* AlignPointer(char* p, uint64_t align)
{
    return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(p), align));
}

// 0 for sizes the heap can never serve.
inline uint64_t AdjustRequestSize(uint64_t size, uint64_t align)
{
    if (!size || size >= kBlockSizeMax)
        return 0;
    uint64_t aligned = AlignUp(size, align);
    if (aligned >= kBlockSizeMax)
        return 0;
    // Even a one-byte request gets 24 bytes, so that the block can hold its free-list links once
    // it is freed.
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

// Gives the class a free block is filed under. For 1000 the highest bit is 9, so sl = (1000 >> 4)
// ^ 32 = 30 and fl = 9 - 7 = 2, the class for 992 to 1007.
inline void MappingInsert(uint64_t size, int* fl, int* sl)
{
    if (size < kSmallBlockSize)
    {
        *fl = 0;
        *sl = int(size / (kSmallBlockSize / kSlIndexCount));
    }
    else
    {
        int f = Fls(size);
        *sl = int(size >> (f - int(kSlIndexCountLog2))) ^ int(kSlIndexCount);
        *fl = f - int(kFlIndexShift - 1);
    }
}

// Rounds up to the next class so that any block found there is large enough.
inline void MappingSearch(uint64_t size, int* fl, int* sl)
{
    // For 1000 this adds 15, and 1015 maps to sl 31, whose blocks have at least 1008 bytes.
    // Without it the search could return a 992-byte block from class 30. The price is that a free
    // block of exactly 1000 is passed over.
    if (size >= kSmallBlockSize)
        size += (uint64_t(1) << (Fls(size) - int(kSlIndexCountLog2))) - 1;
    MappingInsert(size, fl, sl);
}

// Finds a list in constant time: first the same first level at or above sl, then the lowest
// occupied list of a higher level. It updates fl and sl to the list used, which the caller needs
// to unlink the block.
BlockHeader* SearchSuitableBlock(TlsfControl* c, int* fl, int* sl)
{
    uint32_t slMap = c->slBitmap[*fl] & (~0u << *sl);
    if (!slMap)
    {
        uint32_t flMap = *fl + 1 < 32 ? c->flBitmap & (~0u << (*fl + 1)) : 0;
        if (!flMap)
            return nullptr;
        *fl = Ffs(flMap);
        slMap = c->slBitmap[*fl];
    }
    *sl = Ffs(slMap);
    return c->blocks[*fl][*sl];
}

void RemoveFreeBlock(TlsfControl* c, BlockHeader* b, int fl, int sl)
{
    BlockHeader* prev = b->prevFree;
    BlockHeader* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        // The list ran empty, so its bit must go, and the first-level bit with it if that was the
        // last list of the level.
        if (next == &c->blockNull)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (!c->slBitmap[fl])
                c->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(TlsfControl* c, BlockHeader* b, int fl, int sl)
{
    BlockHeader* current = c->blocks[fl][sl];
    b->nextFree = current;
    b->prevFree = &c->blockNull;
    current->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

// The class is worked out from the current size, so a block must leave its list before its size
// changes.
void BlockRemove(TlsfControl* c, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSizeOf(b), &fl, &sl);
    RemoveFreeBlock(c, b, fl, sl);
}

void BlockInsert(TlsfControl* c, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSizeOf(b), &fl, &sl);
    InsertFreeBlock(c, b, fl, sl);
}

// The rest must hold a size word and a minimum payload: 8 + 24 = 32 bytes beyond size. A smaller
// rest stays in the block as slack.
inline bool CanSplit(const BlockHeader* b, uint64_t size) { return BlockSizeOf(b) >= sizeof(BlockHeader) + size; }

// Cutting 104 bytes off a block of 1000 leaves a rest of 1000 - 104 - 8 = 888. The rest is marked
// free but is on no list yet, and callers must set its previous-free bit to match the front part.
BlockHeader* Split(BlockHeader* b, uint64_t size)
{
    BlockHeader* remaining = OffsetToBlock(ToPointer(b), int64_t(size - kBlockHeaderOverhead));
    uint64_t remainSize = BlockSizeOf(b) - (size + kBlockHeaderOverhead);
    // A plain store, since this word was payload until now and may hold old data that would read
    // as flags.
    remaining->size = remainSize;
    SetBlockSize(b, size);
    MarkAsFree(remaining);
    return remaining;
}

// Adding to the raw word keeps prev's flags, as the amount is a multiple of 8. The block after the
// pair must then point back to prev. Neither block may be on a free list here.
BlockHeader* Absorb(BlockHeader* prev, BlockHeader* b)
{
    prev->size += BlockSizeOf(b) + kBlockHeaderOverhead;
    LinkNext(prev);
    return prev;
}

BlockHeader* MergePrev(TlsfControl* c, BlockHeader* b)
{
    if (IsPrevFree(b))
    {
        BlockHeader* prev = b->prevPhysical;
        BlockRemove(c, prev);
        b = Absorb(prev, b);
    }
    return b;
}

BlockHeader* MergeNext(TlsfControl* c, BlockHeader* b)
{
    // At the pool's end this is the sentinel, which is marked used, so merging stops there.
    BlockHeader* next = NextBlock(b);
    if (IsFree(next))
    {
        BlockRemove(c, next);
        b = Absorb(b, next);
    }
    return b;
}

// Here b is off its list but still marked free, so the rest is linked back to it; the later
// MarkAsUsed clears that bit. The rest needs no merge, because a free block never has a free
// neighbour.
void TrimFree(TlsfControl* c, BlockHeader* b, uint64_t size)
{
    if (CanSplit(b, size))
    {
        BlockHeader* remaining = Split(b, size);
        LinkNext(b);
        SetPrevFree(remaining);
        BlockInsert(c, remaining);
    }
}

void TrimUsed(TlsfControl* c, BlockHeader* b, uint64_t size)
{
    if (CanSplit(b, size))
    {
        BlockHeader* remaining = Split(b, size);
        // The front part stays in use, so no back pointer is written: it would overwrite the last
        // 8 bytes of live payload.
        SetPrevUsed(remaining);
        // Unlike in TrimFree, the block behind may be free, and two free neighbours must not
        // remain.
        remaining = MergeNext(c, remaining);
        BlockInsert(c, remaining);
    }
}

// Cuts off the front so that the returned block's payload starts exactly size bytes further on.
// The front keeps size - 8 bytes, as the other 8 go to the new size word, and returns to the free
// lists.
BlockHeader* TrimFreeLeading(TlsfControl* c, BlockHeader* b, uint64_t size)
{
    BlockHeader* remaining = b;
    if (CanSplit(b, size))
    {
        remaining = Split(b, size - kBlockHeaderOverhead);
        SetPrevFree(remaining);
        LinkNext(b);
        BlockInsert(c, b);
    }
    return remaining;
}

BlockHeader* LocateFree(TlsfControl* c, uint64_t size)
{
    if (!size)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    // Rounding up can carry a size just under 4 GiB into first level 25, past the tables.
    if (fl >= int(kFlIndexCount))
        return nullptr;
    BlockHeader* b = SearchSuitableBlock(c, &fl, &sl);
    if (!b || b == &c->blockNull)
        return nullptr;
    RemoveFreeBlock(c, b, fl, sl);
    return b;
}

// Accepts null so that callers can pass on a failed search directly. Trimming comes first, because
// MarkAsUsed finds the successor through the final size.
void* PrepareUsed(TlsfControl* c, BlockHeader* b, uint64_t size)
{
    if (!b)
        return nullptr;
    TrimFree(c, b, size);
    MarkAsUsed(b);
    return ToPointer(b);
}

BlockHeader* FirstPoolBlock(TlsfControl* c)
{
    return OffsetToBlock(reinterpret_cast<char*>(c) + sizeof(TlsfControl), -int64_t(kBlockHeaderOverhead));
}
}

namespace Tlsf
{
uint64_t ControlSize() { return sizeof(TlsfControl); }
uint64_t MinimumCreateSize() { return sizeof(TlsfControl) + kPoolOverhead + kBlockSizeMin; }

TlsfHandle Create(void* memory, uint64_t bytes)
{
    if (bytes < MinimumCreateSize() || (reinterpret_cast<uintptr_t>(memory) % kAlignSize) != 0)
    {
        printf("tlsf_create: Pool size must be at least %d bytes.\n", int(MinimumCreateSize()));
        return nullptr;
    }
    TlsfControl* c = static_cast<TlsfControl*>(memory);
    c->blockNull.nextFree = &c->blockNull;
    c->blockNull.prevFree = &c->blockNull;
    c->flBitmap = 0;
    for (uint32_t i = 0; i < kFlIndexCount; ++i)
    {
        c->slBitmap[i] = 0;
        for (uint32_t j = 0; j < kSlIndexCount; ++j)
            c->blocks[i][j] = &c->blockNull;
    }

    uint64_t poolBytes = bytes - sizeof(TlsfControl);
    // The two words taken off are the first block's size word and the sentinel's.
    poolBytes = (poolBytes - kPoolOverhead) & ~(kAlignSize - 1);
    if (poolBytes > kBlockSizeMax)
        poolBytes = kBlockSizeMax & ~(kAlignSize - 1);
    // The first block's previous-block word would lie before the pool: it is never read,
    // since the previous-free bit stays clear.
    BlockHeader* b = FirstPoolBlock(c);
    b->size = poolBytes;
    SetFree(b);
    SetPrevUsed(b);
    BlockInsert(c, b);
    // Zero-sized sentinel ends the pool.
    BlockHeader* sentinel = LinkNext(b);
    sentinel->size = 0;
    SetUsed(sentinel);
    SetPrevFree(sentinel);
    return c;
}

// A size of zero, or one too large, becomes 0 in AdjustRequestSize, which LocateFree turns into
// null.
void* Malloc(TlsfHandle c, uint64_t size)
{
    uint64_t adjust = AdjustRequestSize(size, kAlignSize);
    return PrepareUsed(c, LocateFree(c, adjust), adjust);
}

void* Memalign(TlsfHandle c, uint64_t alignment, uint64_t size)
{
    if (alignment <= kAlignSize)
        return Malloc(c, size);
    uint64_t adjust = AdjustRequestSize(size, kAlignSize);
    if (!adjust)
        return nullptr;
    // Room for the worst gap: the alignment plus a free header before the aligned block.
    const uint64_t gapMinimum = sizeof(BlockHeader);
    uint64_t withGap = AdjustRequestSize(adjust + alignment + gapMinimum, alignment);
    if (!withGap)
        return nullptr;
    BlockHeader* b = LocateFree(c, withGap);
    if (!b)
        return nullptr;
    char* p = static_cast<char*>(ToPointer(b));
    char* aligned = AlignPointer(p, alignment);
    uint64_t gap = uint64_t(aligned - p);
    // A gap must be zero or at least 32 bytes, enough to become a free block of its own. With
    // alignment 64 and a gap of 24, the aligned address moves on by 64 and the gap becomes 88,
    // within the 64 + 32 bytes reserved above.
    if (gap && gap < gapMinimum)
    {
        uint64_t gapRemain = gapMinimum - gap;
        uint64_t offset = gapRemain > alignment ? gapRemain : alignment;
        aligned = AlignPointer(aligned + offset, alignment);
        gap = uint64_t(aligned - p);
    }
    if (gap)
        b = TrimFreeLeading(c, b, gap);
    return PrepareUsed(c, b, adjust);
}

// Freeing 104 bytes between free blocks of 200 and 888 gives one block of 200 + 104 + 888 + 16 =
// 1208. It is filed only after both merges, when its size and so its class are final.
void Free(TlsfHandle c, void* pointer)
{
    if (!pointer)
        return;
    BlockHeader* b = FromPointer(pointer);
    MarkAsFree(b);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    BlockInsert(c, b);
}

// Grows only into a free block right behind, and never moves the payload. On false the heap is
// unchanged and the caller must find another place. With 104 bytes and a free 200 behind, up to
// 312 fit. The pointer must not be null.
bool ResizeInPlace(TlsfHandle c, void* pointer, uint64_t size)
{
    BlockHeader* b = FromPointer(pointer);
    BlockHeader* next = NextBlock(b);
    uint64_t current = BlockSizeOf(b);
    uint64_t combined = current + BlockSizeOf(next) + kBlockHeaderOverhead;
    uint64_t adjust = AdjustRequestSize(size, kAlignSize);
    if (!adjust)
        return false;
    if (adjust > current && (!IsFree(next) || adjust > combined))
        return false;
    if (adjust > current)
    {
        MergeNext(c, b);
        // The block behind the absorbed one still has its previous-free bit set; this clears it.
        MarkAsUsed(b);
    }
    TrimUsed(c, b, adjust);
    return true;
}

// The usable size, which can exceed the request through rounding and slack.
uint64_t BlockSize(const void* pointer) { return pointer ? BlockSizeOf(FromPointer(pointer)) : 0; }

// Compares the bitmaps, lists and physical chain with each other and changes nothing. One fault
// may be counted several times, so only zero versus non-zero is exact.
int32_t Check(TlsfHandle c)
{
    int32_t faults = 0;
    for (uint32_t i = 0; i < kFlIndexCount; ++i)
    {
        for (uint32_t j = 0; j < kSlIndexCount; ++j)
        {
            bool flSet = (c->flBitmap & (1u << i)) != 0;
            bool slSet = (c->slBitmap[i] & (1u << j)) != 0;
            BlockHeader* b = c->blocks[i][j];
            if (!flSet && c->slBitmap[i])
                ++faults;
            if (!slSet)
            {
                if (b != &c->blockNull)
                    ++faults;
                continue;
            }
            if (b == &c->blockNull)
                ++faults;
            for (; b != &c->blockNull; b = b->nextFree)
            {
                int fl, sl;
                // A listed block must be free, have used neighbours on both sides, and be known as
                // free to its successor.
                if (!IsFree(b) || IsPrevFree(b) || IsFree(NextBlock(b)) || !IsPrevFree(NextBlock(b)) ||
                    BlockSizeOf(b) < kBlockSizeMin)
                    ++faults;
                MappingInsert(BlockSizeOf(b), &fl, &sl);
                if (fl != int(i) || sl != int(j))
                    ++faults;
            }
        }
    }
    // Physical walk: free bits of neighbours must agree.
    bool prevFree = false;
    for (BlockHeader* b = FirstPoolBlock(c); !IsLast(b); b = NextBlock(b))
    {
        if (IsPrevFree(b) != prevFree)
            ++faults;
        if (prevFree && IsFree(b))
            ++faults;
        prevFree = IsFree(b);
    }
    return faults;
}

// Visits blocks in address order. The walker must not allocate, free or resize in this heap, since
// the step to the next block reads b's size after the call.
void WalkPool(TlsfHandle c, Walker walker, void* user)
{
    for (BlockHeader* b = FirstPoolBlock(c); !IsLast(b); b = NextBlock(b))
        walker(ToPointer(b), BlockSizeOf(b), !IsFree(b), user);
}
}
