// Test entry of the camera library: memory, static set-ups and the linked classes are in place
// before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Camera/FlaresAndHalos/FlareLayer.h"
#include "Runtime/Camera/FlaresAndHalos/HaloManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// The render loop tests' OnWillRenderObject receiver.
void RegisterRenderLoopTestMessageHandlers();

int main(int argc, char** argv)
{
    // Classes only made by class ID in the tests: keep them linked.
    KeepRegistrationsLinked({&RegisterClass_Light, &RegisterClass_RenderTexture, &RegisterClass_Cubemap,
                             &RegisterClass_FlareLayer, &RegisterClass_HaloManager, &RegisterClass_SubstanceArchive,
                             &RegisterClass_ProceduralMaterial, &RegisterClass_ProceduralTexture});
    StartClassSystem([] {
        CreateMessageHandler();
        InitBuiltinShaderKeywords();
    });
    RegisterRenderLoopTestMessageHandlers();
    // Transform messages reach lights and cameras as in the player.
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
