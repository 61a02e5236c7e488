// IphoneNewLabelAllocator ("IOS new_delete"): global new and delete straight on the system heap.
// The system heap here cannot say whether it owns a pointer, so ownership is kept in our own map.
#pragma once

#include "Runtime/Foundation/Memory/AllocationOwnershipMap.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/ThreadBlockCache.h"

class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(uint64_t size, int32_t alignment) override;
    void* Reallocate(void* pointer, uint64_t size, int32_t alignment) override;
    void Deallocate(void* pointer) override;
    bool TryDeallocate(void* pointer) override;
    bool Contains(const void* pointer) override;
    uint64_t GetPtrSize(const void* pointer) override;

private:
    static void ReleaseCached(BaseAllocator* owner, void* block);
    bool Register(void* pointer);
    void Unregister(void* pointer);

    AllocationOwnershipMap m_Map;
    int32_t m_CacheSlot;
};
