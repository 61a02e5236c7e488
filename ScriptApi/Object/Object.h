// Script API: the script-side object base (VeltoEngine.Object, whose members are declared with
// its layout in Platform/Managed/ManagedEngineClasses.h), hide flags, and TrackedReference, the
// base of references to native records that are no engine objects.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"

namespace VeltoEngine
{
// The six hide-flag bits an object stores; a game object passes them on to its components.
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSave = 4,
    NotEditable = 8,
};

// One field, the native record's address; no instance identifier.
struct TrackedReference : ManagedObject
{
    void* m_Ptr = nullptr;

    static bool op_Equality(Ref<TrackedReference> a, Ref<TrackedReference> b);
    static bool op_Inequality(Ref<TrackedReference> a, Ref<TrackedReference> b) { return !op_Equality(a, b); }
    bool Equals(Ref<ManagedObject> other);
    int32_t GetHashCode();
};
}
