// Managed runtime: allocation of objects, strings and arrays, and boxing.
#include "Platform/Managed/ManagedObjects.h"

#include <cstdint>
#include <cstring>

#include "Platform/Managed/ManagedCorlib.h"
#include "Platform/Managed/ManagedCorlibClasses.h"
#include "Platform/Managed/ManagedException.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedUTF.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/UTFConversion.h"

ManagedObject* ManagedObjectNew(ManagedClass* klass)
{
    if (!klass || klass->m_InstanceSize < kManagedObjectHeaderSize ||
        (klass->m_Flags & (kManagedClassAbstract | kManagedClassInterface | kManagedClassGeneric)))
        return nullptr;
    void* memory = (klass->m_Flags & kManagedClassPointerFree) ? ManagedGCAllocatePointerFree(klass->m_InstanceSize)
                                                                : ManagedGCAllocate(klass->m_InstanceSize);
    if (!memory)
        return nullptr;
    ManagedObject* object = static_cast<ManagedObject*>(memory);
    object->m_Class = klass;
    object->m_Monitor = 0;
    if (klass->m_Finalizer || klass->m_Destructor)
        ManagedGCRegisterFinalizer(object);
    return object;
}

ManagedClass* ManagedObjectGetClass(const ManagedObject* object) { return object ? object->m_Class : nullptr; }

ManagedObject* ManagedObjectIsInstance(ManagedObject* object, const ManagedClass* klass)
{
    return object && ManagedClassIsSubclassOf(object->m_Class, klass) ? object : nullptr;
}

namespace
{
ManagedString* AllocateString(size_t length)
{
    if (length > 0x3FFFFFFF)
        return nullptr;
    size_t size = kManagedStringCharsOffset + (length + 1) * sizeof(char16_t);
    ManagedString* string = static_cast<ManagedString*>(ManagedGCAllocatePointerFree(size));
    if (!string)
        return nullptr;
    string->m_Class = ManagedCorlib().string;
    string->m_Length = static_cast<int32_t>(length);
    return string;
}
}

ManagedString* ManagedStringNew(const char* utf8) { return ManagedStringNewUTF8(utf8, utf8 ? strlen(utf8) : 0); }

ManagedString* ManagedStringNewUTF8(const char* utf8, size_t byteCount)
{
    if (!utf8 || byteCount == 0)
        return AllocateString(0);
    if (byteCount > 0x3FFFFFFF)
        return nullptr;
    // One unit per byte always suffices; the string takes only the units written.
    char16_t small[256];
    char16_t* units = byteCount <= 256 ? small
                                       : static_cast<char16_t*>(VELTO_MALLOC(MemoryLabel::TempAlloc, byteCount * sizeof(char16_t)));
    size_t count = 0;
    Utf8ToUtf16(utf8, byteCount, reinterpret_cast<uint16_t*>(units), count);
    ManagedString* string = AllocateString(count);
    if (string && count)
        memcpy(string->Chars(), units, count * sizeof(char16_t));
    if (units != small)
        VELTO_FREE(MemoryLabel::TempAlloc, units);
    return string;
}

ManagedString* ManagedStringNewReplacing(const char* utf8, size_t byteCount)
{
    if (!utf8)
        byteCount = 0;
    size_t length = ManagedUTF8ToUTF16(utf8, byteCount, nullptr);
    ManagedString* string = AllocateString(length);
    if (string)
        ManagedUTF8ToUTF16(utf8, byteCount, string->Chars());
    return string;
}

ManagedString* ManagedStringNewUTF16(const char16_t* units, int32_t count)
{
    if (!units || count < 0)
        count = 0;
    ManagedString* string = AllocateString(count);
    if (string && count)
        memcpy(string->Chars(), units, count * sizeof(char16_t));
    return string;
}

