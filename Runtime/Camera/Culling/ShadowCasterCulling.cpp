/*
 * Finds, per shadowed light, the renderers that can cast shadows into the camera's shadow range.
 * Camera state is first captured in one shared block; each light then gets a copy of the culling
 * parameters whose planes are built from frustum faces and silhouette edges. Jobs test the node
 * lists in ranges, each writing to its own slice of an index array, and a combine step closes the
 * gaps. Jobs work through raw pointers, so the light, the captured block and the node arrays must
 * stay in place until the light's fence completes.
 */
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Geometry/Frustum.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Jobs/JobFenceList.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/QualitySettings.h"

namespace
{
const int kDirectional = 1, kSpot = 0, kPoint = 2, kArea = 3;
const int32_t kMinimumNodesPerCasterJob = 4096;

// Face directions of the clip cube, by plane index.
const Vector3f kFaceDirections[kFrustumPlaneCount] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                                      Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};

// Falls back to 1 when there are no quality settings or they hold no levels. A result of 0
// switches the fade sphere off in CalculateShadowFadeSphere.
int ShadowProjection()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetLevelCount() > 0 ? quality->GetCurrent().shadowProjection : 1;
}

// The point goes in with w = 1 and is divided by the resulting w. A w of exactly 0 has no finite
// point, so the origin is returned instead of dividing by zero.
Vector3f ClipToWorldPoint(const Matrix4x4f& clipToWorld, const Vector3f& p)
{
    const Vector4f v = clipToWorld.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    if (v.w == 0.0f)
        return Vector3f(0, 0, 0);
    return Vector3f(v.x / v.w, v.y / v.w, v.z / v.w);
}

} // namespace

// Makes room for count indices and empties the list. The buffer only grows, and old contents are
// dropped, not copied, because a cull rewrites them. A negative count is taken as 0. Do not call
// this while jobs still write to the list.
void AllocateShadowCasterList(IndexList& list, int32_t count)
{
    count = std::max(count, 0);
    if (list.reservedSize < count)
    {
        if (list.indices)
            FreeWithLabel(list.indices, MemoryLabel::Renderer);
        list.indices = static_cast<int32_t*>(
            AllocateWithLabel(sizeof(int32_t) * size_t(std::max(count, 1)), alignof(int32_t), MemoryLabel::Renderer));
        list.reservedSize = count;
    }
    list.size = 0;
}

