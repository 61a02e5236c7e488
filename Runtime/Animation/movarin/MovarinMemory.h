// Movarin blob memory: the allocator interface every blob is built through, the chained
// allocator that owns an asset's blob, and the labelled allocator of run-time records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace movarin
{
namespace memory
{
// Two operations and no virtual destructor: allocators are held by value or on the stack and
// never deleted through this interface.
class Allocator
{
public:
    // size bytes at a multiple of alignment (a power of two), or null.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~Allocator() = default;
};

// Deallocates a pointer that may be null.
inline void DeallocateIfAny(Allocator& allocator, void* pointer)
{
    if (pointer)
        allocator.Deallocate(pointer);
}

// A bump pointer over a chain of blocks that never move, so offsets between allocations stay
// valid; nothing is freed before FreeAllBlocks.
class ChainedAllocator : public Allocator
{
public:
    explicit ChainedAllocator(size_t blockSize) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() { FreeAllBlocks(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

    // Starts a block of exactly size bytes of capacity; 0 does nothing, a failure changes nothing.
    void AppendBlock(size_t size);
    void FreeAllBlocks();

    size_t GetBlockSize() const { return m_BlockSize; }
    // Counting the chain, for tests and reports.
    int GetBlockCount() const;
    size_t GetCurrentCapacity() const;
    bool IsEmpty() const { return m_First == nullptr; }

private:
    struct Block
    {
        Block* next;
        uint8_t* dataStart;
        size_t capacity;
    };

    Block* NewBlock(size_t capacity);
    void LinkBlock(Block* block);

    size_t m_BlockSize;
    Block* m_First = nullptr;
    Block* m_Current = nullptr;
    uint8_t* m_Position = nullptr;
};

// Forwards to the engine's labelled allocation under one label.
class MovarinAllocator : public Allocator
{
public:
    explicit MovarinAllocator(MemoryLabel label) : m_Label(label) {}

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;

    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// Blocks of the chained allocators of clips, avatars and controllers, and of an animator's own.
enum
{
    kAssetBlockSize = 4096,
    kAnimatorBlockSize = 262144,
};
} // namespace memory
} // namespace movarin
