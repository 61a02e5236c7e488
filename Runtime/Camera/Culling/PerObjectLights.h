// Per-object light lists: for every visible renderer lit per object, the active lights that can
// reach it with their importances, most important first, built in jobs.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTypes.h"
#include "Runtime/Lighting/ActiveLights.h"

class BaseRenderer;
struct VisibleNode;

// What the scene's light probes offer; renderers lit by probes count as baked.
struct PerObjectLightProbeFlags
{
    bool hasProbePositions = false;
    bool hasSecondDataBlock = false;
};

// On the vertex-lit and forward paths every node; on the deferred ones a node with a transparent
// material or one whose shader lacks the path's deferred pass (missing materials count as default).
bool RendererNeedsPerObjectLights(const BaseRenderer& renderer, int renderingPath);

// The flags of the current lightmap settings.
PerObjectLightProbeFlags GetPerObjectLightProbeFlags();

// Schedules the lists under fence; node i's pairs end up in objectLights[offsets[i] .. offsets[i + 1]).
// Nothing runs (and both arrays stay empty) without visible nodes or active lights. visible,
// activeLights and both outputs must stay alive until fence has been waited for.
void SchedulePerObjectLights(JobGroupRef& fence, int renderingPath, dynamic_array<VisibleNode>& visible,
                             const ActiveLights& activeLights, dynamic_array<ObjectLight>& objectLights,
                             dynamic_array<int32_t>& objectLightOffsets);
void SchedulePerObjectLights(JobGroupRef& fence, int renderingPath, dynamic_array<VisibleNode>& visible,
                             const ActiveLights& activeLights, dynamic_array<ObjectLight>& objectLights,
                             dynamic_array<int32_t>& objectLightOffsets, const PerObjectLightProbeFlags& probes);
// The same work on the calling thread, range by range.
void ComputePerObjectLightsNow(int renderingPath, dynamic_array<VisibleNode>& visible, const ActiveLights& activeLights,
                               dynamic_array<ObjectLight>& objectLights, dynamic_array<int32_t>& objectLightOffsets,
                               const PerObjectLightProbeFlags& probes);
