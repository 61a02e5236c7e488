/*
 * Turns the active lights and the visible nodes into one flat array of light-and-importance pairs
 * plus an array of offsets saying where each node's pairs begin. PrepareJob clears the outputs,
 * marks the nodes that need lists and splits them into ranges. ComputeRange then fills a separate
 * pair array per range, and CombineRanges joins these in range order and frees the job. The
 * scheduled and the immediate entry points go through the same three steps, so both lay out their
 * results alike.
 */
#include "Runtime/Camera/Culling/PerObjectLights.h"

#include <algorithm>

#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
const uint16_t kNoLightmap = 0xFFFE;  // 0xFFFE and 0xFFFF both mean none
// Only a reservation: 100 nodes reserve 500 pairs, and a range that needs more grows its array.
const int kReservedPairsPerNode = 5;

// Allocated by PrepareJob and deleted by CombineRanges. It points at the caller's arrays without
// owning them. Ranges run without locks because each writes only its own pair array and the
// elements of its own nodes.
struct PerObjectLightsJob
{
    int renderingPath = 1;
    PerObjectLightProbeFlags probes;
    VisibleNode* visible = nullptr;
    int nodeCount = 0;
    const ActiveLights* activeLights = nullptr;
    dynamic_array<ObjectLight>* objectLights = nullptr;
    dynamic_array<int32_t>* offsets = nullptr;
    // One bit per node: node 37 is bit 5 of word 1.
    dynamic_array<uint32_t> needsLights;
    JobRange ranges[kMaxJobRanges];
    int rangeCount = 0;
    dynamic_array<ObjectLight> rangePairs[kMaxJobRanges];
    // Each node's start within its range's pairs.
    dynamic_array<int32_t> startOffsets;
};

// A baked renderer skips mixed lights. A static lightmap counts on every path, probes only on
// paths other than 0.
bool IsBakedForLighting(const BaseRenderer& renderer, int renderingPath, const PerObjectLightProbeFlags& probes)
{
    if (renderer.m_LightmapIndex < kNoLightmap)
        return true;
    // Has to come before the probe test: a renderer with a dynamic lightmap stays unbaked whatever
    // its probe usage says.
    if (renderingPath == 0 || renderer.m_LightmapIndexDynamic < kNoLightmap)
        return false;
    return (renderer.m_LightProbeUsage == 1 && probes.hasProbePositions) ||
           (renderer.m_LightProbeUsage == 2 && probes.hasSecondDataBlock);
}

bool SpotReachesNode(const ActiveLight& a, const VisibleNode& node)
{
    // The cheap box test comes first, so the matrix work below is spent only on nodes near the
    // light.
    if (!IntersectAABBAABBInclusive(node.transform.worldAABB, a.bounds))
        return false;
    const Light& light = *a.light;
    const float range = light.m_Range;
    Matrix4x4f projection;
    // The near plane follows the range but stays at 1e-4 or more: range 100 gives 1e-3, range 1
    // gives 1e-4.
    projection.SetPerspective(light.m_SpotAngle, 1.0f, std::max(range * 1e-5f, 1e-4f), range);
    // The light looks down +z, the projection down -z.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    // Read from the right: node to world, world to light, z flip, projection. Planes taken from
    // this product lie in the node's own space, so the untransformed local box can be tested
    // against them.
    const Matrix4x4f nodeToClip = projection * flip * light.GetWorldToLightMatrix() * node.transform.worldMatrix;
    Plane planes[6];
    ExtractFrustumPlanes(nodeToClip, planes);
    return IntersectAABBPlaneBounds(node.transform.localAABB, planes, 6);
}

