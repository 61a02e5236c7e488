// ThreadsafeLinearAllocator: two atomic additions per request; the mutex only switches blocks.
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/MemoryPoisoning.h"

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlockCount, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize),
      m_MaxBlockCount(maxBlockCount < 1 ? 1 : (maxBlockCount > kMaxBlockCount ? kMaxBlockCount : maxBlockCount))
{
    m_Blocks = static_cast<Block*>(malloc(sizeof(Block) * m_MaxBlockCount));
    if (!m_Blocks)
    {
        m_MaxBlockCount = 0;
        return;
    }
    for (int32_t i = 0; i < m_MaxBlockCount; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}};
    m_Blocks[0].memory = static_cast<char*>(malloc(size_t(m_BlockSize)));
    if (m_Blocks[0].memory)
    {
        PoisonMemory(m_Blocks[0].memory, size_t(m_BlockSize));
        m_BlockCount.store(1);
        m_CurrentBlock.store(0);
    }
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        UnpoisonMemory(m_Blocks[i].memory, size_t(m_BlockSize));
        free(m_Blocks[i].memory);
    }
    free(m_Blocks);
    m_Blocks = nullptr;
    m_BlockCount.store(0);
    m_CurrentBlock.store(-1);
}

bool ThreadsafeLinearAllocator::SwitchBlocks(int32_t expected)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_CurrentBlock.load() != expected)
        return true;
    int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        if (i != expected && m_Blocks[i].liveAllocations.load() == 0)
        {
            m_Blocks[i].usedBytes.store(0);
            m_CurrentBlock.store(i);
            return true;
        }
    }
    if (count < m_MaxBlockCount)
    {
        char* memory = static_cast<char*>(malloc(size_t(m_BlockSize)));
        if (memory)
        {
            PoisonMemory(memory, size_t(m_BlockSize));
            m_Blocks[count].memory = memory;
            m_Blocks[count].usedBytes.store(0);
            m_Blocks[count].liveAllocations.store(0);
            m_BlockCount.fetch_add(1);
            m_CurrentBlock.store(count);
            return true;
        }
    }
    m_CurrentBlock.compare_exchange_strong(expected, -1);
    // A block may have emptied while the current one was still set; nobody would revive it then.
    for (int32_t i = 0; i < count; ++i)
    {
        if (m_Blocks[i].liveAllocations.load() == 0 && m_CurrentBlock.load() == -1)
        {
            m_Blocks[i].usedBytes.store(0);
            m_CurrentBlock.store(i);
            return true;
        }
    }
    return false;
}

void ThreadsafeLinearAllocator::ReviveIfIdle(int32_t block)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_CurrentBlock.load() == -1 && m_Blocks[block].liveAllocations.load() == 0)
    {
        m_Blocks[block].usedBytes.store(0);
        m_CurrentBlock.store(block);
    }
}

void ThreadsafeLinearAllocator::ReleaseLive(int32_t block)
{
    if (m_Blocks[block].liveAllocations.fetch_sub(1) == 1 && m_CurrentBlock.load() == -1)
        ReviveIfIdle(block);
}

void* ThreadsafeLinearAllocator::Allocate(uint64_t size, int32_t alignment)
{
    if (size > kMaxAllocationSize)
        return nullptr;
    uint64_t align = AlignmentWithHeaders(alignment > 1 ? uint64_t(alignment) : 1);
    uint64_t needed = size + align + 15;
    char* start = nullptr;
    int32_t blockIndex = -1;

    if (needed < uint64_t(m_BlockSize))
    {
        for (;;)
        {
            int32_t b = m_CurrentBlock.load();
            if (b < 0)
                break;
            Block& block = m_Blocks[b];
            block.liveAllocations.fetch_add(1);
            int32_t used = block.usedBytes.fetch_add(int32_t(needed)) + int32_t(needed);
            if (used <= m_BlockSize)
            {
                start = block.memory + used - needed;
                blockIndex = b;
                break;
            }
            ReleaseLive(b);
            if (m_CurrentBlock.load() == b)
                SwitchBlocks(b);
        }
    }
    if (!start)
    {
        m_OverflowCount.fetch_add(1);
        // Silent here: the memory manager reports the caller's request, honouring its options.
        start = static_cast<char*>(AllocateWithLabel(needed, 16, MemoryLabel::TempOverflow,
                                                     kAllocateOptionReturnNullIfOutOfMemory, "", 133));
        if (!start)
        {
            m_OverflowCount.fetch_sub(1);
            return nullptr;
        }
    }

    char* result = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + align + 15) / align * align);
    // Inside a block only the header and the request are usable; the rest stays poisoned.
    if (blockIndex >= 0)
        UnpoisonMemory(result - sizeof(Header), size_t(sizeof(Header) + size));
    Header* header = HeaderOf(result);
    header->size = size;
    uint32_t offset = uint32_t(result - start);
    header->offsetWord = (offset << 9) | (blockIndex < 0 ? 1u : uint32_t(blockIndex) << 1);
    header->marker = kLiveMarker;
    return result;
}

