// Test entry of the lighting library: memory, static set-ups and the linked classes are in place
// before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/ReflectionProbe.h"

int main(int argc, char** argv)
{
    // Classes only made by class ID in the tests: keep them linked.
    KeepRegistrationsLinked({&RegisterClass_MeshRenderer, &RegisterClass_Texture2D, &RegisterClass_Cubemap,
                             &RegisterClass_RenderTexture, &RegisterClass_ReflectionProbe});
    StartClassSystem([] { CreateMessageHandler(); });
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
