// Script API: Texture, Texture2D, Texture3D and RenderTexture, forwarding to their internal calls;
// the short overloads fill in the defaults.
#include "ScriptApi/Texture/Texture.h"

#include <algorithm>

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
using ColorArray = System::Array<Color>;

// Turns the script-side texture methods into engine internal calls. Each call is bound once, at
// namespace scope, to a full managed signature string, and the methods pass their object, plain
// integers and raw array pointers through it. Short overloads add their defaults and call the next
// longer one, so every family ends in one method that reaches the engine. A render texture is
// built in steps, creation first and its properties after. The registrations at the end publish
// the enums, the buffer record and a set of methods to the managed class system.
#define VELTO_TEXTURE_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Texture::" name)
// The string and the function type describe the same call twice, and nothing here checks one
// against the other. A change to a parameter has to be made in both.
VELTO_TEXTURE_CALL(s_GetWidth, int32_t (*)(Texture*), "Internal_GetWidth(VeltoEngine.Texture)");
VELTO_TEXTURE_CALL(s_GetHeight, int32_t (*)(Texture*), "Internal_GetHeight(VeltoEngine.Texture)");
VELTO_TEXTURE_CALL(s_SetFilterMode, void (*)(Texture*, int32_t), "set_filterMode(VeltoEngine.FilterMode)");
VELTO_TEXTURE_CALL(s_SetAnisoLevel, void (*)(Texture*, int32_t), "set_anisoLevel(System.Int32)");
VELTO_TEXTURE_CALL(s_SetWrapMode, void (*)(Texture*, int32_t), "set_wrapMode(VeltoEngine.TextureWrapMode)");
// The engine writes the result through the reference; get_texelSize supplies the local that
// receives it.
VELTO_TEXTURE_CALL(s_GetTexelSize, void (*)(Texture*, Vector2&), "INTERNAL_get_texelSize(VeltoEngine.Vector2&)");
VELTO_TEXTURE_CALL(s_GetNativeTexturePtr, void* (*)(Texture*), "GetNativeTexturePtr()");
VELTO_TEXTURE_CALL(s_GetNativeTextureID, int32_t (*)(Texture*), "GetNativeTextureID()");
#undef VELTO_TEXTURE_CALL

// The same pattern with a different class prefix. Each macro is undefined after its group, so a
// later line cannot bind to the wrong class by accident.
#define VELTO_TEXTURE2D_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Texture2D::" name)
// The trailing arguments are the mipmap flag, the linear flag and a native texture pointer.
// Booleans in the managed signature are int32_t on this side, here and in the other calls.
VELTO_TEXTURE2D_CALL(s_Create2D, void (*)(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t, void*),
                     "Internal_Create(VeltoEngine.Texture2D,System.Int32,System.Int32,VeltoEngine.TextureFormat,"
                     "System.Boolean,System.Boolean,System.IntPtr)");
VELTO_TEXTURE2D_CALL(s_WhiteTexture, ManagedObject* (*)(), "get_whiteTexture()");
// The colour goes by reference here, while GetPixelBilinear below returns its colour by value; the
// function types have to keep that difference.
VELTO_TEXTURE2D_CALL(s_SetPixel, void (*)(Texture2D*, int32_t, int32_t, const Color&),
                     "INTERNAL_CALL_SetPixel(VeltoEngine.Texture2D,System.Int32,System.Int32,VeltoEngine.Color&)");
VELTO_TEXTURE2D_CALL(s_GetPixelBilinear, Color (*)(Texture2D*, float, float), "GetPixelBilinear(System.Single,System.Single)");
// Of the SetPixels overloads, just the longest form has an engine call. GetPixels follows the same
// rule.
VELTO_TEXTURE2D_CALL(s_SetPixels, void (*)(Texture2D*, int32_t, int32_t, int32_t, int32_t, ManagedObject*, int32_t),
                     "SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,VeltoEngine.Color[],System.Int32)");
VELTO_TEXTURE2D_CALL(s_GetPixels, ManagedObject* (*)(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t),
                     "GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)");
