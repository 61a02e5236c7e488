/*
 * Turns a camera and the scene's node lists into the visible nodes its render reads.
 * FillCameraCullingParameters points the parameters at the node arrays and sets the planes, layer
 * distances and LOD data; CullScene copies them into the results and splits each list into range
 * jobs that write surviving indices, which a packing job then closes up. After the jobs are waited
 * for, the calling thread runs the callbacks, gathers visible nodes, sends OnWillRenderObject and
 * takes the transforms again. The jobs read and write through SceneCullingResults, so it must stay
 * in place, with its arrays unresized, until WaitForCullingJobs has returned.
 */
#include "Runtime/Camera/Culling/SceneCulling.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Culling/CullLights.h"
#include "Runtime/Camera/Culling/PerObjectLights.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Jobs/JobFenceList.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/Time/TimeManager.h"


namespace
{
const int32_t kMinimumNodesPerJob = 256;

// The list is replaced by a fresh IndexList after the free, so no pointer to the released buffer
// stays behind for a later resize or the destructor.
void FreeIndexList(IndexList& list)
{
    if (list.indices)
        FreeWithLabel(list.indices, MemoryLabel::Renderer);
    list = IndexList();
}

// The active-LOD byte a node's LOD mask is tested against; 0 when its data set or group is unknown.
uint8_t ActiveLODMask(const SceneNode& node, const LODCullData* lodData, int32_t lodDataCount)
{
    if (lodData == nullptr || node.lodDataSet >= lodDataCount)
        return 0;
    const LODCullData& data = lodData[node.lodDataSet];
    if (data.activeMasks == nullptr || node.lodGroup >= data.count)
        return 0;
    return data.activeMasks[node.lodGroup];
}

// The fade array is checked besides what ActiveLODMask checks: a data set can have masks but no
// fades, and its nodes then still pass culling and carry a fade of 0.
float NodeLODFade(const SceneNode& node, const LODCullData* lodData, int32_t lodDataCount)
{
    if (node.lodMask == 0 || lodData == nullptr || node.lodDataSet >= lodDataCount)
        return 0.0f;
    const LODCullData& data = lodData[node.lodDataSet];
    if (data.activeMasks == nullptr || data.fades == nullptr || node.lodGroup >= data.count)
        return 0.0f;
    return GetLODFade(node.lodGroup, node.lodMask, data.activeMasks, data.fades);
}

// Tests one range of one list. Ranges of the same list run side by side without locks because each
// writes only its own index slice and its own rangeSurvivors entry.
void CullRangeJob(void* userData, uint32_t rangeIndex)
{
    CullingListJob& job = *static_cast<CullingListJob*>(userData);
    const CullingParameters& parameters = job.results->parameters;
    const CullingList& list = parameters.cullingLists[job.listIndex];
    IndexList& survivors = job.results->survivors[job.listIndex];
    const JobRange& range = job.ranges[rangeIndex];
    // Each range writes only its own slice, starting at the range's first index.
    int32_t* out = survivors.indices + range.start;
    int32_t count = 0;
    const int32_t end = int32_t(range.start + range.count);
    // The output never overtakes the input: at most one index is written per node tested, so count
    // stays within the range's length and the slice cannot spill into the next one.
    for (int32_t i = int32_t(range.start); i < end; ++i)
    {
        const SceneNode& node = list.nodes[i];
        // This test comes first because it reads just the node and LOD masks; the bounds are
        // fetched only for nodes that pass it.
        if (!CullingPreTest(node, parameters.cullingMask, parameters.lodData, parameters.lodDataCount))
            continue;
        if (!IntersectAABBPackedPlanes(list.bounds[i], parameters.simdPlanes, parameters.simdPlaneCount))
            continue;
        if (!CullingDistanceTest(node, list.bounds[i], parameters))
            continue;
        out[count++] = i;
    }
    // Left for PackSurvivorsJob, which cannot tell from the index buffer where a range's survivors
    // end.
    job.rangeSurvivors[rangeIndex] = count;
}

// Moves the survivors of later ranges down behind the earlier ones, keeping their order.
void PackSurvivorsJob(void* userData)
{
    CullingListJob& job = *static_cast<CullingListJob*>(userData);
    IndexList& survivors = job.results->survivors[job.listIndex];
    // size is both the number of survivors packed so far and the slot where the next range's
    // survivors go. It cannot exceed the next range's start while the ranges are in ascending
    // order, so a move never overwrites survivors still to be read.
    int32_t size = 0;
    for (int32_t r = 0; r < job.rangeCount; ++r)
    {
        const int32_t count = job.rangeSurvivors[r];
        const int32_t start = int32_t(job.ranges[r].start);
        // Source and destination can overlap, hence memmove. With 200 survivors from the first
        // range and 100 from a second starting at 256, slots 256 to 355 move to 200 to 299 and
        // size becomes 300. Nothing moves when all earlier nodes survived, as start then equals
        // size.
        if (start != size && count > 0)
            std::memmove(survivors.indices + size, survivors.indices + start, sizeof(int32_t) * size_t(count));
        size += count;
    }
    // Written once, after the last move. Until this job has run the list still has the size 0 that
    // AllocateSurvivorLists gave it.
    survivors.size = size;
}

// A visible node's transform info: from its scene record while that is current (the renderer is not
// read at all), else from the renderer, brought up to date, whose record (when its kind reports
// changes) is read again for the render queues.
inline void TakeTransform(RendererScene& scene, int colorSpace, VisibleNode& node)
{
    BaseRenderer* renderer = node.renderer;
    if (scene.GetCurrentRecord(node.sceneHandle, renderer, colorSpace) != nullptr)
    {
        node.transform = scene.GetRecordTransform(node.sceneHandle);
        return;
    }
    if (renderer->m_TransformDirty || renderer->m_BoundsDirty)
    {
        renderer->UpdateTransformInfo();
        // Cleared only after the update, so the second pass in CullScene recomputes just those
        // renderers that were marked dirty again in between.
        renderer->m_TransformDirty = renderer->m_BoundsDirty = false;
    }
    node.transform = renderer->m_TransformInfo;
    if (node.sceneHandle >= 0 && node.sceneHandle < scene.GetNodeCount() &&
        scene.GetNode(node.sceneHandle).renderer == renderer)
        scene.RefreshRecord(node.sceneHandle, colorSpace);
}

// The survivors' visible nodes with their transform info, and the renderers to send
// OnWillRenderObject. On the main thread after the after-culling callbacks: it reads renderers.
void GatherVisible(SceneCullingResults& results)
{
    const CullingParameters& parameters = results.parameters;
    RendererScene& scene = GetRendererScene();
    const int colorSpace = GetActiveColorSpace();
    int32_t total = 0;
    for (int l = 0; l < kCullingListCount; ++l)
        total += results.survivors[l].size;
    // Both arrays are emptied and then reserved for the total survivor count, an upper bound for
    // each, so the pushes below need no further growth.
    results.visible.resize_uninitialized(0);
    results.willRender.resize_uninitialized(0);
    results.visible.reserve((uint64_t)total);
    results.willRender.reserve((uint64_t)total);
    for (int l = 0; l < kCullingListCount; ++l)
    {
        const CullingList& list = parameters.cullingLists[l];
        const IndexList& survivors = results.survivors[l];
        // The scene's dynamic nodes follow its static ones. Lists that are not the scene's give
        // handles that may name any node: a record is only ever used for its own renderer.
        const int32_t handleBase = l == kCullingListStatic    ? 0
                                   : l == kCullingListDynamic ? parameters.cullingLists[kCullingListStatic].size
                                                              : -1;
        // Survivors are visited list by list in index order, so the visible nodes come out in the
        // same order however the ranges were split among jobs.
        for (int32_t s = 0; s < survivors.size; ++s)
        {
            const int32_t index = survivors.indices[s];
            const SceneNode& node = list.nodes[index];
            if (node.willRender)
                results.willRender.push_back(node.renderer);
            // Every field written once, the transform info in place.
            VisibleNode& visible = results.visible.push_back_uninitialized();
            // The new element is uninitialized memory and the defaults declared in VisibleNode are
            // not applied, so a field added to that struct must be assigned here too.
            visible.renderer = node.renderer;
            visible.lodFade = NodeLODFade(node, parameters.lodData, parameters.lodDataCount);
            // With 1000 static nodes, dynamic node 5 gets handle 1005, and nodes of the
            // intermediate and extra lists get -1.
            visible.sceneHandle = handleBase < 0 ? -1 : handleBase + index;
            visible.offScreenLights = false;
            TakeTransform(scene, colorSpace, visible);
        }
    }
}

void SendWillRenderObject(SceneCullingResults& results)
{
    if (results.willRender.size() == 0)
        return;
    // Renderers a script removes during the message are only queued for removal meanwhile.
    RendererScene& scene = GetRendererScene();
    // Paired with EndCulling below; an early return between the two would leave the scene's
    // removals queued.
    scene.BeginCulling();
    for (BaseRenderer* renderer : results.willRender)
        if (renderer && renderer->IsRendererComponent())
        {
            Renderer* component = static_cast<Renderer*>(renderer);
            MessageData data;
            component->SendEngineMessage(kOnWillRenderObject, data);
        }
    scene.EndCulling();
}
} // namespace

