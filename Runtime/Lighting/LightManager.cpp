/*
 * Keeps lights in a linked list and turns them into the list of active lights for one camera.
 * CollectLights filters them and splits them into directional and local ones, whose pointers,
 * spheres and shadow flags share one index. CullLocalLights tests the spheres in jobs behind a
 * fence; once that completes, AddLocalActiveLights turns the results into entries.
 * AddDirectionalActiveLights has to run before that step and on an empty list, because it takes
 * the list's size as the directional count.
 */
#include "Runtime/Lighting/LightManager.h"

#include <cmath>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Frustum.h"
#include "Runtime/Foundation/Geometry/HullClipping.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Lighting/Light.h"

namespace
{
LightManager* g_LightManager = nullptr;

// The stored lightmapping mode counts only once the light is marked as lightmapped: mode 2 on an
// unmarked light still gives realtime. Area lights are baked whatever they store.
int GetBakeType(const Light& light)
{
    if (light.m_Type == Light::kArea)
        return kLightBakeBaked;
    if (light.m_ActuallyLightmapped)
        return light.m_Lightmapping == 1 ? kLightBakeMixed : kLightBakeBaked;
    return kLightBakeRealtime;
}

bool HasCookieTexture(const Light& light)
{
    Object* cookie = PPtr<Object>(light.m_Cookie.GetInstanceID()).Get();
    return cookie && cookie->IsDerivedFrom(Texture::kClassID);
}

bool CastsShadows(const Light& light)
{
    return light.m_Shadows.m_Type != 0;
}
} // namespace

void LightManager::Create()
{
    if (!g_LightManager)
        g_LightManager = new LightManager();
}

void LightManager::Destroy()
{
    delete g_LightManager;
    g_LightManager = nullptr;
}

namespace
{
// The comma expression makes the registration run while this constant is initialised; the value
// itself is just true.
const bool s_LightManagerSetupRegistered =
    (RegisterStaticSetup([](void*) { LightManager::Create(); }, [](void*) { LightManager::Destroy(); }, 0, nullptr), true);
} // namespace

LightManager& GetLightManager()
{
    LightManager::Create();
    return *g_LightManager;
}

// ListElement is Light's second base, so the element's address can differ from the light's.
// static_cast applies the offset, which a reinterpret_cast would not.
Light* LightManager::LightFromElement(const ListElement* e)
{
    return const_cast<Light*>(static_cast<const Light*>(e));
}

// Unlinking first means a light that is added again moves to the end and is not linked twice. The
// list head is refused, since linking it into itself would break the chain.
void LightManager::AddLight(Light* light)
{
    if (!light || static_cast<ListElement*>(light) == &m_Lights)
        return;
    light->RemoveFromList();
    m_Lights.PushBack(*light);
}

void LightManager::RemoveLight(Light* light)
{
    if (light)
        light->RemoveFromList();
}

int LightManager::GetLightCount() const
{
    int n = 0;
    ForEachLight([&](const Light&) { ++n; });
    return n;
}

// Rejects area lights, fully baked lights, those sharing no layer with the camera, and those too
// dim or too small to matter. Lightmapping 1 passes although the light is marked as lightmapped,
// because such mixed lights may still cast realtime shadows.
bool IsLightValidForCamera(const Light& light, uint32_t cameraCullingMask)
{
    if (light.m_Type == Light::kArea)
        return false;
    if (light.m_ActuallyLightmapped && light.m_Lightmapping != 1)
        return false;
    if ((light.m_CullingMask.m_Bits & cameraCullingMask) == 0)
        return false;
    if (light.m_Intensity < 0.001f)
        return false;
    return light.HasValidExtent();
}

// Weighted brightness of the stored colour, not the final one, so the ranking does not depend on
// the colour space. The weights add up to 1: white at intensity 2 scores 2, pure green 1.18.
float GetLightImportance(const Light& light)
{
    const ColorRGBA& c = light.m_Color;
    return light.m_Intensity * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
}

