// StackAllocator: bump allocation with a per-allocation back link, overflow and regrowth.
#include "Runtime/Foundation/Memory/StackAllocator.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Block sizes double until they pass this many bytes, then grow by this much at a time.
constexpr uint64_t kGrowthStep = 1024 * 1024;

// Rounds a positive alignment up to a multiple of 16: 1 gives 16, 32 stays 32 and 40 gives 48.
inline int32_t OverflowAlignment(int32_t alignment) { return ((alignment - 1) | 15) + 1; }
}

// If malloc fails the size is recorded as 0 and the block stays null, so requests go to the
// overflow allocator.
StackAllocator::StackAllocator(uint64_t blockSize, const char* name)
    : BaseAllocator(name), m_Block(static_cast<char*>(malloc(blockSize))), m_BlockSize(m_Block ? blockSize : 0)
{
    m_ReservedBytes = m_BlockSize;
    PoisonMemory(m_Block, m_BlockSize);
}

StackAllocator::~StackAllocator()
{
    ReplaceBlock(nullptr, 0);
}

// Any header or pointer into the old block dies here. FrameUpkeep and SetBlockSize therefore call
// it only when m_Top is null.
void StackAllocator::ReplaceBlock(char* block, uint64_t size)
{
    // The poison must come off while the members still describe the old block, before the heap
    // gets it back.
    UnpoisonMemory(m_Block, m_BlockSize);
    free(m_Block);
    m_Block = block;
    m_BlockSize = size;
    PoisonMemory(m_Block, m_BlockSize);
}

BaseAllocator* StackAllocator::Overflow() const
{
    return m_OverflowAllocator ? m_OverflowAllocator : GetMemoryManager().GetAllocator(MemoryLabel::TempJobAlloc);
}

void* StackAllocator::Allocate(uint64_t size, int32_t alignment)
{
    return AllocateInline(size, alignment);
}

bool StackAllocator::TryDeallocate(void* pointer)
{
    return TryDeallocateInline(pointer);
}

// Takes what the inline path declines: alignments above 16 or not a power of two, oversized
// requests and a block without enough room.
void* StackAllocator::AllocateAligned(uint64_t size, int32_t alignment)
{
    uint64_t align = AlignmentWithHeaders(alignment > 1 ? uint64_t(alignment) : 1);
    if (size <= kMaxInBlockSize && m_Block)
    {
        // Powers of two (every request the manager passes) need no division.
        bool powerOfTwo = (align & (align - 1)) == 0;
        // The header space is a multiple of align, so adding it to an aligned candidate keeps the
        // result aligned. The header itself sits in the last 16 bytes before the result. With
        // align 64, a stack ending at offset 56 of a 64-aligned block and a size of 100, the
        // candidate is 64, the result 128 and needed 192.
        uint64_t headerSpace = !powerOfTwo ? (align - 1 + kHeaderBytes) / align * align
                               : align <= kHeaderBytes ? kHeaderBytes
                                                       : align;
        uintptr_t end = reinterpret_cast<uintptr_t>(StackEnd());
        uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
        uintptr_t candidate = powerOfTwo ? (end + align - 1) & ~uintptr_t(align - 1) : RoundUpToMultiple(end, align);
        uint64_t needed = powerOfTwo ? (size + headerSpace + align - 1) & ~uint64_t(align - 1)
                                     : RoundUpToMultiple(size + headerSpace, align);
        // The first test keeps the unsigned subtraction from wrapping when rounding up went past
        // the block's end.
        if (candidate < blockEnd && blockEnd - candidate >= needed)
        {
            return Push(reinterpret_cast<char*>(candidate + headerSpace), size);
        }
    }
    BaseAllocator* overflow = Overflow();
    void* p = overflow ? overflow->Allocate(size, OverflowAlignment(alignment)) : nullptr;
    if (!p)
        return nullptr;
    // Charged by the overflow allocator's own size for the block, not the requested one, because a
    // later free has only the pointer to work from and must subtract the same measure.
    m_OverflowBytes += int64_t(overflow->GetPtrSize(p));
    if (m_OverflowBytes > m_PeakOverflowBytes)
        m_PeakOverflowBytes = m_OverflowBytes;
    return p;
}

void StackAllocator::ReleaseInBlock(char* pointer)
{
    Header* header = HeaderOf(pointer);
    // The low bit marks a block freed while others lay above it. Its header stays until it is
    // reclaimed, which is how a second free is noticed.
    if (header->sizeAndFreed & 1)
    {
        ErrorString("Temporary memory freed twice");
        return;
    }
    // The statistics drop at once, even when the space itself comes back later.
    Write(m_AllocatedBytes, Read(m_AllocatedBytes) - (header->sizeAndFreed >> 1));
    Write(m_NumAllocations, Read(m_NumAllocations) - 1);
    char* oldEnd = pointer + (header->sizeAndFreed >> 1);
    if (pointer != m_Top)
    {
        // The header stays readable: reclaiming reads it later.
        header->sizeAndFreed |= 1;
        PoisonMemory(pointer, header->sizeAndFreed >> 1);
        return;
    }
    // Blocks freed out of order are reclaimed once everything above them is gone.
    m_Top = header->previous;
    // With A, B and C stacked, freeing B only marks it; freeing C then moves the top past B to A.
    while (m_Top && (HeaderOf(m_Top)->sizeAndFreed & 1))
        m_Top = HeaderOf(m_Top)->previous;
    // Comes after the loop, which still reads headers in this range. It covers the reclaimed
    // blocks with their headers and alignment gaps.
    PoisonMemory(StackEnd(), size_t(oldEnd - StackEnd()));
}