// Rejects nodes on masked-out layers, without a renderer or waiting for removal, so later steps
// may use node.renderer without a null check. A node with LOD mask 0 belongs to no LOD group and
// passes. Otherwise one shared bit is enough: mask 2 passes against active mask 3 but fails
// against 1. An unknown data set or group gives 0 and culls the node.
bool CullingPreTest(const SceneNode& node, uint32_t cullingMask, const LODCullData* lodData, int32_t lodDataCount)
{
    // The layer is cut to 0 to 31 because shifting a 32-bit value by 32 or more is undefined.
    if (((1u << (uint32_t(node.layer) & 31u)) & cullingMask) == 0 || node.renderer == nullptr || node.pendingRemoval)
        return false;
    return node.lodMask == 0 || (node.lodMask & ActiveLODMask(node, lodData, lodDataCount)) != 0;
}

bool CullingDistanceTest(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters)
{
    const int layer = int(uint32_t(node.layer) & 31u);
    const float distance = parameters.layerCullDistances[layer];
    if (parameters.layerCullMode == kLayerCullSpherical)
    {
        // In spherical mode 0 means that the layer has no limit; without this return, only nodes
        // centred exactly on the camera would pass.
        if (distance == 0.0f)
            return true;
        // Compares squares to avoid a square root, and looks only at the bounds' centre: a large
        // object whose centre is beyond the distance is culled even if part of it is nearer.
        return SqrMagnitude(bounds.m_Center - parameters.position) <= distance * distance;
    }
    // Planar mode borrows the normal of plane 5, so it needs at least six planes; with fewer, the
    // node passes here and only the culling planes limit it.
    if (parameters.layerCullMode == kLayerCullPlanar && parameters.cullingPlaneCount > 5)
    {
        // The layer distance is used directly as the plane's d, so it must already include the
        // base that FillCameraCullingParameters adds.
        const Plane plane(parameters.cullingPlanes[5].normal, distance);
        return IntersectAABBPlaneBounds(bounds, &plane, 1);
    }
    return true;
}

