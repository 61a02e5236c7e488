// RemapPPtr: the transfer kind that visits every object reference, optionally writing back a new identifier.
#include "Runtime/Serialize/RemapPPtr.h"

// Passes each object reference met in a transfer to a functor, with the flags gathered from the
// enclosing fields. The collector is such a functor: its outermost call walks found objects in a
// loop, and the references they report come back to it as nested calls.
RemapPPtr::RemapPPtr(uint32_t flags, bool readBack)
    : TransferBase(flags), m_Functor(nullptr), m_MetaFlags(MemoryLabel::TempAlloc), m_CachedMetaFlags(0),
      m_ReadBack(readBack)
{
    m_MetaFlags.push_back(0);
}

void RemapPPtr::PushMetaFlag(uint32_t flags)
{
    // Flags add up, so a nested field keeps those of its enclosing fields.
    m_CachedMetaFlags |= flags;
    m_MetaFlags.push_back(m_CachedMetaFlags);
}

void RemapPPtr::PopMetaFlag()
{
    // The bottom zero is never popped, so back() always has an entry to read.
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
    m_CachedMetaFlags = m_MetaFlags.back();
}

IDCollectorFunctor::IDCollectorFunctor(std::set<int32_t>& collected)
    : m_Collected(collected), m_Pending(MemoryLabel::TempAlloc), m_Walking(false)
{
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    if ((metaFlags & StrongReference) == 0)
        return instanceID;
    Object* object = PPtrToObject(instanceID);
    // The set doubles as the visited mark, which ends cycles.
    if (object == nullptr || !m_Collected.insert(instanceID).second)
        return instanceID;
    m_Pending.push_back(object);
    // A nested call only queues its object; the outermost loop picks it up.
    if (m_Walking)
        return instanceID;

    m_Walking = true;
    while (!m_Pending.empty())
    {
        Object* next = m_Pending.back();
        m_Pending.pop_back();
        RemapPPtr transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        next->Transfer(transfer);
    }
    m_Walking = false;
    return instanceID;
}

void CollectStrongReferences(Object& object, std::set<int32_t>& collected)
{
    IDCollectorFunctor collector(collected);
    collector.GenerateInstanceID(object.GetInstanceID(), StrongReference);
}
