// Camera light culling: the lights a camera sees, sorted into the groups of ActiveLights, and the
// scissor rectangle of an additive light.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct CullingParameters;
struct SceneCullingResults;
struct LightCullData;
class GfxDevice;

// Fills results.lights, results.lightSpheres and the shadowed-light records; returns once the
// local-light jobs are done.
void CullLights(CullingParameters& parameters, SceneCullingResults& results);

// The camera side of light culling, taken from the culling parameters.
void FillLightCullData(const CullingParameters& parameters, LightCullData& data);

enum LightScissorFlags : uint32_t
{
    kLightScissorNoViewportOffset = 1 << 0,
};

// Scissors to the light's normalized rectangle inside the pixel viewport.
void SetLightScissorRect(const Rectf& rect, const RectInt& viewport, uint32_t flags, GfxDevice& device);
void RestoreScissorRect(bool enabled, const RectInt& saved, GfxDevice& device);
