// Object user lists: the links between an object and the objects that depend on it (a clip and
// the controllers that play it, an avatar or controller and its animators), through which a change
// is sent as an engine message. Mutual links know their twin in the other list; a one-sided entry
// is held by the dependent object itself.
//
// In the terms of the user-list design: ObjectUserList is the user list, ObjectUserListEntry the
// user-list node; AddEntry is AddNode, AddMutualLink is AddList, RemoveEntry is the node's Clear,
// Clear is the list's Clear, RemoveLinkAt the swap removal RemoveAt, and SendMessage the walk.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;
class ObjectUserList;
struct MessageIdentifier;

// Held by a dependent object: the list it is in and its index there (null and -1 when none).
struct ObjectUserListEntry
{
    Object* owner = nullptr;
    ObjectUserList* list = nullptr;
    int32_t index = -1;
};

class ObjectUserList
{
public:
    explicit ObjectUserList(Object* owner) : m_Owner(owner), m_Links(MemoryLabel::DynamicArray) {}
    ~ObjectUserList() = default;
    ObjectUserList(const ObjectUserList&) = delete;
    ObjectUserList& operator=(const ObjectUserList&) = delete;

    Object* GetOwner() const { return m_Owner; }
    uint64_t GetLinkCount() const { return m_Links.size(); }
    uint64_t GetLinkCapacity() const { return m_Links.capacity(); }
    void Reserve(uint64_t count) { m_Links.reserve(count); }

    // Appends to a a link to b and to b a link to a, each knowing the other's index.
    static void AddMutualLink(ObjectUserList& a, ObjectUserList& b);
    // Moves the entry out of the list it was in (if any) and into this one.
    void AddEntry(ObjectUserListEntry& entry);
    static void RemoveEntry(ObjectUserListEntry& entry);
    // Removes every link on both sides; entries are told they are in no list. The links' array is
    // freed (size and capacity 0).
    void Clear();
    // Sends the message to the owner of every linked list or entry, last link first; handlers may
    // remove links while the walk runs.
    void SendMessage(const MessageIdentifier& message);

private:
    struct Link
    {
        void* other;       // ObjectUserList*, or ObjectUserListEntry* when twin is -1
        int32_t twin;      // index of the twin link in the other list, -1 for an entry
    };

    Object* LinkOwner(const Link& link) const;
    // Takes link index out of this list by moving the last link into its place.
    void RemoveLinkAt(uint64_t index);

    Object* m_Owner;
    dynamic_array<Link> m_Links;
};
