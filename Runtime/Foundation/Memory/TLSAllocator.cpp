// TLSAllocator: per-thread dispatch to stack allocators.
#include "Runtime/Foundation/Memory/TLSAllocator.h"

#include <atomic>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"

namespace
{
// Counts live fronts across the process, because they would all share the one thread-local
// pointer.
std::atomic<int32_t> g_TLSAllocatorInstances{0};
}

template<typename U>
bool TLSAllocator<U>::IsAssigned() const
{
    return t_ThreadStackAllocator != nullptr;
}

template<typename U>
U* TLSAllocator<U>::GetCurrentAllocator() const
{
    return t_ThreadStackAllocator;
}

template<typename U>
TLSAllocator<U>::TLSAllocator(const char* name) : BaseAllocator(name)
{
    // The count rises even for an instance that is reported, so the destructor's decrement always
    // balances it.
    if (g_TLSAllocatorInstances.fetch_add(1) != 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
}

template<typename U>
TLSAllocator<U>::~TLSAllocator()
{
    g_TLSAllocatorInstances.fetch_sub(1);
}

// Returns null on a thread that has no stack allocator; the caller must be ready for that.
template<typename U>
void* TLSAllocator<U>::Allocate(uint64_t size, int32_t alignment)
{
    U* current = t_ThreadStackAllocator;
    return current ? current->Allocate(size, alignment) : nullptr;
}

template<typename U>
void* TLSAllocator<U>::Reallocate(void* pointer, uint64_t size, int32_t alignment)
{
    U* current = t_ThreadStackAllocator;
    return current ? current->Reallocate(pointer, size, alignment) : nullptr;
}

// The result is dropped here. A caller that needs to know whether the pointer was owned uses
// TryDeallocate.
template<typename U>
void TLSAllocator<U>::Deallocate(void* pointer)
{
    if (U* current = t_ThreadStackAllocator)
        current->TryDeallocate(pointer);
}

template<typename U>
bool TLSAllocator<U>::TryDeallocate(void* pointer)
{
    U* current = t_ThreadStackAllocator;
    return current ? current->TryDeallocate(pointer) : false;
}

template<typename U>
bool TLSAllocator<U>::Contains(const void* pointer)
{
    U* current = t_ThreadStackAllocator;
    return current ? current->Contains(pointer) : false;
}

template<typename U>
uint64_t TLSAllocator<U>::GetPtrSize(const void* pointer)
{
    U* current = t_ThreadStackAllocator;
    return current ? current->GetPtrSize(pointer) : 0;
}

// Holding the lock keeps each listed allocator alive, since ThreadCleanup clears its slot under
// the same mutex before destroying it. Owners allocate without this lock, so the total is not a
// snapshot of one instant.
template<typename U>
template<typename Field>
uint64_t TLSAllocator<U>::Sum(Field field) const
{
    Mutex::AutoLock lock(m_ThreadsMutex);
    uint64_t total = 0;
    for (U* allocator : m_Threads)
        if (allocator)
            total += (allocator->*field)();
    return total;
}

template<typename U>
uint64_t TLSAllocator<U>::GetAllocatedMemorySize() const
{
    return Sum(&U::GetAllocatedMemorySize);
}

template<typename U>
uint64_t TLSAllocator<U>::GetReservedMemorySize() const
{
    return Sum(&U::GetReservedMemorySize);
}

template<typename U>
uint64_t TLSAllocator<U>::GetBookKeepingMemorySize() const
{
    return Sum(&U::GetBookKeepingMemorySize);
}

// Must run on the thread that will use the allocator. It takes ownership: the object must be a U
// built in memory from the Manager label, because ThreadCleanup destroys and frees it that way.
// With all 128 slots taken, the thread still gets its stack but is left out of the sums.
template<typename U>
void TLSAllocator<U>::ThreadInitialize(BaseAllocator* allocator)
{
    U* stack = static_cast<U*>(allocator);
    t_ThreadStackAllocator = stack;
    Mutex::AutoLock lock(m_ThreadsMutex);
    for (U*& slot : m_Threads)
    {
        if (!slot)
        {
            slot = stack;
            return;
        }
    }
}

template<typename U>
void TLSAllocator<U>::ThreadCleanup()
{
    U* stack = t_ThreadStackAllocator;
    if (!stack)
        return;
    // The order matters: the thread stops using the stack, then the table forgets it, and only
    // then is it destroyed.
    t_ThreadStackAllocator = nullptr;
    {
        Mutex::AutoLock lock(m_ThreadsMutex);
        for (U*& slot : m_Threads)
            if (slot == stack)
                slot = nullptr;
    }
    // Destroyed by hand because its memory came from a label, not from new. The destructor
    // releases the block, and the next line the object itself.
    stack->~U();
    FreeWithLabel(stack, MemoryLabel::Manager);
}

template<typename U>
void TLSAllocator<U>::FrameUpkeep(bool final)
{
    // Reaches only the calling thread's stack, so each thread has to make this call for itself.
    if (U* current = t_ThreadStackAllocator)
        current->FrameUpkeep(final);
}

// The member bodies live in this source file, so another underlying allocator would need its own
// instantiation here.
template class TLSAllocator<StackAllocator>;
