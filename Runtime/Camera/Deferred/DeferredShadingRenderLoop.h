// The G-buffer path: every opaque object is drawn once with its shader's deferred passes into four
// screen-sized targets together, the lights are drawn into the fourth (the camera target in HDR),
// and outside HDR one full-screen pass turns that lighting target into the camera's image.
#pragma once

#include <vector>

#include "Runtime/Camera/Deferred/DeferredLightingRenderLoop.h"

enum { kBuiltinTargetGBuffer0 = 10 };

// Draws the opaque list (sorted in place); leftovers (no deferred sub-shader) are appended. Without
// a usable shading shader nothing of the list is drawn.
void DeferredShadingRenderLoop(RenderLoop& loop, std::vector<RenderQueueEntry>& opaque,
                               std::vector<RenderQueueEntry>& leftovers, const ActiveLights* lights,
                               DeferredLightingOutput& out);

// The four targets (the camera target as the fourth in HDR, where targets[3] stays null); answers 4.
int RenderGBuffer(RenderLoop& loop, RenderTexture* cameraTarget, const LightLayerStencilMap& layers,
                  std::vector<RenderQueueEntry>& opaque, std::vector<RenderQueueEntry>& leftovers,
                  bool& forwardReceivers, ShadowReceiverBounds& receivers, RenderTexture* targets[4], bool hdr);
void RenderDeferredShadingFinal(RenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* lightingTarget,
                                Velto::Material& material);