VELTO_TEXTURE2D_CALL(s_Apply, void (*)(Texture2D*, int32_t, int32_t), "Apply(System.Boolean,System.Boolean)");
VELTO_TEXTURE2D_CALL(s_ReadPixels, void (*)(Texture2D*, const Rect&, int32_t, int32_t, int32_t),
                     "INTERNAL_CALL_ReadPixels(VeltoEngine.Texture2D,VeltoEngine.Rect&,System.Int32,System.Int32,"
                     "System.Boolean)");
VELTO_TEXTURE2D_CALL(s_EncodeToPNG, ManagedObject* (*)(Texture2D*), "EncodeToPNG()");
VELTO_TEXTURE2D_CALL(s_LoadImage, int32_t (*)(Texture2D*, ManagedObject*), "LoadImage(System.Byte[])");
#undef VELTO_TEXTURE2D_CALL

// Written out in full, without a macro, as there are three calls. The cell names carry a 3D suffix
// because s_SetPixels and s_Apply are already taken by Texture2D in this namespace.
ManagedInternalCall<void (*)(Texture3D*, int32_t, int32_t, int32_t, int32_t, int32_t)> s_Create3D(
    "VeltoEngine.Texture3D::Internal_Create(VeltoEngine.Texture3D,System.Int32,System.Int32,System.Int32,"
    "VeltoEngine.TextureFormat,System.Boolean)");
ManagedInternalCall<void (*)(Texture3D*, ManagedObject*, int32_t)> s_SetPixels3D(
    "VeltoEngine.Texture3D::SetPixels(VeltoEngine.Color[],System.Int32)");
ManagedInternalCall<void (*)(Texture3D*, int32_t)> s_Apply3D("VeltoEngine.Texture3D::Apply(System.Boolean)");

// Width and height have calls of their own under this class, separate from the ones bound for
// Texture above.
#define VELTO_RT_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.RenderTexture::" name)
VELTO_RT_CALL(s_CreateRenderTexture, void (*)(RenderTexture*), "Internal_CreateRenderTexture(VeltoEngine.RenderTexture)");
// A static call: there is no object argument, and the result comes back as an untyped managed
// object that the caller casts.
VELTO_RT_CALL(s_GetTemporary, ManagedObject* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t),
              "GetTemporary(System.Int32,System.Int32,System.Int32,VeltoEngine.RenderTextureFormat,"
              "VeltoEngine.RenderTextureReadWrite,System.Int32)");
VELTO_RT_CALL(s_ReleaseTemporary, void (*)(ManagedObject*), "ReleaseTemporary(VeltoEngine.RenderTexture)");
VELTO_RT_CALL(s_RTGetWidth, int32_t (*)(RenderTexture*), "Internal_GetWidth(VeltoEngine.RenderTexture)");
VELTO_RT_CALL(s_RTSetWidth, void (*)(RenderTexture*, int32_t), "Internal_SetWidth(VeltoEngine.RenderTexture,System.Int32)");
VELTO_RT_CALL(s_RTGetHeight, int32_t (*)(RenderTexture*), "Internal_GetHeight(VeltoEngine.RenderTexture)");
VELTO_RT_CALL(s_RTSetHeight, void (*)(RenderTexture*, int32_t), "Internal_SetHeight(VeltoEngine.RenderTexture,System.Int32)");
VELTO_RT_CALL(s_SetDepth, void (*)(RenderTexture*, int32_t), "set_depth(System.Int32)");
VELTO_RT_CALL(s_GetFormat, int32_t (*)(RenderTexture*), "get_format()");
VELTO_RT_CALL(s_SetFormat, void (*)(RenderTexture*, int32_t), "set_format(VeltoEngine.RenderTextureFormat)");
VELTO_RT_CALL(s_SetSRGB, void (*)(RenderTexture*, int32_t), "Internal_SetSRGBReadWrite(VeltoEngine.RenderTexture,System.Boolean)");
VELTO_RT_CALL(s_DiscardContents, void (*)(RenderTexture*), "INTERNAL_CALL_DiscardContents(VeltoEngine.RenderTexture)");
VELTO_RT_CALL(s_MarkRestoreExpected, void (*)(RenderTexture*), "INTERNAL_CALL_MarkRestoreExpected(VeltoEngine.RenderTexture)");
// Both buffer calls fill a RenderBuffer passed by reference, so the layout of that record has to
// match what the engine writes.
VELTO_RT_CALL(s_GetColorBuffer, void (*)(RenderTexture*, RenderBuffer&), "GetColorBuffer(VeltoEngine.RenderBuffer&)");
VELTO_RT_CALL(s_GetDepthBuffer, void (*)(RenderTexture*, RenderBuffer&), "GetDepthBuffer(VeltoEngine.RenderBuffer&)");
VELTO_RT_CALL(s_GetActive, ManagedObject* (*)(), "get_active()");
VELTO_RT_CALL(s_SetActive, void (*)(ManagedObject*), "set_active(VeltoEngine.RenderTexture)");
#undef VELTO_RT_CALL

