// Managed runtime: managed exceptions, carried through native frames as C++ exceptions.
#pragma once

#include <cstdarg>

#include "Platform/Managed/ManagedRef.h"

// The C++ exception that carries a managed exception object. It holds the object by a
// strong handle, because the unwinder keeps it in memory the collector does not scan.
class ManagedThrownException
{
public:
    explicit ManagedThrownException(ManagedObject* exception);
    ManagedThrownException(const ManagedThrownException& other);
    ManagedThrownException& operator=(const ManagedThrownException& other);
    ~ManagedThrownException();

    ManagedObject* GetException() const;

private:
    ScriptingGCHandle m_Handle;
};

// Longest message the raisers keep, as the formatting buffer holds 5120 bytes.
constexpr int kManagedExceptionMessageMax = 5119;
using ManagedExceptionMessage = char[kManagedExceptionMessageMax + 1];
// The raisers' message: the format with its arguments, cut at the longest kept; a null format is an
// empty message.
void ManagedFormatExceptionMessage(ManagedExceptionMessage& message, const char* format, va_list args);

// A new exception object of the class, with the message and the current script stack trace.
ManagedObject* ManagedExceptionNew(ManagedClass* klass, const char* message);
ManagedString* ManagedExceptionGetMessage(const ManagedObject* exception);
ManagedString* ManagedExceptionGetStackTrace(const ManagedObject* exception);

// Made at start-up, thrown when no exception object can be allocated.
ManagedObject* ManagedGetOutOfMemoryException();

// A null exception raises NullReferenceException.
[[noreturn]] void ManagedThrow(ManagedObject* exception);
[[noreturn]] void ManagedRaise(ManagedClass* klass, const char* message);
// The class is looked up in the class library, then in the engine image.
[[noreturn]] void ManagedRaiseByName(const char* nameSpace, const char* name, const char* format, va_list args);
[[noreturn]] void ManagedRaiseFormat(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void ManagedRaiseIndexOutOfRange();
[[noreturn]] void ManagedRaiseArgument(const char* message);
[[noreturn]] void ManagedRaiseInvalidCast(const char* message);