bool StackAllocator::TryDeallocateSlow(char* p)
{
    if (!p)
        return true;
    // The comparison with m_Top also catches a zero-size block placed exactly at the block's end,
    // which InBlock rejects.
    if (p == m_Top || (m_Top && InBlock(p)))
    {
        ReleaseInBlock(p);
        return true;
    }
    BaseAllocator* overflow = Overflow();
    if (!overflow || !overflow->Contains(p))
        return false;
    // The size has to be read before the block is freed.
    m_OverflowBytes -= int64_t(overflow->GetPtrSize(p));
    overflow->Deallocate(p);
    return true;
}

void* StackAllocator::Reallocate(void* pointer, uint64_t size, int32_t alignment)
{
    if (!pointer)
        return Allocate(size, alignment);
    char* p = static_cast<char*>(pointer);
    if (!(p == m_Top || (m_Top && InBlock(p))))
    {
        // Not ours at all: the caller tries the block's real owner.
        BaseAllocator* overflow = Overflow();
        if (!overflow || !overflow->Contains(p))
            return nullptr;
        // Read first, since the old pointer may be gone after the call. If the call fails, the
        // counts stay as they were.
        int64_t oldSize = int64_t(overflow->GetPtrSize(p));
        void* fresh = overflow->Reallocate(p, size, OverflowAlignment(alignment));
        if (fresh)
        {
            m_OverflowBytes += int64_t(overflow->GetPtrSize(fresh)) - oldSize;
            if (m_OverflowBytes > m_PeakOverflowBytes)
                m_PeakOverflowBytes = m_OverflowBytes;
        }
        return fresh;
    }

    uint64_t oldSize = SizeOf(p);
    uint64_t align = alignment > 1 ? uint64_t(alignment) : 1;
    uint64_t spaceAfterStack = uint64_t(m_Block + m_BlockSize - StackEnd());
    bool aligned = reinterpret_cast<uintptr_t>(p) % align == 0;
    // The top block may grow into the free space; a buried one may only keep its size or shrink,
    // because another header follows it. A 24-byte top block grown to 60 in a mostly empty block
    // stays where it is.
    if ((p == m_Top || size <= oldSize) && aligned && size < oldSize + spaceAfterStack && size <= kMaxInBlockSize)
    {
        Header* header = HeaderOf(p);
        header->sizeAndFreed = uint32_t(size << 1) | (header->sizeAndFreed & 1);
        RegisterResize(oldSize, size);
        if (size > oldSize)
            UnpoisonMemory(p, size);
        else
            PoisonMemory(p + size, oldSize - size);
        return p;
    }
    // Allocating before freeing leaves the old block intact on failure. If the new block lands
    // above the old one, the old space is reclaimed only once the new one is freed.
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    memcpy(fresh, p, oldSize < size ? oldSize : size);
    TryDeallocate(p);
    return fresh;
}

bool StackAllocator::Contains(const void* pointer)
{
    // Without the null test, a null pointer would match the null m_Top of an empty stack.
    if (pointer == m_Top && pointer)
        return true;
    if (m_Top && InBlock(pointer))
        return true;
    BaseAllocator* overflow = Overflow();
    return overflow && overflow->Contains(pointer);
}

uint64_t StackAllocator::GetPtrSize(const void* pointer)
{
    // The size comes from the header just below the pointer, so it must be the exact address that
    // was handed out.
    if (pointer == m_Top || (m_Top && InBlock(pointer)))
        return SizeOf(pointer);
    BaseAllocator* overflow = Overflow();
    return overflow ? overflow->GetPtrSize(pointer) : 0;
}

// 64 KiB with a 100 KiB peak gives 256 KiB. A need of 3.5 MiB doubles up to 2 MiB, then steps to 3
// and 4 MiB.
uint64_t StackAllocator::GrownBlockSize(uint64_t oldSize, uint64_t peakOverflow)
{
    uint64_t needed = oldSize + peakOverflow;
    uint64_t size = 1;
    while (size < needed && size <= kGrowthStep)
        size *= 2;
    while (size < needed)
        size += kGrowthStep;
    return size;
}

void StackAllocator::FrameUpkeep(bool)
{
    // The block moves only when nothing is live in it or in overflow, and only if something
    // overflowed since the last regrowth.
    if (m_Top || m_OverflowBytes != 0 || m_PeakOverflowBytes == 0)
        return;
    uint64_t size = GrownBlockSize(m_BlockSize, uint64_t(m_PeakOverflowBytes));
    char* block = static_cast<char*>(malloc(size));
    // The old block and the peak are kept, so the next upkeep tries again.
    if (!block)
        return;
    ReplaceBlock(block, size);
    Write(m_ReservedBytes, size);
    m_OverflowBytes = 0;
    m_PeakOverflowBytes = 0;
}

bool StackAllocator::SetBlockSize(uint64_t blockSize)
{
    // Live overflow memory does not prevent a resize, as it lies outside the block.
    if (m_Top)
    {
        ErrorString("Cannot resize the temporary allocator while temporary memory is in use");
        return false;
    }
    char* block = static_cast<char*>(malloc(blockSize));
    if (!block)
        return false;
    ReplaceBlock(block, blockSize);
    Write(m_ReservedBytes, blockSize);
    return true;
}
