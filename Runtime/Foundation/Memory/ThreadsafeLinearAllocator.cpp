// ThreadsafeLinearAllocator: small requests bump a cursor in the thread's own block; larger ones,
// and threads without a lane, take two atomic additions on the shared block. The mutex only
// switches blocks.
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/MemoryPoisoning.h"

namespace
{
constexpr int32_t kLaneCount = 128;
// Added to a block's live count while a lane holds it, so frees from other threads cannot bring
// it to zero before the lane has published its own count.
constexpr int32_t kLaneBias = 1 << 29;
// A lane that found no block goes to the shared path for this many requests before it asks again.
constexpr int32_t kLaneRetryInterval = 64;

// -1: no lane yet; -2: none to be had (all taken, or the thread is ending).
constinit thread_local int32_t t_LinearLane = -1;

pthread_mutex_t g_LaneMutex = PTHREAD_MUTEX_INITIALIZER;
uint64_t g_LanesTaken[kLaneCount / 64];
ThreadsafeLinearAllocator* g_LiveAllocators = nullptr;
pthread_key_t g_LaneExitKey;
pthread_once_t g_LaneExitKeyOnce = PTHREAD_ONCE_INIT;
}

// The lane table: a thread takes a lane number on its first small request and gives it back at
// exit, after letting go of its block in every live allocator.
struct LinearAllocatorLanes
{
    static void ThreadExit(void* value)
    {
        int32_t lane = int32_t(reinterpret_cast<intptr_t>(value)) - 1;
        t_LinearLane = -2;
        pthread_mutex_lock(&g_LaneMutex);
        for (ThreadsafeLinearAllocator* allocator = g_LiveAllocators; allocator; allocator = allocator->m_NextLive)
            if (allocator->m_Lanes)
                allocator->ReleaseLaneBlock(allocator->m_Lanes[lane]);
        g_LanesTaken[lane / 64] &= ~(uint64_t(1) << (lane % 64));
        pthread_mutex_unlock(&g_LaneMutex);
    }
    static void CreateExitKey() { pthread_key_create(&g_LaneExitKey, &ThreadExit); }

    static __attribute__((noinline)) int32_t Acquire()
    {
        pthread_once(&g_LaneExitKeyOnce, &CreateExitKey);
        int32_t found = -2;
        pthread_mutex_lock(&g_LaneMutex);
        for (int32_t lane = 0; lane < kLaneCount && found < 0; ++lane)
        {
            if (!(g_LanesTaken[lane / 64] & (uint64_t(1) << (lane % 64))))
            {
                g_LanesTaken[lane / 64] |= uint64_t(1) << (lane % 64);
                found = lane;
            }
        }
        pthread_mutex_unlock(&g_LaneMutex);
        if (found >= 0 && pthread_setspecific(g_LaneExitKey, reinterpret_cast<void*>(intptr_t(found) + 1)) != 0)
        {
            pthread_mutex_lock(&g_LaneMutex);
            g_LanesTaken[found / 64] &= ~(uint64_t(1) << (found % 64));
            pthread_mutex_unlock(&g_LaneMutex);
            found = -2;
        }
        t_LinearLane = found;
        return found;
    }

