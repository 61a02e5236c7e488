// StackAllocator: a thread's temporary memory: a pointer bump in one block, freed in LIFO order,
// with what does not fit sent to the job-temporary label and the block regrown between frames.
#pragma once

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryPoisoning.h"

class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(uint64_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(uint64_t size, int32_t alignment) override;
    void* Reallocate(void* pointer, uint64_t size, int32_t alignment) override;
    void Deallocate(void* pointer) override { TryDeallocate(pointer); }
    // False only for a pointer that is neither in the block nor overflow memory, so a wrong-label
    // free reaches the real owner instead of corrupting the overflow allocator.
    bool TryDeallocate(void* pointer) override;

    // The same two, inline for the manager's temporary-memory path. Kept apart from the virtual
    // ones so the compiler does not guess this class at every other allocator call.
    __attribute__((always_inline)) void* AllocateInline(uint64_t size, int32_t alignment)
    {
        // The common case, alignment up to 16: the header takes 16 bytes and the result follows it.
        if (__builtin_expect(uint32_t(alignment) <= kHeaderBytes && (alignment & (alignment - 1)) == 0 &&
                                 size <= kMaxInBlockSize,
                             1))
        {
            uintptr_t end = reinterpret_cast<uintptr_t>(StackEnd());
            uintptr_t result = ((end + 15) & ~uintptr_t(15)) + kHeaderBytes;
            if (__builtin_expect(result + ((size + 15) & ~uint64_t(15)) <= reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize &&
                                     m_Block,
                                 1))
                return Push(reinterpret_cast<char*>(result), size);
        }
        return AllocateAligned(size, alignment);
    }
    __attribute__((always_inline)) bool TryDeallocateInline(void* pointer)
    {
        char* p = static_cast<char*>(pointer);
        // Freeing the top in LIFO order is the common case.
        if (__builtin_expect(p == m_Top && p, 1))
        {
            Header* header = HeaderOf(p);
            if (__builtin_expect(!(header->sizeAndFreed & 1), 1))
            {
                Write(m_AllocatedBytes, Read(m_AllocatedBytes) - (header->sizeAndFreed >> 1));
                Write(m_NumAllocations, Read(m_NumAllocations) - 1);
                char* oldEnd = p + (header->sizeAndFreed >> 1);
                m_Top = header->previous;
                // Blocks freed out of order are reclaimed once everything above them is gone.
                while (m_Top && (HeaderOf(m_Top)->sizeAndFreed & 1))
                    m_Top = HeaderOf(m_Top)->previous;
                if (kMemoryPoisoning)
                    PoisonMemory(StackEnd(), size_t(oldEnd - StackEnd()));
                return true;
            }
        }
        return TryDeallocateSlow(p);
    }
    bool Contains(const void* pointer) override;
    uint64_t GetPtrSize(const void* pointer) override;
    void FrameUpkeep(bool final) override;
    uint64_t GetBookKeepingMemorySize() const override { return uint64_t(GetNumberOfAllocations()) * 16; }

    // Replaces the block by one of exactly blockSize bytes; refused (false) while memory is live.
    bool SetBlockSize(uint64_t blockSize);

    bool IsEmpty() const { return m_Top == nullptr; }
    bool InBlock(const void* pointer) const
    {
        const char* p = static_cast<const char*>(pointer);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    uint64_t GetBlockSize() const { return m_BlockSize; }
    int64_t GetOverflowBytes() const { return m_OverflowBytes; }

    // Where overflow goes; null (the default) means the memory manager's job-temporary allocator.
    void SetOverflowAllocator(BaseAllocator* allocator) { m_OverflowAllocator = allocator; }

    // The block size chosen after a frame that overflowed by peakOverflow bytes.
    static uint64_t GrownBlockSize(uint64_t oldSize, uint64_t peakOverflow);

private:
    static constexpr uint64_t kHeaderBytes = 16;
    // Sizes are kept in 31 bits of the header; anything larger goes to the overflow allocator.
    static constexpr uint64_t kMaxInBlockSize = (uint64_t(1) << 31) - 1;

    struct Header
    {
        char* previous;
        uint32_t sizeAndFreed;
        uint32_t unused;
    };
    static Header* HeaderOf(const void* pointer)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(pointer)) - sizeof(Header));
    }
    static uint64_t SizeOf(const void* pointer) { return HeaderOf(pointer)->sizeAndFreed >> 1; }
    BaseAllocator* Overflow() const;
    // Frees the old block and takes this one (null with size 0 leaves none).
    void ReplaceBlock(char* block, uint64_t size);
    char* StackEnd() const { return m_Top ? m_Top + SizeOf(m_Top) : m_Block; }
    void ReleaseInBlock(char* pointer);
    void* Push(char* result, uint64_t size)
    {
        // The header and the request become usable; everything else of the block stays poisoned.
        UnpoisonMemory(result - kHeaderBytes, size_t(kHeaderBytes + size));
        Header* header = HeaderOf(result);
        header->previous = m_Top;
        header->sizeAndFreed = uint32_t(size << 1);
        m_Top = result;
        // Thread-owned: bookkeeping is 16 bytes per live allocation, derived when asked.
        uint64_t allocated = Read(m_AllocatedBytes) + size;
        Write(m_AllocatedBytes, allocated);
        if (allocated > Read(m_PeakAllocatedBytes))
            Write(m_PeakAllocatedBytes, allocated);
        Write(m_NumAllocations, Read(m_NumAllocations) + 1);
        return result;
    }
    __attribute__((noinline)) void* AllocateAligned(uint64_t size, int32_t alignment);
    __attribute__((noinline)) bool TryDeallocateSlow(char* pointer);

    char* m_Block;
    uint64_t m_BlockSize;
    char* m_Top = nullptr;
    int64_t m_OverflowBytes = 0;
    int64_t m_PeakOverflowBytes = 0;
    BaseAllocator* m_OverflowAllocator = nullptr;
};