namespace
{
// The filters after the caster planes; the first to read the node's renderer.
bool PassesCasterFilters(const ShadowedLight& light, const CullingList& list, int32_t i)
{
    const SceneNode& node = list.nodes[i];
    const AABB& bounds = list.bounds[i];
    // The camera list filter.
    const CullingParameters& camera = *light.cullData->cullingParameters;
    // Reads the camera's parameters and not light.parameters: the light's copy has layerCullMode
    // set to kLayerCullNone, so the layer distances would be lost.
    if (!CullingPreTest(node, camera.cullingMask, camera.lodData, camera.lodDataCount) ||
        !CullingDistanceTest(node, bounds, camera))
        return false;
    if (!ShadowCasterTest(node, bounds, *light.cullData, light.casterCullingMask, light.excludeLightmapped))
        return false;
    // Point and spot lights have a limited reach, so they get a shape test on top of the planes.
    // Other types pass from here.
    if (light.lightType == kPoint)
    {
        Sphere sphere;
        sphere.m_Center = Vector3f(light.sphere.x, light.sphere.y, light.sphere.z);
        sphere.m_Radius = light.sphere.w;
        return IntersectAABBSphere(bounds, sphere);
    }
    if (light.lightType == kSpot)
    {
        if (!IntersectAABBPlaneBounds(bounds, light.spotPlanes, 6))
            return false;
        // The local bounds against the spot frustum brought into the renderer's space.
        // A renderer whose transform is stale keeps the world test alone: updating it is the
        // main thread's business.
        BaseRenderer* renderer = node.renderer;
        if (renderer != nullptr && !renderer->IsTransformInfoDirty())
        {
            const TransformInfo& info = renderer->GetTransformInfo();
            Matrix4x4f local;
            // Local to world, then world to light clip, so the extracted planes lie in the
            // renderer's local space. There the box fits a rotated renderer more tightly: a cube
            // turned 45 degrees about one axis has a world box about 1.41 times as wide on the
            // other two.
            local = light.spotMatrix * info.worldMatrix;
            Plane planes[6];
            ExtractFrustumPlanes(local, planes);
            if (!IntersectAABBPlaneBounds(info.localAABB, planes, 6))
                return false;
        }
    }
    return true;
}

// Culls one range of one list in two passes over the same slice. The plane pass writes the passing
// list indices and the filter pass compacts them in place. The slice starts at range.start and
// needs at most range.count entries, so ranges do not write into each other, provided the array
// has room for the whole list.
void CasterRangeJob(void* userData, uint32_t rangeIndex)
{
    ShadowCasterListJob& job = *static_cast<ShadowCasterListJob*>(userData);
    const ShadowedLight& light = *job.light;
    const CullingList& list = light.parameters.cullingLists[job.listIndex];
    IndexList& out = job.light->casters[job.listIndex];
    const JobRange& range = job.ranges[rangeIndex];
    int32_t* slice = out.indices + range.start;
    const CullingParameters& p = light.parameters;
    // The caster planes first, over the bounds alone; then the filters that read each survivor's
    // renderer, whose memory is asked for a few survivors ahead so the reads overlap.
    int32_t planeSurvivors = 0;
    const int32_t end = int32_t(range.start + range.count);
    for (int32_t i = int32_t(range.start); i < end; ++i)
        if (IntersectAABBPackedPlanes(list.bounds[i], p.simdPlanes, p.simdPlaneCount))
            slice[planeSurvivors++] = i;
    constexpr int32_t kAhead = 8;
    int32_t count = 0;
    for (int32_t k = 0; k < planeSurvivors; ++k)
    {
        // With 20 plane survivors, k = 11 asks for entry 19, and from k = 12 on nothing lies
        // ahead. Entries ahead still hold plane results, because compaction never writes beyond
        // position k.
        if (k + kAhead < planeSurvivors)
            if (const BaseRenderer* ahead = list.nodes[slice[k + kAhead]].renderer)
                __builtin_prefetch(&ahead->m_CastShadows);
        const int32_t i = slice[k];
        if (PassesCasterFilters(light, list, i))
            slice[count++] = i;
    }
    // Kept per range, because the ranges share one output list and cannot set its size themselves.
    job.rangeSurvivors[rangeIndex] = count;
}

// Slides the slices together in range order, so the indices stay in list order as in a serial
// loop. With ranges starting at 0, 4096 and 8192 that kept 10, 0 and 5 entries, the last 5 move
// from 8192 to 10 and the size becomes 15.
void CombineShadowCasterRanges(void* userData)
{
    ShadowCasterListJob& job = *static_cast<ShadowCasterListJob*>(userData);
    IndexList& out = job.light->casters[job.listIndex];
    int32_t size = 0;
    for (int32_t r = 0; r < job.rangeCount; ++r)
    {
        const int32_t count = job.rangeSurvivors[r];
        const int32_t start = int32_t(job.ranges[r].start);
        // Nothing moves while earlier ranges kept all their nodes, as start then equals size.
        // Source and target can overlap when the shift is shorter than the slice, hence memmove.
        if (start != size && count > 0)
            std::memmove(out.indices + size, out.indices + start, sizeof(int32_t) * size_t(count));
        size += count;
    }
    out.size = size;
}

} // namespace

// Schedules one ranged job per usable list and puts them all under light.fence. The caster lists
// must already be allocated for the current list sizes. If no list has nodes, the function returns
// early and leaves light.fence as it was.
void ScheduleShadowCasterJobs(ShadowedLight& light, const JobGroupRef& dependency)
{
    int32_t nonEmpty = 0;
    // The batch is opened with this count, so the condition must stay the same as the one that
    // skips lists in the loop below.
    for (const CullingList& list : light.parameters.cullingLists)
        nonEmpty += list.size > 0 && list.nodes != nullptr && list.bounds != nullptr ? 1 : 0;
    if (nonEmpty == 0)
        return;
    JobFenceList batch;
    JobFenceList::Begin(batch, nonEmpty);
    for (int l = 0; l < kCullingListCount; ++l)
    {
        const CullingList& list = light.parameters.cullingLists[l];
        if (list.size <= 0 || list.nodes == nullptr || list.bounds == nullptr)
            continue;
        // Each list has its own job record inside the light. The jobs can still read it after this
        // function returns, so it must not be a local.
        ShadowCasterListJob& job = light.jobs[l];
        job.light = &light;
        job.listIndex = l;
        job.rangeCount = SplitJobRanges(job.ranges, list.size, kMinimumNodesPerCasterJob);
        JobFenceList::ScheduleForEach(batch, &CasterRangeJob, &job, job.rangeCount, dependency,
                                      &CombineShadowCasterRanges);
    }
    JobFenceList::End(batch);
    light.fence = batch.fence;
}

