// Managed runtime: invocation of script methods through their native invokers.
#include "Platform/Managed/ManagedInvoke.h"

#include <exception>
#include <new>

#include "Platform/Managed/ManagedCoroutine.h"
#include "Platform/Managed/ManagedCorlib.h"
#include "Platform/Managed/ManagedStackFrame.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

ManagedObject* ManagedInvokeThrowing(const ManagedMethod* method, ManagedObject* object, void** args, int count)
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

ManagedObject* InvokeScriptingMethod(const ManagedMethod* method, ManagedObject* object, void** args, int count,
                                     ManagedObject** exception)
{
    if (exception)
        *exception = nullptr;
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
