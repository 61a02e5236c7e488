// Script API bindings of VeltoEngine.Texture, Texture2D, Texture3D and RenderTexture.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Platform/Managed/ManagedObjects.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/ScriptMath/Color.h"

namespace
{
// Script colour arrays are read and written in place as ColorRGBA, without conversion per element.
// A difference in size would shift every element after the first.
static_assert(sizeof(VeltoEngine::Color) == sizeof(ColorRGBA), "script colours are the engine's colours");

// Serves the calls common to all texture kinds; those that need one kind fetch the wrapper's
// native object as that class instead.
Texture& SelfTexture(ScriptingObjectPtr self) { return ScriptingObjectToNative<Texture>(self); }

// Pixel access needs the readable flag; its lack is the one error a script must catch.
Texture2D& ReadableTexture(ScriptingObjectPtr self)
{
    // The object is resolved first because the message needs its name. Callers can use the
    // returned reference without testing the flag again.
    Texture2D& texture = ScriptingObjectToNative<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseEngineException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                             "make the texture readable in the Texture Import Settings.",
                             texture.GetName());
    return texture;
}

// Copies count colours into a new script array. GetPixels passes null with a count of 0 to get an
// empty array.
ScriptingArrayPtr NewColorArray(const ColorRGBA* colors, uint64_t count)
{
    return MakeScriptingValueArray(colors, count, int32_t(sizeof(ColorRGBA)), ManagedClassOf<VeltoEngine::Color>());
}

// Gives direct access to the script array's own elements, not a copy, so the pointer is good only
// while the array lives. The count is written in every case; a null array and an empty one both
// give 0 and a null pointer, which avoids taking the address of an element that does not exist.
const ColorRGBA* ColorsOf(ScriptingArrayPtr array, uint64_t& count)
{
    count = array ? ManagedArrayGetLength(array) : 0;
    return count ? static_cast<const ColorRGBA*>(ManagedArrayElementAddress(array, 0, int32_t(sizeof(ColorRGBA)))) : nullptr;
}

// Texture

int32_t GetWidth(ScriptingObjectPtr texture) { return SelfTexture(texture).GetDataWidth(); }
// Texture sizes come from the data size, while the RenderTexture calls further down use GetWidth
// and GetHeight of their own class.
int32_t GetHeight(ScriptingObjectPtr texture) { return SelfTexture(texture).GetDataHeight(); }
void SetFilterMode(ScriptingObjectPtr self, int32_t mode)
{
    Texture& texture = SelfTexture(self);
    // Setting the value a texture already has is skipped, so scripts may assign it every frame
    // without triggering the setter's work. The anisotropy and wrap mode setters below do the
    // same.
    if (texture.GetSettings().m_FilterMode != mode)
        texture.SetFilterMode(mode);
}
void SetAnisoLevel(ScriptingObjectPtr self, int32_t level)
{
    Texture& texture = SelfTexture(self);
    if (texture.GetSettings().m_Aniso != level)
        texture.SetAnisoLevel(level);
}
void SetWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    Texture& texture = SelfTexture(self);
    if (texture.GetSettings().m_WrapMode != mode)
        texture.SetWrapMode(mode);
}
void GetTexelSize(ScriptingObjectPtr self, Vector2f& out)
{
    Texture& texture = SelfTexture(self);
    // Horizontal texel size in x, vertical in y.
    out = Vector2f(texture.GetTexelSizeX(), texture.GetTexelSizeY());
}
void* GetNativeTexturePtr(ScriptingObjectPtr self) { return SelfTexture(self).GetNativeTexturePtr(); }
int32_t GetNativeTextureID(ScriptingObjectPtr self) { return SelfTexture(self).GetNativeTextureID(); }

// Texture2D

void CreateScriptTexture2D(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t format, ScriptingBool mipmap,
                     ScriptingBool linear, void* nativeTexture)
{
    // The native object is built first and tied to the script wrapper only once its storage
    // exists, so a failed creation leaves the wrapper unbound.
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    // A null native texture is passed as 0.
    if (!texture->InitTexture(width, height, format, mipmap ? kTextureCreateMipmap : 0, 1, intptr_t(nativeTexture)))
    {
        // The raise below does not come back here, so the unfinished texture has to be deleted
        // first or it would leak.
        DeleteObject(texture);
        RaiseEngineException("%s", "Failed to create texture because of invalid parameters.");
    }
    // The stored value is the reverse of the script's flag: linear gives 0, otherwise 1.
    texture->SetStoredColorSpace(linear ? 0 : 1);
    BindScriptingWrapper(self, texture);
    // Runs last, when the storage, colour space and wrapper are all in place.
    texture->Awake(kInstantiateOrCreateFromCodeAwake);
}