namespace
{
// The light's forward direction, from its cached matrix.
Vector3f LightForward(const Light& light)
{
    return NormalizeSafe(light.GetLightToWorldMatrix().MultiplyVector3(Vector3f(0, 0, 1)));
}
} // namespace

// Gives the share of the shadow distance by which the fade sphere's centre moves ahead of the
// camera. It falls linearly as the field of view widens: at 60 degrees t is 0.667 and the result
// about 0.267, at 180 degrees it is 0. The result stays within 0 to 0.4.
float GetShadowFadeSphereOffset(const Camera& camera)
{
    if (camera.GetOrthographic())
        return 0.4f;
    const float t = 1.0f - camera.GetFov() / 180.0f;
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 0.4f;
    return 0.4f * t;
}

// Centre offset and radius add up to the shadow distance, so the sphere ends exactly there along
// the view line. With distance 100 and f = 0.267, the centre lies 26.7 ahead and the radius is
// 73.3. On false neither output is written, so the caller must preset both.
bool CalculateShadowFadeSphere(const Camera& camera, Vector3f& center, float& radius)
{
    if (ShadowProjection() == 0)
        return false;
    const float distance = camera.GetShadowDistance();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera looks down its own -z, so forward is the negated third column.
    const Vector3f forward = -Vector3f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float f = GetShadowFadeSphereOffset(camera);
    center = camera.GetPosition() + forward * (f * distance);
    radius = (1.0f - f) * distance;
    return true;
}

