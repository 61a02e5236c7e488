// Graphics capabilities defaults, the GPU requirement check and the deferred-path decision.
#include "Runtime/GfxDevice/GfxCaps.h"

#include <sys/sysinfo.h>

#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// A negative value means the size is still unknown. A stored 0 records a failed query, so it is
// not tried again.
int s_PhysicalMemoryMB = -1;
}

GfxCaps::GfxCaps() { ResetToDefaults(); }

// The scalar fields have no initialisers in the struct, so a new field needs a line here both to
// get a defined start value and to be cleared by a later reset.
void GfxCaps::ResetToDefaults()
{
    rendererName.clear();
    vendorName.clear();
    versionName.clear();
    driverName.clear();
    extensionsName.clear();
    shaderLevel = 20;
    videoMemoryMB = 16.0f;
    maxLights = 8;
    maxAnisotropy = 1;
    maxTextureSize = 256;
    maxCubeMapSize = 64;
    maxRenderTextureSize = 128;
    maxRenderTargets = 1;
    maxTextureUnits = 1;
    fixedFunctionSupported = true;
    grabPassSupported = true;
    imageEffectLevel = 0;
    hasRenderToTexture = hasRenderTargetStencil = hasPackedDepthStencil = hasNativeShadowMaps = false;
    hasDepthStencilTexture = false;
    useForwardScreenSpaceShadows = false;
    for (bool& format : supportsRenderTextureFormat)
        format = false;
    // These two formats are the exceptions to the cleared table. Format 1 stays false, so
    // DecideDeferredSupport refuses until the device reports it.
    supportsRenderTextureFormat[7] = true;
    supportsRenderTextureFormat[9] = true;
    texture3DSupported = false;
    blendColorFactorsSupported = separateAlphaBlendSupported = blendSubtractSupported = false;
    blendMinMaxSupported = blendLogicOpsSupported = advancedBlendSupported = false;
    supportsDeferredLighting = supportsDeferredShading = false;
    glesLevel = 0;
    driverVersionMajor = driverVersionMinor = 0;
    shaderApiNames.clear();
    hasBlendBarrier = hasNativeQuads = useDynamicVBOForImmediate = false;
    hasInstancing = hasIndirectDraw = false;
    canRunES2Programs = canRunES3Programs = canRunES31Programs = false;
    hasGPUSkinning = false;
    hasComputeShaders = false;
    clearBeforeRenderingWorkaround = clearBeforeRenderingTiledWorkaround = false;
}

// The record is built on the first call, so its defaults are in place before anyone reads or fills
// it, whatever the order of static initialisation.
GfxCaps& GetGfxCaps()
{
    static GfxCaps s_Caps;
    return s_Caps;
}

std::string CheckGpuRequirements(int renderer)
{
    const GfxCaps& caps = GetGfxCaps();
    if (!IsGfxRendererGLES(renderer))
        return std::string();
    int major = caps.driverVersionMajor, minor = caps.driverVersionMinor;
    // Packs the version into one number, so 3.1 becomes 31 and "v > 31" reads as 3.2 or newer. The
    // order holds while the minor version is a single digit.
    int v = major * 10 + minor;
    const char* gpu = caps.rendererName.c_str();
    if (renderer == kGfxRendererOpenGLCore)
    {
        if (v > 31)
            return std::string();
        return FormatString("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu,
                            major, minor);
    }
    // The same driver can pass one level and fail another: version 3.0 gives 30, which passes
    // level 2 (30 > 29) but fails level 3 (30 > 30 is false). Levels not listed are accepted
    // without a version test.
    switch (caps.glesLevel)
    {
    case 3:
    case 4:
    case 5:
        if (v > 30)
            return std::string();
        return FormatString("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                            gpu, major, minor);
    case 1:
        if (v > 19)
            return std::string();
        return FormatString("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                            gpu, major, minor);
    case 2:
        // Zero is the default for both version fields, so there is no version worth printing and
        // the message leaves it out.
        if (v == 0)
            return FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
        if (v > 29)
            return std::string();
        return FormatString("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                            gpu, major, minor);
    default:
        return std::string();
    }
}

void SetPhysicalMemoryMB(int megabytes) { s_PhysicalMemoryMB = megabytes; }

int GetPhysicalMemoryMB()
{
    if (s_PhysicalMemoryMB < 0)
    {
        struct sysinfo info;
        // The cast widens the product to 64 bits before multiplying, because totalram counts units
        // of mem_unit bytes and may itself be 32 bits wide. For example, 1048576 units of 4096
        // bytes give 4096 MiB.
        s_PhysicalMemoryMB = sysinfo(&info) == 0 ? (int)((uint64_t)info.totalram * info.mem_unit / (1024 * 1024)) : 0;
    }
    return s_PhysicalMemoryMB;
}

// Call this after the device has filled the capabilities; on the defaults, shader level 20 alone
// rules deferred lighting out.
void DecideDeferredSupport()
{
    GfxCaps& caps = GetGfxCaps();
    int memory = GetPhysicalMemoryMB();
    // Unknown memory (0) counts as enough, so a failed query does not disable the path, while a
    // known 449 MiB does.
    caps.supportsDeferredLighting = caps.shaderLevel >= 30 && caps.hasRenderToTexture &&
                                    caps.supportsRenderTextureFormat[1] && caps.hasRenderTargetStencil &&
                                    caps.hasPackedDepthStencil && (memory >= 450 || memory == 0);
    caps.supportsDeferredShading = false;
}