// The size of a mip level, as the whole-level overloads pass it.
int32_t MipSize(int32_t size, int32_t mip) { return std::max(1, mip >= 0 && mip < 31 ? size >> mip : 0); }

}

int32_t Texture::get_width() { return s_GetWidth(this); }
int32_t Texture::get_height() { return s_GetHeight(this); }
// The base class can report its size but not change it, so both setters raise a managed exception
// and ignore the value. RenderTexture defines setters that do work.
void Texture::set_width(int32_t) { ManagedRaiseFormat("System", "Exception", "%s", "not implemented"); }
void Texture::set_height(int32_t) { ManagedRaiseFormat("System", "Exception", "%s", "not implemented"); }
// Script enums cross as int32_t, so the numeric values of the enumerators are part of the contract
// with the engine.
void Texture::set_filterMode(FilterMode mode) { s_SetFilterMode(this, int32_t(mode)); }
void Texture::set_anisoLevel(int32_t level) { s_SetAnisoLevel(this, level); }
void Texture::set_wrapMode(TextureWrapMode mode) { s_SetWrapMode(this, int32_t(mode)); }
Vector2 Texture::get_texelSize()
{
    Vector2 size;
    s_GetTexelSize(this, size);
    return size;
}
void* Texture::GetNativeTexturePtr() { return s_GetNativeTexturePtr(this); }
int32_t Texture::GetNativeTextureID() { return s_GetNativeTextureID(this); }

