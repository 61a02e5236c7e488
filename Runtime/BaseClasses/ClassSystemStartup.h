// The class system as engine start-up leaves it, for test programs and tools that run without the
// player. A program whose set-up must run before the classes register (keyword tables, the message
// handler) passes it as afterStaticSetups.
#pragma once

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

inline void StartClassSystem(void (*afterStaticSetups)() = nullptr)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    if (afterStaticSetups)
        afterStaticSetups();
    RegisterLinkedClasses();
    RegisterEngineRenamedFields();
    RegisterBasicConversions();
    RegisterAllClasses();
    InitializeAllClasses();
}
