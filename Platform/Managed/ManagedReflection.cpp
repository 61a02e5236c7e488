// Managed runtime: custom attributes and member invocation by name.
#include "Platform/Managed/ManagedReflection.h"

#include "Platform/Managed/ManagedException.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedInvoke.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedObjects.h"
#include "Platform/Managed/ManagedRef.h"

namespace
{
// Collects the attribute objects of a class and calls a method picked at run time by name, flags
// and boxed arguments. Both searches start at the given class and climb through m_Parent, so a
// derived class's entries come before its bases'. For a call, ArgumentFor checks the arguments one
// by one and fills a small pointer array on the stack, and the first method that accepts them goes
// to ManagedInvokeThrowing with that array. Attribute queries pass each match through
// AttributeObject, which returns the registered instance or constructs a new one.
constexpr int32_t kFlag(System::Reflection::BindingFlags flag) { return static_cast<int32_t>(flag); }

ManagedObject* AttributeObject(const ManagedAttribute& attribute)
{
    // A handle that no longer yields an object is treated like an attribute registered without
    // data.
    if (ManagedObject* instance = attribute.m_Instance ? ManagedGCHandleGetTarget(attribute.m_Instance) : nullptr)
        return instance;
    ManagedObject* made = ManagedObjectNew(attribute.m_Class);
    ManagedObject* exception = nullptr;
    // The constructor's exception is handed back rather than thrown, so it is raised again here
    // for the caller.
    if (made && !ManagedObjectInvokeDefaultConstructorCatching(made, &exception) && exception)
        ManagedThrow(exception);
    return made;
}

// The argument pointer the invoker expects for the parameter, or false when the argument does
// not fit it.
bool ArgumentFor(const ManagedType* parameter, ManagedObject* argument, void*& pointer)
{
    ManagedClass* klass = parameter ? parameter->m_Class : nullptr;
    if (!klass)
        return false;
    // A reference travels as the object pointer itself. Null fits any reference parameter, so a
    // null argument takes the first overload that has one in that position.
    if (ManagedClassIsReferenceType(klass))
    {
        pointer = argument;
        return !argument || ManagedObjectIsInstance(argument, klass) != nullptr;
    }
    // The class must be equal, with no widening: a boxed int32 does not fit an int64 parameter.
    // Null never fits a value type.
    if (!argument || argument->m_Class != klass)
        return false;
    pointer = ManagedUnbox(argument);
    return true;
}
}

void ManagedClassGetCustomAttributes(ManagedClass* klass, ManagedClass* attributeClass, bool inherit,
                                     dynamic_array<ManagedObject*>& attributes)
{
    // Without inherit the next level is null, so the loop runs once. Matches are appended and
    // earlier contents of the array stay.
    for (ManagedClass* level = klass; level; level = inherit ? level->m_Parent : nullptr)
        for (const ManagedAttribute& attribute : level->m_Attributes)
            if (!attributeClass || attribute.m_Class == attributeClass ||
                ManagedClassIsSubclassOf(attribute.m_Class, attributeClass))
                if (ManagedObject* object = AttributeObject(attribute))
                    attributes.push_back(object);
}

ManagedObject* ManagedInvokeMember(ManagedClass* klass, const char* name, int32_t bindingFlags, ManagedObject* target,
                                   ManagedArray* arguments)
{
    using System::Reflection::BindingFlags;
    if (!klass)
        ManagedRaiseNullReference();
    if (!(bindingFlags & kFlag(BindingFlags::InvokeMethod)))
        ManagedRaiseArgument("Must specify binding flags describing the invoke operation required (BindingFlags).");
    // With neither flag set no method is admitted, and the call ends in MissingMethodException.
    const bool instance = (bindingFlags & kFlag(BindingFlags::Instance)) != 0;
    const bool statics = (bindingFlags & kFlag(BindingFlags::Static)) != 0;
    const EngineString methodName = name ? name : "";
    const uint64_t count = arguments ? arguments->m_Length : 0;
    ManagedObject** values = arguments ? static_cast<ManagedObject**>(arguments->Data()) : nullptr;
    void* pointers[8];
    // The limit of 8 matches the size of pointers: nine arguments skip the search entirely and are
    // reported as a missing method.
    for (ManagedClass* level = klass; level && count <= 8;
         level = (bindingFlags & kFlag(BindingFlags::DeclaredOnly)) ? nullptr : level->m_Parent)
        for (ManagedMethod* method : level->m_Methods)
        {
            const bool isStatic = (method->m_Flags & kManagedMethodStatic) != 0;
            if (method->m_Name != methodName || (isStatic ? !statics : !instance) ||
                method->m_Parameters.size() != count || (method->m_Flags & kManagedMethodGenericDefinition))
                continue;
            bool fits = true;
            for (uint64_t i = 0; fits && i < count; ++i)
                fits = ArgumentFor(method->m_Parameters[i], values[i], pointers[i]);
            if (!fits)
                continue;
            // Tested only once a method has matched, so an unknown name with a null target is
            // reported as missing, not as lacking a target.
            if (!isStatic && !target)
                ManagedRaiseFormat("System.Reflection", "TargetException", "%s", "Non-static method requires a target.");
            return ManagedInvokeThrowing(method, isStatic ? nullptr : target, count ? pointers : nullptr, int(count));
        }
    ManagedRaiseFormat("System", "MissingMethodException", "Method '%s.%s' not found.",
                       ManagedClassGetFullName(klass).c_str(), methodName.c_str());
}
