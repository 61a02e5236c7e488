// Test entry of the foundations library: the memory manager gets its allocators on the main
// thread before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

int main(int argc, char** argv)
{
    GetMemoryManager().ThreadInitialize(0);
    // Wrong-label frees of temporary memory are checked and reported in tests.
    GetMemoryManager().SetCheckTemporaryFrees(true);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
