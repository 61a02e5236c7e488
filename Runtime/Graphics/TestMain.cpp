// Test entry of the graphics library: memory, static set-ups and the linked classes (the texture
// classes among them) are in place before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture3D.h"

int main(int argc, char** argv)
{
    // Strong references, so every texture class's registration is linked.
    KeepRegistrationsLinked({&RegisterClass_Texture, &RegisterClass_Texture2D, &RegisterClass_Cubemap,
                             &RegisterClass_Texture3D, &RegisterClass_SubstanceArchive, &RegisterClass_ProceduralMaterial,
                             &RegisterClass_ProceduralTexture, &RegisterClass_Material});
    StartClassSystem();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
