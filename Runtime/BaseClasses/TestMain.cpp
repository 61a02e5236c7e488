// Test entry of the object-model library: memory, static set-ups (the object registry among
// them) and the linked classes are in place before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"

int main(int argc, char** argv)
{
    StartClassSystem();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
