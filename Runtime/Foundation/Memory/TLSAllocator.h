// TLSAllocator ("ALLOC_TEMP_THREAD"): the front that finds the calling thread's stack allocator,
// with a table of every live thread's stack allocator for the statistics.
#pragma once

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

template<typename UnderlyingAllocator>
class TLSAllocator final : public BaseAllocator
{
public:
    enum { kMaxThreads = 128 };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(uint64_t size, int32_t alignment) override;
    void* Reallocate(void* pointer, uint64_t size, int32_t alignment) override;
    void Deallocate(void* pointer) override;
    bool TryDeallocate(void* pointer) override;
    bool Contains(const void* pointer) override;
    uint64_t GetPtrSize(const void* pointer) override;
    bool IsAssigned() const override;
    uint64_t GetAllocatedMemorySize() const override;
    uint64_t GetReservedMemorySize() const override;
    uint64_t GetBookKeepingMemorySize() const override;
    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;
    void FrameUpkeep(bool final) override;

    // The calling thread's allocator, or null.
    UnderlyingAllocator* GetCurrentAllocator() const;

private:
    template<typename Field>
    uint64_t Sum(Field field) const;

    UnderlyingAllocator* m_Threads[kMaxThreads] = {};
    mutable Mutex m_ThreadsMutex;
};

class StackAllocator;
// The calling thread's stack allocator: one slot for the process, hence one front. The manager
// reads it directly on its temporary-memory path.
inline constinit thread_local StackAllocator* t_ThreadStackAllocator = nullptr;

extern template class TLSAllocator<StackAllocator>;
