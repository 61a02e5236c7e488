// Test entry of the shell stand-in: memory and the file system are in place, as at start-up.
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
