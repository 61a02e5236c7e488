// Object user lists: links both ways, one-sided entries and the message walk.
#include "Runtime/Animation/ObjectUserList.h"

#include "Runtime/BaseClasses/MessageHandler.h"

void ObjectUserList::AddMutualLink(ObjectUserList& a, ObjectUserList& b)
{
    const int32_t aIndex = int32_t(a.m_Links.size());
    const int32_t bIndex = int32_t(b.m_Links.size());
    a.m_Links.push_back(Link{&b, bIndex});
    b.m_Links.push_back(Link{&a, aIndex});
}

void ObjectUserList::AddEntry(ObjectUserListEntry& entry)
{
    RemoveEntry(entry);
    entry.list = this;
    entry.index = int32_t(m_Links.size());
    m_Links.push_back(Link{&entry, -1});
}

void ObjectUserList::RemoveEntry(ObjectUserListEntry& entry)
{
    if (entry.list != nullptr && entry.index >= 0 && uint64_t(entry.index) < entry.list->m_Links.size())
        entry.list->RemoveLinkAt(uint64_t(entry.index));
    entry.list = nullptr;
    entry.index = -1;
}

void ObjectUserList::RemoveLinkAt(uint64_t index)
{
    const uint64_t last = m_Links.size() - 1;
    if (index != last)
    {
        const Link moved = m_Links[last];
        m_Links[index] = moved;
        // Whoever points at the moved link learns its new index.
        if (moved.twin < 0)
            static_cast<ObjectUserListEntry*>(moved.other)->index = int32_t(index);
        else
            static_cast<ObjectUserList*>(moved.other)->m_Links[uint64_t(moved.twin)].twin = int32_t(index);
    }
    m_Links.resize_uninitialized(last);
}

void ObjectUserList::Clear()
{
    for (uint64_t i = 0; i < m_Links.size(); ++i)
    {
        const Link link = m_Links[i];
        if (link.twin < 0)
        {
            ObjectUserListEntry* entry = static_cast<ObjectUserListEntry*>(link.other);
            entry->list = nullptr;
            entry->index = -1;
        }
        else
        {
            // The twin's removal may move the other list's last link, which could be a link back
            // to this list at a later index: that link is fixed up here before this list is walked.
            static_cast<ObjectUserList*>(link.other)->RemoveLinkAt(uint64_t(link.twin));
        }
    }
    // clear() frees the storage, not only the size.
    m_Links.clear();
}

Object* ObjectUserList::LinkOwner(const Link& link) const
{
    return link.twin < 0 ? static_cast<ObjectUserListEntry*>(link.other)->owner
                         : static_cast<ObjectUserList*>(link.other)->m_Owner;
}

void ObjectUserList::SendMessage(const MessageIdentifier& message)
{
    if (!HasMessageHandler())
        return;
    const MessageHandler& handler = GetMessageHandler();
    int64_t next = int64_t(m_Links.size()) - 1;
    while (next >= 0)
    {
        MessageData data;
        handler.SendToObject(LinkOwner(m_Links[uint64_t(next)]), message, data);
        const int64_t count = int64_t(m_Links.size());
        next = next - 1 < count - 1 ? next - 1 : count - 1;
    }
}
