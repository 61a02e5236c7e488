// Managed runtime: the engine image's base classes whose layout the engine writes into.
#pragma once

#include "Platform/Managed/ManagedCorlib.h"

namespace VeltoEngine
{
// VeltoEngine.Object: after the header the instance identifier, then the native pointer.
struct Object : ManagedObject
{
    int32_t m_InstanceID;
    void* m_CachedPtr;
    int32_t GetInstanceID() { return m_InstanceID; }
};

struct VeltoException : System::Exception {};
}

constexpr int32_t kManagedEngineObjectInstanceIDOffset = kManagedObjectHeaderSize;
constexpr int32_t kManagedEngineObjectCachedPtrOffset = kManagedObjectHeaderSize + 8;