bool PointReachesNode(const ActiveLight& a, const VisibleNode& node)
{
    const Sphere sphere(a.light->GetWorldPosition(), a.light->m_Range);
    // The world box of a rotated node is larger than the node itself, so passing here is not
    // enough and the local box is tested below.
    if (!IntersectAABBSphere(node.transform.worldAABB, sphere))
        return false;
    const Matrix4x4f& world = node.transform.worldMatrix;
    const int scaleType = ComputeTransformScaleType(world);
    // Non-uniform scale takes the exact test, which never rejects a sphere touching the box.
    const ScaleClass scale = scaleType == 0 ? ScaleClass::None : scaleType == 1 ? ScaleClass::Uniform : ScaleClass::NonUniform;
    return IntersectTransformedAABBSphere(node.transform.localAABB, world, scale, sphere);
}

// Shadows multiply a directional light's importance by 16, so 0.25 becomes 4. Other lights are
// attenuated by the distance to the centre of the node's world box, not to its nearest point.
float GetImportanceForNode(const ActiveLight& a, const VisibleNode& node)
{
    float importance = a.importance;
    if (a.type == Light::kDirectional)
    {
        if (a.light->m_Shadows.m_Type != 0)
            importance *= 16.0f;
    }
    else
        importance *= a.light->GetAttenuation(SqrMagnitude(a.light->GetWorldPosition() - node.transform.worldAABB.GetCenter()));
    // The bias is added after the multiplications, so neither distance nor shadows scale it.
    return importance + GetLightRenderModeBias(a.renderMode);
}

// Appends this node's pairs to the range's array. The node must have a renderer, which its
// needsLights bit guarantees.
void ComputeNodeLights(const PerObjectLightsJob& job, VisibleNode& node, dynamic_array<ObjectLight>& pairs)
{
    const BaseRenderer& renderer = *node.renderer;
    const uint32_t layerBit = 1u << (renderer.GetLayer() & 31);
    const bool baked = IsBakedForLighting(renderer, job.renderingPath, job.probes);
    const ActiveLights& active = *job.activeLights;
    // The array already holds the pairs of earlier nodes in the range; the sort below must not
    // touch them.
    const size_t first = pairs.size();
    bool offScreen = false;

    // Baking excludes only mixed lights; lights of other bake types still reach baked renderers,
    // subject to the layer mask.
    auto consider = [&](int index) {
        const ActiveLight& a = active.lights[index];
        return (!baked || a.bakeType != kLightBakeMixed) && (layerBit & a.cullingMask) != 0;
    };
    auto add = [&](int index) { pairs.push_back(ObjectLight{index, GetImportanceForNode(active.lights[index], node)}); };

    // One index runs on through all five loops, so the active lights must be stored as
    // directional, on-screen spot, on-screen point, off-screen spot, off-screen point. With 2
    // directional and 3 on-screen spot lights, the spots are 2 to 4 and the points start at 5.
    int index = 0;
    for (int end = active.numDirLights; index < end; ++index)
        if (consider(index))
            add(index);
    for (int end = index + active.numOnScreenSpotLights; index < end; ++index)
        if (consider(index) && SpotReachesNode(active.lights[index], node))
            add(index);
    for (int end = index + active.numOnScreenPointLights; index < end; ++index)
        if (consider(index) && PointReachesNode(active.lights[index], node))
            add(index);
    for (int end = index + active.numOffScreenSpotLights; index < end; ++index)
        if (consider(index) && SpotReachesNode(active.lights[index], node))
        {
            add(index);
            offScreen = true;
        }
    for (int end = index + active.numOffScreenPointLights; index < end; ++index)
        if (consider(index) && PointReachesNode(active.lights[index], node))
        {
            add(index);
            offScreen = true;
        }

    // Lights of equal importance have no guaranteed order, since std::sort is not stable.
    std::sort(pairs.begin() + first, pairs.end(),
              [](const ObjectLight& a, const ObjectLight& b) { return a.importance > b.importance; });
    node.offScreenLights = offScreen;
}