// The shortest form asks for ARGB32 with mipmaps (1), not linear (0), and no native texture to
// wrap.
Texture2D::Texture2D(int32_t width, int32_t height) { s_Create2D(this, width, height, int32_t(TextureFormat::ARGB32), 1, 0, nullptr); }
// Leaves the texture non-linear; the overload below is the one that lets the caller choose.
Texture2D::Texture2D(int32_t width, int32_t height, TextureFormat format, bool mipmap)
{
    s_Create2D(this, width, height, int32_t(format), mipmap, 0, nullptr);
}
Texture2D::Texture2D(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear)
{
    s_Create2D(this, width, height, int32_t(format), mipmap, linear, nullptr);
}
// The cast is unchecked, here and in the other methods that return objects, so it relies on the
// engine returning the type named in the signature.
Ref<Texture2D> Texture2D::get_whiteTexture() { return static_cast<Texture2D*>(s_WhiteTexture()); }
void Texture2D::SetPixel(int32_t x, int32_t y, const Color& color) { s_SetPixel(this, x, y, color); }
Color Texture2D::GetPixelBilinear(float u, float v) { return s_GetPixelBilinear(this, u, v); }
// First step of a chain: level 0, then the whole-level rectangle, then the full overload that
// reaches the engine.
void Texture2D::SetPixels(Ref<ColorArray> colors) { SetPixels(colors, 0); }
void Texture2D::SetPixels(Ref<ColorArray> colors, int32_t miplevel)
{
    // Covers the whole mip level. MipSize halves the size once per level and never goes below 1: a
    // 256 x 64 texture at level 7 gives 256 >> 7 = 2 and 64 >> 7 = 0, raised to 1, so the block is
    // 2 x 1. A negative level, or one of 31 and above, skips the shift and gives 1 as well; the
    // level itself is still passed on unchanged.
    SetPixels(0, 0, MipSize(get_width(), miplevel), MipSize(get_height(), miplevel), colors, miplevel);
}
// The caller picks the block, and level 0 is assumed. No clipping against the texture size happens
// on this side.
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<ColorArray> colors)
{
    SetPixels(x, y, blockWidth, blockHeight, colors, 0);
}
// All SetPixels overloads end here. The block and the array go to the engine as given; their sizes
// are not compared first.
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<ColorArray> colors, int32_t miplevel)
{
    s_SetPixels(this, x, y, blockWidth, blockHeight, colors.Get(), miplevel);
}
Ref<ColorArray> Texture2D::GetPixels() { return GetPixels(0); }
// Uses the same level size as SetPixels, so an array read from a level has the block dimensions
// that writing it back to that level will pass.
Ref<ColorArray> Texture2D::GetPixels(int32_t miplevel)
{
    return GetPixels(0, 0, MipSize(get_width(), miplevel), MipSize(get_height(), miplevel), miplevel);
}
Ref<ColorArray> Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    return GetPixels(x, y, blockWidth, blockHeight, 0);
}
// The single exit of the GetPixels family. The engine returns the array as an untyped object, cast
// here to a colour array.
Ref<ColorArray> Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
{
    return static_cast<ColorArray*>(s_GetPixels(this, x, y, blockWidth, blockHeight, miplevel));
}
// Rebuilding the mipmaps and staying readable are the defaults. Giving up readability happens just
// when a caller passes true to the longest form.
void Texture2D::Apply() { Apply(true, false); }
void Texture2D::Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) { s_Apply(this, updateMipmaps, makeNoLongerReadable); }
// Recalculates the mipmaps unless the caller says otherwise, in line with the default of Apply.
void Texture2D::ReadPixels(const Rect& source, int32_t destX, int32_t destY) { ReadPixels(source, destX, destY, true); }
void Texture2D::ReadPixels(const Rect& source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    s_ReadPixels(this, source, destX, destY, recalculateMipMaps);
}
Ref<System::Array<uint8_t>> Texture2D::EncodeToPNG() { return static_cast<System::Array<uint8_t>*>(s_EncodeToPNG(this)); }
// The engine answers with an integer; any non-zero value counts as success.
bool Texture2D::LoadImage(Ref<System::Array<uint8_t>> data) { return s_LoadImage(this, data.Get()) != 0; }

// Unlike Texture2D there is no linear flag and no native pointer, so the shorter argument list is
// complete.
Texture3D::Texture3D(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap)
{
    s_Create3D(this, width, height, depth, int32_t(format), mipmap);
}
// Volume textures are written a whole level at a time. No size is computed here, and the array and
// level go straight to the engine.
void Texture3D::SetPixels(Ref<ColorArray> colors) { SetPixels(colors, 0); }
void Texture3D::SetPixels(Ref<ColorArray> colors, int32_t miplevel) { s_SetPixels3D(this, colors.Get(), miplevel); }
void Texture3D::Apply() { Apply(true); }
void Texture3D::Apply(bool updateMipmaps) { s_Apply3D(this, updateMipmaps); }

