// StackAllocator: a thread's temporary memory: a pointer bump in one block, freed in LIFO order,
// with what does not fit sent to the job-temporary label and the block regrown between frames.
#pragma once

#include "Runtime/Foundation/Memory/BaseAllocator.h"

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
    char* StackEnd() const { return m_Top ? m_Top + SizeOf(m_Top) : m_Block; }
    void ReleaseInBlock(char* pointer);
    void* Push(char* result, uint64_t size);
    __attribute__((noinline)) void* AllocateAligned(uint64_t size, int32_t alignment);
    __attribute__((noinline)) bool TryDeallocateSlow(char* pointer);

    char* m_Block;
    uint64_t m_BlockSize;
    char* m_Top = nullptr;
    int64_t m_OverflowBytes = 0;
    int64_t m_PeakOverflowBytes = 0;
    BaseAllocator* m_OverflowAllocator = nullptr;
};
