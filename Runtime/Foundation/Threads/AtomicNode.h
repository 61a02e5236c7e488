// AtomicNode: the node of the lock-free stack and queue: a next pointer and three payload words.
#pragma once

#include "Runtime/Foundation/Threads/AtomicOps.h"

struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    AtomicNode* Next() const { return AtomicLoadPointer(&_next); }
    void SetNext(AtomicNode* next) { AtomicStorePointer(&_next, next); }

    // Payload words may be read by a thread that lost a race for this node; keep the accesses atomic.
    void* GetData(int index) const { return AtomicLoadWordRelaxed(&data[index]); }
    void SetData(int index, void* value) { AtomicStoreWordRelaxed(&data[index], value); }
};