ScriptingObjectPtr WhiteTexture() { return GetScriptingObject(::GetWhiteTexture()); }

// Goes through the readable check on every call; for many pixels SetPixels makes that check only
// once.
void SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const ColorRGBA& color) { ReadableTexture(self).SetPixel(0, x, y, color); }

ColorRGBA GetPixelBilinear(ScriptingObjectPtr self, float u, float v) { return ReadableTexture(self).GetPixelBilinear(0, u, v); }

void SetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptingArrayPtr colors,
               int32_t mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    // Left uninitialised because ColorsOf sets it on every path.
    uint64_t count;
    const ColorRGBA* data = ColorsOf(colors, count);
    // The native call takes an int, so the length is capped: 3,000,000,000 colours would otherwise
    // turn into a negative number.
    texture.SetPixels(x, y, width, height, int(std::min<uint64_t>(count, INT32_MAX)), data, mipLevel);
}

// 2^20, or 1,048,576 colours. GetPixels allocates blocks up to this size even when they are larger
// than the texture; a 1024 x 1024 block is exactly at the limit and still passes.
constexpr int64_t kMaxUncheckedPixels = int64_t(1) << 20;

ScriptingArrayPtr GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    // The zero-filled result is made first, so every refusal still returns w x h colours. A block
    // larger than the whole texture (and than a million colours) cannot be inside it: it gets its
    // message and no colours, rather than an allocation of the script's choosing.
    const bool positive = width > 0 && height > 0;
    // Widened before multiplying: 65536 x 65536 is 4,294,967,296, which does not fit in 32 bits.
    // Non-positive sizes become 0, so two negative sides cannot multiply to a plausible count.
    const int64_t count = positive ? int64_t(width) * height : 0;
    const int64_t area = int64_t(texture.GetDataWidth()) * texture.GetDataHeight();
    // Both limits must be exceeded. For a 256 x 256 texture, a 2048 x 1024 block (2,097,152
    // colours) is turned away here, while a 512 x 512 block (262,144) goes on and gets its array.
    if (!positive || (count > area && count > kMaxUncheckedPixels))
    {
        // The checks fail before anything is written, so one scratch colour takes the call.
        ColorRGBA scratch;
        // A zero width or height is a valid request for nothing and stays silent; negative and
        // oversized blocks make the call for the sake of its message.
        if (width != 0 && height != 0)
            texture.GetPixels(x, y, width, height, mipLevel, &scratch);
        return NewColorArray(nullptr, 0);
    }
    // Zero in all four channels, so refused pixels come back as transparent black.
    std::vector<ColorRGBA> pixels(size_t(count), ColorRGBA(0, 0, 0, 0));
    // A failed read may have written some colours already, so the block is cleared again to make
    // the result uniform.
    if (!texture.GetPixels(x, y, width, height, mipLevel, pixels.data()))
        std::fill(pixels.begin(), pixels.end(), ColorRGBA(0, 0, 0, 0));
    return NewColorArray(pixels.data(), pixels.size());
}

void Apply(ScriptingObjectPtr self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    // Script booleans are integers, so they are compared with 0 to become native ones. The
    // readable check comes first, so a texture already made unreadable raises here.
    ReadableTexture(self).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

void ReadPixels(ScriptingObjectPtr self, const Rectf& source, int32_t destX, int32_t destY, ScriptingBool recalculateMipMaps)
{
    // Comes before anything else, so without permission neither the texture nor the device is
    // touched.
    if (!IsScreenReadingAllowed())
        RaiseSecurityException("%s", "Reading from the screen is not allowed when you have used a downloaded texture "
                                     "without proper crossdomain.xml authorization");
    Texture2D& texture = ReadableTexture(self);
    // Coordinates and sizes are cut to whole pixels towards zero: 10.9 becomes 10.
    int x = int(source.x), y = int(source.y);
    GfxDevice* device = GetTextureDevice();
    // Without an active render texture the read is from the screen, where the script's coordinates
    // are relative to the window rectangle. For a window at (100, 50), the source (10, 20) becomes
    // (110, 70). Reads from a render texture keep their coordinates, as they do when no hook
    // supplies a window.
    if (device && !device->GetActiveRenderTexture())
        if (const RenderTextureCameraHooks* hooks = GetRenderTextureCameraHooks(); hooks && hooks->getWindowRect)
        {
            const RectInt window = hooks->getWindowRect();
            x += window.x;
            y += window.y;
        }
    texture.ReadPixels(0, x, y, int(source.width), int(source.height), destX, destY, false, recalculateMipMaps != 0);
}

ScriptingArrayPtr EncodeToPNG(ScriptingObjectPtr self)
{
    std::vector<uint8_t> bytes;
    // A failed encoding gives the script null, whereas an unreadable texture raises.
    if (!ReadableTexture(self).EncodeToPNG(bytes))
        return nullptr;
    // The elements are single bytes, typed as System.Byte so that scripts receive a byte[].
    return MakeScriptingValueArray(bytes.data(), bytes.size(), 1, GetScriptingClassFromImage(GetCorlibImage(), "System", "Byte"));
}

// The texture is fetched without the readable check, unlike in the pixel calls above, so an
// unreadable texture does not raise here.
ScriptingBool LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    Texture2D& texture = ScriptingObjectToNative<Texture2D>(self);
    const uint64_t size = data ? ManagedArrayGetLength(data) : 0;
    // Null and empty arrays become a null pointer with size 0, and the loader's answer to that
    // goes back to the script.
    const uint8_t* bytes = size ? static_cast<const uint8_t*>(ManagedArrayElementAddress(data, 0, 1)) : nullptr;
    // The format is read before loading, as it decides whether the new image is to be compressed:
    // a texture in a format from DXT1 to DXT5 asks for compression, others do not. The test is a
    // range, so it relies on the order of the format constants.
    const int format = texture.GetTextureFormat();
    const bool compress = format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
    return LoadImageIntoTexture(texture, bytes, size_t(size), compress, false);
}

