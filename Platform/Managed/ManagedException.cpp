// Managed runtime: exception objects, the raisers and the C++ carrier of managed exceptions.
#include "Platform/Managed/ManagedException.h"

#include <cstdio>
#include <cstring>

#include "Platform/Managed/ManagedCorlib.h"
#include "Platform/Managed/ManagedEngineClasses.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedStackFrame.h"

// Builds managed exception objects and carries them through native frames as C++ exceptions. The
// raisers settle on a class and message and end in ManagedRaise, which makes the object and throws
// it inside a ManagedThrownException; ManagedThrow does the same for an object that already
// exists. Each carrier owns a handle of its own, which keeps the object alive until a catch block
// has read it.
ManagedThrownException::ManagedThrownException(ManagedObject* exception) : m_Handle(ManagedGCHandleNew(exception, false)) {}

// The copy takes its own handle, because each destructor frees one; a shared handle would be freed
// twice.
ManagedThrownException::ManagedThrownException(const ManagedThrownException& other)
    : m_Handle(ManagedGCHandleNew(other.GetException(), false))
{
}

ManagedThrownException& ManagedThrownException::operator=(const ManagedThrownException& other)
{
    if (this != &other)
    {
        // The new handle is made before the old one is freed, so the carrier holds a valid one
        // throughout.
        ScriptingGCHandle fresh = ManagedGCHandleNew(other.GetException(), false);
        ManagedGCHandleFree(m_Handle);
        m_Handle = fresh;
    }
    return *this;
}

ManagedThrownException::~ManagedThrownException() { ManagedGCHandleFree(m_Handle); }

ManagedObject* ManagedThrownException::GetException() const { return ManagedGCHandleGetTarget(m_Handle); }

ManagedObject* ManagedExceptionNew(ManagedClass* klass, const char* message)
{
    // A null class, or one that is not an exception, falls back to System.Exception, since the
    // code below writes fields that only exceptions have.
    if (!klass || !ManagedClassIsSubclassOf(klass, ManagedClassOf<System::Exception>()))
        klass = ManagedClassOf<System::Exception>();
    System::Exception* exception = static_cast<System::Exception*>(ManagedObjectNew(klass));
    if (!exception)
        return nullptr;
    // Raised exceptions are made without their constructors; the engine's own keeps its HResult.
    if (ManagedClassIsSubclassOf(klass, ManagedClassOf<VeltoEngine::VeltoException>()))
        exception->m_HResult = VeltoEngine::kVeltoExceptionHResult;
    exception->m_Message = ManagedStringNewReplacing(message ? message : "", message ? strlen(message) : 0);
    // The trace is taken when the object is made, not when it is thrown, so a later ManagedThrow
    // of the object leaves it as it is.
    EngineString trace = ManagedCaptureStackTrace();
    exception->m_StackTrace = ManagedStringNewReplacing(trace.data(), trace.size());
    return exception;
}

// The cast is not checked: the argument must be null or an exception object.
ManagedString* ManagedExceptionGetMessage(const ManagedObject* exception)
{
    return exception ? static_cast<const System::Exception*>(exception)->m_Message.Get() : nullptr;
}

ManagedString* ManagedExceptionGetStackTrace(const ManagedObject* exception)
{
    return exception ? static_cast<const System::Exception*>(exception)->m_StackTrace.Get() : nullptr;
}

ManagedObject* ManagedGetOutOfMemoryException()
{
    // The static is initialized once, so every caller shares one object, whose stack trace is that
    // of the first call.
    static ScriptingGCHandle s_Handle = ManagedGCHandleNew(
        ManagedExceptionNew(ManagedClassOf<System::OutOfMemoryException>(), "Out of memory"), false);
    return ManagedGCHandleGetTarget(s_Handle);
}

void ManagedThrow(ManagedObject* exception)
{
    if (!exception)
        ManagedRaiseNullReference();
    throw ManagedThrownException(exception);
}

void ManagedRaise(ManagedClass* klass, const char* message)
{
    ManagedObject* exception = ManagedExceptionNew(klass, message);
    // When the new object could not be allocated, the shared out-of-memory exception is thrown in
    // its place, whatever class was asked for.
    throw ManagedThrownException(exception ? exception : ManagedGetOutOfMemoryException());
}

namespace
{
[[noreturn]] void RaiseNamed(const char* nameSpace, const char* name, const char* message)
{
    ManagedClass* klass = ManagedClassFromName(ManagedGetCorlibImage(), nameSpace, name);
    // A name found in neither image leaves the class null, and ManagedExceptionNew then makes a
    // System.Exception with the same message.
    if (!klass)
        klass = ManagedClassFromName(ManagedGetEngineImage(), nameSpace, name);
    ManagedRaise(klass, message);
}
}

void ManagedFormatExceptionMessage(ManagedExceptionMessage& message, const char* format, va_list args)
{
    // Ends the buffer first, so a null format leaves an empty message.
    message[0] = '\0';
    // The parameter is a reference to the array, so sizeof gives its full 5120 bytes and not the
    // size of a pointer. A text of 6000 bytes keeps its first 5119 and the terminator.
    if (format)
        vsnprintf(message, sizeof(message), format, args);
}

void ManagedRaiseByName(const char* nameSpace, const char* name, const char* format, va_list args)
{
    ManagedExceptionMessage message;
    ManagedFormatExceptionMessage(message, format, args);
    RaiseNamed(nameSpace, name, message);
}

void ManagedRaiseFormat(const char* nameSpace, const char* name, const char* format, ...)
{
    // The list is ended here, before the raise leaves this frame.
    ManagedExceptionMessage message;
    va_list args;
    va_start(args, format);
    ManagedFormatExceptionMessage(message, format, args);
    va_end(args);
    RaiseNamed(nameSpace, name, message);
}

void ManagedRaiseNullReference(const char* message)
{
    // Both a null and an empty message select the standard text.
    ManagedRaise(ManagedClassOf<System::NullReferenceException>(),
                 message && *message ? message : "Object reference not set to an instance of an object");
}

void ManagedRaiseIndexOutOfRange()
{
    ManagedRaise(ManagedClassOf<System::IndexOutOfRangeException>(), "Array index is out of range.");
}

void ManagedRaiseArgument(const char* message) { ManagedRaise(ManagedClassOf<System::ArgumentException>(), message); }

void ManagedRaiseInvalidCast(const char* message) { ManagedRaise(ManagedClassOf<System::InvalidCastException>(), message); }