// The shared body of the public constructors. Creation has to come first, because each later call
// works on the engine object behind this one. The setters are RenderTexture's own; the width and
// height setters of the Texture base would raise an exception.
void RenderTexture::Construct(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format, bool sRGB)
{
    s_CreateRenderTexture(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_format(format);
    // The flag has no public setter here, so it goes straight to the internal call.
    s_SetSRGB(this, sRGB);
}
// Reduces the read-write mode to one flag: Linear passes false, and every other value passes true,
// so Default and an explicit sRGB request build the same texture.
RenderTexture::RenderTexture(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format,
                             RenderTextureReadWrite readWrite)
{
    // The engine keeps sRGB only in the linear colour space, so asking for it is "follow the space".
    Construct(width, height, depth, format, readWrite != RenderTextureReadWrite::Linear);
}
// Passes true, the same flag that the longer constructor derives from Default.
RenderTexture::RenderTexture(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format)
{
    Construct(width, height, depth, format, true);
}
// Leaves the pixel format to the engine through RenderTextureFormat::Default, and uses the same
// flag as the overload above.
RenderTexture::RenderTexture(int32_t width, int32_t height, int32_t depth)
{
    Construct(width, height, depth, RenderTextureFormat::Default, true);
}

// Here the read-write mode reaches the engine with its full value, not reduced to a flag as in the
// constructors. Being static, the call returns a texture and needs no Construct.
Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
                                               RenderTextureReadWrite readWrite, int32_t antiAliasing)
{
    return static_cast<RenderTexture*>(s_GetTemporary(width, height, depthBuffer, int32_t(format), int32_t(readWrite), antiAliasing));
}
// Adds the Default read-write mode and an antialiasing value of 1.
Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format)
{
    return GetTemporary(width, height, depthBuffer, format, RenderTextureReadWrite::Default, 1);
}
Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer)
{
    return GetTemporary(width, height, depthBuffer, RenderTextureFormat::Default);
}
// The end of the default chain: GetTemporary(256, 128) becomes depth 0, then Default format, then
// Default read-write mode with antialiasing 1.
Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height) { return GetTemporary(width, height, 0); }
// The counterpart of GetTemporary. It hands the texture back to the engine and does not clear the
// caller's reference.
void RenderTexture::ReleaseTemporary(Ref<RenderTexture> temp) { s_ReleaseTemporary(temp.Get()); }
// The size accessors go through RenderTexture's own calls, because the Texture versions offer no
// way to set a size.
int32_t RenderTexture::get_width() { return s_RTGetWidth(this); }
void RenderTexture::set_width(int32_t value) { s_RTSetWidth(this, value); }
int32_t RenderTexture::get_height() { return s_RTGetHeight(this); }
void RenderTexture::set_height(int32_t value) { s_RTSetHeight(this, value); }
// Depth can be set but has no getter next to it, unlike width, height and format.
void RenderTexture::set_depth(int32_t value) { s_SetDepth(this, value); }
RenderTextureFormat RenderTexture::get_format() { return RenderTextureFormat(s_GetFormat(this)); }
void RenderTexture::set_format(RenderTextureFormat value) { s_SetFormat(this, int32_t(value)); }
void RenderTexture::DiscardContents() { s_DiscardContents(this); }
void RenderTexture::MarkRestoreExpected() { s_MarkRestoreExpected(this); }
// The record starts with instance 0 and a null pointer, and the engine then overwrites it. The
// caller gets a copy, so changing that copy does not affect the render texture.
RenderBuffer RenderTexture::get_colorBuffer()
{
    RenderBuffer buffer;
    s_GetColorBuffer(this, buffer);
    return buffer;
}
// Works like get_colorBuffer but through the depth call; the two records share one type, so
// nothing in the type tells a colour buffer from a depth buffer.
RenderBuffer RenderTexture::get_depthBuffer()
{
    RenderBuffer buffer;
    s_GetDepthBuffer(this, buffer);
    return buffer;
}
// The active render texture is global engine state, not a property of one object, so the getter
// and the setter are static.
Ref<RenderTexture> RenderTexture::get_active() { return static_cast<RenderTexture*>(s_GetActive()); }
// Changes the target for the whole engine. Code that switches it for a while has to read
// get_active first and set that value again afterwards.
void RenderTexture::set_active(Ref<RenderTexture> value) { s_SetActive(value.Get()); }

namespace
{
// These registrations are namespace-scope objects, so their constructors do the work during static
// initialisation, before main calls any of these methods. Enum names given here are the ones the
// managed side sees.
ManagedEnumRegistration<FilterMode> s_FilterMode(kManagedEngineImageName, "VeltoEngine", "FilterMode");
ManagedEnumRegistration<TextureWrapMode> s_TextureWrapMode(kManagedEngineImageName, "VeltoEngine", "TextureWrapMode");
ManagedEnumRegistration<TextureFormat> s_TextureFormat(kManagedEngineImageName, "VeltoEngine", "TextureFormat");
ManagedEnumRegistration<RenderTextureFormat> s_RenderTextureFormat(kManagedEngineImageName, "VeltoEngine", "RenderTextureFormat");
ManagedEnumRegistration<RenderTextureReadWrite> s_RenderTextureReadWrite(kManagedEngineImageName, "VeltoEngine",
                                                                         "RenderTextureReadWrite");
// Makes the buffer record known as a managed value type. Both fields are registered as private, so
// managed code sees an opaque record, while C++ code can read them directly.
ManagedValueTypeRegistration<RenderBuffer> s_RenderBuffer(kManagedEngineImageName, "VeltoEngine", "RenderBuffer",
                                                          [](ManagedClassBuilder<RenderBuffer>& c) {
                                                              c.Field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID,
                                                                      kManagedFieldPrivate)
                                                                  .Field("m_BufferPtr", &RenderBuffer::m_BufferPtr, kManagedFieldPrivate);
                                                          });

