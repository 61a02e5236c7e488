/*
 * Connects lights and cameras to the flare manager. Lights reach it through three hooks that are
 * installed when the class is initialized, while an added layer registers the camera of its game
 * object and later removes that same entry. Adding or updating a flare creates the manager on
 * demand, whereas deletion and removal only use one that already exists. This matters at shutdown,
 * where late calls must not bring it back.
 */
#include "Runtime/Camera/FlaresAndHalos/FlareLayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/FlaresAndHalos/FlareManager.h"
#include "Runtime/Lighting/LightHaloFlareHooks.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(FlareLayer)
VELTO_IMPLEMENT_OBJECT_TRANSFER(FlareLayer)

namespace
{
// The first component of exactly the camera class, not one derived from it.
const Camera* FindCamera(const GameObject* go)
{
    if (go == nullptr)
        return nullptr;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (go->GetComponentClassIDAtIndex(i) == Camera::kClassID)
            return static_cast<const Camera*>(&go->GetComponentAtIndex(i));
    return nullptr;
}

int32_t AddFlareHook()
{
    return GetFlareManager().AddFlare();
}

void UpdateFlareHook(int32_t handle, const FlareUpdate& u)
{
    GetFlareManager().UpdateFlare(handle, u.flare, u.position, u.directional, u.colour, u.layerMask, u.ignoredLayers,
                                  u.brightness, u.fadeSpeed);
}

void DeleteFlareHook(int32_t handle)
{
    // Does nothing once the manager is gone, so a light that is destroyed late does not create a
    // new one.
    if (FlareManager* manager = FindFlareManager())
        manager->DeleteFlare(handle);
}

void InitializeFlareLayerClass()
{
    LightFlareHooks hooks;
    hooks.addFlare = &AddFlareHook;
    hooks.updateFlare = &UpdateFlareHook;
    hooks.deleteFlare = &DeleteFlareHook;
    SetLightFlareHooks(hooks);
}

void CleanupFlareLayerClass()
{
    // The hooks are emptied before the manager is destroyed. In the other order, an add or update
    // in between would create a fresh manager through GetFlareManager.
    SetLightFlareHooks(LightFlareHooks());
    DestroyFlareManager();
}
} // namespace

void FlareLayer::AddToManager()
{
    const Camera* camera = FindCamera(GetGameObjectPtr());
    // Without a camera the ID is 0, which is also the key AddCamera uses for null, so removal
    // still finds the entry.
    m_AddedCameraID = camera ? camera->GetInstanceID() : 0;
    m_Added = true;
    GetFlareManager().AddCamera(camera);
}

void FlareLayer::RemoveFromManager()
{
    // The flag is needed because 0 is a usable key: without it, a layer that was never added would
    // erase the entry of one added without a camera.
    if (!m_Added)
        return;
    if (FlareManager* manager = FindFlareManager())
        manager->RemoveCamera(m_AddedCameraID);
    m_AddedCameraID = 0;
    m_Added = false;
}

FlareLayer* FindEnabledFlareLayer(const Camera& camera)
{
    const GameObject* go = camera.GetGameObjectPtr();
    Component* component = go ? go->FindComponentDerivedFrom(FlareLayer::kClassID) : nullptr;
    FlareLayer* layer = static_cast<FlareLayer*>(component);
    // A camera without a game object, without a flare layer or with a disabled one gives null.
    return layer && layer->GetEnabled() ? layer : nullptr;
}

void RegisterClass_FlareLayer()
{
    Object::RegisterClassCallbacks(FlareLayer::kClassID, &FlareLayer::RegisterClass, &InitializeFlareLayerClass, nullptr,
                                   &CleanupFlareLayerClass);
}
