// ClassInfo: the registry's description of one engine object class.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Object.h"

struct ClassInfo
{
    const ClassInfo* base;   // null for the root class and when the base is not registered
    ObjectFactory factory;   // null only for "Object"; abstract classes give a factory that makes nothing
    int32_t classID;
    const char* name;        // owned by the registry
    int32_t byteSize;
    bool isAbstract;
};
