// Render textures: validation and creation against the device, render targets, setters and the
// memory estimate.
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"

#include <cmath>
#include <cstdint>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Turns a stored description into device surfaces on demand and binds those surfaces as render
// targets. Setters only edit the description and refuse while surfaces exist, so a texture must be
// released before it is reshaped and created again. Create checks and adjusts the description,
// makes the surfaces and registers the texture's handles. SetActive creates its texture if needed,
// then passes through SetActiveSurfaces, which fills a target descriptor, to
// ApplyRenderTargetDesc, which hands it to the device. Awake links each object into one global
// list that ReleaseAll walks, and clean-up or the destructor takes it out.
VELTO_IMPLEMENT_CLASS(RenderTexture)
VELTO_IMPLEMENT_OBJECT_TRANSFER(RenderTexture)

namespace
{
// Bytes per pixel, indexed by RenderTextureFormat; the order must follow that enum. Only the
// memory estimate reads it.
const int kColorBytes[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4};
// Indexed by DepthBufferFormat: none costs nothing, and the 24 bit format is counted as 4 bytes.
const int kDepthBytes[3] = {0, 2, 4};

// Head of an intrusive doubly linked list; the links live in the objects, and new ones are pushed
// at the front.
RenderTexture* s_AllRenderTextures = nullptr;
// A counter and not a flag, so that nested enable and disable pairs work.
int s_TemporarilyEnabled = 0;
// Only the pointer is kept, so the hooks must outlive their use here. It may be null, and so may
// the single callbacks tested below.
const RenderTextureCameraHooks* s_CameraHooks = nullptr;

// Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, but 6 & 5 is 4. Zero
// and negative values answer false.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Used for surfaces and targets, and may be null. Texture identifiers are made and freed through
// GetTextureRealDevice instead.
GfxDevice* Device() { return GetTextureDevice(); }

// Takes a surface's pending actions into the descriptor and resets them on the surface.
void TakeActions(RenderSurfaceBase* surface, int32_t& load, int32_t& store, bool discard)
{
    // A discard overrides whatever load action was pending on the surface; a null surface
    // otherwise gives 0 for both actions.
    load = discard ? 2 : (surface ? surface->loadAction : 0);
    store = surface ? surface->storeAction : 0;
    // The reset makes a pending action count for one binding only; the next binding starts from 0
    // again.
    if (surface)
        surface->loadAction = surface->storeAction = 0;
}
} // namespace

// One shared instance built on the first call. It is returned by reference so the device can write
// its real capabilities over the defaults.
RenderTextureCaps& GetRenderTextureCaps()
{
    static RenderTextureCaps caps;
    return caps;
}

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks* hooks) { s_CameraHooks = hooks; }
const RenderTextureCameraHooks* GetRenderTextureCameraHooks() { return s_CameraHooks; }

RenderTexture::RenderTexture(MemoryLabel label) : Texture(label)
{
    m_TextureSettings.m_WrapMode = 1;
    // The depth identifier is reserved up front, though only CreateSurfaces decides whether a
    // depth surface uses it. Without a device it stays 0, which FreeDepthTextureID treats as
    // nothing to free.
    if (GfxDevice* device = GetTextureRealDevice())
        m_DepthTextureID = device->CreateTextureID();
}

// Can be called repeatedly. m_Linked is needed because a lone list member has two null links, just
// like an object that was never inserted.
void RenderTexture::Unlink()
{
    if (!m_Linked)
        return;
    // No predecessor means this object is the head, so the global pointer has to move on instead.
    if (m_ListPrev)
        m_ListPrev->m_ListNext = m_ListNext;
    else
        s_AllRenderTextures = m_ListNext;
    if (m_ListNext)
        m_ListNext->m_ListPrev = m_ListPrev;
    m_ListPrev = m_ListNext = nullptr;
    m_Linked = false;
}

