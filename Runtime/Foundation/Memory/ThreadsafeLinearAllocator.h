// ThreadsafeLinearAllocator ("ALLOC_TEMP_JOB"): lock-free linear allocation over a few large
// blocks for job temporaries; any thread may free, and a block is reused once it is empty.
// Small requests come from a block the calling thread holds alone (its lane): they are counted
// in the lane and published to the block when the lane lets it go, so a request and a free on
// the same thread touch no shared memory. A lane that moves to a new block keeps counting the
// one before, where the thread's older requests still live, until it moves on again or that
// block's last request of its own is freed.
#pragma once

#include <atomic>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    enum : uint32_t
    {
        kLiveMarker = 0xCACEF00D,
        kFreedMarker = 0xCDCDCDCD,
    };
    // The block index has 8 bits in the header.
    enum { kMaxBlockCount = 256 };

    ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlockCount, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(uint64_t size, int32_t alignment) override;
    void* Reallocate(void* pointer, uint64_t size, int32_t alignment) override;
    void Deallocate(void* pointer) override;
    bool TryDeallocate(void* pointer) override
    {
        Deallocate(pointer);
        return true;
    }
    bool Contains(const void* pointer) override;
    // Lets go of the calling thread's lane block, as the thread's exit does.
    void ThreadCleanup() override;
    uint64_t GetPtrSize(const void* pointer) override;
    uint64_t GetAllocatedMemorySize() const override;
    uint64_t GetReservedMemorySize() const override;

    int32_t GetBlockCount() const { return m_BlockCount.load(); }
    int32_t GetCurrentBlock() const { return m_CurrentBlock.load(); }
    int32_t GetOverflowCount() const { return m_OverflowCount.load(); }

private:
    // One cache line each: blocks held by different threads must not share a line.
    struct alignas(64) Block
    {
        char* memory;
        std::atomic<int32_t> usedBytes;
        std::atomic<int32_t> liveAllocations;
        // Bytes a lane handed out of this block, for the statistics; -1 when the shared path fills it.
        std::atomic<int32_t> laneBytes;
    };
    // Written by its thread only. pending counts the lane's requests less its own frees of them;
    // previousPending the same for previousBlock, the block the lane held before (-1: none).
    // releasedBlock is the block the lane let go last, which the lane takes again first if it is
    // empty: its lines are likely still in this thread's caches, and another thread's would have
    // to move over.
    struct alignas(64) Lane
    {
        char* memory;
        int32_t block;
        int32_t cursor;
        int32_t pending;
        int32_t retryAfter;
        int32_t previousBlock;
        int32_t previousPending;
        int32_t releasedBlock;
    };
    struct Header
    {
        uint64_t size;
        uint32_t offsetWord;
        uint32_t marker;
    };
    static Header* HeaderOf(const void* pointer)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(pointer)) - sizeof(Header));
    }
    int32_t BlockIndexOf(const void* pointer) const;
    bool SwitchBlocks(int32_t expected);
    void ReleaseLive(int32_t block);
    void ReviveIfIdle(int32_t block);
    void* BumpLane(Lane& lane, uint64_t size, uint64_t align);
    __attribute__((noinline)) void* AllocateInNewLaneBlock(Lane& lane, uint64_t size, uint64_t align);
    bool TakeLaneBlock(Lane& lane);
    void PublishLaneCount(Lane& lane, int32_t block, int32_t pending);
    void RetireLaneBlock(Lane& lane);
    void ReleaseLaneBlock(Lane& lane);

    friend struct LinearAllocatorLanes;

    Block* m_Blocks;
    Lane* m_Lanes = nullptr;
    // Requests up to this many bytes with their header and alignment room go through the lanes.
    uint64_t m_LaneLimit;
    ThreadsafeLinearAllocator* m_PreviousLive = nullptr;
    ThreadsafeLinearAllocator* m_NextLive = nullptr;
    std::atomic<int32_t> m_CurrentBlock{-1};
    std::atomic<int32_t> m_BlockCount{0};
    std::atomic<int32_t> m_OverflowCount{0};
    int32_t m_BlockSize;
    int32_t m_MaxBlockCount;
    Mutex m_Mutex;
};
