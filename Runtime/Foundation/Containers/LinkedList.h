// Intrusive circular doubly linked list: elements carry their own links, the list is a sentinel
// node. Unlinked elements have both links null.
#pragma once

class ListElement
{
public:
    ListElement() = default;
    // Links are never copied: a copy starts unlinked.
    ListElement(const ListElement&) {}
    ListElement& operator=(const ListElement&) { return *this; }
    ~ListElement() { RemoveFromList(); }

    bool IsInList() const { return m_Next != nullptr; }
    ListElement* GetNext() const { return m_Next; }
    ListElement* GetPrev() const { return m_Prev; }

    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    // Links this element directly in front of pos.
    void InsertBefore(ListElement& pos)
    {
        m_Prev = pos.m_Prev;
        m_Next = &pos;
        m_Prev->m_Next = this;
        pos.m_Prev = this;
    }

private:
    friend class ListHead;
    ListElement* m_Prev = nullptr;
    ListElement* m_Next = nullptr;
};

// The sentinel: an empty list links to itself.
class ListHead : public ListElement
{
public:
    ListHead() { m_Prev = m_Next = this; }
    ListHead(const ListHead&) = delete;
    ListHead& operator=(const ListHead&) = delete;
    ~ListHead()
    {
        while (!empty())
            m_Next->RemoveFromList();
        m_Prev = m_Next = nullptr;
    }

    bool empty() const { return m_Next == this; }
    ListElement* First() const { return m_Next; }
    const ListElement* End() const { return this; }
    // At the end: in front of the sentinel.
    void PushBack(ListElement& element) { element.InsertBefore(*this); }
};

// A link that knows its owner, for lists whose walkers need the object the link sits in.
template<class T>
class OwnedListNode : public ListElement
{
public:
    explicit OwnedListNode(T* owner = nullptr) : m_Owner(owner) {}
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }

private:
    T* m_Owner;
};