bool ManagedStringToUTF8(const ManagedString* string, EngineString& out)
{
    out.clear();
    if (!string || string->m_Length == 0)
        return true;
    // Four bytes per unit always suffice.
    char* buffer = static_cast<char*>(VELTO_MALLOC(MemoryLabel::TempAlloc, size_t(string->m_Length) * 4));
    size_t written = 0;
    const bool ok = Utf16ToUtf8(reinterpret_cast<const uint16_t*>(string->Chars()), size_t(string->m_Length), buffer, written);
    out.assign(buffer, written);
    VELTO_FREE(MemoryLabel::TempAlloc, buffer);
    return ok;
}

EngineString ManagedStringToCpp(const ManagedString* string)
{
    EngineString text;
    ManagedStringToUTF8(string, text);
    return text;
}

bool ManagedStringEquals(const ManagedString* a, const ManagedString* b)
{
    if (a == b)
        return true;
    if (!a || !b || a->m_Length != b->m_Length)
        return false;
    return memcmp(a->Chars(), b->Chars(), a->m_Length * sizeof(char16_t)) == 0;
}

ManagedArray* ManagedArrayNew(ManagedClass* elementClass, int64_t length, ManagedObject** exception)
{
    if (exception)
        *exception = nullptr;
    ManagedClass* arrayClass = ManagedArrayClass(elementClass, 1);
    if (!arrayClass)
        return nullptr;
    if (length < 0)
    {
        ManagedObject* overflow =
            ManagedExceptionNew(ManagedClassOf<System::OverflowException>(), "Arithmetic operation resulted in an overflow.");
        if (exception)
            *exception = overflow;
        else
            ErrorString("Managed array with a negative length refused");
        return nullptr;
    }
    int32_t elementSize = ManagedClassGetValueSize(elementClass);
    if (elementSize < 0)
    {
        ErrorString("Managed array of an unsized element class refused");
        return nullptr;
    }
    // A length whose byte size does not fit would otherwise wrap to a small block.
    if (elementSize > 0 && uint64_t(length) > (SIZE_MAX - kManagedArrayDataOffset) / uint64_t(elementSize))
    {
        ErrorString("Out of memory allocating a managed array");
        return nullptr;
    }
    uint64_t size = kManagedArrayDataOffset + uint64_t(length) * uint64_t(elementSize);
    void* memory = (arrayClass->m_Flags & kManagedClassPointerFree) ? ManagedGCAllocatePointerFree(size)
                                                                     : ManagedGCAllocate(size);
    if (!memory)
    {
        ErrorString("Out of memory allocating a managed array");
        return nullptr;
    }
    ManagedArray* array = static_cast<ManagedArray*>(memory);
    array->m_Class = arrayClass;
    array->m_Monitor = 0;
    array->m_Length = static_cast<uint64_t>(length);
    return array;
}

uint64_t ManagedArrayGetLength(const ManagedArray* array) { return array ? array->m_Length : 0; }

ManagedObject* ManagedBox(ManagedClass* klass, const void* value)
{
    if (!klass || !value)
        return nullptr;
    if (ManagedClassIsReferenceType(klass))
        return *static_cast<ManagedObject* const*>(value);
    ManagedObject* box = ManagedObjectNew(klass);
    if (box)
        memcpy(reinterpret_cast<char*>(box) + kManagedObjectHeaderSize, value, klass->m_InstanceSize - kManagedObjectHeaderSize);
    return box;
}

namespace
{
ManagedObject* KeptBooleanBox(bool value)
{
    ManagedObject* box = ManagedBox(ManagedCorlib().boolean, &value);
    if (box)
        ManagedGCHandleNew(box, false);
    return box;
}
}

ManagedObject* ManagedBoxBooleanResult(bool value)
{
    static ManagedObject* const s_Boxes[2] = {KeptBooleanBox(false), KeptBooleanBox(true)};
    ManagedObject* box = s_Boxes[value ? 1 : 0];
    return box ? box : ManagedBox(ManagedCorlib().boolean, &value);
}

void* ManagedUnbox(ManagedObject* object)
{
    if (!object)
        return nullptr;
    return reinterpret_cast<char*>(object) + kManagedObjectHeaderSize;
}
