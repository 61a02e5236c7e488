// The tree billboard manager's static set-up and its before-render camera callback.
#include "Runtime/Camera/Cameras/BillboardCameraHook.h"

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Renderer/BillboardBatchManager.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Lighting/QualitySettings.h"

namespace
{
void CreateBillboardSetup(void*)
{
    // The manager is made before its callback is registered, and the tear-down runs in the reverse
    // order, so the callback is never registered while there is no manager.
    CreateBillboardBatchManager();
    GlobalCallbacks::Get().beforeCameraRender.RegisterOnce(&BillboardsBeforeCameraRender);
}

void DestroyBillboardSetup(void*)
{
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&BillboardsBeforeCameraRender);
    DestroyBillboardBatchManager();
}

// Constructing this global hands over both functions; nothing in this file calls them directly.
StaticSetupRegistration g_BillboardSetup(&CreateBillboardSetup, &DestroyBillboardSetup, 0, nullptr);
} // namespace

void BillboardsBeforeCameraRender(Camera& camera)
{
    BillboardBatchManager* manager = GetBillboardBatchManager();
    if (!manager)
        return;
    QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the flag is false.
    const bool faceCameraPosition = quality && quality->GetCurrent().billboardsFaceCameraPosition;
    manager->OnBeforeCameraRender(camera.GetCullingMask(), camera.GetCameraToWorldMatrix(), faceCameraPosition);
}

void LinkBillboardCameraHook() {}
