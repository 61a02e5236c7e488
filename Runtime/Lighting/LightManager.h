// The light manager: every enabled light of active game objects, in the order they were added,
// and the per-camera light culling steps that turn them into ActiveLights.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/LinkedList.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Jobs/JobTypes.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Lighting/ActiveLights.h"

class Light;

class LightManager
{
public:
    static void Create();
    static void Destroy();

    // Appends at the end; a light already in the list moves to the end.
    void AddLight(Light* light);
    void RemoveLight(Light* light);
    int GetLightCount() const;

    // Visits the lights in list order.
    template<class F>
    void ForEachLight(F&& f) const
    {
        for (const ListElement* e = m_Lights.First(); e != m_Lights.End(); e = e->GetNext())
            f(*LightFromElement(e));
    }

    // The lights a camera with this culling mask can see: directional ones, and spot and point
    // ones with their bounding spheres (centre, radius) and shadow flags.
    void CollectLights(dynamic_array<Light*>& directional, dynamic_array<Light*>& local,
                       dynamic_array<Vector4f>& localSpheres, dynamic_array<uint8_t>& localShadows,
                       uint32_t cameraCullingMask) const;
    Light* FindMainDirectionalLight(bool onlyValid) const;

private:
    static Light* LightFromElement(const ListElement* e);
    ListHead m_Lights;
};

// Created on first use when start-up has not made it yet.
LightManager& GetLightManager();

bool IsLightValidForCamera(const Light& light, uint32_t cameraCullingMask);
// Intensity × luminance of the colour, the base of every per-object importance.
float GetLightImportance(const Light& light);
// Index of the brightest light that is not "not important" (×16 when it casts shadows); the
// first of equal scores wins; -1 when none qualifies.
int SelectMainLight(Light* const* lights, int count);
void AddDirectionalActiveLights(Light* const* lights, int count, ActiveLights& out);

// What light culling needs of the camera.
struct LightCullData
{
    Plane cullingPlanes[10];
    int cullingPlaneCount = 6;
    Matrix4x4f worldToClip;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    Vector3f cameraForward = Vector3f(0, 0, 1);
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    // The smaller of the quality shadow distance and the far distance.
    float shadowDistance = 0.0f;
    // Optional fade sphere of the shadow culling data; lights must overlap it to be shadow visible.
    bool fadeSphereValid = false;
    Vector3f fadeSphereCenter = Vector3f(0, 0, 0);
    float fadeSphereRadius = 0.0f;
};

// Normalized screen rectangle of a spot or point light's volume in front of the near plane.
bool CalculateLightScreenRect(const LightCullData& data, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& outRect);

// Results of the local-light sphere test, in light order.
struct LocalLightCullResults
{
    dynamic_array<int32_t> visible;
    dynamic_array<Rectf> rects;          // per local light; valid for visible ones
    dynamic_array<uint8_t> rectValid;    // per local light
    dynamic_array<int32_t> offScreen;
    dynamic_array<float> offScreenFades;
};

// Tests the spheres in jobs of at least 16 lights after dependency. data, lights, spheres and
// results must stay alive until fence has been waited for.
void CullLocalLights(JobGroupRef& fence, const LightCullData& data, const Vector4f* spheres, Light* const* lights,
                     int count, LocalLightCullResults& results, const JobGroupRef& dependency);
void AddLocalActiveLights(const LightCullData& data, Light* const* lights, const Vector4f* spheres,
                          const LocalLightCullResults& results, ActiveLights& out);