void ComputeRange(void* userData, uint32_t rangeIndex)
{
    PerObjectLightsJob& job = *static_cast<PerObjectLightsJob*>(userData);
    const JobRange& range = job.ranges[rangeIndex];
    dynamic_array<ObjectLight>& pairs = job.rangePairs[rangeIndex];
    pairs.reserve(range.count * kReservedPairsPerNode);
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
    {
        // Recorded before the skip below, so that a node without lights still has a start; the
        // next node gets the same one, which makes its list empty.
        job.startOffsets[i] = (int32_t)pairs.size();
        VisibleNode& node = job.visible[i];
        if ((job.needsLights[i / 32] & (1u << (i % 32))) == 0)
        {
            // The flag lives in the caller's node and could still hold the result of an earlier
            // run.
            node.offScreenLights = false;
            continue;
        }
        ComputeNodeLights(job, node, pairs);
    }
}

// Must run after all ranges are done, since it reads every range's pairs and start offsets.
void CombineRanges(void* userData)
{
    PerObjectLightsJob* job = static_cast<PerObjectLightsJob*>(userData);
    size_t total = 0;
    for (int r = 0; r < job->rangeCount; ++r)
        total += job->rangePairs[r].size();
    dynamic_array<ObjectLight>& out = *job->objectLights;
    dynamic_array<int32_t>& offsets = *job->offsets;
    out.clear();
    out.reserve(total);
    // The extra entry closes the last node's list, so that offsets[i + 1] exists for every node.
    offsets.resize_uninitialized(job->nodeCount + 1);
    for (int r = 0; r < job->rangeCount; ++r)
    {
        const JobRange& range = job->ranges[r];
        // Turns starts within the range into starts in the joined array: if the ranges before
        // produced 7 pairs, a node starting at 3 ends up at 10.
        const int32_t base = (int32_t)out.size();
        for (uint64_t i = range.start; i < range.start + range.count; ++i)
            offsets[i] = job->startOffsets[i] + base;
        const dynamic_array<ObjectLight>& pairs = job->rangePairs[r];
        for (const ObjectLight& pair : pairs)
            out.push_back(pair);
    }
    offsets[job->nodeCount] = (int32_t)out.size();
    // The job's life ends here; whoever started it must not use the pointer afterwards.
    delete job;
}

// Returns null when there is nothing to do. Otherwise the job has to reach CombineRanges, which is
// what frees it.
PerObjectLightsJob* PrepareJob(int renderingPath, dynamic_array<VisibleNode>& visible, const ActiveLights& activeLights,
                               dynamic_array<ObjectLight>& objectLights, dynamic_array<int32_t>& objectLightOffsets,
                               const PerObjectLightProbeFlags& probes)
{
    // Cleared before the early return, so that no lists of an earlier call survive when there are
    // no nodes or lights.
    objectLights.clear();
    objectLightOffsets.clear();
    const int nodeCount = (int)visible.size();
    const int lightCount = (int)activeLights.lights.size();
    if (nodeCount == 0 || lightCount == 0)
        return nullptr;
    PerObjectLightsJob* job = new PerObjectLightsJob();
    job->renderingPath = renderingPath;
    job->probes = probes;
    job->visible = visible.data();
    job->nodeCount = nodeCount;
    job->activeLights = &activeLights;
    job->objectLights = &objectLights;
    job->offsets = &objectLightOffsets;
    // Materials and shaders are read here on the main thread; the jobs only read the bits.
    job->needsLights.resize_initialized((nodeCount + 31) / 32, 0u);
    // A node without a renderer keeps a clear bit, which keeps ComputeNodeLights from
    // dereferencing null.
    for (int i = 0; i < nodeCount; ++i)
        if (visible[i].renderer && RendererNeedsPerObjectLights(*visible[i].renderer, renderingPath))
            job->needsLights[i / 32] |= 1u << (i % 32);
    job->startOffsets.resize_uninitialized(nodeCount);
    // About 500 light-node tests per job.
    const int64_t tests = (int64_t)lightCount * nodeCount;
    // Rounds up: 10 lights and 120 nodes make 1200 tests, so 3 chunks of at least 40 nodes.
    const int chunks = (int)((tests + 499) / 500);
    // With more chunks than nodes the division gives 0, so the minimum is raised to one node.
    const int minimumPerRange = std::max(1, nodeCount / std::max(1, chunks));
    job->rangeCount = SplitJobRanges(job->ranges, nodeCount, minimumPerRange);
    return job;
}
} // namespace

