#include "Runtime/IMGUI/GUILayer.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/IMGUIBindings.h"

VELTO_IMPLEMENT_CLASS(GUILayer)

namespace
{
// A program that links the GUI layer links the module's internal calls too: the registry finds
// them through its weak GUIElement slot.
[[maybe_unused]] void (*volatile const g_KeepBindingsLinked)() = &RegisterBindings_GUIElement;

float LocalDepth(GUIElement& element)
{
    const Transform* transform = element.GetGameObjectPtr() ? element.GetGameObject().FindTransform() : nullptr;
    return transform ? transform->GetLocalPosition().z : 0.0f;
}

bool SeenBy(GUIElement& element, uint32_t cullingMask)
{
    return element.GetGameObjectPtr() && (cullingMask & (1u << element.GetGameObject().GetLayer())) != 0;
}

Camera* LayerCamera(GUILayer& layer)
{
    return layer.GetGameObjectPtr() ? layer.GetGameObject().QueryComponent<Camera>() : nullptr;
}
} // namespace

void GUILayer::InitializeClass()
{
    GetGUIElementRegistry().Clear();
    SetRenderGUILayerFunction(&RenderCameraGUILayer);
    // The GUI library's start-up: the manager and the player loop's GUI steps.
    GUIManager::Create();
    InstallGUIPlayerLoopServices();
}

void GUILayer::CleanupClass()
{
    SetRenderGUILayerFunction(nullptr);
    GetGUIElementRegistry().Clear();
    CleanupGUITextureShared();
    CleanupGUIResources();
    GUIManager::Destroy();
}

void GUILayer::Render()
{
    GUIElementRegistry& registry = GetGUIElementRegistry();
    registry.ApplyPending();
    if (registry.GetElements().empty())
        return;
    Camera* camera = LayerCamera(*this);
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!camera || !device)
        return;

    static std::vector<std::pair<float, GUIElement*>> s_Sorted;
    s_Sorted.clear();
    for (int32_t id : registry.GetElements())
        if (GUIElement* element = PPtr<GUIElement>(id).Get())
            s_Sorted.push_back({LocalDepth(*element), element});
    std::stable_sort(s_Sorted.begin(), s_Sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const uint32_t cullingMask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetPixelRect();
    const bool sRGBWrite = device->GetSRGBWrite();
    device->SetSRGBWrite(false);
    SavedDeviceMatrices saved(*device);
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), *device, true, false);
    for (const auto& entry : s_Sorted)
        if (SeenBy(*entry.second, cullingMask))
            entry.second->RenderGUIElement(cameraRect);
    device->SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(float x, float y)
{
    Camera* camera = LayerCamera(*this);
    if (!camera)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(x, y, 0.0f));
    if (viewport.x < 0.0f || viewport.x >= 1.0f || viewport.y < 0.0f || viewport.y >= 1.0f)
        return nullptr;
    const Rectf cameraRect = camera->GetPixelRect();
    const Rectf& window = GetCameraRegistry().GetWindowRect();
    const float px = viewport.x * window.width, py = viewport.y * window.height;
    // Layer 2 never takes hits.
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);

    GUIElement* best = nullptr;
    float bestDepth = -std::numeric_limits<float>::infinity();
    for (int32_t id : GetGUIElementRegistry().GetElements())
    {
        GUIElement* element = PPtr<GUIElement>(id).Get();
        if (!element || !SeenBy(*element, mask) || !element->HitTest(px, py, cameraRect))
            continue;
        const float depth = LocalDepth(*element);
        if (!best || depth > bestDepth)
        {
            best = element;
            bestDepth = depth;
        }
    }
    return best;
}

void RenderCameraGUILayer(Camera& camera)
{
    if (!camera.GetGameObjectPtr())
        return;
    GUILayer* layer = camera.GetGameObject().QueryComponent<GUILayer>();
    if (layer && layer->GetEnabled())
        layer->Render();
}

void RegisterClass_GUILayer()
{
    Object::RegisterClassCallbacks(GUILayer::kClassID, &GUILayer::RegisterClass, &GUILayer::InitializeClass, nullptr,
                                   &GUILayer::CleanupClass);
}
