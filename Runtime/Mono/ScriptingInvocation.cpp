// Scripting bridge: argument lists, invocations and the exception log.
#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstring>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// Carries calls from engine code into script methods and turns a thrown exception into a log entry
// and a null result. An argument list keeps small values in its own cells and references as plain
// pointers; the invocation hands its pointer array and count to InvokeWith, which calls the
// runtime. Invoke and Check are virtual, so helpers written for the base class work with and
// without arguments. Logging ends in LogScriptingException, which tells the one global listener
// first and then the log.
constexpr uint32_t kScriptExceptionLogMode = 0x20104;
ScriptingExceptionLogListener g_ExceptionListener = nullptr;
}

// Sets the count and all cells to zero in one go. This holds only while the struct has plain data
// members; one with a constructor or a virtual method would be overwritten.
ScriptingArgumentList::ScriptingArgumentList() { memset(static_cast<void*>(this), 0, sizeof(*this)); }

// Writes the kind but leaves the count alone, so after a true result the adder must fill the
// pointer at this place and then raise the count. On false the list is unchanged.
bool ScriptingArgumentList::Reserve(int kind)
{
    if (count >= kMaxArguments)
    {
        ErrorString("A script call takes at most 10 arguments; the argument was not added");
        return false;
    }
    kinds[count] = kind;
    return true;
}

void ScriptingArgumentList::AddBoolean(bool value)
{
    if (!Reserve(kScriptingArgumentBoolean))
        return;
    // Widened to four bytes, so true is stored as the 32-bit value 1 and the part of the cell that
    // is read is fully defined.
    uint32_t cell = value ? 1 : 0;
    memcpy(&values[count], &cell, sizeof(cell));
    // Points into this list's own cells, so the list must stay alive and in place until the call;
    // a copy would still point into the list it came from.
    argumentPointers[count] = &values[count];
    ++count;
}

void ScriptingArgumentList::AddInt(int32_t value)
{
    if (!Reserve(kScriptingArgumentInt))
        return;
    memcpy(&values[count], &value, sizeof(value));
    argumentPointers[count] = &values[count];
    ++count;
}

void ScriptingArgumentList::AddFloat(float value)
{
    if (!Reserve(kScriptingArgumentFloat))
        return;
    memcpy(&values[count], &value, sizeof(value));
    argumentPointers[count] = &values[count];
    ++count;
}

void ScriptingArgumentList::AddString(const char* text)
{
    if (!Reserve(kScriptingArgumentString))
        return;
    // For a reference the pointer itself is the argument, so the value cell stays unused.
    argumentPointers[count++] = ScriptingStringNew(text);
}

void ScriptingArgumentList::AddString(ScriptingStringPtr string)
{
    if (!Reserve(kScriptingArgumentString))
        return;
    argumentPointers[count++] = string;
}

void ScriptingArgumentList::AddObject(ScriptingObjectPtr object)
{
    if (!Reserve(kScriptingArgumentObject))
        return;
    argumentPointers[count++] = object;
}

void ScriptingArgumentList::AddStruct(void* data)
{
    if (!Reserve(kScriptingArgumentStruct))
        return;
    // Only the address is kept: the data must outlive the call.
    argumentPointers[count++] = data;
}

void ScriptingArgumentList::AddArray(ScriptingArrayPtr array)
{
    if (!Reserve(kScriptingArgumentArray))
        return;
    argumentPointers[count++] = array;
}

void ScriptingArgumentList::AddIntPtr(void* value)
{
    if (!Reserve(kScriptingArgumentIntPtr))
        return;
    // The pointer's value goes into the cell and the cell's address becomes the argument, one
    // level more than for a struct.
    memcpy(&values[count], &value, sizeof(value));
    argumentPointers[count] = &values[count];
    ++count;
}

void ScriptingArgumentList::AdjustToMethod(ScriptingMethodPtr method)
{
    int parameters = GetScriptingMethodParamCount(method);
    // Surplus arguments fall off the end: four arguments for a method with one parameter leave the
    // first.
    if (parameters < count)
        count = parameters;
}

