// One camera's render loop: the visible renderers turned into render queue entries (one per
// renderer and material slot, split at queue 2500), the opaque part drawn by the camera's path,
// the skybox, then the transparent part; and the per-object shader values every loop sets between
// draws.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"

class BaseRenderer;
class BatchRenderer;
class Camera;
class GfxDevice;
class RenderTexture;
class Shader;
class ShadowMapCache;
struct CameraCullingResults;
struct TransformInfo;
namespace Velto { class Material; }

// The last queue of the opaque list.
enum { kOpaqueQueueEnd = 2500 };
enum { kSubShaderNotChosen = 0x7FFF, kSubShaderMirrorBit = 0x8000 };
enum { kBuiltinRenderTargetCount = 15 };

// RenderQueueEntry::rendererFlags bits.
enum : uint8_t
{
    kRenderEntryCanJoinDynamicBatch = 1,
    kRenderEntryUsesReflectionProbes = 2,
    kRenderEntryHasInstanceValues = 4,
};

struct RenderQueueEntry
{
    Velto::Material* material = nullptr;
    // The replacement shader when one is in use, else the material's.
    Shader* shader = nullptr;
    BaseRenderer* renderer = nullptr;
    // World matrix, bounds and transform type of the visible renderer.
    const TransformInfo* transform = nullptr;
    float lodFade = 0.0f;
    // Position of the renderer among the visible renderers (its slice of per-object lists).
    int32_t visibleIndex = 0;
    int16_t queue = 2000;
    uint16_t subsetIndex = 0;
    // Bits 0-14 the sub-shader (kSubShaderNotChosen until a loop picks one), bit 15 odd negative scale.
    uint16_t subShaderAndMirror = kSubShaderNotChosen;
    uint16_t materialSlot = 0;
    uint16_t rendererSortingValue = 0;
    // Baked index in the low half, realtime in the high half; 0xFFFE and 0xFFFF mean none.
    uint32_t lightmapIndices = 0xFFFFFFFFu;
    int32_t staticBatchKey = 0;
    // Larger is nearer the camera.
    float sortDistance = 0.0f;
    // Positive in front of the camera.
    float viewDepth = 0.0f;
    uint32_t sortingLayerKey = 0x80008000u;
    // Read from the renderer when the entry is built, so the pass walk and the batch renderer need
    // not reach the renderer again: its property block's hash (0 without one), its kind, the
    // kRenderEntry flags and the values its multi-instance draw reads.
    uint32_t propertyBlockHash = 0;
    uint8_t rendererType = 0;
    uint8_t rendererFlags = 0;
    RenderInstanceValues instanceValues;

    int GetSubShaderIndex() const
    {
        const int s = subShaderAndMirror & kSubShaderNotChosen;
        return s == kSubShaderNotChosen ? -1 : s;
    }
    void SetSubShaderIndex(int index)
    {
        subShaderAndMirror = uint16_t((subShaderAndMirror & kSubShaderMirrorBit) | (uint16_t(index) & kSubShaderNotChosen));
    }
    bool IsMirrored() const { return (subShaderAndMirror & kSubShaderMirrorBit) != 0; }
};

// Per camera, reused every frame; the lists keep their storage.
struct RenderLoop
{
    Camera* camera = nullptr;
    CameraCullingResults* cullingResults = nullptr;
    ShadowMapCache* shadowMapCache = nullptr;
    Matrix4x4f worldToCamera;
    Rectf pixelRect;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    // The camera's: 0 default (orthographic cameras sort by view depth), 1 perspective, 2 orthographic.
    int transparencySortMode = 0;
    // The camera's: 0 default (front to back except on PowerVR), 1 front to back, 2 no distance sort.
    int opaqueSortMode = 0;
    bool sortByViewDepth = false;
    bool skipCustomRenderables = false;
    bool replacementInUse = false;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    int32_t queueFirst = 0;
    int32_t queueEnd = kOpaqueQueueEnd + 1;
    std::vector<RenderQueueEntry> opaque;
    std::vector<RenderQueueEntry> transparent;
    RenderTexture* builtinTargets[kBuiltinRenderTargetCount] = {};
};

