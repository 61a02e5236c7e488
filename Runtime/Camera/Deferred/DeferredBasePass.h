// The base pass both deferred paths draw first: each opaque object once with its path's passes,
// stamped with a stencil value that tells the light pass which lights reach it; objects without a
// sub-shader for the path are handed back for the forward loop. Also the pieces the light and
// final passes read of it: the layer stencil bits, the bounds of the shadow receivers it drew and
// the built-in target slots the deferred paths publish.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Foundation/Math/Vector3.h"

class GfxDevice;
class LightManager;
struct DeviceStencilState;
struct ForwardDrawStateKey;
namespace Prismor { class SubShader; }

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
// 128 always, +64 without a baked lightmap and not probe-lit, +32 beyond the shadow distance, and
// the layer's stencil bit.
int DeferredObjectStencil(int layerStencilSlot, uint32_t lightmapIndices, bool lightProbeLit, bool beyondShadowDistance);

// World bounds of the drawn shadow receivers; empty is +inf / -inf.
struct ShadowReceiverBounds
{
    Vector3f min = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    void Grow(const Vector3f& boundsMin, const Vector3f& boundsMax);
    bool IsEmpty() const { return min.x > max.x; }
};

// The entry's own sub-shader, else its shader's for the render path (kRenderPathPrePass or
// kRenderPathDeferred); -1 when there is none.
int DeferredPathSubShader(const RenderQueueEntry& entry, int renderPath);
const Prismor::SubShader* DeferredSubShader(const RenderQueueEntry& entry, int index);
ForwardDrawStateKey DeferredBatchKey(const RenderQueueEntry& entry, int subShader);
// An object without a deferred sub-shader is drawn by the forward loop afterwards; a shadow
// receiver among them widens the receiver bounds and marks that forward receivers exist.
void LeaveForForward(const RenderQueueEntry& entry, bool receiver, std::vector<RenderQueueEntry>& leftovers,
                     bool& forwardReceivers, ShadowReceiverBounds& receivers);

// Where the two base passes differ.
struct DeferredBasePassRules
{
    // kRenderPathPrePass or kRenderPathDeferred: which sub-shader an object is drawn with.
    int renderPath;
    // The light mode of the passes drawn.
    int lightMode;
    // The G-buffer pass writes what the objects are lit with at once: their ambient SH, lightmaps
    // and lightmap scale-offsets; it also flushes where a shader refuses batching.
    bool objectValues;
};

// Always passes and replaces, leaving stencil bit 4 to the light pass.
const DeviceStencilState* CreateDeferredBaseStencil(GfxDevice& device);
// Draws the opaque list's base passes into the bound targets between the camera's G-buffer
// events; the list is walked in its order.
void WalkDeferredBasePass(RenderLoop& loop, const DeferredBasePassRules& rules, const DeviceStencilState* stencil,
                          const LightLayerStencilMap& layers, std::vector<RenderQueueEntry>& opaque,
                          std::vector<RenderQueueEntry>& leftovers, bool& forwardReceivers,
                          ShadowReceiverBounds& receivers);
