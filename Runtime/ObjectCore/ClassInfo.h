// ClassInfo: the registry's description of one engine object class.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/Object.h"

struct ClassInfo
{
    const ClassInfo* base;   // null for the root class and when the base is not registered
    ObjectFactory factory;   // null only for "Object"; abstract classes give a factory that makes nothing
    int32_t classID;
    const char* name;        // owned by the registry
    int32_t byteSize;
    bool isAbstract;
    // The class keeps its base class's transfer, so stored data names the base as its type.
    bool transfersAsBaseClass = false;
};