// After CleanupOnDestroy both calls find nothing to do: m_Linked is false and the identifier is 0.
RenderTexture::~RenderTexture()
{
    // An object freed without its clean-up must not stay in the list nor keep its identifier.
    Unlink();
    FreeDepthTextureID();
}

void RenderTexture::FreeDepthTextureID()
{
    if (m_DepthTextureID == 0)
        return;
    if (GfxDevice* device = GetTextureRealDevice())
        device->FreeTextureID(m_DepthTextureID);
    // Zeroed even when no device is left, so a second call cannot free the identifier twice.
    m_DepthTextureID = 0;
}

// Repairs loaded values by writing the fields directly, as the setters would refuse on a created
// texture. Sizes below 1 become 1, and an anti-aliasing of 0 becomes 1 while 16 becomes 8. A value
// such as 3 passes here and is lowered later by SupportedSampleCount.
void RenderTexture::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (m_Width < 1)
        m_Width = 1;
    if (m_Height < 1)
        m_Height = 1;
    if (m_VolumeDepth < 1)
        m_VolumeDepth = 1;
    m_AntiAliasing = m_AntiAliasing < 1 ? 1 : m_AntiAliasing > 8 ? 8 : m_AntiAliasing;
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    // FitSizeToDevice rejects cube maps whose sides differ, so the width decides for both.
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    // Wrap mode 0 is kept only when both sides are powers of two and, by the next test, the format
    // is not a depth one.
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    // Awake may run more than once on an object; inserting it a second time would link it to
    // itself and make the walk in ReleaseAll endless.
    if (!m_Linked)
    {
        m_ListNext = s_AllRenderTextures;
        if (s_AllRenderTextures)
            s_AllRenderTextures->m_ListPrev = this;
        s_AllRenderTextures = this;
        m_Linked = true;
    }
    UpdateTexelSize();
}

