// Test entry of the meshes and renderers library: memory, static set-ups and the linked classes
// are in place before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

int main(int argc, char** argv)
{
    StartClassSystem();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
