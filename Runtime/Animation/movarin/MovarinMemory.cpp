// Movarin blob memory: the chained allocator's blocks and the labelled allocator.
#include "Runtime/Animation/movarin/MovarinMemory.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace movarin
{
namespace memory
{
namespace
{
// The mask only works for a power-of-two alignment. An address that is already aligned comes back
// unchanged; 0x1009 at 16 becomes (0x1009 + 15) & ~15 = 0x1010.
uint8_t* AlignUp(uint8_t* pointer, size_t alignment)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    return reinterpret_cast<uint8_t*>((address + alignment - 1) & ~uintptr_t(alignment - 1));
}
} // namespace

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t capacity)
{
    // Header, up to 15 bytes of padding to the first 16-byte boundary, then the capacity.
    const size_t header = sizeof(Block);
    // Without this check the sum below could wrap round and yield a block far smaller than its
    // recorded capacity.
    if (capacity > SIZE_MAX - header - 15)
        return nullptr;
    void* memory = AllocateWithLabel(header + 15 + capacity, 16, MemoryLabel::Animation,
                                     kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    // The header sits at the front of the memory it describes, so freeing the block pointer
    // releases header and data together.
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->dataStart = AlignUp(static_cast<uint8_t*>(memory) + header, 16);
    block->capacity = capacity;
    return block;
}

void ChainedAllocator::LinkBlock(Block* block)
{
    // Only the newest block is ever bumped; whatever was left in the previous one stays unused
    // until FreeAllBlocks.
    if (m_First == nullptr)
        m_First = block;
    else
        m_Current->next = block;
    m_Current = block;
    m_Position = block->dataStart;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    // The size limit keeps size + alignment - 1 below from overflowing.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || size > SIZE_MAX / 2)
        return nullptr;
    if (m_First == nullptr)
    {
        // Reached only when AppendBlock has not already supplied a first block.
        Block* first = NewBlock(m_BlockSize);
        if (first == nullptr)
            return nullptr;
        LinkBlock(first);
    }
    // The worst-case padding is always reserved, even when the position is already aligned.
    const size_t needed = size + alignment - 1;
    const size_t left = size_t(m_Current->dataStart + m_Current->capacity - m_Position);
    if (needed > left)
    {
        // A block of exactly needed bytes always suffices, since padding takes at most alignment -
        // 1. On failure the current block and position stay as they were.
        Block* block = NewBlock(needed > m_BlockSize ? needed : m_BlockSize);
        if (block == nullptr)
            return nullptr;
        LinkBlock(block);
    }
    uint8_t* result = AlignUp(m_Position, alignment);
    // Only the padding really used is consumed, not the reserved worst case.
    m_Position = result + size;
    return result;
}

void ChainedAllocator::AppendBlock(size_t size)
{
    if (size == 0)
        return;
    // A failure is not reported; the next Allocate simply carries on with the chain as it stands.
    if (Block* block = NewBlock(size))
        LinkBlock(block);
}

void ChainedAllocator::FreeAllBlocks()
{
    for (Block* block = m_First; block != nullptr;)
    {
        // Read before the free, because the link lives inside the memory being released.
        Block* next = block->next;
        FreeWithLabel(block, MemoryLabel::Animation);
        block = next;
    }
    // Clearing the pointers lets the allocator be used again and makes a second call, such as the
    // destructor's, find nothing to free.
    m_First = m_Current = nullptr;
    m_Position = nullptr;
}

int ChainedAllocator::GetBlockCount() const
{
    int count = 0;
    for (Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t ChainedAllocator::GetCurrentCapacity() const
{
    return m_Current ? m_Current->capacity : 0;
}

void* MovarinAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateWithLabel(size, int32_t(alignment), m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void MovarinAllocator::Deallocate(void* pointer)
{
    FreeWithLabel(pointer, m_Label);
}
} // namespace memory
} // namespace movarin