// The order matters: surfaces go first, then the list entry, then the handle lookup, and the
// identifier last.
void RenderTexture::CleanupOnDestroy()
{
    Release();
    Unlink();
    // Must come before FreeDepthTextureID, which zeroes the identifier; afterwards the map entry
    // could no longer be found and would still lead to this object.
    TextureIDMap::Erase(m_DepthTextureID);
    // The device's identifiers go on the main thread, as the colour one does in the base class.
    FreeDepthTextureID();
    Super::CleanupOnDestroy();
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    // The setters can store 0, which must not be divided by; the previous texel size then stays. A
    // width of 256 gives 1/256. With a positive height this also undoes a negative sign left by
    // CorrectVerticalTexelSize.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

// Answers from the requested flag and size, not from the surfaces that Create made.
int RenderTexture::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

bool RenderTexture::IsEnabled()
{
    if (!GetGfxCaps().hasRenderToTexture)
        return false;
    // Missing hooks or a missing callback count as a yes from the build.
    const bool build = !s_CameraHooks || !s_CameraHooks->buildHasRenderTexture || s_CameraHooks->buildHasRenderTexture();
    // Temporary enabling overrides the build's answer, but not the device capability tested first.
    return build || s_TemporarilyEnabled != 0;
}

// Each call with true needs a matching call with false, or the counter stays off zero and keeps
// overriding the build setting.
void RenderTexture::SetTemporarilyEnabled(bool enabled) { s_TemporarilyEnabled += enabled ? 1 : -1; }

namespace
{
// Stored sizes come from outside bytes: the estimate saturates instead of overflowing.
int SaturateToInt(double v) { return v > double(INT32_MAX) ? INT32_MAX : int(v); }
} // namespace

// Colour bytes are scaled by depth slices or cube faces and then by mips; the depth buffer is
// added once, unscaled. For 256 x 256 with 4 byte colour and the 24 bit depth format this is
// 262144 + 262144 = 524288; mips add floor(262144 / 3) = 87381 to it.
int RenderTexture::EstimateMemorySize(int width, int height, int volumeDepth, int dimension, int colorFormat,
                                      int depthFormat, bool mipMap)
{
    const RenderTextureCaps& caps = GetRenderTextureCaps();
    int colorBytes = colorFormat >= 0 && colorFormat < kRTFormatCount ? kColorBytes[colorFormat] : 4;
    // With native depth or shadow formats the depth buffer is the texture itself, so counting
    // colour too would charge for it twice.
    if ((colorFormat == kRTFormatDepth && caps.nativeDepthTextures) ||
        (colorFormat == kRTFormatShadowMap && GetGfxCaps().hasNativeShadowMaps))
        colorBytes = 0;
    // In double: every product of stored ints stays exact up to 2^53 and cannot overflow.
    const double pixels = double(width < 0 ? 0 : width) * double(height < 0 ? 0 : height);
    double size = colorBytes * pixels;
    if (dimension == kTexDim3D)
        size *= volumeDepth < 1 ? 1 : volumeDepth;
    else if (dimension == kTexDimCUBE)
        size *= 6;
    // Each mip level has a quarter of the pixels of the one above, so the whole chain below the
    // top adds about a third.
    if (caps.mipmappedRenderTextures && mipMap)
        size += std::floor(size / 3);
    const int depthBytes = depthFormat >= 0 && depthFormat < 3 ? kDepthBytes[depthFormat] : 0;
    return SaturateToInt(size + depthBytes * pixels);
}

int RenderTexture::GetDataMemorySize() const
{
    // Multiplied in double again, because an estimate that fits an int may overflow once
    // multiplied by up to 8 samples. The factor is the requested count, even when Create settled
    // for fewer.
    return SaturateToInt(
        double(EstimateMemorySize(m_Width, m_Height, m_VolumeDepth, m_Dimension, m_ColorFormat, m_DepthFormat, m_MipMap)) *
        m_AntiAliasing);
}

// A size the device cannot render is halved (to no less than 4) until it can; only power-of-two sizes shrink.
bool RenderTexture::FitSizeToDevice(GfxDevice& device, int id)
{
    // SetWidth and SetHeight store their argument unchecked, so zero and negative sizes are caught
    // here.
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
        return false;
    }
    if (device.IsRenderTargetSizeSupported(m_Width, m_Height))
        return true;
    if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
        return false;
    }
    // The loop below never goes under 4, so with a device limit of 3 or less it would not end.
    if (GetGfxCaps().maxRenderTextureSize <= 3)
    {
        ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", id);
        return false;
    }
    // Both sides shrink together and the result replaces the stored size. With a limit of 4096,
    // 8192 x 2048 becomes 4096 x 1024. A side already under 4 is raised to 4 by the same step.
    while (!device.IsRenderTargetSizeSupported(m_Width, m_Height))
    {
        m_Width = m_Width / 2 < 4 ? 4 : m_Width / 2;
        m_Height = m_Height / 2 < 4 ? 4 : m_Height / 2;
    }
    return true;
}

// Runs after FitSizeToDevice and so judges the final size. The format tested is the stored one,
// before Create replaces a default format by a concrete one.
bool RenderTexture::CheckFormatAndShape(int id) const
{
    const RenderTextureCaps& caps = GetRenderTextureCaps();
    // The range test must come first, since the format indexes the capability array.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRenderTextureFormatCount ||
        !GetGfxCaps().supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", id);
        return false;
    }
    if (!(IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height)) && caps.npotRenderTextures <= 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!caps.renderToCubemap || IsDepthRTFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim3D && (!GetGfxCaps().texture3DSupported || !caps.renderTo3D))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }
    return true;
}