// Texture3D

void CreateScriptTexture3D(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t depth, int32_t format, ScriptingBool mipmap)
{
    // The same steps as for a 2D texture: initialise, delete and raise on failure, then bind and
    // awake. There is no colour space and no native texture to pass.
    Texture3D* texture = Object::Produce<Texture3D>(MemoryLabel::Texture);
    texture->Reset();
    if (!texture->InitTexture(width, height, depth, format, mipmap != 0))
    {
        // Deleted before the raise, which leaves the function.
        DeleteObject(texture);
        RaiseEngineException("%s", "Failed to create texture because of invalid parameters.");
    }
    BindScriptingWrapper(self, texture);
    texture->Awake(kInstantiateOrCreateFromCodeAwake);
}

void SetPixels3D(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mipLevel)
{
    Texture3D& texture = ScriptingObjectToNative<Texture3D>(self);
    uint64_t count;
    const ColorRGBA* data = ColorsOf(colors, count);
    // An empty or null array is ignored here, while the 2D SetPixels passes its zero count on. The
    // length is capped to the int range in the same way.
    if (count)
        texture.SetPixels(int(std::min<uint64_t>(count, INT32_MAX)), data, mipLevel);
}

void Apply3D(ScriptingObjectPtr self, ScriptingBool updateMipmaps) { ScriptingObjectToNative<Texture3D>(self).Apply(updateMipmaps != 0); }

// RenderTexture

RenderTexture& SelfRT(ScriptingObjectPtr self) { return ScriptingObjectToNative<RenderTexture>(self); }

// Takes no size or format, since these have setters of their own below. The script mark is set
// before the wrapper is bound and the texture awakes.
void CreateRenderTexture(ScriptingObjectPtr self)
{
    RenderTexture* texture = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    texture->SetCreatedFromScript(true);
    texture->Reset();
    BindScriptingWrapper(self, texture);
    texture->Awake(kInstantiateOrCreateFromCodeAwake);
}

ScriptingObjectPtr GetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format, int32_t readWrite,
                                int32_t antiAliasing)
{
    // The buffer comes from the render buffer manager, flagged as a script temporary, and goes
    // back through ReleaseTemporary. The depth is given in bits and translated to a format first.
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(width, height, DepthBitsToFormat(depthBits), format,
                                               RenderBufferManager::kFlagScriptTemporary, readWrite, antiAliasing);
    // The manager may return nothing; the script then gets null instead of an exception.
    if (!texture)
        return nullptr;
    texture->SetCreatedFromScript(true);
    return GetScriptingObject(texture);
}

void ReleaseTemporary(ScriptingObjectPtr texture)
{
    // The OrNull lookup means a null wrapper is handed to the manager as null instead of raising
    // here.
    GetRenderBufferManager().ReleaseTempBuffer(ScriptingObjectToNativeOrNull<RenderTexture>(texture));
}