// Fills d with the camera state that the later caster and receiver tests share; no renderer is
// tested here. d keeps pointers to the camera and to parameters, so both must outlive its use.
void CullDirectionalShadowCasters(Camera& camera, const Vector3f& cameraPosition, Shader* replacementShader,
                                  int32_t replacementTag, const CullingParameters& parameters, ShadowCullData& d)
{
    const Rectf pixels = camera.GetPixelRect();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f back(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float backLength = Magnitude(back);
    d.viewDirection = backLength > 1e-5f ? -back / backLength : Vector3f(0, 0, 0);
    d.camera = &camera;
    d.cameraPosition = cameraPosition;
    d.shadowDistance = camera.GetShadowDistance();
    d.projectionNear = camera.GetProjectionNear();
    d.projectionFar = camera.GetProjectionFar();
    // Later pulls the far corners in to the shadow distance: with a far plane of 1000 and a shadow
    // distance of 150 it is 0.15.
    d.shadowDistanceFraction = d.projectionFar != 0.0f ? d.shadowDistance / d.projectionFar : 0.0f;
    d.pixelWidth = pixels.width;
    d.pixelHeight = pixels.height;
    d.cameraWorldToClip = camera.GetWorldToClipMatrix();
    d.cullingWorldToClip = d.cameraWorldToClip;
    InvertMatrix4x4Full(d.cameraWorldToClip, d.clipToWorld);

    // A projection that is not a plain frustum seen from the camera (oblique, custom) culls with
    // the camera's standard one.
    FrustumCorners corners;
    GetFrustumCorners(d.clipToWorld, corners);
    const float ratio = d.projectionNear != 0.0f ? d.projectionFar / d.projectionNear : 0.0f;
    bool regular = true;
    // In a plain perspective frustum, a near corner stretched from the camera by far / near lands
    // on the matching far corner; near 0.3 and far 300 give a ratio of 1000. Both sides are
    // squared, so the factor 0.01 allows a miss of a tenth of the edge's length. Orthographic
    // cameras skip the check.
    for (int i = 0; i < 4 && regular && !camera.GetOrthographic(); ++i)
    {
        const Vector3f extended = cameraPosition + (corners[i] - cameraPosition) * ratio;
        if (SqrMagnitude(extended - corners[i + 4]) > 0.01f * SqrMagnitude(corners[i + 4] - corners[i]))
            regular = false;
    }
    if (!regular)
    {
        Matrix4x4f projection;
        if (camera.GetOrthographic())
        {
            const float h = camera.GetOrthographicSize(), w = h * camera.GetAspect();
            projection.SetOrtho(-w, w, -h, h, camera.GetNear(), camera.GetFar());
        }
        else
            projection.SetPerspective(camera.GetFov(), camera.GetAspect(), camera.GetNear(), camera.GetFar());
        d.cullingWorldToClip = projection * camera.GetWorldToCameraMatrix();
        // Recomputed along with the culling matrix: silhouette corners come from clipToWorld and
        // must lie on the planes extracted below. cameraWorldToClip keeps the camera's real
        // projection.
        InvertMatrix4x4Full(d.cullingWorldToClip, d.clipToWorld);
    }

    ExtractFrustumPlanes(d.cullingWorldToClip, d.shadowFrustumPlanes);
    d.shadowFrustumPlanes[kFrustumNear].SetNormalAndPosition(d.viewDirection,
                                                             cameraPosition + d.viewDirection * camera.GetNear());
    // Adding a distance r to this base gives the plane at depth r, whose value at depth z is r - z
    // for a unit back vector. With r = 150, a point at depth 100 gives 50 and is inside.
    // ShadowCasterTest reuses the base for layer distances.
    d.farPlaneBase = -Dot(back, cameraPosition);
    d.shadowFrustumPlanes[kFrustumFar] = Plane(back, d.farPlaneBase + d.shadowDistance);
    std::copy(d.shadowFrustumPlanes, d.shadowFrustumPlanes + kFrustumPlaneCount, d.cameraFrustumPlanes);
    // The two plane sets differ only here: this one reaches to the camera's far plane, the other
    // to the shadow distance.
    d.cameraFrustumPlanes[kFrustumFar].distance = d.farPlaneBase + camera.GetFar();

    d.fadeSphereCenter = Vector3f(0, 0, 0);
    // Stands when CalculateShadowFadeSphere returns false and writes nothing. Its square, 1e30,
    // still fits a float.
    d.fadeSphereRadius = 1e15f;
    d.fadeSphereValid = CalculateShadowFadeSphere(camera, d.fadeSphereCenter, d.fadeSphereRadius);
    d.fadeSphereRadiusSquared = d.fadeSphereRadius * d.fadeSphereRadius;

    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, d.layerCullDistances);
    d.layerCullSpherical = camera.GetLayerCullSpherical();
    d.cullingParameters = &parameters;
    d.replacementShader = replacementShader;
    d.replacementTag = replacementTag;
}

