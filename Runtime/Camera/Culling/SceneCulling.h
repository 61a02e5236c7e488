// Per-camera culling of the renderer scene: the parameters a camera fills, the results its render
// reads, and CullScene, which tests the five node lists on the job workers.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/LODGroupManager.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/SceneNode.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Jobs/JobTypes.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Lighting/ActiveLights.h"

class Camera;
class Shader;

enum { kMaxCullingPlanes = 10, kCullingLayerCount = 32 };
enum LayerCullMode { kLayerCullNone = 0, kLayerCullPlanar = 1, kLayerCullSpherical = 2 };

struct CullingParameters
{
    bool isOrthographic = false;
    Vector3f lodPosition = Vector3f(0, 0, 0);
    float lodFieldOfView = 60.0f;
    float orthoSize = 5.0f;
    int32_t cameraPixelHeight = 0;
    // Inward planes: p is inside when n.p + d >= 0. A camera's sixth (index 5) is the far plane.
    Plane cullingPlanes[kMaxCullingPlanes];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerCullDistances[kCullingLayerCount] = {};
    int32_t layerCullMode = kLayerCullNone;
    // The culling planes four at a time; the last group repeats the last plane.
    PackedPlanes simdPlanes[(kMaxCullingPlanes + 3) / 4];
    int32_t simdPlaneCount = 0;  // culling plane count rounded up to a multiple of 4
    Matrix4x4f worldToClipMatrix = Matrix4x4f::identity;
    Vector3f position = Vector3f(0, 0, 0);
    CullingList cullingLists[kCullingListCount];
    const LODCullData* lodData = nullptr;
    int32_t lodDataCount = 0;
    bool forwardPath = false;
    bool cullLights = false;
    int32_t renderingPath = 1;  // 0 vertex-lit, 1 forward, 2 deferred lighting, 3 deferred shading
    IndexList* survivors = nullptr;
    const void* occlusionData = nullptr;
    void* occlusionObject = nullptr;
    void* userData = nullptr;
    int32_t userInteger = 0;
};

// Copies the planes and packs them for the four-wide test; at most kMaxCullingPlanes are kept.
void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int count);

struct VisibleNode
{
    TransformInfo transform;
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    // The renderer scene's handle of the node when it came from the scene's lists, else -1.
    int32_t sceneHandle = -1;
    bool offScreenLights = false;
};

struct ShadowCullData;
struct ShadowedLight;

// Range jobs of one light's caster culling over one culling list.
struct ShadowCasterListJob
{
    ShadowedLight* light = nullptr;
    int32_t listIndex = 0;
    int32_t rangeCount = 0;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeSurvivors[kMaxJobRanges];
};

// A light whose shadows are rendered; filled by shadow caster culling.
struct ShadowedLight
{
    int32_t activeLightIndex = -1;
    IndexList casters[kCullingListCount];
    JobGroupRef fence;
    void* occlusionVisibility = nullptr;
    // The camera's parameters with the light's caster planes, and what the jobs test with.
    CullingParameters parameters;
    const ShadowCullData* cullData = nullptr;
    int32_t lightType = 0;
    uint32_t casterCullingMask = 0xFFFFFFFFu;
    bool excludeLightmapped = false;
    Vector4f sphere = Vector4f(0, 0, 0, 0);
    Matrix4x4f spotMatrix;
    Plane spotPlanes[6];
    ShadowCasterListJob jobs[kCullingListCount];
};

// Range jobs of one culling list; lives in the results so the jobs never allocate.
struct CullingListJob
{
    struct SceneCullingResults* results = nullptr;
    int32_t listIndex = 0;
    int32_t rangeCount = 0;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeSurvivors[kMaxJobRanges];
};

// Lives on the stack of whoever renders one camera; its destructor waits for every job.
struct SceneCullingResults
{
    SceneCullingResults();
    ~SceneCullingResults();
    SceneCullingResults(const SceneCullingResults&) = delete;
    SceneCullingResults& operator=(const SceneCullingResults&) = delete;

    JobGroupRef occlusionFence;
    JobGroupRef cullFence;
    IndexList survivors[kCullingListCount];
    bool occlusionActive = false;
    void* occlusionVisibility = nullptr;
    dynamic_array<VisibleNode> visible;
    dynamic_array<BaseRenderer*> willRender;
    ActiveLights lights;
    // Centre (xyz) and radius (w) of each local light.
    dynamic_array<Vector4f> lightSpheres;
    JobGroupRef objectLightsFence;
    dynamic_array<ObjectLight> objectLights;
    // Start of each visible node's pairs in objectLights, plus one end entry.
    dynamic_array<int32_t> objectLightOffsets;
    dynamic_array<ShadowedLight> shadowedLights;
    CullingParameters parameters;
    dynamic_array<SceneNode> moduleNodes;
    dynamic_array<AABB> moduleBounds;
    dynamic_array<LODCullData> lodData;
    JobGroupRef shadowFence;
    // Made by the camera's cull when lights are culled; freed with the results.
    ShadowCullData* shadowCullData = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    // Set once the cull has finished; a render refuses results without it.
    bool complete = false;

    CullingListJob listJobs[kCullingListCount];
};

// Sizes the survivor lists of the results to the node counts of the parameters' lists.
void AllocateSurvivorLists(CullingParameters& parameters, SceneCullingResults& results);

// Fills the parameters from the camera: planes, mask, layer distances, the five lists (renderer
// scene and intermediate renderers), LOD data and the survivor lists. layerCullDistances may be null
// (every layer at the far plane); spherical selects the distance-from-camera test.
void FillCameraCullingParameters(Camera& camera, const float* layerCullDistances, bool spherical,
                                 SceneCullingResults& results, CullingParameters& parameters);

// Culls the five lists in jobs; returns once the visible nodes and their transforms are known.
void CullScene(CullingParameters& parameters, SceneCullingResults& results);

// Waits for every fence the results hold.
void WaitForCullingJobs(SceneCullingResults& results);

// The node tests, shared with the shadow caster culling.
bool CullingPreTest(const SceneNode& node, uint32_t cullingMask, const LODCullData* lodData, int32_t lodDataCount);
bool CullingDistanceTest(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters);
