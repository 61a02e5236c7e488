// Test entry of the Metal device: the memory manager starts first, as in the engine.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

int main(int argc, char** argv)
{
    GetMemoryManager().ThreadInitialize(0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
