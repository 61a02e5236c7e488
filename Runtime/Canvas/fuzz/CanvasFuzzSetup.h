// Fuzz support of the canvas target: the engine's class system with the canvas classes, and one
// overlay canvas with a group and a renderer that every input batches again.
#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

struct CanvasFuzzScene
{
    UI::Canvas* canvas = nullptr;
    UI::CanvasGroup* group = nullptr;
    UI::CanvasRenderer* renderer = nullptr;
};

inline void StartCanvasFuzzEngine()
{
    KeepRegistrationsLinked({&RegisterClass_GameObject, &RegisterClass_Transform, &RegisterClass_RectTransform,
                             &RegisterClass_Behaviour, &RegisterClass_Mesh, &RegisterClass_Canvas,
                             &RegisterClass_CanvasGroup, &RegisterClass_CanvasRenderer});
    StartFuzzObjectClasses(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
}

// Canvas, then a group below it, then an image in the group.
inline CanvasFuzzScene MakeCanvasFuzzScene()
{
    CanvasFuzzScene scene;
    GameObject& root = CreateGameObjectWithComponents("Canvas", "RectTransform", "Canvas", nullptr);
    scene.canvas = static_cast<UI::Canvas*>(root.FindComponentDerivedFrom(UI::Canvas::kClassID));
    GameObject& groupObject = CreateGameObjectWithComponents("Group", "RectTransform", "CanvasGroup", nullptr);
    groupObject.GetTransform().SetParent(&root.GetTransform());
    scene.group = static_cast<UI::CanvasGroup*>(groupObject.FindComponentDerivedFrom(UI::CanvasGroup::kClassID));
    GameObject& image = CreateGameObjectWithComponents("Image", "RectTransform", "CanvasRenderer", nullptr);
    image.GetTransform().SetParent(&groupObject.GetTransform());
    scene.renderer = static_cast<UI::CanvasRenderer*>(image.FindComponentDerivedFrom(UI::CanvasRenderer::kClassID));
    // Any non-zero material draws: batching never resolves it.
    scene.renderer->SetMaterial(scene.canvas->GetInstanceID(), 0);
    return scene;
}