    static void Register(ThreadsafeLinearAllocator* allocator)
    {
        pthread_mutex_lock(&g_LaneMutex);
        allocator->m_NextLive = g_LiveAllocators;
        if (g_LiveAllocators)
            g_LiveAllocators->m_PreviousLive = allocator;
        g_LiveAllocators = allocator;
        pthread_mutex_unlock(&g_LaneMutex);
    }
    static void Unregister(ThreadsafeLinearAllocator* allocator)
    {
        pthread_mutex_lock(&g_LaneMutex);
        if (allocator->m_PreviousLive)
            allocator->m_PreviousLive->m_NextLive = allocator->m_NextLive;
        else if (g_LiveAllocators == allocator)
            g_LiveAllocators = allocator->m_NextLive;
        if (allocator->m_NextLive)
            allocator->m_NextLive->m_PreviousLive = allocator->m_PreviousLive;
        allocator->m_PreviousLive = allocator->m_NextLive = nullptr;
        pthread_mutex_unlock(&g_LaneMutex);
    }
};

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlockCount, const char* name)
    : BaseAllocator(name), m_LaneLimit(uint64_t(blockSize > 0 ? blockSize : 0) / 8), m_BlockSize(blockSize),
      m_MaxBlockCount(maxBlockCount < 1 ? 1 : (maxBlockCount > kMaxBlockCount ? kMaxBlockCount : maxBlockCount))
{
    m_Blocks = static_cast<Block*>(aligned_alloc(alignof(Block), sizeof(Block) * size_t(m_MaxBlockCount)));
    if (!m_Blocks)
    {
        m_MaxBlockCount = 0;
        return;
    }
    for (int32_t i = 0; i < m_MaxBlockCount; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}, {-1}};
    m_Lanes = static_cast<Lane*>(aligned_alloc(alignof(Lane), sizeof(Lane) * size_t(kLaneCount)));
    if (m_Lanes)
    {
        for (int32_t i = 0; i < kLaneCount; ++i)
            new (&m_Lanes[i]) Lane{nullptr, -1, 0, 0, 0, -1, 0, -1};
        LinearAllocatorLanes::Register(this);
    }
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
    // Before the allocator's own lock: an ending thread takes the table's lock, then this one.
    if (m_Lanes)
        LinearAllocatorLanes::Unregister(this);
    Mutex::AutoLock lock(m_Mutex);
    int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        UnpoisonMemory(m_Blocks[i].memory, size_t(m_BlockSize));
        free(m_Blocks[i].memory);
    }
    free(m_Blocks);
    free(m_Lanes);
    m_Blocks = nullptr;
    m_Lanes = nullptr;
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
            m_Blocks[i].laneBytes.store(-1, std::memory_order_relaxed);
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
            m_Blocks[count].laneBytes.store(-1, std::memory_order_relaxed);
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
            m_Blocks[i].laneBytes.store(-1, std::memory_order_relaxed);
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
        m_Blocks[block].laneBytes.store(-1, std::memory_order_relaxed);
        m_CurrentBlock.store(block);
    }
}

void ThreadsafeLinearAllocator::ReleaseLive(int32_t block)
{
    if (m_Blocks[block].liveAllocations.fetch_sub(1) == 1 && m_CurrentBlock.load() == -1)
        ReviveIfIdle(block);
}

bool ThreadsafeLinearAllocator::TakeLaneBlock(Lane& lane)
{
    if (lane.retryAfter > 0)
    {
        --lane.retryAfter;
        return false;
    }
    Mutex::AutoLock lock(m_Mutex);
    int32_t count = m_BlockCount.load();
    int32_t found = -1;
    const int32_t released = lane.releasedBlock;
    if (released >= 0 && released != m_CurrentBlock.load() && m_Blocks[released].liveAllocations.load() == 0)
        found = released;
    for (int32_t i = 0; i < count && found < 0; ++i)
        if (i != m_CurrentBlock.load() && m_Blocks[i].liveAllocations.load() == 0)
            found = i;
    if (found < 0 && count < m_MaxBlockCount)
    {
        char* memory = static_cast<char*>(malloc(size_t(m_BlockSize)));
        if (memory)
        {
            PoisonMemory(memory, size_t(m_BlockSize));
            m_Blocks[count].memory = memory;
            m_Blocks[count].liveAllocations.store(0);
            found = count;
            m_BlockCount.fetch_add(1);
        }
    }
    if (found < 0)
    {
        lane.retryAfter = kLaneRetryInterval;
        return false;
    }
    Block& block = m_Blocks[found];
    // An addition, not a store: a shared-path request that read this block as current before it
    // was switched away may still add and take back its own count.
    block.liveAllocations.fetch_add(kLaneBias);
    // Full for the shared path, so that late request fails and leaves the lane's bytes alone.
    block.usedBytes.store(m_BlockSize);
    block.laneBytes.store(0, std::memory_order_relaxed);
    lane.memory = block.memory;
    lane.block = found;
    lane.cursor = 0;
    lane.pending = 0;
    return true;
}

// The lane's count of a block it lets go replaces the bias; the block is reusable once its
// count reaches 0.
void ThreadsafeLinearAllocator::PublishLaneCount(Lane& lane, int32_t block, int32_t pending)
{
    lane.releasedBlock = block;
    int32_t change = pending - kLaneBias;
    if (m_Blocks[block].liveAllocations.fetch_add(change) + change == 0 && m_CurrentBlock.load() == -1)
        ReviveIfIdle(block);
}

// The lane moves off its full block, which becomes its previous one: the thread's frees of the
// requests still in it stay off the shared count.
void ThreadsafeLinearAllocator::RetireLaneBlock(Lane& lane)
{
    if (lane.block < 0)
        return;
    if (lane.previousBlock >= 0)
        PublishLaneCount(lane, lane.previousBlock, lane.previousPending);
    lane.previousBlock = lane.block;
    lane.previousPending = lane.pending;
    lane.block = -1;
    lane.memory = nullptr;
    lane.retryAfter = 0;
    lane.pending = 0;
}

