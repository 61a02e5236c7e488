// Test entry of the text library: memory, static set-ups and the linked classes (the font class
// with FreeType among them, the text components and what they sit on) are in place before any
// test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"

int main(int argc, char** argv)
{
    // Strong references, so these registrations are linked.
    KeepRegistrationsLinked({&RegisterClass_Font, &RegisterClass_Texture, &RegisterClass_Texture2D,
                             &RegisterClass_TimeManager, &RegisterClass_GameObject, &RegisterClass_Transform,
                             &RegisterClass_Mesh, &RegisterClass_Renderer, &RegisterClass_MeshRenderer,
                             &RegisterClass_Material, &RegisterClass_Shader, &RegisterClass_GUIElement,
                             &RegisterClass_GUIText, &RegisterClass_TextMesh});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
