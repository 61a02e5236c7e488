// ObjectMemoryPool: the memory of one class's objects, from fixed blocks handed out in creation order
// and kept apart from the other objects on the heap, so that a loop over many of them reads lines
// next to each other. The blocks' bubbles come from the pool's memory label and stay with the
// pool, which grows to the most objects alive at once; the block freed last is handed out first.
// Any thread may use it: a loading thread creates objects, and a batch delete frees them.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/AllocatorSpinLock.h"
#include "Runtime/Foundation/Memory/FixedBlockPool.h"

class ObjectMemoryPool
{
public:
    ObjectMemoryPool(uint32_t objectSize, uint32_t bubbleSize, MemoryLabel label);

    ObjectMemoryPool(const ObjectMemoryPool&) = delete;
    ObjectMemoryPool& operator=(const ObjectMemoryPool&) = delete;

    // 16-byte aligned memory for one object, or null when the heap has none.
    void* Allocate();
    // False, and nothing done, for memory the pool did not hand out.
    bool Deallocate(void* object);
    bool Contains(const void* object);

private:
    AllocatorSpinLock m_Lock;
    FixedBlockPool m_Blocks;
};

// The pool a class's objects come from, or null. FreeObjectMemory hands their memory back to it;
// the table outlives the class registry, so objects freed during exit still find their pool.
void SetClassMemoryPool(int classID, ObjectMemoryPool* pool);
ObjectMemoryPool* GetClassMemoryPool(int classID);
