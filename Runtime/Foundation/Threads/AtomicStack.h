// AtomicStack: a lock-free stack of nodes whose first word is their next pointer.
#pragma once

#include "Runtime/Foundation/Threads/AtomicNode.h"

class alignas(16) AtomicStack
{
public:
    AtomicStack();

    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // Pushes a chain already linked from first to last through their next pointers.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // The most recently pushed node, or null.
    AtomicNode* Pop();
    // The whole chain (top first), or null; the stack is left empty.
    AtomicNode* PopAll();

    bool IsEmpty() const { return AtomicLoadTagged(&m_Head).pointer == nullptr; }

private:
    volatile AtomicTaggedPointer m_Head;
};

// A stack on its own 16-byte aligned block under MemoryLabel::Thread.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
