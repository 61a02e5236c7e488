// Test entry of the web streams: allocators, then a file system with memory files, as engine
// start-up makes them.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

int main(int argc, char** argv)
{
    GetMemoryManager().ThreadInitialize(0);
    CreateFileSystem();
    StartClassSystem();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    DestroyFileSystem();
    return result;
}
