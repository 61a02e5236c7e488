/*
 * Gathers a camera's lights into directional and local groups, culls the local ones in jobs and
 * makes a shadow record for each light chosen to cast shadows. Directional lights come first in
 * the active list and get their caster culling scheduled before the local lights are culled; local
 * shadows follow once the visible local lights are known. Active lights and shadow records refer
 * to each other by pointer and index, so reordering or reallocating either list breaks those
 * links. Separate helpers set and restore a light's scissor.
 */
#include "Runtime/Camera/Culling/CullLights.h"

#include <algorithm>

#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/QualitySettings.h"

void FillLightCullData(const CullingParameters& parameters, LightCullData& data)
{
    data.cullingPlaneCount = std::min<int>(parameters.cullingPlaneCount, 10);
    for (int i = 0; i < data.cullingPlaneCount; ++i)
        data.cullingPlanes[i] = parameters.cullingPlanes[i];
    data.worldToClip = parameters.worldToClipMatrix;
    data.cameraPosition = parameters.position;
    // Planes 4 and 5 are read as near and far, so six are needed; with fewer, the forward vector
    // and both distances keep the values data came with.
    if (parameters.cullingPlaneCount >= 6)
    {
        // The near plane faces forward, the far plane back.
        const Plane& nearPlane = parameters.cullingPlanes[4];
        const Plane& farPlane = parameters.cullingPlanes[5];
        data.cameraForward = nearPlane.normal;
        // Near needs the sign change because the camera lies behind that plane. Camera at the
        // origin, near plane normal (0, 0, 1) with distance -0.3 gives 0.3; far plane normal (0,
        // 0, -1) with distance 100 gives 100.
        data.nearDistance = -(Dot(nearPlane.normal, parameters.position) + nearPlane.distance);
        data.farDistance = Dot(farPlane.normal, parameters.position) + farPlane.distance;
    }
    float shadowDistance = 0.0f;
    if (QualitySettings* quality = GetQualitySettingsPtr())
        if (quality->GetLevelCount() > 0)
            shadowDistance = quality->GetShadowDistance();
    // Without quality levels the setting counts as 0; otherwise it is cut to the far distance.
    data.shadowDistance = std::min(shadowDistance, data.farDistance);
}

namespace
{
bool QualityAllowsShadows()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetLevelCount() > 0 && quality->GetCurrent().shadows != 0;
}

void AddShadowedLight(SceneCullingResults& results, int activeIndex)
{
    ShadowedLight& shadowed = results.shadowedLights.emplace_back();
    shadowed.activeLightIndex = activeIndex;
    results.lights.lights[activeIndex].shadowedLight = &shadowed;
}
} // namespace

void CullLights(CullingParameters& parameters, SceneCullingResults& results)
{
    ActiveLights& active = results.lights;
    active.Clear();
    results.lightSpheres.clear();
    LightManager& manager = GetLightManager();
    if (manager.GetLightCount() == 0)
        return;

    dynamic_array<Light*> directional, local;
    dynamic_array<uint8_t> localShadows;
    manager.CollectLights(directional, local, results.lightSpheres, localShadows, parameters.cullingMask);
    const size_t collected = directional.size() + local.size();
    active.lights.reserve(collected);
    AddDirectionalActiveLights(directional.data(), (int)directional.size(), active);

    // Reserved up front: active lights point at their shadowed-light records.
    results.shadowedLights.reserve(collected);
    for (int i = 0; i < active.numDirLights; ++i)
    {
        const ActiveLight& a = active.lights[i];
        if (a.shadowVisible && a.onScreen && a.light->m_Shadows.m_Type != 0)
            AddShadowedLight(results, i);
    }
    // Directional casters need nothing of the local lights: their culling starts first.
    ScheduleDirectionalShadowCasterCulling(int(results.shadowedLights.size()), parameters, results);

    LightCullData data;
    FillLightCullData(parameters, data);
    LocalLightCullResults localResults;
    JobGroupRef fence;
    CullLocalLights(fence, data, results.lightSpheres.data(), local.data(), (int)local.size(), localResults,
                    results.occlusionFence);
    // The wait is needed because the jobs fill localResults, a local variable that the next call
    // reads.
    WaitForJobGroup(fence);
    AddLocalActiveLights(data, local.data(), results.lightSpheres.data(), localResults, active);

    if (QualityAllowsShadows() && parameters.renderingPath != 0)
    {
        // Records from here on belong to local lights: with 2 directional and 3 local ones,
        // indices 2 up to but not including 5 are scheduled.
        const int firstLocal = int(results.shadowedLights.size());
        const int begin = active.numDirLights;
        const int end = active.GetOnScreenEnd();
        for (int i = begin; i < end; ++i)
        {
            const ActiveLight& a = active.lights[i];
            if (a.shadowVisible && a.onScreen && a.light->m_Shadows.m_Type != 0)
                AddShadowedLight(results, i);
        }
        if (int(results.shadowedLights.size()) > firstLocal)
            ScheduleLocalShadowCasterCulling(firstLocal, int(results.shadowedLights.size()), results);
    }
}

void SetLightScissorRect(const Rectf& rect, const RectInt& viewport, uint32_t flags, GfxDevice& device)
{
    // The rectangle is a fraction of the viewport: x 0.25 and width 0.5 in a viewport at x 100,
    // 800 wide, give 200 and 400, and the viewport's offset moves x to 300.
    Rectf pixels(rect.x * viewport.width, rect.y * viewport.height, rect.width * viewport.width,
                 rect.height * viewport.height);
    if ((flags & kLightScissorNoViewportOffset) == 0)
    {
        pixels.x += (float)viewport.x;
        pixels.y += (float)viewport.y;
    }
    RectInt scissor = RoundRectToPixels(pixels);
    FlipRectForRenderTarget(device, scissor);
    device.SetScissorRect(scissor);
}

void RestoreScissorRect(bool enabled, const RectInt& saved, GfxDevice& device)
{
    if (enabled)
        device.SetScissorRect(saved);
    else
        device.DisableScissor();
}
