// Test entry of the light-probe set writer: the class system is started, so the probe object can
// be made, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

int main(int argc, char** argv)
{
    StartClassSystem([] { CreateMessageHandler(); });
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