// The anti-aliasing asked for, clamped to 1..8 and lowered to a count both the colour and the depth format take.
int RenderTexture::SupportedSampleCount(int format) const
{
    const RenderTextureCaps& caps = GetRenderTextureCaps();
    // Only plain 2D textures are multisampled; cube and 3D textures get 1 whatever was asked.
    if (!caps.multisampling || m_Dimension != kTexDim2D)
        return 1;
    int samples = m_AntiAliasing < 1 ? 1 : m_AntiAliasing > 8 ? 8 : m_AntiAliasing;
    const uint32_t* colorMasks = m_SRGB ? caps.colorSampleMaskSRGB : caps.colorSampleMask;
    const uint32_t colorMask = format >= 0 && format < kRTFormatCount ? colorMasks[format] : 0;
    // An out-of-range depth format falls back to the mask for no depth buffer.
    const uint32_t depthMask = caps.depthSampleMask[m_DepthFormat >= 0 && m_DepthFormat < 3 ? m_DepthFormat : 0];
    // A count passes when bit (1 << samples) is set in both masks. If they share only the bits for
    // 2 and 4, a request for 8 fails and becomes 4, which passes. Halving stops at 1, so empty
    // masks simply mean no multisampling.
    while (samples >= 2 && !((colorMask & depthMask) & (1u << samples)))
        samples = samples <= 3 ? 1 : samples / 2;
    return samples;
}

// The colour, resolve and depth surfaces over this texture's handles; on a failure none is kept.
bool RenderTexture::CreateSurfaces(GfxDevice& device, int format, int samples, bool mips, bool nativeDepth, int id)
{
    const RenderTextureCaps& caps = GetRenderTextureCaps();
    TextureID colorTex = 0, resolvedTex = 0, depthTex = 0;
    m_DepthSurfaceIsTexture = false;
    // In this mode the depth surface takes the main identifier, so sampling the texture reads
    // depth; the colour surface gets no handle.
    if (nativeDepth)
        depthTex = samples == 1 ? GetTextureID() : 0;
    else
    {
        // The main identifier goes to the surface that shaders can sample. A multisampled surface
        // that the device does not resolve itself cannot be that one, so the handle moves to the
        // single-sample resolve surface.
        if (samples == 1 || caps.implicitResolve)
            colorTex = GetTextureID();
        else
            resolvedTex = GetTextureID();
        // Depth becomes a second sampleable texture under its own identifier only here;
        // FinishCreate and ApplySettings follow the flag set below.
        if (samples == 1 && m_Dimension == kTexDim2D && m_DepthFormat != kDepthFormatNone &&
            caps.sampleableDepthSurfaces)
        {
            depthTex = m_DepthTextureID;
            m_DepthSurfaceIsTexture = true;
        }
    }
    uint32_t colorFlags = (mips ? 2u : 0u) | (m_SRGB ? 4u : 0u) | (nativeDepth ? 64u : 0u) | (m_GenerateMips ? 128u : 0u);
    m_ColorSurface = device.CreateRenderColorSurface(colorTex, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                                     format, colorFlags);
    if (samples >= 2 && !caps.implicitResolve)
        m_ResolvedColorSurface = device.CreateRenderColorSurface(resolvedTex, m_Width, m_Height, 1, m_VolumeDepth,
                                                                 m_Dimension, format, colorFlags | 512u);
    // A depth surface is requested even for kDepthFormatNone, because success below needs both a
    // colour and a depth surface. Bit 64 marks that case.
    uint32_t depthFlags = (m_ColorFormat == kRTFormatShadowMap ? 8u : 0u) | (m_DepthResolveTarget ? 32u : 0u) |
                          (depthTex == 0 && m_DepthFormat == kDepthFormatNone ? 64u : 0u);
    m_DepthSurface = device.CreateRenderDepthSurface(depthTex, m_Width, m_Height, samples, m_Dimension, m_DepthFormat,
                                                     depthFlags);
    if (m_ColorSurface && m_DepthSurface)
        return true;
    ErrorStringObject("RenderTexture.Create failed", id);
    ReleaseSurfaces();
    if (m_ColorSurface)
        device.DestroyRenderSurface(m_ColorSurface);
    if (m_ResolvedColorSurface)
        device.DestroyRenderSurface(m_ResolvedColorSurface);
    if (m_DepthSurface)
        device.DestroyRenderSurface(m_DepthSurface);
    m_MemorySize = 0;
    return false;
}