// Builds the plane through the light and the frustum edge where faces a and b meet. Face c only
// selects the edge's two ends, one on its side and one opposite. For a directional light that runs
// almost along the edge no plane is defined, so it returns false and leaves out unwritten.
bool AddSilhouetteEdgePlane(bool orthographic, const Plane frustum[kFrustumPlaneCount], const Matrix4x4f& clipToWorld,
                            const Vector3f& cameraPosition, int a, int b, int c, int lightType, float nearFraction,
                            float farFraction, const Vector3f& lightVector, Plane& out)
{
    // A clip cube corner is the sum of three face directions: (-1, 0, 0) + (0, -1, 0) minus and
    // plus (0, 0, 1) gives (-1, -1, -1) and (-1, -1, 1).
    const Vector3f deviceEnds[2] = {kFaceDirections[a] + kFaceDirections[b] - kFaceDirections[c],
                                    kFaceDirections[a] + kFaceDirections[b] + kFaceDirections[c]};
    Vector3f ends[2];
    for (int i = 0; i < 2; ++i)
    {
        ends[i] = ClipToWorldPoint(clipToWorld, deviceEnds[i]);
        if (!orthographic)
        {
            // Scaling from the camera position keeps a corner on its frustum ray: 0.15 brings a
            // far corner from depth 1000 to 150. Orthographic edges do not meet at the camera, so
            // their corners are left alone.
            const float k = deviceEnds[i].z < 0.0f ? nearFraction : farFraction;
            ends[i] = cameraPosition + (ends[i] - cameraPosition) * k;
        }
    }
    Vector3f edge = ends[1] - ends[0];
    const float length = Magnitude(edge);
    edge = length > 1e-5f ? edge / length : Vector3f(0, 0, 0);
    Vector3f n;
    if (lightType == kDirectional)
    {
        // The normal is square to both the edge and the light's direction. With both of unit
        // length, m is the sine of the angle between them, and 0.001 is about 0.06 degrees.
        n = Cross(edge, lightVector);
        const float m = Magnitude(n);
        if (m < 0.001f)
            return false;
        n /= m;
    }
    else
        n = NormalizeSafe(Cross(edge, lightVector - ends[0]));
    // Turned to face like plane a; when the edge plane stands square to a (it then holds plane
    // b's face, as when the light runs along b), plane b decides instead.
    float facing = Dot(n, frustum[a].normal);
    if (std::fabs(facing) < 1e-4f)
        facing = Dot(n, frustum[b].normal);
    if (facing < 0.0f)
        n = -n;
    // The distance puts ends[0] on the plane; n is square to the edge, so ends[1] lies on it too.
    out = Plane(n, -Dot(n, ends[0]));
    return true;
}

// Bounds the frustum extended towards the light. Faces on the side away from the light are kept,
// those towards it are left open for casters outside the view, and edges between the two kinds get
// a plane. L is a direction for directional lights and a world position otherwise. Planes point
// inwards.
void CalculateShadowCasterPlanes(bool orthographic, const Plane frustum[kFrustumPlaneCount], const Matrix4x4f& clipToWorld,
                                 const Vector3f& cameraPosition, int lightType, const Vector3f& L, CasterPlaneSet& out,
                                 const bool skip[kFrustumPlaneCount], float nearFraction, float farFraction)
{
    out.count = 0;
    bool facing[kFrustumPlaneCount], usable[kFrustumPlaneCount];
    for (int i = 0; i < kFrustumPlaneCount; ++i)
    {
        Plane plane = frustum[i];
        const float s = Dot(plane.normal, L);
        bool candidate;
        if (lightType == kDirectional)
        {
            // For light going straight down, (0, -1, 0), the bottom plane's normal (0, 1, 0) gives
            // s = -1 and is kept. The top plane gives 1 and is dropped, so casters above the view
            // survive.
            facing[i] = s < 0.0f;
            usable[i] = true;
            candidate = s < 0.0f;
        }
        else
        {
            // The signed distance from the light to the face: positive means the light is on the
            // inner side, so nothing beyond the face can shadow the frustum.
            const float o = plane.distance + s;
            facing[i] = false;
            usable[i] = true;
            candidate = o > -0.01f;
            if (candidate)
            {
                facing[i] = true;
                // Within 0.01 of the face, an edge plane through the light would nearly repeat the
                // face itself, so its edges are left out.
                usable[i] = o >= 0.01f;
                // Moves the face outwards until it touches the light: for o = -0.004 the distance
                // grows by 0.004.
                if (o < 0.0f)
                    plane.distance -= o;
            }
        }
        // A skipped face keeps its own plane out of the set, but its facing is already recorded
        // and the edge tests below still read it.
        if (candidate && !skip[i])
        {
            out.planes[out.count++] = plane;
            // Stops at the array's capacity. A missing plane only loosens the volume, so extra
            // casters may pass but none is lost.
            if (out.count == kMaxCullingPlanes)
                return;
        }
    }
    // Returns false once the array is full, so the loops stop before writing past it. An edge that
    // yields no plane still returns true.
    const auto add = [&](int a, int b, int c) {
        Plane plane;
        if (AddSilhouetteEdgePlane(orthographic, frustum, clipToWorld, cameraPosition, a, b, c, lightType, nearFraction,
                                   farFraction, L, plane))
            out.planes[out.count++] = plane;
        return out.count < kMaxCullingPlanes;
    };
    const int pairs[4][2] = {{kFrustumLeft, kFrustumBottom}, {kFrustumBottom, kFrustumRight},
                             {kFrustumRight, kFrustumTop}, {kFrustumTop, kFrustumLeft}};
    // An edge is on the silhouette when just one of its two faces is marked as facing. These four
    // edges run from near to far.
    for (const auto& pair : pairs)
        if (!skip[pair[0]] && facing[pair[0]] != facing[pair[1]] && usable[pair[0]] && usable[pair[1]])
            if (!add(pair[0], pair[1], kFrustumFar))
                return;
    // Listed in order round the frustum, so next always adjoins side and tells the two ends of the
    // cap edge apart.
    const int sides[4] = {kFrustumLeft, kFrustumBottom, kFrustumRight, kFrustumTop};
    for (int cap : {kFrustumNear, kFrustumFar})
    {
        if (skip[cap])
            continue;
        for (int s = 0; s < 4; ++s)
        {
            const int side = sides[s], next = sides[(s + 1) % 4];
            if (facing[cap] != facing[side] && usable[cap] && usable[side])
                if (!add(cap, side, next))
                    return;
        }
    }
}