// Adds methods to a class that is registered on its own, which is why no image or parent is named
// here. RenderTexture is extended the same way, while Texture2D and Texture3D register the class
// itself.
ManagedClassExtension<Texture> s_TextureMembers([](ManagedClassBuilder<Texture>& c) {
    // The registered set_width and set_height are the raising versions, so a managed call on the
    // base class gets the same exception as a C++ call.
    c.Method("get_width", &Texture::get_width)
        .Method("set_width", &Texture::set_width)
        .Method("get_height", &Texture::get_height)
        .Method("set_height", &Texture::set_height)
        .Method("set_filterMode", &Texture::set_filterMode)
        .Method("set_anisoLevel", &Texture::set_anisoLevel)
        .Method("set_wrapMode", &Texture::set_wrapMode)
        .Method("get_texelSize", &Texture::get_texelSize)
        .Method("GetNativeTexturePtr", &Texture::GetNativeTexturePtr)
        .Method("GetNativeTextureID", &Texture::GetNativeTextureID);
});
// The second template argument makes Texture the managed parent. The methods listed have a single
// overload each; the address of an overloaded one such as SetPixels or Apply is ambiguous without
// a cast that picks the signature.
ManagedClassRegistration<Texture2D, Texture> s_Texture2D(kManagedEngineImageName, "VeltoEngine", "Texture2D",
                                                         [](ManagedClassBuilder<Texture2D>& c) {
                                                             c.Method("get_whiteTexture", &Texture2D::get_whiteTexture)
                                                                 .Method("SetPixel", &Texture2D::SetPixel)
                                                                 .Method("GetPixelBilinear", &Texture2D::GetPixelBilinear)
                                                                 .Method("EncodeToPNG", &Texture2D::EncodeToPNG)
                                                                 .Method("LoadImage", &Texture2D::LoadImage);
                                                         });
// The null pointer stands where the other registrations pass a function that adds members, so the
// class is registered with its name and parent alone.
ManagedClassRegistration<Texture3D, Texture> s_Texture3D(kManagedEngineImageName, "VeltoEngine", "Texture3D", nullptr);
// Width and height are registered again with RenderTexture's versions, which keeps a lookup on
// this class away from the raising setters of the base. ReleaseTemporary can be listed directly
// because it has one overload; GetTemporary has several.
ManagedClassExtension<RenderTexture> s_RenderTextureMembers([](ManagedClassBuilder<RenderTexture>& c) {
    c.Method("get_width", &RenderTexture::get_width)
        .Method("set_width", &RenderTexture::set_width)
        .Method("get_height", &RenderTexture::get_height)
        .Method("set_height", &RenderTexture::set_height)
        .Method("set_depth", &RenderTexture::set_depth)
        .Method("get_format", &RenderTexture::get_format)
        .Method("set_format", &RenderTexture::set_format)
        .Method("DiscardContents", &RenderTexture::DiscardContents)
        .Method("MarkRestoreExpected", &RenderTexture::MarkRestoreExpected)
        .Method("get_colorBuffer", &RenderTexture::get_colorBuffer)
        .Method("get_depthBuffer", &RenderTexture::get_depthBuffer)
        .Method("get_active", &RenderTexture::get_active)
        .Method("set_active", &RenderTexture::set_active)
        .Method("ReleaseTemporary", &RenderTexture::ReleaseTemporary);
});
}
}

VELTO_SCRIPT_API_UNIT(Texture)
