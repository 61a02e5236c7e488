// Managed runtime: the reflection services script code reaches by name: a type's own custom
// attributes and member invocation with binding flags.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

namespace System::Reflection
{
enum class BindingFlags : int32_t
{
    Default = 0,
    IgnoreCase = 1,
    DeclaredOnly = 2,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
    FlattenHierarchy = 64,
    InvokeMethod = 256,
};
}

// The attribute objects declared on the class itself (inherit false) or on it and its bases
// (inherit true, the class first), of attributeClass or derived from it; every attribute when
// attributeClass is null. Attributes registered without data get a new object on each call, as
// reflection makes a fresh one per query.
void ManagedClassGetCustomAttributes(ManagedClass* klass, ManagedClass* attributeClass, bool inherit,
                                     dynamic_array<ManagedObject*>& attributes);

// Calls the method of that name on the target (flags with Instance) or on the class (Static),
// with the arguments of the array (null for none), searching the class and then its bases unless
// DeclaredOnly is set; the first method whose parameters take the arguments wins. Value-type
// parameters take boxed values of their class. Methods carry no access level here, so Public and
// NonPublic both admit every method. Raises System.ArgumentException without InvokeMethod and
// System.MissingMethodException when nothing matches; the method's own exceptions propagate.
ManagedObject* ManagedInvokeMember(ManagedClass* klass, const char* name, int32_t bindingFlags, ManagedObject* target,
                                   ManagedArray* arguments);