// A created texture is found by its handles, named on the device and given its settings.
void RenderTexture::FinishCreate(GfxDevice& device)
{
    m_MemorySize = GetDataMemorySize();
    TextureIDMap::Insert(GetTextureID(), this);
    // The depth identifier is registered only when a surface stands behind it.
    if (m_DepthSurfaceIsTexture)
        TextureIDMap::Insert(m_DepthTextureID, this);
    if (m_CreatedFromScript)
    {
        device.SetRenderSurfaceOption(m_ColorSurface, 2, -4);
        device.SetRenderSurfaceOption(m_DepthSurface, 2, -4);
    }
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    ApplySettings();
    // Needed again because FitSizeToDevice may have changed the stored size without touching the
    // texel size.
    UpdateTexelSize();
}

// Can be called before every use: an existing texture returns true at once. A false means
// rendering is disabled, the device is missing, or a step failed; the steps log their own errors.
bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    if (IsCreated())
        return true;
    GfxDevice* device = Device();
    if (!device)
        return false;
    ReleaseSurfaces();
    const int id = GetInstanceID();
    // Fitting goes first, as the shape checks have to see the size that will really be used.
    if (!FitSizeToDevice(*device, id) || !CheckFormatAndShape(id))
        return false;
    const RenderTextureCaps& caps = GetRenderTextureCaps();
    const bool nativeDepth = (m_ColorFormat == kRTFormatShadowMap && GetGfxCaps().hasNativeShadowMaps) ||
                             (m_ColorFormat == kRTFormatDepth && caps.nativeDepthTextures);
    // The depth buffer is the texture in this mode, so without one there would be nothing to
    // render into or sample. The stored format is changed, and the estimate in FinishCreate counts
    // it.
    if (nativeDepth && m_DepthFormat == kDepthFormatNone)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            id);
        m_DepthFormat = kDepthFormat16;
    }
    // The concrete format is kept in a local only, so the description still says default and is
    // resolved anew at the next creation.
    int format = m_ColorFormat;
    if (format == kRTFormatDefaultHDR)
        format = device->GetDefaultHDRRTFormat();
    else if (format == kRTFormatDefault)
        format = device->GetDefaultRTFormat();
    // Needs the concrete format, which indexes the colour masks, and the depth format after the
    // correction above.
    const int samples = SupportedSampleCount(format);
    // Multisampled surfaces carry no mip chain.
    const bool mips = m_MipMap && caps.mipmappedRenderTextures && IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height) &&
                      samples < 2;
    if (!CreateSurfaces(*device, format, samples, mips, nativeDepth, id))
        return false;
    FinishCreate(*device);
    return true;
}

// Drops the surfaces but keeps the description and the texture identifiers, so Create can build
// them again.
void RenderTexture::ReleaseSurfaces()
{
    if (!IsCreated())
        return;
    m_MemorySize = 0;
    if (GfxDevice* device = Device())
    {
        if (m_ColorSurface)
            device->DestroyRenderSurface(m_ColorSurface);
        if (m_ResolvedColorSurface)
            device->DestroyRenderSurface(m_ResolvedColorSurface);
        if (m_DepthSurface)
            device->DestroyRenderSurface(m_DepthSurface);
    }
    // Cleared even without a device. IsCreated then turns false, which opens the setters again.
    m_ColorSurface = m_ResolvedColorSurface = m_DepthSurface = nullptr;
}

void RenderTexture::Release()
{
    GfxDevice* device = Device();
    // An active texture is detached before its surfaces go, so the device does not keep reporting
    // it as active.
    if (device && device->GetActiveRenderTexture() == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        device->SetActiveRenderTexture(nullptr);
    }
    ReleaseSurfaces();
}

