// Test entry of the animation library: memory, static set-ups, the linked classes and the managed
// runtime over a "Managed" folder with the engine and test images, as engine start-up leaves them.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

int main(int argc, char** argv)
{
    StartClassSystem();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
