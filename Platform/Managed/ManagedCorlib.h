// Managed runtime: the class library's object classes (exceptions, Type, attributes, interfaces).
#pragma once

#include "Platform/Managed/ManagedRegistration.h"

namespace System
{
typedef ManagedObject Object;
typedef ManagedString String;
template<typename T>
struct Array;
namespace Reflection
{
enum class BindingFlags : int32_t;
}

// System.Type: the reflection object of one class.
struct Type : ManagedObject
{
    ManagedClass* m_NativeClass;
    Ref<String> get_FullName();
    Ref<Type> get_BaseType();
    // The attributes of attributeType (or derived) declared on the type, and with inherit on
    // its bases too; ManagedReflection.h.
    Ref<Array<Ref<Object>>> GetCustomAttributes(Ref<Type> attributeType, bool inherit);
    bool IsDefined(Ref<Type> attributeType, bool inherit);
    // Methods only (binding flags with InvokeMethod); the binder is not used.
    Ref<Object> InvokeMember(Ref<String> name, Reflection::BindingFlags flags, Ref<Object> binder, Ref<Object> target,
                             Ref<Array<Ref<Object>>> arguments);
};

struct Exception : ManagedObject
{
    Ref<String> m_Message;
    Ref<String> m_StackTrace;
    Ref<Exception> m_InnerException;
    int32_t m_HResult = 0;
    Ref<String> get_Message() { return m_Message; }
    Ref<String> get_StackTrace() { return m_StackTrace; }
    Ref<Exception> get_InnerException() { return m_InnerException; }
    int32_t get_HResult() { return m_HResult; }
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
struct FormatException : SystemException {};

namespace Reflection
{
struct TargetException : SystemException {};
}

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

enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

// System.TimeSpan: a signed count of 100-nanosecond ticks.
struct TimeSpan
{
    int64_t _ticks;
    int64_t get_Ticks() const { return _ticks; }
    double get_TotalMilliseconds() const { return double(_ticks) / 10000.0; }
};

// System.DateTime: 100-nanosecond ticks since 0001-01-01 in the low 62 bits, the kind in the top
// two. Local times convert through the C library's time zone (TZ, /etc/localtime).
struct DateTime
{
    uint64_t _dateData;

    static constexpr int64_t kTicksPerMillisecond = 10000;
    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;
    static constexpr int64_t kMaxTicks = 3155378975999999999;

    // Ticks outside 0 .. kMaxTicks raise System.ArgumentOutOfRangeException.
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind);
    // Calendar fields out of range raise System.ArgumentOutOfRangeException.
    static DateTime FromCalendar(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                 int32_t second, int32_t millisecond, DateTimeKind kind);
    static DateTime get_Now();
    static DateTime get_UtcNow();

    int64_t get_Ticks() const { return int64_t(_dateData & ((uint64_t(1) << 62) - 1)); }
    DateTimeKind get_Kind() const { return DateTimeKind(_dateData >> 62); }
    // Unspecified counts as local, as a local clock reading would.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    DateTime AddTicks(int64_t ticks) const;
    static TimeSpan op_Subtraction(DateTime a, DateTime b) { return TimeSpan{a.get_Ticks() - b.get_Ticks()}; }
};

struct IDisposable
{
};

struct Attribute : ManagedObject {};
// Marks a member callers should move away from; the message says to what.
struct ObsoleteAttribute : Attribute
{
    Ref<ManagedString> m_Message;
    ObsoleteAttribute() = default;
    explicit ObsoleteAttribute(Ref<ManagedString> message) : m_Message(message) {}
    Ref<ManagedString> get_Message() { return m_Message; }
};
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
