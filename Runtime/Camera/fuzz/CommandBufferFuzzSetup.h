// The world the command-buffer fuzz target runs streams in, shared with the program that writes
// its seeds so that the seeds' object references name the same objects: a recording device that
// can make render textures, a camera, a two-pass material, a triangle mesh, a renderer drawing it
// and a render texture, made in the same order in both programs.
#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

struct CommandBufferFuzzWorld
{
    int32_t material = 0, mesh = 0, renderer = 0, texture = 0;
    // Property names the seeds set and name temporaries by; a stream may use only known names.
    int32_t temporaryName = -1, valueName = -1, colorName = -1;
};

inline const CommandBufferFuzzWorld& StartCommandBufferFuzzWorld()
{
    static CommandBufferFuzzWorld s_World;
    static bool s_Started = false;
    if (s_Started)
        return s_World;
    s_Started = true;
    KeepRegistrationsLinked({&RegisterClass_Camera, &RegisterClass_Mesh, &RegisterClass_MeshFilter,
                             &RegisterClass_MeshRenderer, &RegisterClass_Material, &RegisterClass_Shader,
                             &RegisterClass_RenderTexture, &RegisterClass_GameObject, &RegisterClass_Transform});
    StartFuzzObjectClasses(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InitShaderRuntime();
    static RecordingGfxDevice* s_Device = new RecordingGfxDevice();
    SetRealGfxDevice(s_Device);
    SetGfxDevice(s_Device);
    GfxCaps& caps = GetGfxCaps();
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = true;

    GameObject& cameraObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    GetCameraRegistry().SetCurrentCamera(cameraObject.QueryComponent<Camera>());

    Shader* shader = Shader::CreateFromText(
        "Shader \"Fuzz/TwoPasses\" { SubShader { Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } } }");
    Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f vertices[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const int32_t indices[3] = {0, 1, 2};
    mesh->SetVertices(vertices, 3);
    mesh->SetTriangles(indices, 3, 0, kPrimitiveTriangles);
    GameObject& drawn = CreateGameObjectWithComponents("Drawn", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    drawn.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = drawn.QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->SetWidth(8);
    texture->SetHeight(8);
    texture->Create();

    s_World.temporaryName = FastPropertyName("_FuzzTemporary").index;
    s_World.valueName = FastPropertyName("_FuzzValue").index;
    s_World.colorName = FastPropertyName("_FuzzColor").index;
    s_World.material = material->GetInstanceID();
    s_World.mesh = mesh->GetInstanceID();
    s_World.renderer = renderer->GetInstanceID();
    s_World.texture = texture->GetInstanceID();
    return s_World;
}