void ThreadsafeLinearAllocator::Deallocate(void* pointer)
{
    if (!pointer)
        return;
    Header* header = HeaderOf(pointer);
    // The label is trusted without an ownership test, so check the marker before touching a block.
    if (header->marker != kLiveMarker)
    {
        if (header->marker == kFreedMarker || BlockIndexOf(pointer) >= 0)
        {
            ErrorString("Job-temporary memory freed twice");
            return;
        }
        // A block of another allocator: give it to its real owner rather than lose it.
        ErrorString("Memory freed as job-temporary memory was not allocated by ALLOC_TEMP_JOB");
        GetMemoryManager().DeallocateFromOwner(pointer);
        return;
    }
    header->marker = kFreedMarker;
    uint32_t word = header->offsetWord;
    if (word & 1)
    {
        FreeWithLabel(static_cast<char*>(pointer) - (word >> 9), MemoryLabel::TempOverflow);
        m_OverflowCount.fetch_sub(1);
        return;
    }
    // Before the release: once the block's count reaches 0 another thread may reuse these bytes.
    PoisonMemory(pointer, size_t(header->size));
    ReleaseLive(int32_t((word >> 1) & 0xFF));
}

void* ThreadsafeLinearAllocator::Reallocate(void* pointer, uint64_t size, int32_t alignment)
{
    if (!pointer)
        return Allocate(size, alignment);
    if (HeaderOf(pointer)->marker != kLiveMarker)
        return nullptr;
    uint64_t oldSize = HeaderOf(pointer)->size;
    uint64_t align = alignment > 1 ? uint64_t(alignment) : 1;
    if (oldSize >= size && reinterpret_cast<uintptr_t>(pointer) % align == 0)
        return pointer;
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    memcpy(fresh, pointer, oldSize < size ? oldSize : size);
    Deallocate(pointer);
    return fresh;
}

int32_t ThreadsafeLinearAllocator::BlockIndexOf(const void* pointer) const
{
    const char* p = static_cast<const char*>(pointer);
    int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
        if (p >= m_Blocks[i].memory && p < m_Blocks[i].memory + m_BlockSize)
            return i;
    return -1;
}

bool ThreadsafeLinearAllocator::Contains(const void* pointer)
{
    if (!pointer)
        return false;
    if (BlockIndexOf(pointer) >= 0)
        return true;
    if (m_OverflowCount.load() <= 0)
        return false;
    // Overflow memory is a block of label 97 that starts below the header; the marker tells it
    // apart from that allocator's other blocks.
    const Header* header = HeaderOf(pointer);
    if (header->marker != kLiveMarker || !(header->offsetWord & 1))
        return false;
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(MemoryLabel::TempOverflow);
    return overflow && overflow->Contains(static_cast<const char*>(pointer) - (header->offsetWord >> 9));
}

uint64_t ThreadsafeLinearAllocator::GetPtrSize(const void* pointer)
{
    return HeaderOf(pointer)->size;
}

uint64_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    uint64_t total = 0;
    int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        if (m_Blocks[i].liveAllocations.load() > 0)
        {
            int32_t used = m_Blocks[i].usedBytes.load();
            total += uint64_t(used < m_BlockSize ? used : m_BlockSize);
        }
    }
    return total;
}

uint64_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return uint64_t(m_BlockCount.load()) * uint64_t(m_BlockSize);
}
