// The per-light stage of the deferred lighting path: every visible light is drawn into a
// screen-sized light buffer, local lights as volumes whose covered pixels are first marked in the
// stencil buffer, directional lights and volumes through both clip planes as screen quads.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Deferred/DeferredBasePass.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/RenderStateDescs.h"

class Mesh;
class RenderTexture;
struct ActiveLight;
struct ShaderChannelBindings;
namespace Velto { class Material; }

// The light buffer (a 16 x 16 "Fake Light Buffer" when no light was drawn), or null when there is
// no light material (GraphicsSettings' legacy deferred shader with two passes).
RenderTexture* RenderDeferredLights(RenderLoop& loop, RenderTexture* cameraTarget, int32_t depthTextureHandle,
                                    RenderTexture* normals, const Vector4f& fade, const LightLayerStencilMap& layers,
                                    ShadowReceiverBounds& receivers, bool forwardReceivers);

// How one light is drawn: as a quad or its volume, whether its volume is first marked in the
// stencil buffer, how many stages (two for baked lights), and the states of each draw.
struct DeferredLightDrawPlan
{
    bool asQuad = false;
    bool marked = false;
    int stages = 1;
    StencilStateDesc markStencil;
    int markRef = 0;
    StencilStateDesc stageStencil;
    int stageRef[2] = {};
    DepthStateDesc depth;
    RasterStateDesc raster;
};
DeferredLightDrawPlan PlanDeferredLight(int lightType, int bakeType, bool crossesNear, bool crossesFar,
                                        bool hasVolumeMesh, int layerBits);

// The deferred shading lights, drawn into lightingTarget (null: the camera target) with the
// shading material's pass 0, added in HDR and multiplied otherwise.
void RenderDeferredShadingLights(RenderLoop& loop, Velto::Material& material, RenderTexture* cameraTarget,
                                 RenderTexture* lightingTarget, const Vector4f& fade, const LightLayerStencilMap& layers,
                                 ShadowReceiverBounds& receivers, bool forwardReceivers);

// The three volume meshes (icosahedron, icosphere, pyramid), looked up again once they no
// longer resolve; null when the built-in resources lack one.
Mesh* GetLightVolumeMesh(int which);
void DrawLightQuad(RenderLoop& loop, const ShaderChannelBindings& channels, float x0, float x1, float y0, float y1,
                   float depth);
