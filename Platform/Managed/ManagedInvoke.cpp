// Managed runtime: invocation of script methods through their native invokers.
#include "Platform/Managed/ManagedInvoke.h"

#include <exception>
#include <new>

#include "Platform/Managed/ManagedCoroutine.h"
#include "Platform/Managed/ManagedDirectInvoke.h"
#include "Platform/Managed/ManagedRegistration.h"
#include "Platform/Managed/ManagedCorlib.h"
#include "Platform/Managed/ManagedStackFrame.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// The method that runs for the object (the override of a method without a body), after the
// checks every invocation makes.
const ManagedMethod* CheckedTarget(const ManagedMethod* method, ManagedObject* object, void** args, int count)
{
    if (!method)
        ManagedRaiseNullReference("No method to invoke");
    bool isStatic = (method->m_Flags & kManagedMethodStatic) != 0;
    if (!isStatic)
    {
        if (!object)
            ManagedRaiseNullReference();
        // A method without a body runs the override of the object's class.
        if (!method->m_Invoker)
            method = ManagedGetVirtualMethod(object, method);
    }
    if (!method->m_Invoker)
        ManagedRaiseFormat("System", "MissingMethodException", "Method '%s' has no body",
                           ManagedFormatMethodName(method).c_str());
    // The method reads the object by its own class's layout.
    if (!isStatic && object->m_Class != method->m_Class && !ManagedClassIsSubclassOf(object->m_Class, method->m_Class))
        ManagedRaiseFormat("System", "InvalidCastException", "Method '%s' invoked on an object of class '%s'",
                           ManagedFormatMethodName(method).c_str(), ManagedClassGetFullName(object->m_Class).c_str());
    if (count != static_cast<int>(method->m_Parameters.size()) || (count > 0 && !args))
        ManagedRaiseFormat("System", "ArgumentException", "Method '%s' takes %d arguments, %d given",
                           ManagedFormatMethodName(method).c_str(), static_cast<int>(method->m_Parameters.size()), count);
    return method;
}
} // namespace

namespace
{
ManagedObject* CaughtException();
void Report(ManagedObject* exception, ManagedObject** out);

// Runs a target CheckedTarget gave.
ManagedObject* InvokeTarget(const ManagedMethod* method, ManagedObject* object, void** args)
{
    const bool isStatic = (method->m_Flags & kManagedMethodStatic) != 0;
    ManagedStackFrame frame(method);
    ManagedObject* result = method->m_Invoker(method, isStatic ? nullptr : object, args);
    // A coroutine's enumerator names the method that made it in later stack traces.
    if (result && result->m_Class == ManagedClassOf<System::Collections::CoroutineEnumerator>())
    {
        auto* enumerator = static_cast<System::Collections::CoroutineEnumerator*>(result);
        if (!enumerator->m_Method)
            enumerator->m_Method = method;
    }
    return result;
}
} // namespace

ManagedObject* ManagedInvokeThrowing(const ManagedMethod* method, ManagedObject* object, void** args, int count)
{
    return InvokeTarget(CheckedTarget(method, object, args, count), object, args);
}

const ManagedMethod* ManagedResolveInvokeTarget(const ManagedMethod* method, ManagedObject* object)
{
    // A method without a body is left to the checked path, which finds its override each call.
    if (!method || !method->m_Invoker || !method->m_Parameters.empty())
        return nullptr;
    const bool isStatic = (method->m_Flags & kManagedMethodStatic) != 0;
    if (!isStatic && !object)
        return nullptr;
    if (!isStatic && object->m_Class != method->m_Class && !ManagedClassIsSubclassOf(object->m_Class, method->m_Class))
        return nullptr;
    return method;
}

ManagedObject* ManagedCaughtException()
{
    ManagedObject* exception = CaughtException();
    return exception ? exception : ManagedGetOutOfMemoryException();
}

bool ManagedIsCoroutineEnumerator(const ManagedObject* enumerator, const ManagedMethod* moveNext,
                                  const ManagedMethod* current)
{
    const ManagedClass* klass = ManagedClassOf<System::Collections::CoroutineEnumerator>();
    return enumerator && moveNext && current && enumerator->m_Class == klass && moveNext->m_Class == klass &&
           current->m_Class == klass && moveNext->m_Invoker == &ManagedInvokeNative<decltype(&System::Collections::CoroutineEnumerator::MoveNext)> &&
           current->m_Invoker == &ManagedInvokeNative<decltype(&System::Collections::CoroutineEnumerator::get_Current)>;
}

