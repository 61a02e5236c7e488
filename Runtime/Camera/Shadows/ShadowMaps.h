// Shadow maps: the map of one shadowed light for the camera being drawn (directional cascades in
// one atlas, a spot perspective, a point cube), drawn from the light's culled casters with their
// caster passes; and the receiver-side values the loops publish around it.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class AABB;
class BaseRenderer;
class Camera;
class Light;
class Shader;
namespace Velto { class Material; }
class RenderTexture;
struct ActiveLight;
struct GfxCaps;

// The camera's cull data and what RenderShadowMap writes for the receivers.
struct ShadowCascadeParams
{
    ShadowCullData cullData;
    int32_t cascadeCount = 1;
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    Vector4f splitSpheres[4];
    int32_t resolutionShift = 0;
};

// One caster with at least one part that has a caster pass, and those parts.
struct ShadowCasterPart
{
    int32_t subsetIndex;
    int32_t subShaderIndex;
    Shader* shader;
    Velto::Material* material;
};
struct ShadowCasterInfo
{
    BaseRenderer* renderer;
    const AABB* bounds;
    int32_t firstPart, endPart;
    uint32_t cascadeMask;  // bit i: drawn into cascade i
    float lodFade;
};
// 16 bytes: the sort moves records, so they are kept as small as the counts allow.
struct ShadowCasterSortRecord
{
    uint64_t key;
    int32_t caster, part;
};
// High half: the material's state hash with the two-sided flag on top; low half: the mesh key
// above 14 bits of clip depth (near first).
uint64_t ShadowCasterSortKey(const ShadowCasterInfo& caster, const ShadowCasterPart& part, const Matrix4x4f& cullingWorldToClip);
// The parts of the casters drawn into a cascade, in key order.
void SortShadowCasters(int cascade, const std::vector<ShadowCasterInfo>& casters, const std::vector<ShadowCasterPart>& parts,
                       const Matrix4x4f& cullingWorldToClip, std::vector<ShadowCasterSortRecord>& records);

// Side of the map before the memory fit (the height halves for two cascades).
int CalculateShadowMapSize(int lightType, float pixelWidth, float pixelHeight, const Rectf& screenRect,
                           int resolutionShift, const GfxCaps& caps);
// The map of a side and a cascade count: two cascades side by side on a half-height map, four in
// a square of four.
void GetShadowAtlasLayout(int size, int cascades, int& width, int& height, int& columns, int& rows);
// Halves the map until it takes less than 30% of the free video memory.
void FitShadowMapToMemory(int& width, int& height, int format, bool cube, float videoMemoryMB, int64_t usedBytes);
void CalculateCascadeSplits(int count, float distances[5], float fractions[5], float nearClip, float shadowDistance);

// Null when the light gets no shadows this frame (no receivers, no casters, no usable texture).
RenderTexture* RenderShadowMap(ShadowCascadeParams& params, const ActiveLight& light, const Vector3f& receiverMin,
                               const Vector3f& receiverMax, Matrix4x4f worldToShadow[4]);

bool AreSoftShadowsEnabled();
bool AreShadowsAvailable(bool requireDistance);
// (1 - strength, far / D, z, w) with z·distance + w running from 0 at E - 0.2 D to 1 at E;
// (1 - strength, +infinity, 0, 1) when the fade end is 0.
Vector4f CalculateLightShadowData(const Camera& camera, float strength, float shadowDistance, float fadeEnd);
// (camera position, 1 with a stable-fit fade sphere else 0); both distances are the camera's
// shadow distance.
Vector4f CalculateShadowFadeCenterAndType(const Camera& camera, float& shadowDistance, float& fadeEnd);
void SetCascadedShadowParams(const Matrix4x4f worldToShadow[4], const ShadowCascadeParams& params);
// "_ShadowProjectionParams" and the other names the maps publish.
void InitShadowPropertyNames();

// What receivers of one light read: "_World2Shadow", "_ShadowMapTexture", the light shadow data
// (also as "velto_LightmapFade"), a point light's "_LightPositionRange" and the four half-texel
// "_ShadowOffsets".
void SetupShadowReceiverParams(const Camera& camera, const Light& light, RenderTexture& shadowMap,
                               const Matrix4x4f& worldToShadow, float shadowDistance, float fadeEnd);
