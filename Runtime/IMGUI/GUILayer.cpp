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

namespace
{
// The registry's elements by local depth, ties in registry order, as the last render sorted them.
struct DepthEntry
{
    float depth;
    int32_t id;
    GUIElement* element;
};
std::vector<DepthEntry> s_ByDepth;
uint32_t s_ByDepthVersion = ~0u;

// Looks every element up again and reads its depth; true when the kept order is still the one a
// stable sort of the registry by depth gives (an equal set, depths not decreasing, ties in
// registry order).
bool RefreshKeptOrder(const GUIElementRegistry& registry)
{
    if (registry.GetVersion() != s_ByDepthVersion || s_ByDepth.size() != registry.GetElements().size())
        return false;
    const DepthEntry* previous = nullptr;
    for (DepthEntry& entry : s_ByDepth)
    {
        entry.element = PPtr<GUIElement>(entry.id).Get();
        if (!entry.element)
            continue;
        entry.depth = LocalDepth(*entry.element);
        if (previous && !(previous->depth < entry.depth || (previous->depth == entry.depth && previous->id < entry.id)))
            return false;
        previous = &entry;
    }
    return true;
}

void SortByDepth(const GUIElementRegistry& registry)
{
    s_ByDepth.clear();
    for (int32_t id : registry.GetElements())
        if (GUIElement* element = PPtr<GUIElement>(id).Get())
            s_ByDepth.push_back({LocalDepth(*element), id, element});
    std::stable_sort(s_ByDepth.begin(), s_ByDepth.end(),
                     [](const DepthEntry& a, const DepthEntry& b) { return a.depth < b.depth; });
    // Missing elements are left out, so the list no longer stands for the whole set.
    s_ByDepthVersion = s_ByDepth.size() == registry.GetElements().size() ? registry.GetVersion() : ~0u;
}
} // namespace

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

    // Elements mostly keep their depths from frame to frame: the last order is checked, and
    // sorted again only when it no longer holds.
    if (!RefreshKeptOrder(registry))
        SortByDepth(registry);

    const uint32_t cullingMask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetPixelRect();
    const bool sRGBWrite = device->GetSRGBWrite();
    device->SetSRGBWrite(false);
    SavedDeviceMatrices saved(*device);
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), *device, true, false);
    // Neighbours that agree on their material's pass draw as one chunk with it set once.
    static GUIPassRun s_Run;
    for (const DepthEntry& entry : s_ByDepth)
        if (entry.element && SeenBy(*entry.element, cullingMask))
            entry.element->RenderGUIElementInRun(cameraRect, s_Run);
    s_Run.End();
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
