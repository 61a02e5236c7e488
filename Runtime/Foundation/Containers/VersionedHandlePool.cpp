// Containers: versioned handle pool with an in-array free list.
#include "Runtime/Foundation/Containers/VersionedHandlePool.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

VersionedHandlePool::VersionedHandlePool(MemoryLabel label) : m_Slots(label), m_FreeHead(1)
{
    m_Slots.push_back(kIndexMask);
}

uint32_t VersionedHandlePool::Allocate()
{
    uint32_t index = m_FreeHead;
    if (index == m_Slots.size())
    {
        // Index 0xFFFFFF would chain the free list back to the reserved slot.
        if (index >= kIndexMask)
        {
            ErrorString("VersionedHandlePool: all 16777214 handles are in use");
            return 0;
        }
        m_Slots.push_back((index + 1) & kIndexMask);
    }
    uint32_t word = m_Slots[index];
    m_FreeHead = word & kIndexMask;
    uint32_t version = (word + kVersionStep) & ~uint32_t(kIndexMask);
    uint32_t handle = version | index;
    m_Slots[index] = handle;
    return handle;
}

void VersionedHandlePool::Free(uint32_t handle)
{
    // A stale handle must not free the slot's newer owner.
    if (!IsValid(handle))
    {
        ErrorString("VersionedHandlePool: freeing a handle that is not valid");
        return;
    }
    FreeIndex(handle & kIndexMask);
}

void VersionedHandlePool::FreeIndex(uint32_t index)
{
    // A stale, foreign or reserved index would corrupt the free list.
    if (index == 0 || index >= m_Slots.size() || (m_Slots[index] & kIndexMask) != index)
    {
        ErrorString("VersionedHandlePool: freeing a handle that is not in use");
        return;
    }
    m_Slots[index] = (m_Slots[index] & ~uint32_t(kIndexMask)) | m_FreeHead;
    m_FreeHead = index;
}

void VersionedHandlePool::FreeAll()
{
    uint32_t count = (uint32_t)m_Slots.size();
    for (uint32_t i = 1; i < count; ++i)
    {
        if ((m_Slots[i] & kIndexMask) == i)
            FreeIndex(i);
    }
}

bool VersionedHandlePool::IsValid(uint32_t handle) const
{
    uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Slots.size() && m_Slots[index] == handle;
}
