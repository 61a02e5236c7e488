// Managed runtime: object layouts and the metadata records of classes, fields and methods.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/EngineString.h"

struct ManagedClass;
struct ManagedImage;

// 32-bit handle of the collector's handle table; 0 is never issued.
typedef uint32_t ScriptingGCHandle;

// Every managed object starts with this header. The constructor is empty on purpose:
// the runtime writes the header before any script constructor runs.
struct ManagedObject
{
    ManagedObject() {}
    ManagedClass* m_Class;
    uintptr_t m_Monitor;
};

constexpr int32_t kManagedObjectHeaderSize = 16;
constexpr int32_t kManagedStringCharsOffset = 20;
constexpr int32_t kManagedArrayDataOffset = 24;

// System.String: length, then the UTF-16 units.
struct ManagedString : ManagedObject
{
    int32_t m_Length;
    char16_t* Chars() { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + kManagedStringCharsOffset); }
    const char16_t* Chars() const
    {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + kManagedStringCharsOffset);
    }
};

// One-dimensional array: the element count, then the packed elements.
struct ManagedArray : ManagedObject
{
    uint64_t m_Length;
    void* Data() { return reinterpret_cast<char*>(this) + kManagedArrayDataOffset; }
    const void* Data() const { return reinterpret_cast<const char*>(this) + kManagedArrayDataOffset; }
};

static_assert(sizeof(ManagedObject) == kManagedObjectHeaderSize, "object header layout");
static_assert(sizeof(ManagedArray) == kManagedArrayDataOffset, "array layout");

// Element-type codes of the type signatures.
enum ManagedTypeCode : int32_t
{
    kManagedTypeVoid = 1,
    kManagedTypeBoolean = 2,
    kManagedTypeChar = 3,
    kManagedTypeI1 = 4,
    kManagedTypeU1 = 5,
    kManagedTypeI2 = 6,
    kManagedTypeU2 = 7,
    kManagedTypeI4 = 8,
    kManagedTypeU4 = 9,
    kManagedTypeI8 = 10,
    kManagedTypeU8 = 11,
    kManagedTypeR4 = 12,
    kManagedTypeR8 = 13,
    kManagedTypeString = 14,
    kManagedTypeValueType = 17,
    kManagedTypeClass = 18,
    kManagedTypeVar = 19,
    kManagedTypeGenericInstance = 21,
    kManagedTypeIntPtr = 24,
    kManagedTypeObject = 28,
    kManagedTypeSZArray = 29,
};

// Runtime flags of a class.
enum ManagedClassFlags : uint32_t
{
    kManagedClassValueType = 1 << 0,
    kManagedClassEnum = 1 << 1,
    kManagedClassGeneric = 1 << 2,          // an open generic type definition
    kManagedClassAbstract = 1 << 3,
    kManagedClassInterface = 1 << 4,
    kManagedClassGenericParameter = 1 << 5,
    kManagedClassArray = 1 << 6,
    kManagedClassGenericInstance = 1 << 7,
    kManagedClassPrimitive = 1 << 8,
    kManagedClassOpaque = 1 << 9,           // holds references the metadata does not describe
    kManagedClassPointerFree = 1 << 10,     // instances hold no references at all
};

// Type attribute word, as reflection reports it.
enum ManagedTypeAttributes : uint32_t
{
    kManagedTypeAttributePublic = 0x1,
    kManagedTypeAttributeInterface = 0x20,
    kManagedTypeAttributeAbstract = 0x80,
    kManagedTypeAttributeSealed = 0x100,
    kManagedTypeAttributeSerializable = 0x2000,
};

// Field attribute word.
enum ManagedFieldAttributes : uint32_t
{
    kManagedFieldPrivate = 0x1,
    kManagedFieldFamily = 0x4,
    kManagedFieldPublic = 0x6,
    kManagedFieldAccessMask = 0x7,
    kManagedFieldStatic = 0x10,
    kManagedFieldInitOnly = 0x20,
    kManagedFieldNotSerialized = 0x80,
};

enum ManagedMethodFlags : uint32_t
{
    kManagedMethodStatic = 1 << 0,
    kManagedMethodVirtual = 1 << 1,
    kManagedMethodAbstract = 1 << 2,
    kManagedMethodGenericDefinition = 1 << 3,  // uninstantiated generic method
};

// A type as signatures use it: always the type of one class.
struct ManagedType
{
    ManagedClass* m_Class;
    int32_t m_TypeCode;
};

