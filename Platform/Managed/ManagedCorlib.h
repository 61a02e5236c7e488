// Managed runtime: the class library's object classes (exceptions, Type, attributes, interfaces).
#pragma once

#include "Platform/Managed/ManagedRegistration.h"

namespace System
{
typedef ManagedObject Object;
typedef ManagedString String;

// System.Type: the reflection object of one class.
struct Type : ManagedObject
{
    ManagedClass* m_NativeClass;
    Ref<String> get_FullName();
};

struct Exception : ManagedObject
{
    Ref<String> m_Message;
    Ref<String> m_StackTrace;
    Ref<Exception> m_InnerException;
    Ref<String> get_Message() { return m_Message; }
    Ref<String> get_StackTrace() { return m_StackTrace; }
};

struct SystemException : Exception {};
struct NullReferenceException : SystemException {};
struct IndexOutOfRangeException : SystemException {};
struct ArgumentException : SystemException {};
struct ArgumentNullException : ArgumentException {};
struct ArgumentOutOfRangeException : ArgumentException {};
struct InvalidOperationException : SystemException {};
struct InvalidCastException : SystemException {};
struct NotSupportedException : SystemException {};
struct ArithmeticException : SystemException {};
struct OverflowException : ArithmeticException {};
struct OutOfMemoryException : SystemException {};
struct MissingMethodException : SystemException {};

namespace Security
{
struct SecurityException : SystemException {};
}

namespace Collections
{
namespace Generic
{
struct KeyNotFoundException : SystemException {};
}

// Interface tags.
struct IEnumerator
{
};
struct IList
{
};
struct IDictionary
{
};
}

// System.DateTime: 100-nanosecond ticks since 0001-01-01.
struct DateTime
{
    int64_t _ticks;
    int64_t get_Ticks() const { return _ticks; }
};

struct IDisposable
{
};

struct Attribute : ManagedObject {};
}

// The open generic definitions of the collections.
ManagedClass* ManagedCorlibListDefinition();
ManagedClass* ManagedCorlibDictionaryDefinition();

// Runs every class registration, once; the runtime's start does it.
void ManagedRegisterAllClasses();

// Adds members to a class registered elsewhere (for example methods of an engine class
// whose layout the runtime owns).
template<typename T>
class ManagedClassExtension : public ManagedClassRegistrationBase
{
public:
    typedef void (*Describe)(ManagedClassBuilder<T>& builder);
    explicit ManagedClassExtension(Describe describe) : ManagedClassRegistrationBase("", "", "", 0), m_Describe(describe) {}

protected:
    ManagedClass* Create() override { return ManagedClassOf<T>(); }
    void Fill(ManagedClass* klass) override
    {
        ManagedClassBuilder<T> builder(klass, (klass->m_Flags & kManagedClassValueType) ? kManagedObjectHeaderSize : 0);
        m_Describe(builder);
    }
    bool Publishes() const override { return false; }

private:
    Describe m_Describe;
};
