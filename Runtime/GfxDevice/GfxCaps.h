// GfxCaps: the one process-wide graphics capabilities record, filled by the device at start-up,
// with the GPU requirement check and the deferred-path decision.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum { kRenderTextureFormatCount = 32 };

struct GfxCaps
{
    GfxCaps();
    void ResetToDefaults();

    std::string rendererName;
    std::string vendorName;
    std::string versionName;
    std::string driverName;
    std::string extensionsName;
    int32_t shaderLevel;
    float videoMemoryMB;
    int32_t maxLights;
    int32_t maxAnisotropy;
    int32_t maxTextureSize;
    int32_t maxCubeMapSize;
    int32_t maxRenderTextureSize;
    int32_t maxRenderTargets;
    int32_t maxTextureUnits;
    bool fixedFunctionSupported;
    bool grabPassSupported;
    int32_t imageEffectLevel;
    bool hasRenderToTexture;
    bool hasRenderTargetStencil;
    bool hasPackedDepthStencil;
    bool hasNativeShadowMaps;
    // Depth-stencil surfaces can be sampled as textures (the deferred paths read scene depth so).
    bool hasDepthStencilTexture;
    // The device collects directional shadows in screen space and draws cascades; no device of
    // this engine does, tests set it.
    bool useForwardScreenSpaceShadows;
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool texture3DSupported;
    bool blendColorFactorsSupported;
    bool separateAlphaBlendSupported;
    bool blendSubtractSupported;
    bool blendMinMaxSupported;
    bool blendLogicOpsSupported;
    bool advancedBlendSupported;
    bool supportsDeferredLighting;
    bool supportsDeferredShading;
    int32_t glesLevel;
    int32_t driverVersionMajor;
    int32_t driverVersionMinor;
    std::vector<const char*> shaderApiNames;
    // Filled by the OpenGL ES device.
    bool hasBlendBarrier;
    bool hasNativeQuads;
    bool hasInstancing;
    bool hasIndirectDraw;
    bool useDynamicVBOForImmediate;
    bool canRunES2Programs;
    bool canRunES3Programs;
    bool canRunES31Programs;
    // The device skins on the GPU (SkinOnGPU with a pose buffer).
    bool hasGPUSkinning;
    // The device runs compute programs (OpenGL ES 3.1 and up).
    bool hasComputeShaders;
    // Driver workarounds: a render target must be cleared before anything is drawn into it
    // (either flag asks). No device of this engine sets them; tests do.
    bool clearBeforeRenderingWorkaround;
    bool clearBeforeRenderingTiledWorkaround;
};

GfxCaps& GetGfxCaps();

// Empty when the device is acceptable; otherwise the reason, for the start-up's failure message.
std::string CheckGpuRequirements(int renderer);
// Physical memory in MiB, 0 when unknown; the shell may set it, otherwise it is read once.
void SetPhysicalMemoryMB(int megabytes);
int GetPhysicalMemoryMB();
void DecideDeferredSupport();
