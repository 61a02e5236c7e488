// AtomicStack: every change of the head also bumps its tag, so a node popped and pushed back
// in between does not fool a competing thread.
#include "Runtime/Foundation/Threads/AtomicStack.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

AtomicStack::AtomicStack()
{
    m_Head.pointer = nullptr;
    m_Head.tag = 0;
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    for (;;)
    {
        AtomicTaggedPointer head = AtomicLoadTagged(&m_Head);
        last->SetNext((AtomicNode*)head.pointer);
        if (AtomicCompareExchangeTagged(&m_Head, {first, head.tag + 1}, head))
            return;
    }
}

void AtomicStack::PushChain(AtomicNode* first)
{
    while (first)
    {
        AtomicTaggedPointer head = AtomicLoadTagged(&m_Head);
        if (head.pointer == nullptr)
        {
            if (AtomicCompareExchangeTagged(&m_Head, {first, head.tag + 1}, head))
                return;
            continue;
        }
        AtomicNode* theirs = PopAll();
        if (theirs == nullptr)
            continue;
        AtomicNode* end = theirs;
        while (end->Next())
            end = end->Next();
        end->SetNext(first);
        first = theirs;
    }
}

AtomicNode* AtomicStack::Pop()
{
    for (;;)
    {
        AtomicTaggedPointer head = AtomicLoadTagged(&m_Head);
        AtomicNode* top = (AtomicNode*)head.pointer;
        if (top == nullptr)
            return nullptr;
        // top may already belong to another thread; a stale next is caught by the tag.
        AtomicNode* next = top->Next();
        if (AtomicCompareExchangeTagged(&m_Head, {next, head.tag + 1}, head))
            return top;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    for (;;)
    {
        AtomicTaggedPointer head = AtomicLoadTagged(&m_Head);
        if (head.pointer == nullptr)
            return nullptr;
        if (AtomicCompareExchangeTagged(&m_Head, {nullptr, head.tag + 1}, head))
            return (AtomicNode*)head.pointer;
    }
}

AtomicStack* CreateAtomicStack()
{
    return VELTO_NEW(AtomicStack, MemoryLabel::Thread)();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    VELTO_DELETE(stack, MemoryLabel::Thread);
}
