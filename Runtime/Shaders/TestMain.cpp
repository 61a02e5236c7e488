// Test entry of the shader library: memory manager and static set-ups (the property-name registry)
// first, as at engine start.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Shaders/ShaderKeywords.h"

int main(int argc, char** argv)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    InitBuiltinShaderKeywords();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