void RenderTexture::ApplySettings()
{
    const RenderTextureCaps& caps = GetRenderTextureCaps();
    // Without half-float filtering these formats are forced to filter mode 0. This and the aniso
    // change below overwrite the stored settings, so the user's values do not come back later.
    if (IsPointFilterRTFormat(m_ColorFormat) && !caps.halfFloatFiltering)
        m_TextureSettings.m_FilterMode = 0;
    if (IsDepthRTFormat(m_ColorFormat) || m_DepthSurfaceIsTexture)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.Apply(GetTextureID(), m_Dimension, m_MipMap, GetActiveTextureColorSpace());
    // The depth texture shares the settings but is applied without mips and with colour space 0.
    if (m_DepthSurfaceIsTexture)
        m_TextureSettings.Apply(m_DepthTextureID, m_Dimension, false, 0);
    NotifyMipBiasChanged();
}

void RenderTexture::DiscardContents(bool discardColor, bool discardDepth)
{
    GfxDevice* device = Device();
    if (!device || !IsCreated())
        return;
    if (discardColor)
    {
        // Both colour surfaces are discarded, as a multisampled texture holds its picture in each
        // of them.
        if (m_ColorSurface)
            device->DiscardContents(m_ColorSurface);
        if (m_ResolvedColorSurface)
            device->DiscardContents(m_ResolvedColorSurface);
    }
    if (discardDepth && m_DepthSurface)
        device->DiscardContents(m_DepthSurface);
}

void RenderTexture::MarkRestoreExpected()
{
    if (GfxDevice* device = Device())
    {
        device->ClearSurfaceRenderedFlag(m_ColorSurface);
        device->ClearSurfaceRenderedFlag(m_DepthSurface);
        device->ClearSurfaceRenderedFlag(m_ResolvedColorSurface);
    }
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!Create())
        return;
    // With anti-aliasing the copy goes to the resolve surface, the one that is sampled; if there
    // is none, the call ends below without copying.
    RenderSurfaceBase* target = m_AntiAliasing > 1 ? m_ResolvedColorSurface : m_ColorSurface;
    GfxDevice* device = Device();
    if (!target || !device)
        return;
    // A negative origin is cut off and the extent shrinks with it: x = -10 with width 100 becomes
    // x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    if (width > m_Width)
        width = m_Width;
    if (height > m_Height)
        height = m_Height;
    device->GrabIntoRenderTexture(target, m_DepthSurface, x, y, width, height);
    device->GetFrameStats().renderTargetChanges += 1;
}

void RenderTexture::SetGlobalProperty(FastPropertyName name)
{
    Prismor::PropertySheet* global = GetGlobalShaderState().globalProperties;
    if (global == nullptr)
        return;
    if (Prismor::TexEnv* env = global->SetTexture(name, this))
    {
        env->SetScale(1.0f, 1.0f);
        env->SetOffset(0.0f, 0.0f);
    }
}

void RenderTexture::CorrectVerticalTexelSize(bool positive)
{
    GfxDevice* device = Device();
    if (!device || device->UsesOpenGLDepthRange())
        return;
    // The absolute value makes the result depend only on the argument, so repeated calls do not
    // flip the sign back and forth. Devices using the OpenGL convention returned above and keep
    // their value.
    const float y = std::fabs(GetTexelSizeY());
    SetTexelSize(GetTexelSizeX(), positive ? y : -y);
}

