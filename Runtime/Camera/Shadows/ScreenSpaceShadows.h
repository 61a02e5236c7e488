// Screen-space shadows: on a device that collects them, one full-screen pass reads the camera's
// depth, looks each pixel up in a directional light's shadow map and writes the shadow term into
// "Screenspace ShadowMap", which receivers then sample with "SHADOWS_SCREEN".
#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Light;
class RenderTexture;
class Shader;

// The screen-space texture; the shadow map goes back to the pool (outside stereo).
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const Light& light, RenderTexture* shadowMap, int shadowType);
// The far-plane corners (0,0), (1,0), (1,1), (0,1) in view space, depth positive: the normals of
// the collector's quad.
void GetCollectorQuadNormals(const Camera& camera, Vector3f normals[4]);
// Sub-shader 0, or for soft shadows (when enabled, shader level 30 and up) the one tagged
// "ShadowmapFilter"="PCF_5x5" when it is above 0.
int ChooseCollectorSubShader(const Shader& collector, int shadowType, bool softEnabled, int shaderLevel);
// Forgets the collector material and destroys it (shutdown).
void ReleaseScreenSpaceShadowMaterial();
