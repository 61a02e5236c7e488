// Managed runtime: the class library's classes that the runtime itself needs by pointer.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

struct ManagedCorlibClasses
{
    ManagedClass* object;
    ManagedClass* valueType;
    ManagedClass* enumClass;
    ManagedClass* voidClass;
    ManagedClass* boolean;
    ManagedClass* charClass;
    ManagedClass* sbyte;
    ManagedClass* byte;
    ManagedClass* int16;
    ManagedClass* uint16;
    ManagedClass* int32;
    ManagedClass* uint32;
    ManagedClass* int64;
    ManagedClass* uint64;
    ManagedClass* single;
    ManagedClass* doubleClass;
    ManagedClass* intPtr;
    ManagedClass* string;
    ManagedClass* array;
    ManagedClass* genericParameter0;  // the T of one-parameter generics
    ManagedClass* genericParameter1;  // the second parameter of two-parameter generics
};

// The class library, built on first use.
const ManagedCorlibClasses& ManagedCorlib();