// Returns true when the caller must stop. Changing the description under live surfaces would make
// it disagree with what the device holds.
bool RenderTexture::RefuseWhenCreated(const char* message)
{
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Can't resize already created RenderTexture"))
        return;
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Can't resize already created RenderTexture"))
        return;
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // An unchanged value is accepted before the created test, so repeating the current setting on
    // a live texture is no error. SetDimension, SetMipMap and SetGenerateMips do the same, while
    // the size, format and sRGB setters refuse even then.
    if (samples == m_AntiAliasing)
        return;
    if (samples < 1 || samples > 8 || !IsPowerOfTwo(samples))
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (RefuseWhenCreated("Can't change depth format of already created RenderTexture"))
        return;
    // The unsigned cast lets one comparison reject negatives too, as -1 turns into 4294967295.
    if (uint32_t(format) > 2)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (RefuseWhenCreated("Can't change color format of already created RenderTexture"))
        return;
    if (uint32_t(format) >= kRTFormatCount)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    // The default is replaced by the device's format at once. Without a device it stays stored and
    // Create resolves it; the HDR default is left to Create in either case.
    if (format == kRTFormatDefault)
        if (GfxDevice* device = Device())
            format = device->GetDefaultRTFormat();
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Dimension)
        return;
    if (RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    // Whether the device can do cube or 3D targets is only tested in Create.
    m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // On a device without mipmapped render textures a request for mips counts as false, so it
    // passes silently when mips are already off.
    const bool value = mipMap && GetRenderTextureCaps().mipmappedRenderTextures;
    if (value == m_MipMap)
        return;
    if (RefuseWhenCreated("Setting mipmap mode of already render texture is not supported!"))
        return;
    m_MipMap = value;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips)
        return;
    if (RefuseWhenCreated("Can't change mipmap generation of already created RenderTexture"))
        return;
    // Manual mip generation is refused for a mipmapped texture with a depth buffer. The test sees
    // the values at this moment, so mips and depth format should be set before this call.
    if (m_MipMap && m_DepthFormat != kDepthFormatNone && !generate)
    {
        WarningStringObject("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                            GetInstanceID());
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (RefuseWhenCreated("Can't change sRGB mode of already created RenderTexture"))
        return;
    GfxDevice* device = Device();
    const int hdr = device ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    // sRGB holds only in linear colour space and not for the HDR format. The colour format is read
    // now, so it has to be set first.
    m_SRGB = sRGB && GetActiveColorSpace() == kLinearColorSpace && m_ColorFormat != hdr;
}

// Gives null for a null texture, when render textures are disabled or when creation fails, so
// callers need a single test.
RenderTexture* RenderTexture::EnsureCreated(RenderTexture* rt)
{
    if (!rt || !IsEnabled())
        return nullptr;
    rt->Create();
    return rt->IsCreated() ? rt : nullptr;
}

RenderTexture* RenderTexture::GetActive()
{
    GfxDevice* device = Device();
    return device ? device->GetActiveRenderTexture() : nullptr;
}

// A null texture, or one that cannot be created, selects the back buffer instead. A true result
// therefore does not prove that rt itself is bound; GetActive tells.
bool RenderTexture::SetActive(RenderTexture* rt, int mipLevel, int cubeFace, uint32_t flags)
{
    GfxDevice* device = Device();
    if (!device)
        return false;
    RenderTexture* created = EnsureCreated(rt);
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    if (created)
    {
        color = created->m_ColorSurface;
        depth = created->m_DepthSurface;
        // Without mips there is only level 0, so any other request is dropped.
        if (!created->m_MipMap)
            mipLevel = 0;
    }
    else
    {
        // A 3D texture that could not be created still refuses below.
        if (rt && rt->m_Dimension == kTexDim3D)
            return false;
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    // Passes the created texture and not rt, so the active texture becomes null whenever the back
    // buffer was chosen.
    return SetActiveSurfaces(1, &color, depth, created, mipLevel, cubeFace, flags);
}

bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceBase** colors, RenderSurfaceBase* depth,
                                      RenderTexture* rt, int mipLevel, int cubeFace, uint32_t flags)
{
    GfxDevice* device = Device();
    if (!device)
        return false;
    RenderTargetDesc desc;
    const bool enabled = IsEnabled();
    // With render textures disabled, the back buffer is the only target and the surfaces passed in
    // are ignored.
    if (!enabled)
        count = 1;
    if (count < 1)
        count = 1;
    if (count > kMaxSupportedRenderTargets)
        count = kMaxSupportedRenderTargets;
    for (int i = 0; i < count; ++i)
    {
        // A null array or a null entry also falls back to the back buffer.
        RenderSurfaceBase* s = colors && colors[i] && enabled ? colors[i] : device->GetBackBufferColorSurface();
        desc.color[i] = s;
        TakeActions(s, desc.colorLoadAction[i], desc.colorStoreAction[i], (flags & 4) != 0);
    }
    desc.colorCount = count;
    desc.depth = depth && enabled ? depth : device->GetBackBufferDepthSurface();
    TakeActions(desc.depth, desc.depthLoadAction, desc.depthStoreAction, (flags & 8) != 0);
    desc.cubemapFace = cubeFace;
    // The back buffer has only level 0. Otherwise the first target sets the limit: a chain of 9
    // levels allows 0 to 8, and a request for 12 becomes 8.
    int maxMip = 0;
    if (desc.color[0] && !desc.color[0]->backBuffer)
        maxMip = CalculateMipMapCount(desc.color[0]->width, desc.color[0]->height, 1) - 1;
    desc.mipLevel = mipLevel < 0 ? 0 : mipLevel > maxMip ? maxMip : mipLevel;
    // Caller bits are renumbered for the device: 4 (discard colour) becomes 1, 8 (discard depth)
    // becomes 2 and 2 becomes 8. Flags of 12 give 3. Bit 1 is not passed on; it concerns the
    // viewport below.
    desc.flags = ((flags & 4) ? 1u : 0u) | ((flags & 8) ? 2u : 0u) | ((flags & 2) ? 8u : 0u);
    return ApplyRenderTargetDesc(rt, desc, flags);
}

bool RenderTexture::ApplyRenderTargetDesc(RenderTexture* rt, const RenderTargetDesc& desc, uint32_t flags)
{
    GfxDevice* device = Device();
    if (!device || (rt && rt->m_Dimension == kTexDim3D))
        return false;
    // Read before the switch, since SetActiveRenderTexture below replaces it.
    RenderTexture* previous = device->GetActiveRenderTexture();
    // The outgoing multisampled picture is resolved while it is still bound, or samplers would
    // read a stale resolve surface. This happens when the first colour target changes or when
    // depth is discarded.
    if ((device->GetActiveRenderColorSurface(0) != desc.color[0] || (desc.flags & 2)) && previous &&
        previous->m_AntiAliasing >= 2 && previous->m_ResolvedColorSurface)
        device->ResolveColorSurface(previous->m_ColorSurface, previous->m_ResolvedColorSurface);
    device->SetRenderTargets(desc);
    device->SetActiveRenderTexture(rt);
    const bool backBuffer = !desc.color[0] || desc.color[0]->backBuffer;
    // Bit 1 lets the caller keep the present viewport.
    if (!(flags & 1))
    {
        RectInt viewport;
        if (backBuffer)
        {
            const RenderTextureCameraHooks* hooks = s_CameraHooks;
            // For the back buffer the current camera's rectangle wins, then the window's, and
            // without hooks the device's viewport is set again unchanged.
            if (!(hooks && hooks->getCurrentCameraRect && hooks->getCurrentCameraRect(viewport)))
                viewport = hooks && hooks->getWindowRect ? hooks->getWindowRect() : device->GetViewport();
        }
        else
        {
            // The viewport covers the chosen mip level: width 1024 at level 3 gives 1024 >> 3 =
            // 128.
            viewport.width = desc.color[0]->width >> desc.mipLevel;
            viewport.height = desc.color[0]->height >> desc.mipLevel;
        }
        device->SetViewport(viewport);
    }
    // Devices with top-left texture origins draw render textures upside down.
    device->SetInvertProjectionMatrix(!backBuffer && !device->UsesOpenGLDepthRange());
    return true;
}

void RenderTexture::ReleaseAll()
{
    // Switching to the back buffer first keeps Release from reporting an active texture, and lets
    // a multisampled one be resolved.
    SetActive(nullptr);
    // Release leaves the list links alone, so the walk can go on from the same object. The
    // textures stay listed and can be created again.
    for (RenderTexture* rt = s_AllRenderTextures; rt; rt = rt->m_ListNext)
        rt->Release();
}

void RegisterClass_RenderTexture()
{
    Object::RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, nullptr, nullptr, nullptr);
}