// Camera values into the loop, both flags set, lists emptied, built-in targets cleared.
void PrepareRenderLoop(RenderLoop& loop, Camera& camera, bool skipCustomRenderables, Shader* replacementShader,
                       int32_t replacementTag);

// Built-in targets published for command buffers; index 1 reads as the active render texture.
void SetBuiltinRenderTarget(RenderLoop& loop, int index, RenderTexture* texture);
RenderTexture* GetBuiltinRenderTarget(const RenderLoop& loop, int index);
// Every stored target back to the temporary pool (the camera's clean-up).
void ReleaseBuiltinRenderTargets(RenderLoop& loop);

// Appends one entry per visible renderer and material slot of the culling results.
void BuildRenderQueues(RenderLoop& loop, const CameraCullingResults& results);

// Draws the camera's scene with the results' replacement shader and tag. renderingPath: 0 vertex-lit,
// 1 forward, 2 deferred lighting, 3 deferred shading; the paths not built here draw through the
// forward loop.
void DoRenderLoop(RenderLoop& loop, int renderingPath, CameraCullingResults& results,
                  ShadowMapCache* shadowMapCache, bool skipCustomRenderables);
// Shorthand for Camera::Render: a loop of its own per nesting depth, the culling parameters' path.
void DoRenderLoop(Camera& camera, CameraCullingResults& results);
// The loop the shorthand uses at the current depth (the last one drawn at depth 0 afterwards).
RenderLoop& GetCurrentRenderLoop();

// The clear mask the camera's clear flags ask for (bit 0 colour, 1 depth, 2 stencil).
int CameraClearMask(int clearFlags, bool colorOnly);

// Per-object shader values. The SH, probe and lightmap setters go through the batch renderer,
// which closes its queue before a value changes.
void SetObjectLODFade(GfxDevice& device, float fade);

// "velto_SHAr" ... "velto_SHC"; created with both blocks cleared and the zero block sent.
class SphericalHarmonicsState
{
public:
    explicit SphericalHarmonicsState(BatchRenderer& batch);
    // Sends only when the coefficients differ from those set.
    void Set(const SphericalHarmonicsL2& sh);
    const SphericalHarmonicsL2& GetCurrent() const { return m_Current; }
    // SHAc = (s3, s1, s2, s0 - s6), SHBc = (s4, s5, 3 s6, s7), SHC = (s8 of r, g, b, 1).
    static void Pack(const SphericalHarmonicsL2& sh, float out[7][4]);

private:
    void Send();
    BatchRenderer& m_Batch;
    SphericalHarmonicsL2 m_Current;
};

// "velto_SpecCube0/1" and their HDR, box and probe-position vectors.
class ReflectionProbeState
{
public:
    explicit ReflectionProbeState(BatchRenderer& batch);
    void Set(const ReflectionProbeData& data);

private:
    void Send();
    BatchRenderer& m_Batch;
    ReflectionProbeData m_Current;
};

// "velto_LightmapST" and "velto_DynamicLightmapST".
class LightmapScaleOffsetState
{
public:
    explicit LightmapScaleOffsetState(BatchRenderer& batch);
    void Set(const BaseRenderer& renderer, bool forceIdentity);
    // The same with the renderer's lightmap indices already known (baked low, realtime high half):
    // the renderer is read only when its own scale-offsets are sent.
    void Set(uint32_t lightmapIndices, const BaseRenderer& renderer, bool forceIdentity);
    bool IsIdentitySet() const { return m_IdentitySet; }

private:
    BatchRenderer& m_Batch;
    bool m_IdentitySet = false;
};

bool operator==(const ReflectionProbeData& a, const ReflectionProbeData& b);
inline bool operator!=(const ReflectionProbeData& a, const ReflectionProbeData& b) { return !(a == b); }
