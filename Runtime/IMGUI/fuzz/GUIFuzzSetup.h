// Fuzz support of the GUI targets: the engine's classes with the GUI elements and fonts, a
// recording device, and a font of boxes as the GUI's default font.
#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextTestSupport.h"

inline void StartGUIFuzzEngine()
{
    // Taking the address of each registration function refers to it by name, so the linker has a
    // reference to the code that holds it.
    KeepRegistrationsLinked({&RegisterClass_GUIElement, &RegisterClass_GUITexture, &RegisterClass_Texture,
                             &RegisterClass_Texture2D, &RegisterClass_Material, &RegisterClass_Shader,
                             &RegisterClass_GameObject, &RegisterClass_Transform, &RegisterClass_Font,
                             &RegisterClass_TimeManager, &RegisterClass_Mesh});
    StartFuzzObjectClasses(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    // Static and never deleted, so a single device lasts until the process ends. It is set both as
    // the real device and as the current one.
    static RecordingGfxDevice* s_Device = new RecordingGfxDevice();
    SetRealGfxDevice(s_Device);
    SetGfxDevice(s_Device);
    // Styles without a font of their own now draw with the box font, and GetCurrentFont does not
    // go on to load the built-in one.
    GUIStyle::SetDefaultFont(TextTest::MakeBoxFont());
}
