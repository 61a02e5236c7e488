// Test entry of the shader library: memory manager and static set-ups (the property-name registry)
// first, then the linked classes (shaders, materials, the name registry), as at engine start.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

int main(int argc, char** argv)
{
    // Referenced here so their registrations are linked into the test program.
    (void)&RegisterClass_Shader;
    (void)&RegisterClass_Material;
    (void)&RegisterClass_ScriptMapper;
    StartClassSystem(&InitBuiltinShaderKeywords);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