namespace
{
const ManagedMethod* ConcreteOverride(const ManagedObject* enumerator, const ManagedMethod* method)
{
    const ManagedMethod* found = method ? ManagedGetVirtualMethod(enumerator, method) : nullptr;
    return found && !(found->m_Flags & kManagedMethodAbstract) ? found : nullptr;
}

struct EnumeratorMethodsMemo
{
    const ManagedClass* klass;
    const ManagedMethod* moveNext;
    const ManagedMethod* current;
    uint32_t generation;
    ManagedEnumeratorMethods methods;
};
constinit thread_local EnumeratorMethodsMemo t_EnumeratorMethods{};
}

ManagedEnumeratorMethods ManagedResolveEnumeratorMethods(const ManagedObject* enumerator, const ManagedMethod* moveNext,
                                                         const ManagedMethod* current)
{
    if (!enumerator)
        return {nullptr, nullptr, false};
    EnumeratorMethodsMemo& memo = t_EnumeratorMethods;
    const uint32_t generation = ManagedClassRelationsGeneration();
    if (memo.klass == enumerator->m_Class && memo.moveNext == moveNext && memo.current == current &&
        memo.generation == generation)
        return memo.methods;
    ManagedEnumeratorMethods methods;
    methods.moveNext = ConcreteOverride(enumerator, moveNext);
    methods.current = ConcreteOverride(enumerator, current);
    methods.native = ManagedIsCoroutineEnumerator(enumerator, methods.moveNext, methods.current);
    memo = {enumerator->m_Class, moveNext, current, generation, methods};
    return methods;
}

void ManagedInvokeValueThrowing(const ManagedMethod* method, ManagedObject* object, void** args, int count, void* result,
                                size_t size)
{
    method = CheckedTarget(method, object, args, count);
    ManagedObject* self = (method->m_Flags & kManagedMethodStatic) ? nullptr : object;
    ManagedStackFrame frame(method);
    if (method->m_ValueInvoker)
    {
        method->m_ValueInvoker(method, self, args, result, size);
        return;
    }
    ManagedObject* boxed = method->m_Invoker(method, self, args);
    if (!boxed)
        ManagedRaiseNullReference("A method that returns a value returned nothing");
    memcpy(result, ManagedUnbox(boxed), size);
}

namespace
{
// Turns anything thrown below an invocation into a managed exception object.
ManagedObject* CaughtException()
{
    try
    {
        throw;
    }
    catch (const ManagedThrownException& thrown)
    {
        return thrown.GetException();
    }
    catch (const std::bad_alloc&)
    {
        return ManagedExceptionNew(ManagedClassOf<System::OutOfMemoryException>(), "Out of memory");
    }
    catch (const std::exception& error)
    {
        return ManagedExceptionNew(ManagedClassOf<System::Exception>(), error.what());
    }
    catch (...)
    {
        return ManagedExceptionNew(ManagedClassOf<System::Exception>(), "Unknown native exception");
    }
}

void Report(ManagedObject* exception, ManagedObject** out)
{
    // An exception that could not even be allocated still reads as a failure.
    if (!exception)
        exception = ManagedGetOutOfMemoryException();
    if (out)
    {
        *out = exception;
        return;
    }
    EngineString text = ManagedClassGetFullName(exception ? exception->m_Class : nullptr) + ": " +
                        ManagedStringToCpp(ManagedExceptionGetMessage(exception)) + "\n" +
                        ManagedStringToCpp(ManagedExceptionGetStackTrace(exception));
    ErrorString(text.c_str());
}
}

namespace
{
__attribute__((noinline)) ManagedObject* InvokeChecked(const ManagedMethod* method, ManagedObject* object, void** args,
                                                       int count, ManagedObject** exception)
{
    try
    {
        return ManagedInvokeThrowing(method, object, args, count);
    }
    catch (...)
    {
        Report(CaughtException(), exception);
        return nullptr;
    }
}

// Apart from the checked path, so the common call keeps to a few registers.
ManagedObject* InvokeDirect(const ManagedMethod* method, ManagedObject* object, ManagedObject** exception)
{
    try
    {
        ManagedStackFrame frame(method);
        ManagedCallDirect(method, object);
    }
    catch (...)
    {
        Report(CaughtException(), exception);
    }
    return nullptr;
}
} // namespace