namespace
{
// Looks only at the active subshader. A null shader or one without subshaders has no pass, which
// makes the caller choose per-object lighting.
bool ShaderHasPass(Shader* shader, int lightMode)
{
    Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    if (!data || data->subShaders.empty())
        return false;
    for (const Prismor::Pass* pass : data->GetActiveSubShader().passes)
        if (pass && pass->state.lightMode == lightMode)
            return true;
    return false;
}

} // namespace

// Deferred paths light opaque objects with a deferred pass themselves; the rest is lit per object.
bool RendererNeedsPerObjectLights(const BaseRenderer& renderer, int renderingPath)
{
    if (renderingPath < 2)
        return true;
    const int deferredMode = renderingPath == 2 ? Prismor::kLightModePrePassBase : Prismor::kLightModeDeferred;
    for (int m = 0; m < renderer.GetMaterialCount(); ++m)
    {
        // An ID that resolves to nothing, or to an object that is not a material, falls back to
        // the default material.
        Object* object = PPtr<Object>(renderer.GetMaterialID(m)).Get();
        Velto::Material* material = object && object->IsDerivedFrom(Velto::Material::kClassID)
                                        ? static_cast<Velto::Material*>(object)
                                        : Velto::Material::GetDefault();
        if (!material)
            return true;
        // One such material is enough for the whole renderer. Queue 2500 itself still counts as
        // opaque.
        if (material->GetActualRenderQueue() > 2500 || !ShaderHasPass(material->GetShader(), deferredMode))
            return true;
    }
    // Also reached by a renderer with no materials, which therefore gets no list on the deferred
    // paths.
    return false;
}

PerObjectLightProbeFlags GetPerObjectLightProbeFlags()
{
    // No light-probe data set is loaded in this build; probe-lit renderers count as unbaked.
    return PerObjectLightProbeFlags();
}

void SchedulePerObjectLights(JobGroupRef& fence, int renderingPath, dynamic_array<VisibleNode>& visible,
                             const ActiveLights& activeLights, dynamic_array<ObjectLight>& objectLights,
                             dynamic_array<int32_t>& objectLightOffsets)
{
    SchedulePerObjectLights(fence, renderingPath, visible, activeLights, objectLights, objectLightOffsets,
                            GetPerObjectLightProbeFlags());
}

// The outputs are cleared before this returns but filled only by the jobs, so they can be read
// only after waiting for fence. When there is no work, fence is left as it was.
void SchedulePerObjectLights(JobGroupRef& fence, int renderingPath, dynamic_array<VisibleNode>& visible,
                             const ActiveLights& activeLights, dynamic_array<ObjectLight>& objectLights,
                             dynamic_array<int32_t>& objectLightOffsets, const PerObjectLightProbeFlags& probes)
{
    PerObjectLightsJob* job = PrepareJob(renderingPath, visible, activeLights, objectLights, objectLightOffsets, probes);
    if (!job)
        return;
    // From here on the job belongs to the scheduled work, which may already have deleted it when
    // this call returns.
    ScheduleJobForEach(fence, ComputeRange, job, job->rangeCount, CombineRanges);
}

void ComputePerObjectLightsNow(int renderingPath, dynamic_array<VisibleNode>& visible, const ActiveLights& activeLights,
                               dynamic_array<ObjectLight>& objectLights, dynamic_array<int32_t>& objectLightOffsets,
                               const PerObjectLightProbeFlags& probes)
{
    PerObjectLightsJob* job = PrepareJob(renderingPath, visible, activeLights, objectLights, objectLightOffsets, probes);
    if (!job)
        return;
    // Walks the same ranges in ascending order; CombineRanges then frees the job, so nothing is
    // deleted here.
    for (int r = 0; r < job->rangeCount; ++r)
        ComputeRange(job, (uint32_t)r);
    CombineRanges(job);
}
