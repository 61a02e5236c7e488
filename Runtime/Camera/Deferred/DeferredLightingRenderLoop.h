// The light pre-pass path: a base pass writes normals and specular power and stamps a per-object
// stencil value, the light pass gathers every visible light into a light buffer, and a final pass
// draws each object again reading that buffer. Objects whose shader has no pre-pass sub-shader
// come back as leftovers for the forward loop. The pieces both deferred paths share live here too.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class LightManager;
class RenderTexture;
struct ActiveLights;
struct RenderSurfaceBase;
struct TransformInfo;

// Built-in target slots the deferred paths publish.
enum
{
    kBuiltinTargetDepthNormals = 4,
    kBuiltinTargetDeferredDepth = 5,
    kBuiltinTargetBasePassDepth = 6,
    kBuiltinTargetNormalsSpec = 7,
    kBuiltinTargetLightBuffer = 8,
};

// Up to four layers that some light does not light get a stencil bit each (3, 2, 1, 0 in layer
// order); later ones get none and are lit by every light.
struct LightLayerStencilMap
{
    uint32_t mask = 0;
    int32_t slots[32];
    int32_t count = 0;

    explicit LightLayerStencilMap(uint32_t layerMask = 0);
    // Stencil bits of the layers this light's culling mask leaves out.
    int GetLightStencilBits(uint32_t lightCullingMask) const;
};

// The layers at least one light (with a non-zero culling mask) does not light.
uint32_t CollectLightExcludedLayers(const LightManager& lights);

// Wholly beyond the shadow distance: its view depth and the near side of its bounds along the
// view direction (row 2 of the world-to-camera matrix).
bool IsBeyondShadowDistance(float viewDepth, const Vector3f& extents, const Vector3f& viewRow, float shadowDistance);
bool IsLightProbeLitRenderer(const BaseRenderer& renderer);
// 128 always, +64 without a baked lightmap and not probe-lit, +32 beyond the shadow distance, and
// the layer's stencil bit.
int DeferredObjectStencil(int layerStencilSlot, uint32_t lightmapIndices, bool lightProbeLit, bool beyondShadowDistance);

// Opaque order of both deferred paths; the renderer sorting value decides last in the lighting one.
struct DeferredOpaqueLess
{
    bool sortByDistance;
    bool useSortingValue;
    bool operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const;
};

// World bounds of the drawn shadow receivers; empty is +inf / -inf.
struct ShadowReceiverBounds
{
    Vector3f min = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    void Grow(const Vector3f& boundsMin, const Vector3f& boundsMax);
    bool IsEmpty() const { return min.x > max.x; }
};

struct DeferredLightingOutput
{
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthTextureProduced = false;
};

// Draws the opaque list (sorted in place); leftovers (no pre-pass sub-shader) are appended.
void DeferredLightingRenderLoop(RenderLoop& loop, std::vector<RenderQueueEntry>& opaque,
                                std::vector<RenderQueueEntry>& leftovers, const ActiveLights* lights,
                                DeferredLightingOutput& out);

// The pieces the loop runs, in its order.
RenderTexture* RenderPrePassBase(RenderLoop& loop, RenderTexture* cameraTarget, const LightLayerStencilMap& layers,
                                 std::vector<RenderQueueEntry>& opaque, std::vector<RenderQueueEntry>& leftovers,
                                 bool& forwardReceivers, ShadowReceiverBounds& receivers);
void ResolveDeferredDepth(RenderLoop& loop, RenderTexture* cameraTarget, DeferredLightingOutput& out,
                          int32_t& depthHandle);
RenderTexture* RenderBasePassDepth(RenderLoop& loop, const std::vector<RenderQueueEntry>& opaque);
void RenderForwardObjectsDepth(RenderLoop& loop, const std::vector<RenderQueueEntry>& leftovers,
                               RenderSurfaceBase* color, RenderSurfaceBase* depth, bool allObjects);
RenderTexture* CombineDepthNormals(RenderLoop& loop);
// Objects the deferred path drew forward (its leftovers, then the transparent list) join the depth
// textures it produced: the depth pass unless skipped or the camera wants no depth texture, the
// depth-normals replacement pass when the camera wants that texture.
void AddQueueToDepthTextures(RenderLoop& loop, const DeferredLightingOutput& out,
                             const std::vector<RenderQueueEntry>& list, bool skipDepth, bool fromFinish);
void RenderPrePassFinal(RenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* lightBuffer,
                        std::vector<RenderQueueEntry>& opaque, bool hdr);

// Helpers both deferred loops use.
struct ForwardDrawStateKey;
namespace Prismor { class SubShader; }
class GfxDevice;
ForwardDrawStateKey DeferredBatchKey(const RenderQueueEntry& entry, int subShader);
const Prismor::SubShader* DeferredSubShader(const RenderQueueEntry& entry, int index);
// An object without a deferred sub-shader is drawn by the forward loop afterwards; a shadow
// receiver among them widens the receiver bounds and marks that forward receivers exist.
void LeaveForForward(const RenderQueueEntry& entry, bool receiver, std::vector<RenderQueueEntry>& leftovers,
                     bool& forwardReceivers, ShadowReceiverBounds& receivers);
// Camera-sized, linear, point-filtered and created; null when the pool has none.
RenderTexture* CameraSizedTemporary(const RenderLoop& loop, int depthFormat, int colorFormat, uint32_t flags,
                                    const char* name, int readWrite);
void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value);
// "velto_Ambient": the sky ambient, converted to linear in a linear project.
void SetDeferredAmbient(GfxDevice& device);
bool DeferredBeyondShadowDistance(const RenderLoop& loop, const RenderQueueEntry& entry);
// Clears the flags' buffers to colour 0, depth 1, stencil 0.
void ClearDeferredTargets(int flags);

// Draws the leftovers of a deferred path through the forward loop (fog off for deferred shading).
void FinishDeferredRenderLoop(RenderLoop& loop, int renderingPath, std::vector<RenderQueueEntry>& leftovers,
                              const DeferredLightingOutput& out);
