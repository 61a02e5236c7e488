// Test entry of the file layer: the memory manager gets its allocators and the file system is
// created before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

int main(int argc, char** argv)
{
    GetMemoryManager().ThreadInitialize(0);
    CreateFileSystem();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    DestroyFileSystem();
    return result;
}
