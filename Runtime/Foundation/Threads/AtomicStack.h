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
    // Pushes a null-terminated chain whose last node is not known: one exchange while the stack
    // is empty, otherwise nodes pushed meanwhile are taken and put in front of the chain.
    void PushChain(AtomicNode* first);
    // The most recently pushed node, or null.
    AtomicNode* Pop();
    // The whole chain (top first), or null; the stack is left empty.
    AtomicNode* PopAll();

    bool IsEmpty() const { return AtomicLoadTagged(&m_Head).pointer == nullptr; }

    // Pops the top node together with the nodes below it that runOf(top, count) names as its run
    // (answering the run's last node and setting count), in one exchange.
    template<typename RunOf>
    AtomicNode* PopRun(RunOf runOf, AtomicNode*& last, int32_t& count)
    {
        for (;;)
        {
            AtomicTaggedPointer head = AtomicLoadTagged(&m_Head);
            AtomicNode* top = (AtomicNode*)head.pointer;
            if (top == nullptr)
                return nullptr;
            // What runOf reads may be changing under us; an unchanged tag at the exchange proves
            // nothing below the head moved since it was read.
            int32_t length = 1;
            AtomicNode* end = runOf(top, length);
            if (AtomicCompareExchangeTagged(&m_Head, {end->Next(), head.tag + 1}, head))
            {
                last = end;
                count = length;
                return top;
            }
        }
    }

private:
    volatile AtomicTaggedPointer m_Head;
};

// A stack on its own 16-byte aligned block under MemoryLabel::Thread.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