// Keeps plain and packed planes in step. The range jobs test only the packed ones, so writing to
// cullingPlanes directly has no effect on them until this runs. The source may be the parameters'
// own array, as in CullScene, where each plane is copied onto itself.
void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int count)
{
    count = std::clamp(count, 0, int(kMaxCullingPlanes));
    for (int i = 0; i < count; ++i)
        parameters.cullingPlanes[i] = planes[i];
    parameters.cullingPlaneCount = count;
    parameters.simdPlaneCount = PackPlanesForSIMD(parameters.cullingPlanes, count, parameters.simdPlanes);
}

SceneCullingResults::SceneCullingResults() = default;

SceneCullingResults::~SceneCullingResults()
{
    // Must come first: running jobs still write into the index lists freed below and read the
    // parameters and job records held in this object.
    WaitForCullingJobs(*this);
    for (IndexList& list : survivors)
        FreeIndexList(list);
    for (ShadowedLight& light : shadowedLights)
        for (IndexList& list : light.casters)
            FreeIndexList(list);
    delete shadowCullData;
}

void WaitForCullingJobs(SceneCullingResults& results)
{
    WaitForJobGroup(results.occlusionFence);
    WaitForJobGroup(results.cullFence);
    WaitForJobGroup(results.objectLightsFence);
    WaitForJobGroup(results.shadowFence);
    for (ShadowedLight& light : results.shadowedLights)
        WaitForJobGroup(light.fence);
}

