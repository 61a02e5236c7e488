// Managed runtime tests: starts the runtime on the main thread before the tests run.
#include <gtest/gtest.h>

#include "Platform/Managed/ManagedRuntime.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    ManagedRuntimeInitialize(kManagedRootDomainName);
    int result = RUN_ALL_TESTS();
    ManagedRuntimeShutdown();
    return result;
}
