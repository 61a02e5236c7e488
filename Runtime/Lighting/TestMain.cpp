// Test entry of the lighting library: memory, static set-ups and the linked classes are in place
// before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Core/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

int main(int argc, char** argv)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    CreateMessageHandler();
    // Classes only made by class ID in the tests: keep them linked.
    static void (*volatile s_Linked[])() = {&RegisterClass_MeshRenderer};
    (void)s_Linked;
    RegisterLinkedClasses();
    RegisterEngineRenamedFields();
    RegisterBasicConversions();
    RegisterAllClasses();
    InitializeAllClasses();
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
