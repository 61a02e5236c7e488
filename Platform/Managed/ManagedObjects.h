// Managed runtime: allocation of objects, strings and arrays, and boxing.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

// Allocates a zeroed instance without running a constructor; null when out of memory.
ManagedObject* ManagedObjectNew(ManagedClass* klass);
ManagedClass* ManagedObjectGetClass(const ManagedObject* object);

// Strings. UTF-8 input is read leniently: an ill-formed sequence becomes U+FFFD.
ManagedString* ManagedStringNew(const char* utf8);
ManagedString* ManagedStringNewUTF8(const char* utf8, size_t byteCount);
ManagedString* ManagedStringNewUTF16(const char16_t* units, int32_t count);
// UTF-8 of a string: empty for null; false (and empty) when the units cannot be converted.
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