void CalculateLightShadowCasterPlanes(bool orthographic, const Plane frustum[kFrustumPlaneCount],
                                      const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition, const Light& light,
                                      CasterPlaneSet& out, float nearFraction, float farFraction)
{
    const int type = light.GetType();
    const Vector3f vector = type == kDirectional ? LightForward(light) : light.GetWorldPosition();
    const bool none[kFrustumPlaneCount] = {};
    CalculateShadowCasterPlanes(orthographic, frustum, clipToWorld, cameraPosition, type, vector, out, none,
                                nearFraction, farFraction);
}

bool ShadowCasterTest(const SceneNode& node, const AABB& bounds, const ShadowCullData& data, uint32_t cullingMask,
                      bool excludeLightmapped)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || renderer->m_CastShadows == 0)
        return false;
    if (excludeLightmapped && renderer->m_LightmapIndex != 0xFFFF)
        return false;
    // Folding to 0 to 31 keeps both the shift and the distance lookup in range.
    const int layer = int(uint32_t(node.layer) & 31u);
    if (((1u << layer) & cullingMask) == 0)
        return false;
    const float r = data.layerCullDistances[layer];
    if (r == 0.0f)
        return true;
    // Only the centre counts here, while the plane below passes a box that reaches across it. With
    // r = 10, a box straight ahead at depth 12 with half-size 3 fails this test but passes the
    // plane, as its front is at depth 9.
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - data.cameraPosition) <= r * r;
    const Plane plane(data.shadowFrustumPlanes[kFrustumFar].normal, r + data.farPlaneBase);
    return IntersectAABBPlaneBounds(bounds, &plane, 1);
}

bool ShadowReceiverTest(const AABB& bounds, const ShadowCullData& data)
{
    if (data.fadeSphereValid)
    {
        // A quick accept: a centre inside the sphere already means overlap, so the box test is
        // left for the rest.
        if (SqrMagnitude(bounds.m_Center - data.fadeSphereCenter) < data.fadeSphereRadiusSquared)
            return true;
        Sphere sphere;
        sphere.m_Center = data.fadeSphereCenter;
        sphere.m_Radius = data.fadeSphereRadius;
        return IntersectAABBSphere(bounds, sphere);
    }
    return IntersectAABBPlaneBounds(bounds, &data.shadowFrustumPlanes[kFrustumFar], 1);
}

