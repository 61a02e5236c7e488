// The rendering half of realtime reflection probes: the hidden probe camera, cube and planar
// renders, and the blend, blur and mip-chain filters drawn with the built-in cube shaders. The
// probe manager reaches them through the hooks InstallReflectionProbeRendering fills.
#pragma once

class Camera;
class RenderTexture;
class Texture;
struct ReflectionProbeInfo;

void InstallReflectionProbeRendering();
// The disabled camera "Reflection Probes Camera", made on first use; null without a device.
Camera* GetReflectionProbeCamera();
// The probe camera goes (engine clean-up and tests).
void DestroyReflectionProbeCamera();

void RenderProbeToCubemap(const ReflectionProbeInfo& probe, RenderTexture& texture, int faceMask);
void RenderProbeFace(const ReflectionProbeInfo& probe, RenderTexture& texture);
bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* destination, float weight);
int ConvolveCubemap(RenderTexture* source, RenderTexture* scratch, int flags, int faceMask, int firstLevel,
                    int lastLevel, bool final);
