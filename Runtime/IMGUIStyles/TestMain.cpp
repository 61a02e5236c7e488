// Test entry of the GUI styles library: memory, static set-ups and the linked classes (fonts,
// textures, materials, meshes and what they sit on) are in place before any test runs.
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"

int main(int argc, char** argv)
{
    // Strong references, so these registrations are linked.
    KeepRegistrationsLinked({&RegisterClass_Font, &RegisterClass_Texture, &RegisterClass_Texture2D,
                             &RegisterClass_TimeManager, &RegisterClass_GameObject, &RegisterClass_Transform,
                             &RegisterClass_Mesh, &RegisterClass_Material, &RegisterClass_Shader});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupGUIResources();
    CleanupGUITextureShared();
    RunStaticTeardowns();
    return result;
}
