// BaseAllocator: the interface behind every memory label, with the shared statistics counters.
#pragma once

#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}

    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(uint64_t size, int32_t alignment) = 0;
    virtual void* Reallocate(void* pointer, uint64_t size, int32_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;
    virtual bool TryDeallocate(void* pointer);
    virtual bool Contains(const void* pointer) = 0;
    virtual uint64_t GetPtrSize(const void* pointer) = 0;
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual uint64_t GetAllocatedMemorySize() const { return Read(m_AllocatedBytes); }
    virtual uint64_t GetReservedMemorySize() const { return Read(m_ReservedBytes); }
    virtual uint64_t GetPeakAllocatedMemorySize() const { return Read(m_PeakAllocatedBytes); }
    virtual uint64_t GetBookKeepingMemorySize() const { return Read(m_BookKeepingBytes); }
    virtual int32_t GetNumberOfAllocations() const { return Read(m_NumAllocations); }
    virtual void ThreadInitialize(BaseAllocator* /*allocator*/) {}
    virtual void ThreadCleanup() {}
    virtual void FrameUpkeep(bool /*final*/) {}

    const char* GetName() const { return m_Name; }
    int32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Counters change under the allocator's own lock but are read without it (statistics, the
    // memory overview), so every access is a relaxed atomic one: plain moves, no lock prefix.
    template<typename T>
    static T Read(const T& field) { return __atomic_load_n(&field, __ATOMIC_RELAXED); }
    template<typename T>
    static void Write(T& field, T value) { __atomic_store_n(&field, value, __ATOMIC_RELAXED); }

    void RegisterAllocation(uint64_t size, uint64_t reserved, uint64_t bookKeeping)
    {
        uint64_t allocated = Read(m_AllocatedBytes) + size;
        Write(m_AllocatedBytes, allocated);
        Write(m_ReservedBytes, Read(m_ReservedBytes) + reserved);
        Write(m_BookKeepingBytes, Read(m_BookKeepingBytes) + bookKeeping);
        if (allocated > Read(m_PeakAllocatedBytes))
            Write(m_PeakAllocatedBytes, allocated);
        Write(m_NumAllocations, Read(m_NumAllocations) + 1);
    }
    void RegisterDeallocation(uint64_t size, uint64_t reserved, uint64_t bookKeeping)
    {
        Write(m_AllocatedBytes, Read(m_AllocatedBytes) - size);
        Write(m_ReservedBytes, Read(m_ReservedBytes) - reserved);
        Write(m_BookKeepingBytes, Read(m_BookKeepingBytes) - bookKeeping);
        Write(m_NumAllocations, Read(m_NumAllocations) - 1);
    }
    // A block resized in place: same count, new size, peak raised if need be.
    void RegisterResize(uint64_t oldSize, uint64_t newSize)
    {
        uint64_t allocated = Read(m_AllocatedBytes) - oldSize + newSize;
        Write(m_AllocatedBytes, allocated);
        if (allocated > Read(m_PeakAllocatedBytes))
            Write(m_PeakAllocatedBytes, allocated);
    }

    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    int32_t m_NumAllocations = 0;
    uint64_t m_AllocatedBytes = 0;
    uint64_t m_ReservedBytes = 0;
    uint64_t m_PeakAllocatedBytes = 0;
    uint64_t m_BookKeepingBytes = 0;
};

// Rounds up to a multiple of alignment; any positive alignment, not only powers of two.
inline uint64_t RoundUpToMultiple(uint64_t value, uint64_t alignment)
{
    if (alignment <= 1)
        return value;
    if ((alignment & (alignment - 1)) == 0)
        return (value + alignment - 1) & ~(alignment - 1);
    return (value + alignment - 1) / alignment * alignment;
}

// The smallest multiple of alignment that is also a multiple of 16: odd alignments are served
// this way so that headers below the result stay aligned.
inline uint64_t AlignmentWithHeaders(uint64_t alignment)
{
    if (alignment <= 1)
        return 1;
    if ((alignment & (alignment - 1)) == 0)
        return alignment;
    uint64_t combined = alignment;
    while (combined % 16)
        combined += alignment;
    return combined;
}

// Requests above this can never be served; refusing them early keeps size arithmetic from wrapping.
constexpr uint64_t kMaxAllocationSize = uint64_t(1) << 48;
