// Test entry of the networking library: the class system, with the network manager, the
// master-server interface and the input manager, started before any test runs.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"

void RegisterClass_InputManager();

int main(int argc, char** argv)
{
    KeepRegistrationsLinked({&RegisterClass_NetworkManager, &RegisterClass_MasterServerInterface, &RegisterClass_InputManager});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
