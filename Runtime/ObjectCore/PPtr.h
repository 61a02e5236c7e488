// PPtr: a typed reference to an engine object, held as its instance identifier and resolved on use.
#pragma once

#include <cstdint>
#include <string>

#include <type_traits>

#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/Object.h"

// The main-thread dereference: 0 is null at once, then one lookup without the lock, then the
// persistent manager for a miss.
inline Object* DereferenceInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (InstanceIDMap* map = GetInstanceIDMap())
    {
        InstanceIDMap::const_iterator found = map->find(instanceID);
        if (found != map->end())
            return found->second;
    }
    return LoadPersistentObject(instanceID);
}

// Serialized as "m_FileID" (int) then "m_PathID" (SInt64); the transfer kinds read and write it
// through GetInstanceID/SetInstanceID and name its type with GetTypeString.
template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}
    template<class U>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID())
    {
        static_assert(std::is_base_of<T, U>::value, "a PPtr converts only to a base class");
    }

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object ? object->GetInstanceID() : 0;
        return *this;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }

    // The object, loaded on demand, or null when it does not exist or is not a T.
    T* Get() const
    {
        Object* object = DereferenceInstanceID(m_InstanceID);
        // every object is an Object; other types are checked so a bad reference gives null
        if constexpr (!std::is_same<T, Object>::value)
        {
            if (object == nullptr)
                return nullptr;
            // most references name exactly their class; the matrix answers the rest
            int classID = object->GetClassID();
            if (classID != T::GetClassIDStatic() && !Object::IsDerivedFromClassID(classID, T::GetClassIDStatic()))
                return nullptr;
        }
        return static_cast<T*>(object);
    }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    bool IsNull() const { return m_InstanceID == 0; }
    // Whether the target is loaded or can be loaded.
    bool IsValid() const { return IsObjectAvailable(m_InstanceID); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    // "PPtr<" + class name + ">".
    static const char* GetTypeString()
    {
        static const std::string typeName = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return typeName.c_str();
    }

private:
    int32_t m_InstanceID;
};
