// Test entry of the player library: memory, static set-ups, the linked classes and their
// initialisation (the key-name tables among them) are in place before any test runs.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Core/ClassRegistry.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

int main(int argc, char** argv)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    RegisterLinkedClasses();
    RegisterEngineRenamedFields();
    RegisterBasicConversions();
    RegisterAllClasses();
    InitializeAllClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
