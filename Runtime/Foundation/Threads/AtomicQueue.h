// AtomicQueue: a lock-free first-in first-out queue of nodes with one dummy node at its head.
#pragma once

#include "Runtime/Foundation/Threads/AtomicNode.h"

class alignas(16) AtomicQueue
{
public:
    // Allocates the dummy node under MemoryLabel::Thread.
    AtomicQueue();
    // Frees the node that is the dummy at that time.
    ~AtomicQueue();

    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    // Enqueues a chain already linked from first to last.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // The oldest payload, or null when empty. The node handed back is not the one that was
    // enqueued with that payload: the queue keeps that one as its new dummy.
    AtomicNode* Dequeue();

    // On an empty queue only: puts fresh in the dummy's place and hands the old dummy back. A
    // dummy may be a node another queue's consumers still read, so it must not go back to the heap
    // while they can.
    AtomicNode* ReplaceDummy(AtomicNode* fresh);

    bool IsEmpty() const { return ((AtomicNode*)AtomicLoadTagged(&m_Head).pointer)->Next() == nullptr; }

private:
    volatile AtomicTaggedPointer m_Head;
    AtomicNode* volatile m_Tail;
};

// A queue on its own block under MemoryLabel::Thread.
AtomicQueue* CreateAtomicQueue();
void DestroyAtomicQueue(AtomicQueue* queue);