void ThreadsafeLinearAllocator::ReleaseLaneBlock(Lane& lane)
{
    RetireLaneBlock(lane);
    if (lane.previousBlock >= 0)
        PublishLaneCount(lane, lane.previousBlock, lane.previousPending);
    lane.previousBlock = -1;
    lane.previousPending = 0;
}

inline __attribute__((always_inline)) void* ThreadsafeLinearAllocator::BumpLane(Lane& lane, uint64_t size,
                                                                              uint64_t align)
{
    uintptr_t memory = reinterpret_cast<uintptr_t>(lane.memory);
    uintptr_t start = memory + uint32_t(lane.cursor);
    uintptr_t result = uintptr_t(RoundUpToMultiple(start + sizeof(Header), align));
    uintptr_t end = result + size;
    if (end > memory + uint32_t(m_BlockSize))
        return nullptr;
    lane.cursor = int32_t(end - memory);
    ++lane.pending;
    m_Blocks[lane.block].laneBytes.store(lane.cursor, std::memory_order_relaxed);
    char* p = reinterpret_cast<char*>(result);
    UnpoisonMemory(p - sizeof(Header), size_t(sizeof(Header) + size));
    Header* header = HeaderOf(p);
    header->size = size;
    header->offsetWord = (uint32_t(result - start) << 9) | (uint32_t(lane.block) << 1);
    header->marker = kLiveMarker;
    return p;
}

void* ThreadsafeLinearAllocator::AllocateInNewLaneBlock(Lane& lane, uint64_t size, uint64_t align)
{
    RetireLaneBlock(lane);
    if (!TakeLaneBlock(lane))
        return nullptr;
    return BumpLane(lane, size, align);
}

void* ThreadsafeLinearAllocator::Allocate(uint64_t size, int32_t alignment)
{
    if (size > kMaxAllocationSize)
        return nullptr;
    uint64_t align = AlignmentWithHeaders(alignment > 1 ? uint64_t(alignment) : 1);
    uint64_t needed = size + align + 15;
    if (needed <= m_LaneLimit && m_Lanes)
    {
        int32_t lane = t_LinearLane;
        if (__builtin_expect(lane == -1, 0))
            lane = LinearAllocatorLanes::Acquire();
        if (lane >= 0)
        {
            // Lane requests follow each other without gaps, so the header needs the alignment spelt out.
            uint64_t laneAlign = align < 16 ? 16 : align;
            Lane& laneData = m_Lanes[lane];
            if (laneData.block >= 0)
                if (void* p = BumpLane(laneData, size, laneAlign))
                    return p;
            if (void* p = AllocateInNewLaneBlock(laneData, size, laneAlign))
                return p;
        }
    }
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
    int32_t block = int32_t((word >> 1) & 0xFF);
    // Every live request in a block the calling thread's lane holds came from that lane.
    int32_t laneIndex = t_LinearLane;
    if (laneIndex >= 0 && m_Lanes)
    {
        Lane& lane = m_Lanes[laneIndex];
        if (lane.block == block)
        {
            // With none of its requests left the lane starts its block over.
            if (--lane.pending == 0)
            {
                lane.cursor = 0;
                m_Blocks[block].laneBytes.store(0, std::memory_order_relaxed);
            }
            return;
        }
        if (lane.previousBlock == block)
        {
            // Its own requests gone, the previous block needs the lane no more.
            if (--lane.previousPending == 0)
            {
                lane.previousBlock = -1;
                PublishLaneCount(lane, block, 0);
            }
            return;
        }
    }
    ReleaseLive(block);
}

void ThreadsafeLinearAllocator::ThreadCleanup()
{
    int32_t lane = t_LinearLane;
    if (lane >= 0 && m_Lanes)
        ReleaseLaneBlock(m_Lanes[lane]);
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
            int32_t laneBytes = m_Blocks[i].laneBytes.load(std::memory_order_relaxed);
            int32_t used = laneBytes >= 0 ? laneBytes : m_Blocks[i].usedBytes.load();
            total += uint64_t(used < m_BlockSize ? used : m_BlockSize);
        }
    }
    return total;
}

uint64_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return uint64_t(m_BlockCount.load()) * uint64_t(m_BlockSize);
}