// Buffers only grow and their contents are not kept: a list with room for 500 serves 300 nodes as
// it is, while 800 nodes get a new buffer. No job may be using the lists during the call. Capacity
// equals the full node count because every node may survive and range jobs write at their nodes'
// own positions.
void AllocateSurvivorLists(CullingParameters& parameters, SceneCullingResults& results)
{
    for (int l = 0; l < kCullingListCount; ++l)
    {
        IndexList& list = results.survivors[l];
        const int32_t count = std::max(parameters.cullingLists[l].size, 0);
        if (list.reservedSize < count)
        {
            FreeIndexList(list);
            list.indices = static_cast<int32_t*>(
                AllocateWithLabel(sizeof(int32_t) * size_t(count), alignof(int32_t), MemoryLabel::Renderer));
            list.reservedSize = count;
        }
        // Also covers lists that get no jobs: they must read as empty rather than keep the
        // previous cull's count.
        list.size = 0;
    }
    // CullScene compares this pointer to decide whether the lists were already sized for these
    // results. Enlarging a culling list after this call therefore requires calling it again.
    parameters.survivors = results.survivors;
}

// Only pointers to the node and bounds arrays are stored, so the module nodes must be filled in
// before the call, and none of these arrays may be reallocated until the cull has finished.
void FillCameraCullingParameters(Camera& camera, const float* layerCullDistances, bool spherical,
                                 SceneCullingResults& results, CullingParameters& parameters)
{
    RendererScene& scene = GetRendererScene();
    IntermediateRenderers& shared = scene.GetIntermediateRenderers();
    IntermediateRenderers& own = camera.GetIntermediateRenderers();
    parameters.cullingLists[kCullingListStatic] = {scene.GetStaticNodes(), scene.GetStaticBounds(),
                                                   scene.GetStaticCount()};
    parameters.cullingLists[kCullingListDynamic] = {scene.GetDynamicNodes(), scene.GetDynamicBounds(),
                                                    scene.GetDynamicCount()};
    parameters.cullingLists[kCullingListSceneIntermediate] = {shared.GetNodes(), shared.GetBounds(),
                                                              int32_t(shared.GetCount())};
    parameters.cullingLists[kCullingListCameraIntermediate] = {own.GetNodes(), own.GetBounds(),
                                                               int32_t(own.GetCount())};
    // Nodes and bounds are read with the same index, so the shorter array sets the count.
    parameters.cullingLists[kCullingListExtra] = {results.moduleNodes.data(), results.moduleBounds.data(),
                                                  int32_t(std::min(results.moduleNodes.size(), results.moduleBounds.size()))};
    // Needs the sizes of all five lists, so it follows the last of them.
    AllocateSurvivorLists(parameters, results);

    const Vector3f position = camera.GetPosition();
    parameters.isOrthographic = camera.GetOrthographic();
    parameters.lodPosition = position;
    parameters.position = position;
    parameters.lodFieldOfView = camera.GetFov();
    parameters.orthoSize = camera.GetOrthographicSize();
    parameters.cameraPixelHeight = int32_t(camera.GetPixelRect().height);
    parameters.cullingMask = camera.GetCullingMask();
    parameters.worldToClipMatrix = camera.GetWorldToClipMatrix();
    Plane planes[6];
    float baseFarDistance = 0.0f;
    camera.CalculateFrustumPlanes(planes, parameters.worldToClipMatrix, baseFarDistance, false, camera.GetFar());
    SetCullingPlanes(parameters, planes, 6);

    // Spherical mode needs distances to work with; when they are null the planar branch is taken
    // even if spherical was requested. The copy reads all 32 layers, so the array must have that
    // many entries.
    if (spherical && layerCullDistances)
    {
        std::copy(layerCullDistances, layerCullDistances + kCullingLayerCount, parameters.layerCullDistances);
        parameters.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        // A layer without a distance of its own is culled at the far plane.
        const float farClip = camera.GetFar();
        const float base = baseFarDistance;
        for (int layer = 0; layer < kCullingLayerCount; ++layer)
        {
            const float own = layerCullDistances ? layerCullDistances[layer] : 0.0f;
            // With a base of 10 and a far clip of 1000, a layer distance of 50 is stored as 60 and
            // a distance of 0 as 1010.
            parameters.layerCullDistances[layer] = base + (own != 0.0f ? own : farClip);
        }
        parameters.layerCullMode = kLayerCullPlanar;
    }

    // LOD selection for this camera before the nodes are tested.
    LODGroupManager& lods = GetLODGroupManager();
    LODCullingInput input;
    input.cameraPosition = position;
    input.orthographic = parameters.isOrthographic;
    input.orthographicSize = parameters.orthoSize;
    input.fieldOfView = parameters.lodFieldOfView;
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the LOD update still gets a clock reading, but a delta time of 0.
    const double now = time ? time->GetRealtime() : GetRealtimeClockNow();
    const float deltaTime = time ? time->activeTime.deltaTime : 0.0f;
    // The camera's LOD state is the only data set, at index 0. A node with a LOD mask and a higher
    // data set index is therefore culled by CullingPreTest. The data pointer is taken after the
    // resize, which may move the array.
    results.lodData.resize_uninitialized(1);
    results.lodData[0] = lods.UpdateCamera(input, &camera, deltaTime, now);
    parameters.lodData = results.lodData.data();
    parameters.lodDataCount = int32_t(results.lodData.size());
}

