// Shadow caster culling: for each light whose shadows are drawn this frame, the scene nodes that
// can throw a shadow into the part of the view that receives shadows. The camera-only part is
// one ShadowCullData per cull; each light gets at most 10 caster planes and parallel jobs that
// filter the five culling lists into the light's caster lists.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Light;
class Shader;
struct ActiveLight;

enum { kFrustumLeft, kFrustumRight, kFrustumBottom, kFrustumTop, kFrustumNear, kFrustumFar, kFrustumPlaneCount };

struct alignas(16) ShadowCullData
{
    Camera* camera = nullptr;
    Matrix4x4f clipToWorld;
    Matrix4x4f cullingWorldToClip;
    Matrix4x4f cameraWorldToClip;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    Vector3f viewDirection = Vector3f(0, 0, 0);
    float pixelWidth = 0.0f, pixelHeight = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float farPlaneBase = 0.0f;
    Plane cameraFrustumPlanes[kFrustumPlaneCount];
    Plane shadowFrustumPlanes[kFrustumPlaneCount];
    Vector3f fadeSphereCenter = Vector3f(0, 0, 0);
    float fadeSphereRadius = 1e15f;
    float fadeSphereRadiusSquared = 1e30f;
    bool fadeSphereValid = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f, projectionFar = 0.0f;
    float shadowDistanceFraction = 0.0f;
    const CullingParameters* cullingParameters = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
};

struct CasterPlaneSet
{
    Plane planes[kMaxCullingPlanes];
    int32_t count = 0;
};

void CullDirectionalShadowCasters(Camera& camera, const Vector3f& cameraPosition, Shader* replacementShader,
                                  int32_t replacementTag, const CullingParameters& parameters, ShadowCullData& out);

// Stable fit: the sphere beyond which shadows fade, pushed forward by the offset; false (and
// nothing changed) with close fit.
bool CalculateShadowFadeSphere(const Camera& camera, Vector3f& center, float& radius);
float GetShadowFadeSphereOffset(const Camera& camera);

// lightVector: the forward direction of a directional light (type 1), else the light's position.
void CalculateShadowCasterPlanes(bool orthographic, const Plane frustum[kFrustumPlaneCount], const Matrix4x4f& clipToWorld,
                                 const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector,
                                 CasterPlaneSet& out, const bool skip[kFrustumPlaneCount], float nearFraction,
                                 float farFraction);
bool AddSilhouetteEdgePlane(bool orthographic, const Plane frustum[kFrustumPlaneCount], const Matrix4x4f& clipToWorld,
                            const Vector3f& cameraPosition, int a, int b, int c, int lightType, float nearFraction,
                            float farFraction, const Vector3f& lightVector, Plane& out);
void CalculateLightShadowCasterPlanes(bool orthographic, const Plane frustum[kFrustumPlaneCount],
                                      const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition, const Light& light,
                                      CasterPlaneSet& out, float nearFraction, float farFraction);

void SetupShadowCasterCullingParameters(const ActiveLight& light, const ShadowCullData& data,
                                        CullingParameters& parameters, ShadowedLight& shadowed);
// A caster list with room for count indices, emptied.
void AllocateShadowCasterList(IndexList& list, int32_t count);
// The range jobs (4096 nodes each) of every non-empty culling list of the light, after
// dependency, each list's survivors combined at its end; light.fence waits for them all. The
// light's parameters, cull data and caster lists must be set up.
void ScheduleShadowCasterJobs(ShadowedLight& light, const JobGroupRef& dependency);
// The directional shadowed lights (the first count) start at once; the local ones after the
// camera's cull fence.
void ScheduleDirectionalShadowCasterCulling(int count, const CullingParameters& camera, SceneCullingResults& results);
void ScheduleLocalShadowCasterCulling(int first, int end, SceneCullingResults& results);

// The caster test of one node: casting mode, lightmapped exclusion, layer mask and the layer
// distance of the cull data.
bool ShadowCasterTest(const SceneNode& node, const AABB& bounds, const ShadowCullData& data, uint32_t cullingMask,
                      bool excludeLightmapped);
// Whether bounds can receive shadows: inside the fade sphere (stable fit) or in front of the
// shadow far plane.
bool ShadowReceiverTest(const AABB& bounds, const ShadowCullData& data);