// Appends without clearing, so callers pass empty arrays. local, localSpheres and localShadows
// must grow together, because later steps address them by one index.
void LightManager::CollectLights(dynamic_array<Light*>& directional, dynamic_array<Light*>& local,
                                 dynamic_array<Vector4f>& localSpheres, dynamic_array<uint8_t>& localShadows,
                                 uint32_t cameraCullingMask) const
{
    ForEachLight([&](const Light& constLight) {
        Light& light = const_cast<Light&>(constLight);
        if (!IsLightValidForCamera(light, cameraCullingMask))
            return;
        switch (light.m_Type)
        {
            case Light::kDirectional:
                directional.push_back(&light);
                break;
            case Light::kSpot:
            case Light::kPoint:
            {
                // A spot light's sphere reaches its cone's base corners.
                float radius = light.m_Range * (light.m_Type == Light::kSpot ? light.GetSpotInverseCosine() : 1.0f);
                const Vector3f& p = light.GetWorldPosition();
                local.push_back(&light);
                // The fourth component holds the radius: a 30 degree spot of range 10 gets 10 *
                // 1.0353, about 10.35, while a point light keeps 10.
                localSpheres.push_back(Vector4f(p.x, p.y, p.z, radius));
                localShadows.push_back(CastsShadows(light) ? 1 : 0);
                break;
            }
            default:
                ErrorStringObject("Unsupported light type", light.GetInstanceID());
                break;
        }
    });
}

