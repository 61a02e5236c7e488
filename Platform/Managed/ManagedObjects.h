// Managed runtime: allocation of objects, strings and arrays, and boxing.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

// Allocates a zeroed instance without running a constructor; null when out of memory.
ManagedObject* ManagedObjectNew(ManagedClass* klass);
ManagedClass* ManagedObjectGetClass(const ManagedObject* object);

// Script strings, through the foundations' conversions (Utf8ToUtf16, Utf16ToUtf8): ill-formed
// UTF-8 (an encoded surrogate, a value past U+10FFFF, a bad or overlong sequence) gives the
// empty string; text that ends inside a sequence keeps what came before it.
ManagedString* ManagedStringNew(const char* utf8);
ManagedString* ManagedStringNewUTF8(const char* utf8, size_t byteCount);
ManagedString* ManagedStringNewUTF16(const char16_t* units, int32_t count);
// The class library's own texts (type names, exception messages and traces) keep every
// character they can: each ill-formed sequence becomes U+FFFD (ManagedUTF8ToUTF16).
ManagedString* ManagedStringNewReplacing(const char* utf8, size_t byteCount);
// UTF-8 of a string: empty for null. Lone surrogates are written as they stand (ED A0 80 for
// 0xD800), which the way back refuses: such a string does not survive a trip to UTF-8 and back.
bool ManagedStringToUTF8(const ManagedString* string, EngineString& out);
EngineString ManagedStringToCpp(const ManagedString* string);
bool ManagedStringEquals(const ManagedString* a, const ManagedString* b);

// One-dimensional arrays. A negative length is refused with System.OverflowException,
// returned through exception when given, else logged; the result is then null.
ManagedArray* ManagedArrayNew(ManagedClass* elementClass, int64_t length, ManagedObject** exception = nullptr);
uint64_t ManagedArrayGetLength(const ManagedArray* array);
inline void* ManagedArrayElementAddress(ManagedArray* array, uint64_t index, int32_t elementSize)
{
    return static_cast<char*>(array->Data()) + index * static_cast<uint64_t>(elementSize);
}
inline void ManagedArraySetRef(ManagedArray* array, uint64_t index, ManagedObject* value)
{
    static_cast<ManagedObject**>(array->Data())[index] = value;
}
inline ManagedObject* ManagedArrayGetRef(ManagedArray* array, uint64_t index)
{
    return static_cast<ManagedObject**>(array->Data())[index];
}

// Boxing copies a value into a new object of its value-type class; a reference-type class
// gives the reference stored at the address.
ManagedObject* ManagedBox(ManagedClass* klass, const void* value);
// The boxed result of a native method returning bool: one of two boxes made once and kept, since
// every caller reads the value and drops the box, and a boolean box has nothing to change.
ManagedObject* ManagedBoxBooleanResult(bool value);
void* ManagedUnbox(ManagedObject* object);