ManagedObject* InvokeScriptingMethod(const ManagedMethod* method, ManagedObject* object, void** args, int count,
                                     ManagedObject** exception)
{
    if (exception)
        *exception = nullptr;
    // A parameterless void method called on an object of its own class passes every check and has
    // no override to find: its direct call, made at registration, is the whole invocation.
    if (method && method->m_DirectCall && count == 0 && object && object->m_Class == method->m_Class)
        return InvokeDirect(method, object, exception);
    return InvokeChecked(method, object, args, count, exception);
}

namespace
{
const ManagedMethod* ValueTypeMethod(const ManagedMethod* method, const ManagedClass* valueClass)
{
    if (method->m_Invoker && method->m_Class == valueClass)
        return method;
    for (const ManagedMethod* candidate : valueClass->m_Methods)
    {
        if (candidate->m_Name != method->m_Name || !candidate->m_Invoker ||
            (candidate->m_Flags & kManagedMethodStatic) || candidate->m_Parameters.size() != method->m_Parameters.size())
            continue;
        bool same = true;
        for (uint64_t i = 0; i < candidate->m_Parameters.size() && same; ++i)
            same = candidate->m_Parameters[i]->m_Class == method->m_Parameters[i]->m_Class;
        if (same)
            return candidate;
    }
    return nullptr;
}

ManagedObject* InvokeOnValueThrowing(const ManagedMethod* method, ManagedClass* valueClass, void* value, void** args,
                                     int count)
{
    if (!method || !valueClass)
        ManagedRaiseNullReference("No method to invoke");
    if (!value)
        ManagedRaiseNullReference("A value-type method was invoked on a null address");
    if (!(valueClass->m_Flags & kManagedClassValueType) || (method->m_Flags & kManagedMethodStatic))
        ManagedRaiseFormat("System", "ArgumentException", "Method '%s' is not an instance method of the value type '%s'",
                           ManagedFormatMethodName(method).c_str(), ManagedClassGetFullName(valueClass).c_str());
    const ManagedMethod* own = ValueTypeMethod(method, valueClass);
    if (!own)
        ManagedRaiseFormat("System", "MissingMethodException", "The value type '%s' has no method '%s'",
                           ManagedClassGetFullName(valueClass).c_str(), ManagedFormatMethodName(method).c_str());
    if (count != static_cast<int>(own->m_Parameters.size()) || (count > 0 && !args))
        ManagedRaiseFormat("System", "ArgumentException", "Method '%s' takes %d arguments, %d given",
                           ManagedFormatMethodName(own).c_str(), static_cast<int>(own->m_Parameters.size()), count);
    // Invokers of value-type methods step over a box header to reach the value; the value
    // here has none, so the target is placed one header before it and never read as an object.
    ManagedObject* self = reinterpret_cast<ManagedObject*>(static_cast<char*>(value) - kManagedObjectHeaderSize);
    ManagedStackFrame frame(own);
    return own->m_Invoker(own, self, args);
}
}

ManagedObject* InvokeScriptingMethodOnValue(const ManagedMethod* method, ManagedClass* valueClass, void* value,
                                            void** args, int count, ManagedObject** exception)
{
    if (exception)
        *exception = nullptr;
    try
    {
        return InvokeOnValueThrowing(method, valueClass, value, args, count);
    }
    catch (...)
    {
        Report(CaughtException(), exception);
        return nullptr;
    }
}

void ManagedObjectInvokeDefaultConstructor(ManagedObject* object)
{
    if (!object)
        ManagedRaiseNullReference();
    for (const ManagedClass* level = object->m_Class; level; level = level->m_Parent)
        for (const ManagedMethod* method : level->m_Methods)
            if (method->m_Name == ".ctor" && method->m_Parameters.empty())
            {
                ManagedInvokeThrowing(method, object, nullptr, 0);
                return;
            }
}

bool ManagedObjectInvokeDefaultConstructorCatching(ManagedObject* object, ManagedObject** exception)
{
    if (exception)
        *exception = nullptr;
    try
    {
        ManagedObjectInvokeDefaultConstructor(object);
        return true;
    }
    catch (...)
    {
        Report(CaughtException(), exception);
        return false;
    }
}