// One custom attribute: its class and, when it carries data, an instance kept by a strong handle.
struct ManagedAttribute
{
    ManagedClass* m_Class;
    ScriptingGCHandle m_Instance;
};

struct ManagedField
{
    EngineString m_Name;
    ManagedType* m_Type;
    ManagedClass* m_Parent;
    int32_t m_Offset;           // from the object start, header included
    uint32_t m_Flags;
    void* m_StaticAddress;      // static fields only
    dynamic_array<ManagedAttribute> m_Attributes{MemoryLabel::Mono};
};

struct ManagedMethod;
// Runs a method: self is the object (null for static methods), args the argument pointers.
typedef ManagedObject* (*ManagedInvoker)(const ManagedMethod* method, ManagedObject* self, void** args);
// The same for a method with a value-type result, which is written to result (size bytes at
// most) instead of coming back boxed.
typedef void (*ManagedValueInvoker)(const ManagedMethod* method, ManagedObject* self, void** args, void* result, size_t size);
// A parameterless void instance method's native call, with no checks, frame or exception boundary:
// the caller makes them (repeated engine calls such as updates).
typedef void (*ManagedDirectCall)(const ManagedMethod* method, ManagedObject* self);

struct ManagedMethod
{
    EngineString m_Name;
    ManagedClass* m_Class;
    ManagedType* m_ReturnType;
    dynamic_array<ManagedType*> m_Parameters{MemoryLabel::Mono};
    uint32_t m_Flags;
    ManagedInvoker m_Invoker;
    ManagedValueInvoker m_ValueInvoker;  // null for methods without a native value result
    ManagedDirectCall m_DirectCall = nullptr;  // set at registration for parameterless void instance methods
    // The same call as the plain function the member pointer names, for the receiver moved by
    // m_DirectAdjust: one indirect call in place of two (null where the pointer cannot be read so).
    void (*m_DirectFunction)(void* self) = nullptr;
    ptrdiff_t m_DirectAdjust = 0;
    alignas(16) unsigned char m_Native[16];   // the native function the invoker calls
    dynamic_array<ManagedAttribute> m_Attributes{MemoryLabel::Mono};
};

// A method's direct call (m_DirectCall must be set).
inline void ManagedCallDirect(const ManagedMethod* method, ManagedObject* self)
{
    if (method->m_DirectFunction)
        method->m_DirectFunction(reinterpret_cast<char*>(self) + method->m_DirectAdjust);
    else
        method->m_DirectCall(method, self);
}

struct ManagedClass
{
    EngineString m_Name;
    EngineString m_Namespace;
    ManagedImage* m_Image;
    ManagedClass* m_Parent;
    uint32_t m_Flags;
    uint32_t m_TypeAttributes;
    int32_t m_InstanceSize;      // header included
    int32_t m_ValueSize;         // size of one stored value; -1 when unsized
    ManagedClass* m_ElementClass;  // arrays: the element class; enums: the underlying class
    int32_t m_Rank;
    ManagedType m_Type;
    dynamic_array<ManagedField*> m_Fields{MemoryLabel::Mono};
    dynamic_array<ManagedMethod*> m_Methods{MemoryLabel::Mono};
    dynamic_array<ManagedClass*> m_Interfaces{MemoryLabel::Mono};
    dynamic_array<ManagedAttribute> m_Attributes{MemoryLabel::Mono};
    dynamic_array<int32_t> m_ReferenceOffsets{MemoryLabel::Mono};  // every reference slot, built on first use
    std::atomic<bool> m_ReferenceOffsetsReady;  // set after the offsets are written; read without the lock
    ManagedClass* m_GenericDefinition;
    dynamic_array<ManagedClass*> m_GenericArguments{MemoryLabel::Mono};
    ManagedClass* m_ArrayClass;      // the one-dimensional array of this class, built on demand
    ScriptingGCHandle m_SystemType;  // the System.Type object, built on demand
    void (*m_StaticConstructor)();
    // Runs from the finaliser queue on the main thread once an instance is unreachable;
    // inherited from the parent unless the class registers its own.
    void (*m_Finalizer)(ManagedObject* object);
    // The C++ destructor of a class whose instances own memory outside the collected heap (a
    // container, an engine string); run after the finalisers. Inherited like the finaliser.
    void (*m_Destructor)(ManagedObject* object);
    bool m_Initialized;
};

// A named group of classes compiled into the program.
struct ManagedImage
{
    EngineString m_Name;
    dynamic_array<ManagedClass*> m_Classes{MemoryLabel::Mono};
};
