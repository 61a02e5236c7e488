// Test entry of the shader library: memory manager and static set-ups (the property-name registry)
// first, then the linked classes (shaders, materials, the name registry), as at engine start.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Core/ClassRegistry.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

int main(int argc, char** argv)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    InitBuiltinShaderKeywords();
    // Referenced here so their registrations are linked into the test program.
    (void)&RegisterClass_Shader;
    (void)&RegisterClass_Material;
    (void)&RegisterClass_ScriptMapper;
    RegisterLinkedClasses();
    RegisterEngineRenamedFields();
    RegisterBasicConversions();
    RegisterAllClasses();
    InitializeAllClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
