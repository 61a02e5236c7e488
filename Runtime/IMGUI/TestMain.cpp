// Test entry of the GUI library: memory, static set-ups and the linked classes (the GUI
// elements and layer, textures, materials and what they sit on) are in place before any test
// runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

int main(int argc, char** argv)
{
    // Strong references, so these registrations are linked.
    KeepRegistrationsLinked({&RegisterClass_Texture, &RegisterClass_Texture2D, &RegisterClass_GameObject,
                             &RegisterClass_Transform, &RegisterClass_Material, &RegisterClass_Shader,
                             &RegisterClass_GUIElement, &RegisterClass_GUITexture, &RegisterClass_GUILayer,
                             &RegisterClass_Camera});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupGUIResources();
    CleanupGUITextureShared();
    RunStaticTeardowns();
    return result;
}
