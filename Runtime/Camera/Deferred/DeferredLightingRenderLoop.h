// The light pre-pass path: a base pass writes normals and specular power and stamps a per-object
// stencil value, the light pass gathers every visible light into a light buffer, and a final pass
// draws each object again reading that buffer. Objects whose shader has no pre-pass sub-shader
// come back as leftovers for the forward loop. The targets, values and finish both deferred paths
// share live here too; their common base pass is in DeferredBasePass.h.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Deferred/DeferredBasePass.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class GfxDevice;
class RenderTexture;
struct ActiveLights;
struct RenderSurfaceBase;
struct TransformInfo;

// Opaque order of both deferred paths; the renderer sorting value decides last in the lighting one.
struct DeferredOpaqueLess
{
    bool sortByDistance;
    bool useSortingValue;
    bool operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const;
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
// Camera-sized, linear, point-filtered and created; null when the pool has none.
RenderTexture* CameraSizedTemporary(const RenderLoop& loop, int depthFormat, int colorFormat, uint32_t flags,
                                    const char* name, int readWrite);
void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value);
// "velto_Ambient": the sky ambient, converted to linear in a linear project.
void SetDeferredAmbient(GfxDevice& device);
// Clears the flags' buffers to colour 0, depth 1, stencil 0.
void ClearDeferredTargets(int flags);

// Draws the leftovers of a deferred path through the forward loop (fog off for deferred shading).
void FinishDeferredRenderLoop(RenderLoop& loop, int renderingPath, std::vector<RenderQueueEntry>& leftovers,
                              const DeferredLightingOutput& out);