bool ScriptingArgumentList::MatchesMethod(ScriptingMethodPtr method) const
{
    // Compares the number only; the recorded kinds are not checked against the parameter types.
    return count == GetScriptingMethodParamCount(method);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWith(void** argumentPointers, int count, ScriptingExceptionPtr* exceptionOut)
{
    // Stands in when the caller passes null, so the test after the call can always read through
    // the pointer.
    ScriptingExceptionPtr local = nullptr;
    if (!exceptionOut)
        exceptionOut = &local;
    ScriptingObjectPtr result = InvokeScriptingMethod(method, object, argumentPointers, count, exceptionOut);
    if (!*exceptionOut)
        return result;
    // Written by a failed call only; a later successful one leaves the earlier exception here.
    exception = *exceptionOut;
    if (logException)
        LogScriptingException(exception, logContextInstanceID, "");
    return nullptr;
}

// Unlike InvokeWith it has no replacement for a null exceptionOut, so the caller must pass a valid
// pointer.
ScriptingObjectPtr InvokeScriptingMethodLogged(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                               int32_t logContextInstanceID, ScriptingExceptionPtr* exceptionOut)
{
    ScriptingObjectPtr result = InvokeScriptingMethod(method, object, nullptr, 0, exceptionOut);
    if (!*exceptionOut)
        return result;
    LogScriptingException(*exceptionOut, logContextInstanceID, "");
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    return InvokeWith(nullptr, 0, exceptionOut);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeLocal()
{
    ScriptingExceptionPtr local = nullptr;
    return Invoke(&local);
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr target, const char* methodName)
{
    method = FindScriptingMethod(GetScriptingObjectClass(target), methodName, -1);
    object = target;
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    // The target object stays null here, which suits a static method; for an instance method the
    // caller sets it before the call.
    method = FindScriptingMethodByNames(assemblyName, nameSpace, className, methodName);
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
{
    method = FindScriptingMethod(klass, methodName, -1);
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    return InvokeWith(arguments.argumentPointers, arguments.count, exceptionOut);
}

bool ScriptingInvocation::Check() { return ScriptingInvocationNoArgs::Check() && arguments.MatchesMethod(method); }

// Hides the base version, which is not virtual, but both go through the virtual Invoke, so the
// arguments are passed either way.
ScriptingObjectPtr ScriptingInvocation::InvokeLocal()
{
    ScriptingExceptionPtr local = nullptr;
    return Invoke(&local);
}

bool ScriptingInvocationNoArgs::InvokeReturnsBool(ScriptingExceptionPtr* exceptionOut)
{
    ScriptingExceptionPtr local = nullptr;
    if (!exceptionOut)
        exceptionOut = &local;
    ScriptingObjectPtr result = Invoke(exceptionOut);
    // The class must be exactly the boolean one before the result is unboxed: a boxed integer 1
    // gives false, as do a null result and an exception.
    if (*exceptionOut || !result || GetScriptingObjectClass(result) != ManagedCorlib().boolean)
        return false;
    return *static_cast<bool*>(ScriptingUnbox(result));
}

bool ScriptingInvocationNoArgs::InvokeReturnsBool() { return InvokeReturnsBool(nullptr); }

ScriptingObjectPtr CheckedInvoke(ScriptingInvocationNoArgs& invocation)
{
    // The base class accepts every call, so only an invocation with an argument list can be
    // refused here.
    if (!invocation.Check())
        return nullptr;
    ScriptingExceptionPtr local = nullptr;
    // The local is thrown away, yet a thrown exception can still be read from the invocation's own
    // member.
    return invocation.Invoke(&local);
}

ScriptingObjectPtr InvokeStaticWithObjectArgument(ScriptingMethodPtr method, Object* object)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetScriptingObject(object));
    return invocation.InvokeLocal();
}

void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix)
{
    ScriptingExceptionInfo info;
    ExtractScriptingStackTrace(exception, info);
    if (prefix && *prefix)
        info.message = std::string(prefix) + info.message;
    // Cleared before the listener and the log are served, so neither sees a stack trace when
    // traces are off for exceptions.
    if (GetStackTraceLogType(kLogTypeException) == kStackTraceLogNone)
        info.processedStackTrace.clear(), info.stackTrace.clear();
    // The strings belong to the local info and end with this function, so a listener that keeps
    // them must copy them.
    if (g_ExceptionListener)
        g_ExceptionListener(info.message.c_str(), info.processedStackTrace.c_str(), kScriptExceptionLogMode, instanceID);
    FormatAndDispatchLogMessage(info.message.c_str(), info.processedStackTrace.c_str(), info.stackTrace.c_str(),
                                info.errorNumber, info.file.c_str(), info.line, kScriptExceptionLogMode, instanceID, 0, 0);
}

void SetScriptingExceptionLogListener(ScriptingExceptionLogListener listener) { g_ExceptionListener = listener; }

ScriptingMethodPtr FindScriptingMethodByNames(const char* assemblyName, const char* nameSpace, const char* className,
                                              const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClass(assemblyName, nameSpace, className);
    return klass ? FindScriptingMethod(klass, methodName, -1) : nullptr;
}