int SelectMainLight(Light* const* lights, int count)
{
    int best = -1;
    float bestScore = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        const Light& light = *lights[i];
        if (light.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float score = GetLightImportance(light) * (CastsShadows(light) ? 16.0f : 1.0f);
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

Light* LightManager::FindMainDirectionalLight(bool onlyValid) const
{
    dynamic_array<Light*> directional;
    ForEachLight([&](const Light& light) {
        if (light.m_Type != Light::kDirectional)
            return;
        if (onlyValid && !IsLightValidForCamera(light, 0xFFFFFFFFu))
            return;
        directional.push_back(const_cast<Light*>(&light));
    });
    int i = SelectMainLight(directional.data(), (int)directional.size());
    return i >= 0 ? directional[i] : nullptr;
}

// The main light goes first and the others keep their order, so when hasMainLight is set it is the
// first entry of this group.
void AddDirectionalActiveLights(Light* const* lights, int count, ActiveLights& out)
{
    out.hasDirectionalShadows = false;
    int mainIndex = SelectMainLight(lights, count);
    out.hasMainLight = mainIndex >= 0;
    auto append = [&](Light& light) {
        ActiveLight& a = out.lights.emplace_back();
        a.light = &light;
        a.shadowVisible = true;
        a.onScreen = true;
        a.bakeType = GetBakeType(light);
        a.cullingMask = light.m_CullingMask.m_Bits;
        a.bounds = AABB(Vector3f(0, 0, 0), Vector3f(INFINITY, INFINITY, INFINITY));
        a.screenRect = Rectf(0, 0, 1, 1);
        a.crossesNearPlane = a.crossesFarPlane = false;
        a.hasCookie = HasCookieTexture(light);
        a.renderMode = light.m_RenderMode;
        a.type = light.m_Type;
        a.importance = GetLightImportance(light);
        a.offScreen = false;
        a.fade = 1.0f;
        if (CastsShadows(light))
            out.hasDirectionalShadows = true;
    };
    if (mainIndex >= 0)
        append(*lights[mainIndex]);
    for (int i = 0; i < count; ++i)
        if (i != mainIndex)
            append(*lights[i]);
    out.numDirLights = (int32_t)out.lights.size();
}

// Wraps the light in a convex hull, cuts away what lies behind the near plane and projects the
// rest. False means the projected bounds have no size in either direction; AddLocalActiveLights
// then treats the light as off screen.
bool CalculateLightScreenRect(const LightCullData& data, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& outRect)
{
    const float range = light.m_Range;
    Vector3f vertices[24];
    uint8_t faceCounts[6];
    PolygonSet polyhedron;
    if (light.m_Type == Light::kSpot)
    {
        Vector3f p[5];
        GetSpotLightPyramid(lightToWorld, range, light.GetSpotCotangent(), p);
        // The base quad p[1] to p[4] comes first, then four triangles that meet at the apex p[0]:
        // 4 + 4 * 3 = 16 vertices. The order has to match the face counts below.
        const Vector3f faces[16] = {p[1], p[2], p[3], p[4], p[0], p[2], p[1], p[0], p[3], p[2],
                                    p[0], p[4], p[3], p[0], p[1], p[4]};
        for (int i = 0; i < 16; ++i)
            vertices[i] = faces[i];
        faceCounts[0] = 4;
        faceCounts[1] = faceCounts[2] = faceCounts[3] = faceCounts[4] = 3;
        polyhedron.faceCount = 5;
    }
    else
    {
        const Vector3f c = light.GetWorldPosition();
        Vector3f corner[8];
        // The bits of i pick the signs: 5 is binary 101 and gives +x, -y, +z. kFaces relies on
        // this numbering.
        for (int i = 0; i < 8; ++i)
            corner[i] = c + Vector3f(i & 1 ? range : -range, i & 2 ? range : -range, i & 4 ? range : -range);
        static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (int f = 0; f < 6; ++f)
        {
            faceCounts[f] = 4;
            for (int v = 0; v < 4; ++v)
                vertices[f * 4 + v] = corner[kFaces[f][v]];
        }
        polyhedron.faceCount = 6;
    }
    polyhedron.faceVertexCounts = faceCounts;
    polyhedron.vertices = vertices;

    // Keep what lies a little in front of the near plane, so the projection never divides by ~0.
    const Vector3f& f = data.cameraForward;
    float c = Dot(f, data.cameraPosition + f * data.nearDistance);
    // The margin grows with range and distance, as float error does: range 10 and c = 100 give
    // 0.011.
    Plane plane(f, -c - 0.0001f * (range + std::fabs(c)));
    MinMaxAABB bounds;
    CalculateProjectedPolyhedronBounds(polyhedron, plane, data.worldToClip, bounds);
    const float minX = bounds.m_Min.x, minY = bounds.m_Min.y, maxX = bounds.m_Max.x, maxY = bounds.m_Max.y;
    outRect = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return maxX > minX || maxY > minY;
}

namespace
{
struct LocalLightRangeResult
{
    dynamic_array<int32_t> visible;
    dynamic_array<int32_t> offScreen;
    dynamic_array<float> offScreenFades;
};

// Allocated by CullLocalLights and deleted by CombineLocalLightRanges. The pointers are borrowed,
// so what they point to must live until the fence completes.
struct LocalLightCullJob
{
    const LightCullData* data;
    const Vector4f* spheres;
    Light* const* lights;
    LocalLightCullResults* results;
    JobRange ranges[kMaxJobRanges];
    LocalLightRangeResult rangeResults[kMaxJobRanges];
    int rangeCount;
};

// Sorts lights by their distance d behind the nearest plane. With radius 10, d = 5 is visible, d =
// 14 is off screen with fade 1 - 4 / 10 = 0.6, and from d = 20 on the light is dropped.
void CullLocalLightRange(void* userData, uint32_t rangeIndex)
{
    LocalLightCullJob& job = *static_cast<LocalLightCullJob*>(userData);
    const JobRange& range = job.ranges[rangeIndex];
    LocalLightRangeResult& out = job.rangeResults[rangeIndex];
    const LightCullData& data = *job.data;
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
    {
        const Vector4f& s = job.spheres[i];
        const Vector3f centre(s.x, s.y, s.z);
        const float r = s.w;
        float d = DistanceBehindNearestPlane(centre, data.cullingPlanes, data.cullingPlaneCount);
        if (r > d)
        {
            out.visible.push_back((int32_t)i);
            const Light& light = *job.lights[i];
            if (light.m_Type == Light::kSpot || light.m_Type == Light::kPoint)
            {
                Rectf rect;
                bool valid = CalculateLightScreenRect(data, light, light.GetLightToWorldMatrix(), rect);
                // Written without a lock: the arrays are sized before scheduling and an index
                // belongs to one range.
                job.results->rects[i] = rect;
                job.results->rectValid[i] = valid ? 1 : 0;
            }
        }
        else if (d < 2.0f * r)
        {
            out.offScreen.push_back((int32_t)i);
            out.offScreenFades.push_back(1.0f - (d - r) / r);
        }
    }
}

void CombineLocalLightRanges(void* userData)
{
    LocalLightCullJob* job = static_cast<LocalLightCullJob*>(userData);
    LocalLightCullResults& results = *job->results;
    for (int r = 0; r < job->rangeCount; ++r)
    {
        const LocalLightRangeResult& part = job->rangeResults[r];
        for (int32_t i : part.visible)
            results.visible.push_back(i);
        for (size_t k = 0; k < part.offScreen.size(); ++k)
        {
            results.offScreen.push_back(part.offScreen[k]);
            results.offScreenFades.push_back(part.offScreenFades[k]);
        }
    }
    delete job;
}
} // namespace

// With no lights it returns with empty results, schedules nothing and leaves the fence as it was.
void CullLocalLights(JobGroupRef& fence, const LightCullData& data, const Vector4f* spheres, Light* const* lights,
                     int count, LocalLightCullResults& results, const JobGroupRef& dependency)
{
    results.visible.clear();
    results.offScreen.clear();
    results.offScreenFades.clear();
    results.rects.resize_initialized(count, Rectf(0, 0, 0, 0));
    results.rectValid.resize_initialized(count, 0);
    if (count <= 0)
        return;
    LocalLightCullJob* job = new LocalLightCullJob();
    job->data = &data;
    job->spheres = spheres;
    job->lights = lights;
    job->results = &results;
    job->rangeCount = SplitJobRanges(job->ranges, count, 16);
    ScheduleJobForEachAfter(fence, CullLocalLightRange, job, job->rangeCount, CombineLocalLightRanges, dependency);
}

namespace
{
void SetupLocalActiveLight(const LightCullData& data, Light& light, const Vector4f& sphere, bool onScreen, int index,
                           const Rectf& rect, float fade, ActiveLight& a)
{
    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    const float r = sphere.w;
    a.light = &light;
    a.onScreen = onScreen;
    a.screenRect = onScreen ? rect : Rectf(0, 0, 0, 0);
    a.fade = fade;
    a.index = index;
    a.position = light.GetWorldPosition();
    a.range = light.m_Range;
    a.importance = GetLightImportance(light);
    // Reflects the argument and is not touched again, so a light whose onScreen is cleared further
    // down ends with both flags false.
    a.offScreen = !onScreen;
    a.bakeType = GetBakeType(light);
    a.cullingMask = light.m_CullingMask.m_Bits;
    a.hasCookie = HasCookieTexture(light);
    a.renderMode = light.m_RenderMode;
    a.type = light.m_Type;

    const Vector3f& forward = data.cameraForward;
    const float planeOffset = -Dot(forward, data.cameraPosition);
    const float z = Dot(forward, centre) + planeOffset;
    float nearest = z - r;
    if (light.m_Type == Light::kPoint)
    {
        a.bounds = AABB(centre, Vector3f(r, r, r));
        // The factors err towards crossing: near 0.3, z = 12 and r = 10 give 12 - 12.7 = -0.7,
        // which counts as crossing although the sphere itself starts at depth 2.
        a.crossesNearPlane = data.nearDistance * 1.001f >= z - 1.27f * r;
        a.crossesFarPlane = data.farDistance * 0.999f <= z + 1.27f * r;
    }
    else
    {
        Vector3f p[5];
        GetSpotLightPyramid(light.GetLightToWorldMatrix(), light.m_Range, light.GetSpotCotangent(), p);
        float e = INFINITY, g = -INFINITY;
        MinMaxAABB box;
        for (const Vector3f& q : p)
        {
            float depth = Dot(forward, q) + planeOffset;
            e = std::fmin(e, depth);
            g = std::fmax(g, depth);
            box.Encapsulate(q);
        }
        a.crossesNearPlane = data.nearDistance * 1.001f >= e;
        a.crossesFarPlane = data.farDistance * 0.999f <= g;
        // Sphere and pyramid each give a lower limit for the light's depth, so the larger one is
        // the tighter: a sphere starting at 5 and corners starting at 9 give 9.
        nearest = std::fmax(e, nearest);
        if (nearest > data.farDistance)
        {
            a.onScreen = false;
            a.screenRect = Rectf(0, 0, 0, 0);
        }
        a.bounds = AABB(box);
    }

    a.shadowVisible = false;
    // Shadows count when the light begins nearer than the shadow distance. With a valid fade
    // sphere the light must also reach that sphere; otherwise depth alone decides.
    if (nearest < data.shadowDistance && data.shadowDistance > data.nearDistance)
    {
        a.shadowVisible = true;
        if (data.fadeSphereValid)
        {
            float reach = r + data.fadeSphereRadius;
            bool overlaps = SqrMagnitude(centre - data.fadeSphereCenter) <= reach * reach;
            bool receives = IntersectAABBSphere(a.bounds, Sphere(data.fadeSphereCenter, data.fadeSphereRadius)) ||
                            SqrMagnitude(a.bounds.GetCenter() - data.fadeSphereCenter) <
                                data.fadeSphereRadius * data.fadeSphereRadius;
            a.shadowVisible = overlaps && receives;
        }
    }
    // A mixed light only matters where it can cast realtime shadows; the rest is baked.
    if (a.bakeType == kLightBakeMixed && !a.shadowVisible)
    {
        // The entry itself is kept, and AddLocalActiveLights still counts it in the group it was
        // added for.
        a.onScreen = false;
        a.screenRect = Rectf(0, 0, 0, 0);
    }
}
} // namespace

// Appends four groups in a fixed order: on-screen spots, on-screen points, off-screen spots,
// off-screen points. The counts let a reader find where a group starts.
void AddLocalActiveLights(const LightCullData& data, Light* const* lights, const Vector4f* spheres,
                          const LocalLightCullResults& results, ActiveLights& out)
{
    dynamic_array<int32_t> offScreen;
    dynamic_array<float> offScreenFades;
    const int types[2] = {Light::kSpot, Light::kPoint};
    int32_t* onScreenCounts[2] = {&out.numOnScreenSpotLights, &out.numOnScreenPointLights};
    int32_t* offScreenCounts[2] = {&out.numOffScreenSpotLights, &out.numOffScreenPointLights};
    for (int t = 0; t < 2; ++t)
    {
        int n = 0;
        for (int32_t i : results.visible)
        {
            if (lights[i]->m_Type != types[t])
                continue;
            const Rectf& rect = results.rects[i];
            if (results.rectValid[i])
            {
                // A valid rectangle thinner than this in either direction drops the light from
                // both the on-screen and off-screen groups.
                if (rect.width > 1e-5f && rect.height > 1e-5f)
                {
                    SetupLocalActiveLight(data, *lights[i], spheres[i], true, i, rect, 1.0f, out.lights.emplace_back());
                    ++n;
                }
            }
            else
            {
                // The sphere passed the planes but its projection came out empty, so the light
                // counts as off screen at full strength.
                offScreen.push_back(i);
                offScreenFades.push_back(1.0f);
            }
        }
        *onScreenCounts[t] = n;
    }
    for (size_t k = 0; k < results.offScreen.size(); ++k)
    {
        offScreen.push_back(results.offScreen[k]);
        offScreenFades.push_back(results.offScreenFades[k]);
    }
    for (int t = 0; t < 2; ++t)
    {
        int n = 0;
        for (size_t k = 0; k < offScreen.size(); ++k)
        {
            int32_t i = offScreen[k];
            if (lights[i]->m_Type != types[t])
                continue;
            SetupLocalActiveLight(data, *lights[i], spheres[i], false, i, Rectf(0, 0, 0, 0), offScreenFades[k],
                                  out.lights.emplace_back());
            ++n;
        }
        *offScreenCounts[t] = n;
    }
}
