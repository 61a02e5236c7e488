// Test entry of the GI library: memory, static set-ups and the linked classes are in place
// before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"

int main(int argc, char** argv)
{
    // Classes only made by class ID in the tests: keep them linked.
    KeepRegistrationsLinked({&RegisterClass_Light, &RegisterClass_Texture2D, &RegisterClass_Cubemap,
                             &RegisterClass_LightProbes, &RegisterClass_LightmapSettings, &RegisterClass_MeshRenderer});
    StartClassSystem([] { CreateMessageHandler(); });
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
