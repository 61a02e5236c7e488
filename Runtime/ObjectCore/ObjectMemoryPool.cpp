// ObjectMemoryPool: the locked block pool and the table of pools by class.
#include "Runtime/ObjectCore/ObjectMemoryPool.h"

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Foundation/Memory/MemoryPoisoning.h"

namespace
{
// Blocks hold whole 16-byte rows, so every object starts 16-byte aligned.
uint32_t BlockSizeFor(uint32_t objectSize) { return (objectSize + 15u) & ~15u; }

ObjectMemoryPool* g_ClassMemoryPools[kClassCount] = {};
}

ObjectMemoryPool::ObjectMemoryPool(uint32_t objectSize, uint32_t bubbleSize, MemoryLabel label)
    : m_Blocks(BlockSizeFor(objectSize), bubbleSize, label, 64)
{
}

void* ObjectMemoryPool::Allocate()
{
    void* block;
    {
        AllocatorSpinLock::AutoLock lock(m_Lock);
        block = m_Blocks.Allocate();
    }
    if (block)
        UnpoisonMemory(block, m_Blocks.GetBlockSize());
    return block;
}

bool ObjectMemoryPool::Deallocate(void* object)
{
    if (object == nullptr)
        return false;
    AllocatorSpinLock::AutoLock lock(m_Lock);
    if (!m_Blocks.Contains(object))
        return false;
    m_Blocks.Deallocate(object);
    // The free list's link stays readable in the block's first word.
    PoisonMemory(static_cast<char*>(object) + sizeof(void*), m_Blocks.GetBlockSize() - sizeof(void*));
    return true;
}

bool ObjectMemoryPool::Contains(const void* object)
{
    AllocatorSpinLock::AutoLock lock(m_Lock);
    return m_Blocks.Contains(object);
}

void SetClassMemoryPool(int classID, ObjectMemoryPool* pool)
{
    if (classID >= 0 && classID < kClassCount)
        g_ClassMemoryPools[classID] = pool;
}

ObjectMemoryPool* GetClassMemoryPool(int classID)
{
    return classID >= 0 && classID < kClassCount ? g_ClassMemoryPools[classID] : nullptr;
}
