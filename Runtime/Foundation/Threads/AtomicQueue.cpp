// AtomicQueue: producers swap the tail; consumers move the tagged head one node on and carry the
// payload back into the node they leave.
#include "Runtime/Foundation/Threads/AtomicQueue.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
AtomicNode* NewDummyNode()
{
    AtomicNode* dummy = (AtomicNode*)AllocateWithLabel(sizeof(AtomicNode), 16, MemoryLabel::Thread);
    dummy->_next = nullptr;
    for (void*& word : dummy->data)
        word = nullptr;
    return dummy;
}
} // namespace

AtomicQueue::AtomicQueue()
{
    AtomicNode* dummy = NewDummyNode();
    m_Head.pointer = dummy;
    m_Head.tag = 0;
    m_Tail = dummy;
}

AtomicQueue::~AtomicQueue()
{
    FreeWithLabel(m_Head.pointer, MemoryLabel::Thread);
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->SetNext(nullptr);
    AtomicNode* previous = AtomicExchangePointer(&m_Tail, last);
    // Until this store the chain is invisible to consumers; they see an empty queue meanwhile.
    previous->SetNext(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    for (;;)
    {
        AtomicTaggedPointer head = AtomicLoadTagged(&m_Head);
        AtomicNode* dummy = (AtomicNode*)head.pointer;
        AtomicNode* next = dummy->Next();
        if (next == nullptr)
            return nullptr;
        void* payload[3] = {next->GetData(0), next->GetData(1), next->GetData(2)};
        if (AtomicCompareExchangeTagged(&m_Head, {next, head.tag + 1}, head))
        {
            dummy->SetData(0, payload[0]);
            dummy->SetData(1, payload[1]);
            dummy->SetData(2, payload[2]);
            return dummy;
        }
    }
}

AtomicNode* AtomicQueue::ReplaceDummy(AtomicNode* fresh)
{
    if (fresh == nullptr)
        fresh = NewDummyNode();
    fresh->_next = nullptr;
    AtomicTaggedPointer head = AtomicLoadTagged(&m_Head);
    AtomicNode* old = (AtomicNode*)head.pointer;
    AtomicExchangeTagged(&m_Head, {fresh, head.tag + 1});
    AtomicExchangePointer(&m_Tail, fresh);
    return old;
}

AtomicQueue* CreateAtomicQueue()
{
    return VELTO_NEW(AtomicQueue, MemoryLabel::Thread)();
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    VELTO_DELETE(queue, MemoryLabel::Thread);
}