void CullScene(CullingParameters& parameters, SceneCullingResults& results)
{
    // The jobs reach the parameters through the results, so everything below works on this copy
    // and the caller's own struct is left unchanged.
    results.parameters = parameters;
    CullingParameters& p = results.parameters;
    if (p.survivors != results.survivors)
        AllocateSurvivorLists(p, results);
    // Packs planes that were set without SetCullingPlanes: 6 planes should give a packed count of
    // 8. Only counts are compared, so planes replaced in place need a SetCullingPlanes call by
    // whoever changes them.
    if (p.simdPlaneCount != ((p.cullingPlaneCount + 3) & ~3))
        SetCullingPlanes(p, p.cullingPlanes, p.cullingPlaneCount);

    int32_t nonEmpty = 0;
    for (const CullingList& list : p.cullingLists)
        nonEmpty += list.size > 0 ? 1 : 0;
    if (nonEmpty > 0)
    {
        JobFenceList batch;
        JobFenceList::Begin(batch, nonEmpty);
        for (int l = 0; l < kCullingListCount; ++l)
        {
            const CullingList& list = p.cullingLists[l];
            if (list.size <= 0 || list.nodes == nullptr || list.bounds == nullptr)
                continue;
            // The job record sits in the results because the workers use it after this scope has
            // ended.
            CullingListJob& job = results.listJobs[l];
            job.results = &results;
            job.listIndex = l;
            job.rangeCount = SplitJobRanges(job.ranges, list.size, kMinimumNodesPerJob);
            // The occlusion fence is passed as the dependency of the range jobs, and
            // PackSurvivorsJob as the step to run after them, since it needs every range's count.
            JobFenceList::ScheduleForEach(batch, &CullRangeJob, &job, job.rangeCount, results.occlusionFence,
                                          &PackSurvivorsJob);
        }
        JobFenceList::End(batch);
        results.cullFence = batch.fence;
    }
    // Light culling overlaps the range jobs.
    if (p.cullLights)
        CullLights(p, results);

    // Survivor sizes and order are final only from here on; code placed above this wait, light
    // culling included, must not read them.
    WaitForJobGroup(results.cullFence);
    GlobalCallbacks::Get().afterCulling.Invoke((const IndexList*)results.survivors,
                                               (const CullingList*)p.cullingLists);
    // The gather reads the survivors right after the callbacks, on this thread: a job would leave
    // this thread waiting for it with nothing else to do.
    GatherVisible(results);

    // Scripts answering OnWillRenderObject may change renderers: the transform infos are taken
    // again after them.
    if (results.willRender.size() != 0)
    {
        SendWillRenderObject(results);
        RendererScene& scene = GetRendererScene();
        const int colorSpace = GetActiveColorSpace();
        // Only the transforms are refreshed. The set of visible nodes, their order and their LOD
        // fades stay as gathered, even if a script moved a renderer out of view.
        for (VisibleNode& node : results.visible)
            TakeTransform(scene, colorSpace, node);
    }

    // Per-object light lists may still be running when this returns; their fence is in the results.
    if (p.cullLights)
        SchedulePerObjectLights(results.objectLightsFence, p.renderingPath, results.visible, results.lights,
                                results.objectLights, results.objectLightOffsets);
}