// Turns a copy of the camera's parameters into the light's own. The copy must already hold the
// node lists, as the caster arrays are sized from them. The address of data is stored in shadowed.
void SetupShadowCasterCullingParameters(const ActiveLight& active, const ShadowCullData& data,
                                        CullingParameters& parameters, ShadowedLight& shadowed)
{
    for (int l = 0; l < kCullingListCount; ++l)
        AllocateShadowCasterList(shadowed.casters[l], parameters.cullingLists[l].size);
    const Light& light = *active.light;
    const Camera& camera = *data.camera;
    CasterPlaneSet planes;
    // The near corners stay where they are and the far corners move to the shadow distance,
    // matching the far plane in shadowFrustumPlanes.
    CalculateLightShadowCasterPlanes(camera.GetOrthographic(), data.shadowFrustumPlanes, data.clipToWorld,
                                     data.cameraPosition, light, planes, 1.0f, data.shadowDistanceFraction);
    parameters.isOrthographic = camera.GetOrthographic();
    parameters.position = data.cameraPosition;
    parameters.lodPosition = data.cameraPosition;
    parameters.lodFieldOfView = camera.GetFov();
    parameters.orthoSize = camera.GetOrthographicSize();
    parameters.cameraPixelHeight = int32_t(data.pixelHeight);
    SetCullingPlanes(parameters, planes.planes, planes.count);
    parameters.cullingMask = camera.GetCullingMask();
    parameters.layerCullMode = kLayerCullNone;
    parameters.worldToClipMatrix = data.cameraWorldToClip;

    shadowed.cullData = &data;
    shadowed.lightType = light.GetType();
    // A caster's layer must be in both masks: light bits 0110 and camera bits 0011 leave 0010.
    shadowed.casterCullingMask = light.m_CullingMask.m_Bits & camera.GetCullingMask();
    shadowed.excludeLightmapped = light.GetType() != kArea && light.m_ActuallyLightmapped && light.m_Lightmapping == 1 &&
                                  data.cullingParameters != nullptr && data.cullingParameters->forwardPath;
}

// Handles the first count entries of shadowedLights, or fewer if the array is shorter. These jobs
// start without a dependency, whereas the local lights wait for results.cullFence.
void ScheduleDirectionalShadowCasterCulling(int count, const CullingParameters& camera, SceneCullingResults& results)
{
    if (count == 0 || camera.renderingPath == 0 || results.shadowCullData == nullptr)
        return;
    for (int i = 0; i < count && i < int(results.shadowedLights.size()); ++i)
    {
        ShadowedLight& shadowed = results.shadowedLights[size_t(i)];
        // The copy has to come before the setup, which reads its list sizes and then replaces its
        // planes.
        shadowed.parameters = camera;
        SetupShadowCasterCullingParameters(results.lights.lights[size_t(shadowed.activeLightIndex)],
                                           *results.shadowCullData, shadowed.parameters, shadowed);
        ScheduleShadowCasterJobs(shadowed, JobGroupRef());
    }
    // Completion is tracked by the lights' own fences, so this one is left null.
    results.shadowFence = JobGroupRef();
}

void ScheduleLocalShadowCasterCulling(int first, int end, SceneCullingResults& results)
{
    if (results.shadowCullData == nullptr)
        return;
    for (int i = first; i < end && i < int(results.shadowedLights.size()); ++i)
    {
        ShadowedLight& shadowed = results.shadowedLights[size_t(i)];
        const ActiveLight& active = results.lights.lights[size_t(shadowed.activeLightIndex)];
        shadowed.parameters = results.parameters;
        SetupShadowCasterCullingParameters(active, *results.shadowCullData, shadowed.parameters, shadowed);
        const Light& light = *active.light;
        // Uses the stored sphere when the index falls inside the array, otherwise the light's
        // position with its range as the radius in w.
        if (size_t(active.index) < results.lightSpheres.size())
        {
            const Vector4f& s = results.lightSpheres[size_t(active.index)];
            shadowed.sphere = s;
        }
        else
            shadowed.sphere = Vector4f(light.GetWorldPosition().x, light.GetWorldPosition().y,
                                       light.GetWorldPosition().z, light.m_Range);
        if (light.GetType() == kSpot)
        {
            Matrix4x4f projection, flip, view;
            projection.SetPerspectiveCotan(light.GetSpotCotangent(), 0.0001f, light.m_Range);
            // The projection looks down -z while the light's forward is +z, so z is flipped before
            // projecting.
            flip.SetScale(Vector3f(1, 1, -1));
            view = projection * flip;
            shadowed.spotMatrix = view * light.GetWorldToLightMatrix();
            ExtractFrustumPlanes(shadowed.spotMatrix, shadowed.spotPlanes);
        }
        // Scheduled last, because the jobs read the sphere, spot matrix and spot planes and may
        // start at once.
        ScheduleShadowCasterJobs(shadowed, results.cullFence);
    }
}