int32_t RTGetWidth(ScriptingObjectPtr self) { return SelfRT(self).GetWidth(); }
void RTSetWidth(ScriptingObjectPtr self, int32_t width) { SelfRT(self).SetWidth(width); }
int32_t RTGetHeight(ScriptingObjectPtr self) { return SelfRT(self).GetHeight(); }
void RTSetHeight(ScriptingObjectPtr self, int32_t height) { SelfRT(self).SetHeight(height); }
// Uses the same translation from bits to a depth format as GetTemporary.
void SetDepth(ScriptingObjectPtr self, int32_t bits) { SelfRT(self).SetDepthFormat(DepthBitsToFormat(bits)); }
int32_t GetFormat(ScriptingObjectPtr self) { return SelfRT(self).GetColorFormat(); }
void SetFormat(ScriptingObjectPtr self, int32_t format) { SelfRT(self).SetColorFormat(format); }
void SetSRGBReadWrite(ScriptingObjectPtr self, ScriptingBool sRGB) { SelfRT(self).SetSRGBReadWrite(sRGB != 0); }
void DiscardContents(ScriptingObjectPtr self)
{
    RenderTexture& texture = SelfRT(self);
    // A texture that was never created has no contents to discard, so the call is skipped.
    if (texture.IsCreated())
        texture.DiscardContents();
}
void MarkRestoreExpected(ScriptingObjectPtr self) { SelfRT(self).MarkRestoreExpected(); }

// Shared by the colour and depth calls below, which differ only in the surface they pick.
void GetBuffer(ScriptingObjectPtr self, RenderBuffer& out, bool depth)
{
    // Cleared first, so a missing texture leaves an empty buffer rather than whatever the caller's
    // memory held.
    out = RenderBuffer();
    RenderTexture* texture = ScriptingObjectToNativeOrNull<RenderTexture>(self);
    if (!texture)
        return;
    // Creation has to come before the surfaces are read, because a script may ask for a buffer
    // before it has ever drawn into the texture.
    texture->Create();
    out.textureInstanceID = texture->GetInstanceID();
    out.surface = depth ? texture->GetDepthSurface() : texture->GetColorSurface();
}
void GetColorBuffer(ScriptingObjectPtr self, RenderBuffer& out) { GetBuffer(self, out, false); }
void GetDepthBuffer(ScriptingObjectPtr self, RenderBuffer& out) { GetBuffer(self, out, true); }

ScriptingObjectPtr GetActive() { return GetScriptingObject(RenderTexture::GetActive()); }
void SetActive(ScriptingObjectPtr texture)
{
    // The texture is created before it becomes the target. Null is allowed and leaves no render
    // texture active, which is the state in which ReadPixels reads from the screen.
    RenderTexture::SetActive(RenderTexture::EnsureCreated(ScriptingObjectToNativeOrNull<RenderTexture>(texture)));
}
}

void RegisterBindings_Texture()
{
    // The names on the left are those the script side calls by. Several classes share a method
    // name, so the functions here carry other names, such as SetPixels3D and RTGetWidth. GetWidth
    // and GetHeight also exist in the screen bindings; the unnamed namespace keeps the two sets
    // apart.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Texture::Internal_GetWidth", &GetWidth),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture::Internal_GetHeight", &GetHeight),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture::set_filterMode", &SetFilterMode),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture::set_anisoLevel", &SetAnisoLevel),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture::set_wrapMode", &SetWrapMode),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture::INTERNAL_get_texelSize", &GetTexelSize),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture::GetNativeTexturePtr", &GetNativeTexturePtr),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture::GetNativeTextureID", &GetNativeTextureID),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::Internal_Create", &CreateScriptTexture2D),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::get_whiteTexture", &WhiteTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::INTERNAL_CALL_SetPixel", &SetPixel),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::GetPixelBilinear", &GetPixelBilinear),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::SetPixels", &SetPixels),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::GetPixels", &GetPixels),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::Apply", &Apply),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::INTERNAL_CALL_ReadPixels", &ReadPixels),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::EncodeToPNG", &EncodeToPNG),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture2D::LoadImage", &LoadImage),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture3D::Internal_Create", &CreateScriptTexture3D),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture3D::SetPixels", &SetPixels3D),
        VELTO_INTERNAL_CALL("VeltoEngine.Texture3D::Apply", &Apply3D),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::Internal_CreateRenderTexture", &CreateRenderTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::GetTemporary", &GetTemporary),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::ReleaseTemporary", &ReleaseTemporary),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::Internal_GetWidth", &RTGetWidth),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::Internal_SetWidth", &RTSetWidth),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::Internal_GetHeight", &RTGetHeight),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::Internal_SetHeight", &RTSetHeight),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::set_depth", &SetDepth),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::get_format", &GetFormat),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::set_format", &SetFormat),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::Internal_SetSRGBReadWrite", &SetSRGBReadWrite),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::INTERNAL_CALL_DiscardContents", &DiscardContents),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected", &MarkRestoreExpected),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::GetColorBuffer", &GetColorBuffer),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::GetDepthBuffer", &GetDepthBuffer),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::get_active", &GetActive),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderTexture::set_active", &SetActive),
    };
    RegisterInternalCallList(kCalls);
}
