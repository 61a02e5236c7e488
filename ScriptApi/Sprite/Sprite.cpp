// Script API: Sprite, Sprites.DataUtility, the gradient keys and ComputeBuffer, forwarding to
// their internal calls.
#include "ScriptApi/Sprite/Sprite.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// The literal prefix and the name are joined by the preprocessor, so the name must itself be a
// string literal: passing "get_texture()" yields "VeltoEngine.Sprite::get_texture()". The function
// type is written by hand at each use and has to agree with the native function registered under
// that name.
#define VELTO_SPRITE_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Sprite::" name)
// Struct results come back through a reference, which is why the looked-up name ends in "&" and
// the function type returns void.
VELTO_SPRITE_CALL(s_GetBounds, void (*)(Sprite*, Bounds&), "INTERNAL_get_bounds(VeltoEngine.Bounds&)");
VELTO_SPRITE_CALL(s_GetRect, void (*)(Sprite*, Rect&), "INTERNAL_get_rect(VeltoEngine.Rect&)");
VELTO_SPRITE_CALL(s_GetPixelsPerUnit, float (*)(Sprite*), "get_pixelsPerUnit()");
VELTO_SPRITE_CALL(s_GetTexture, ManagedObject* (*)(Sprite*), "get_texture()");
VELTO_SPRITE_CALL(s_GetTextureRect, void (*)(Sprite*, Rect&), "INTERNAL_get_textureRect(VeltoEngine.Rect&)");
VELTO_SPRITE_CALL(s_GetBorder, void (*)(Sprite*, Vector4&), "INTERNAL_get_border(VeltoEngine.Vector4&)");
#undef VELTO_SPRITE_CALL

// The first three calls return their Vector4 by value, while the minimum size is written through a
// reference. The two conventions are not interchangeable, so a changed type has to follow the
// native side.
#define VELTO_DATA_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Sprites.DataUtility::" name)
VELTO_DATA_CALL(s_GetInnerUV, Vector4 (*)(Sprite*), "GetInnerUV(VeltoEngine.Sprite)");
VELTO_DATA_CALL(s_GetOuterUV, Vector4 (*)(Sprite*), "GetOuterUV(VeltoEngine.Sprite)");
VELTO_DATA_CALL(s_GetPadding, Vector4 (*)(Sprite*), "GetPadding(VeltoEngine.Sprite)");
VELTO_DATA_CALL(s_GetMinSize, void (*)(Sprite*, Vector2&), "Internal_GetMinSize(VeltoEngine.Sprite,VeltoEngine.Vector2&)");
#undef VELTO_DATA_CALL

// InitBuffer and DestroyBuffer name the buffer in their parameter list, but InternalSetData does
// not. It is an instance call, so its function type still starts with the buffer although its name
// lists just the array and the integer.
#define VELTO_BUFFER_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.ComputeBuffer::" name)
VELTO_BUFFER_CALL(s_InitBuffer, void (*)(ComputeBuffer*, int32_t, int32_t, int32_t),
                  "InitBuffer(VeltoEngine.ComputeBuffer,System.Int32,System.Int32,VeltoEngine.ComputeBufferType)");
VELTO_BUFFER_CALL(s_DestroyBuffer, void (*)(ComputeBuffer*), "DestroyBuffer(VeltoEngine.ComputeBuffer)");
VELTO_BUFFER_CALL(s_InternalSetData, void (*)(ComputeBuffer*, ManagedObject*, int32_t),
                  "InternalSetData(System.Array,System.Int32)");
VELTO_BUFFER_CALL(s_CopyCount, void (*)(ComputeBuffer*, ComputeBuffer*, int32_t),
                  "CopyCount(VeltoEngine.ComputeBuffer,VeltoEngine.ComputeBuffer,System.Int32)");
#undef VELTO_BUFFER_CALL
}

// The result is a local that the native call fills in. Nothing is cached, so each query asks the
// native sprite again.
Bounds Sprite::get_bounds()
{
    Bounds value;
    s_GetBounds(this, value);
    return value;
}
Rect Sprite::get_rect()
{
    Rect value;
    s_GetRect(this, value);
    return value;
}
float Sprite::get_pixelsPerUnit() { return s_GetPixelsPerUnit(this); }
// The call yields a plain object pointer and the downcast is unchecked, so it relies on the native
// side returning a Texture2D. A null pointer stays null through the cast, which is how a sprite
// without a texture answers.
Ref<Texture2D> Sprite::get_texture() { return static_cast<Texture2D*>(s_GetTexture(this)); }
// For a sprite that is not rectangle-packed the call raises a script exception, so the return is
// not reached and the caller gets no rectangle.
Rect Sprite::get_textureRect()
{
    Rect value;
    s_GetTextureRect(this, value);
    return value;
}
Vector4 Sprite::get_border()
{
    Vector4 value;
    s_GetBorder(this, value);
    return value;
}

namespace Sprites
{
// These queries unwrap the reference without testing it, so a null sprite reaches the native call
// as a null pointer. For GetMinSize that ends in a NullReferenceException.
Vector4 DataUtility::GetInnerUV(Ref<Sprite> sprite) { return s_GetInnerUV(sprite.Get()); }
Vector4 DataUtility::GetOuterUV(Ref<Sprite> sprite) { return s_GetOuterUV(sprite.Get()); }
Vector4 DataUtility::GetPadding(Ref<Sprite> sprite) { return s_GetPadding(sprite.Get()); }
Vector2 DataUtility::GetMinSize(Ref<Sprite> sprite)
{
    Vector2 size;
    s_GetMinSize(sprite.Get(), size);
    return size;
}
}

// Delegates to the full constructor, so a buffer made without a type is created with the Default
// value, 0.
ComputeBuffer::ComputeBuffer(int32_t count, int32_t stride) : ComputeBuffer(count, stride, ComputeBufferType::Default) {}
ComputeBuffer::ComputeBuffer(int32_t count, int32_t stride, ComputeBufferType type)
{
    // The handle is null when InitBuffer receives the half-built object, so that call never sees a
    // stray pointer in it.
    m_Ptr = nullptr;
    // Count and stride are passed on unchecked; they are elements and bytes per element, so 4 and
    // 12 describe 48 bytes. The type crosses as its number, for example 2 for Append.
    s_InitBuffer(this, count, stride, int32_t(type));
}
// Release, Dispose and the finaliser all make the same call. Nothing here records that the buffer
// is gone, so the call itself has to cope with a second release.
void ComputeBuffer::Release() { s_DestroyBuffer(this); }
void ComputeBuffer::Dispose() { s_DestroyBuffer(this); }
// Neither Release nor Dispose cancels the finaliser here, so this can run on a buffer that has
// already been released.
void ComputeBuffer::Finalize() { s_DestroyBuffer(this); }
void ComputeBuffer::SetData(Ref<ManagedObject> data)
{
    // The test has to come first because the upload below reads the class from the array object.
    // The message is left empty on purpose of the format, so the script sees just the exception
    // type.
    if (!data)
        ManagedRaiseFormat("System", "NullReferenceException", "%s", "");
    // Just the element size is worked out here, for example 4 for an array of Int32. The array
    // length is not passed, and cutting the upload to what the buffer can hold happens behind the
    // call.
    s_InternalSetData(this, data.Get(), ManagedClassGetArrayElementSize(data->m_Class));
}
// Both references are unwrapped without a test, so null buffers are left to the native call. The
// offset is handed on as given.
void ComputeBuffer::CopyCount(Ref<ComputeBuffer> src, Ref<ComputeBuffer> dst, int32_t dstOffset)
{
    s_CopyCount(src.Get(), dst.Get(), dstOffset);
}

namespace
{
// These registrations are namespace-scope objects, so they are constructed during static
// initialisation. The strings are the names scripts are bound by; renaming a C++ method leaves
// them alone, whereas editing a string breaks the binding.
ManagedClassRegistration<Sprite, Object> s_Sprite(kManagedEngineImageName, "VeltoEngine", "Sprite", [](ManagedClassBuilder<Sprite>& c) {
    c.Method("get_bounds", &Sprite::get_bounds)
        .Method("get_rect", &Sprite::get_rect)
        .Method("get_pixelsPerUnit", &Sprite::get_pixelsPerUnit)
        .Method("get_texture", &Sprite::get_texture)
        .Method("get_textureRect", &Sprite::get_textureRect)
        .Method("get_border", &Sprite::get_border);
});
// The namespace string includes "Sprites", matching the prefix in the internal call names above.
ManagedClassRegistration<Sprites::DataUtility> s_DataUtility(kManagedEngineImageName, "VeltoEngine.Sprites", "DataUtility",
                                                             [](ManagedClassBuilder<Sprites::DataUtility>& c) {
                                                                 c.Method("GetInnerUV", &Sprites::DataUtility::GetInnerUV)
                                                                     .Method("GetOuterUV", &Sprites::DataUtility::GetOuterUV)
                                                                     .Method("GetPadding", &Sprites::DataUtility::GetPadding)
                                                                     .Method("GetMinSize", &Sprites::DataUtility::GetMinSize);
                                                             });
// The gradient keys are registered as value types with their fields alone. Field names are part of
// the script contract, so keep each string paired with the right member.
ManagedValueTypeRegistration<GradientColorKey> s_GradientColorKey(kManagedEngineImageName, "VeltoEngine", "GradientColorKey",
                                                                  [](ManagedClassBuilder<GradientColorKey>& c) {
                                                                      c.Field("color", &GradientColorKey::color)
                                                                          .Field("time", &GradientColorKey::time);
                                                                  });
ManagedValueTypeRegistration<GradientAlphaKey> s_GradientAlphaKey(kManagedEngineImageName, "VeltoEngine", "GradientAlphaKey",
                                                                  [](ManagedClassBuilder<GradientAlphaKey>& c) {
                                                                      c.Field("alpha", &GradientAlphaKey::alpha)
                                                                          .Field("time", &GradientAlphaKey::time);
                                                                  });
ManagedEnumRegistration<ComputeBufferType> s_ComputeBufferType(kManagedEngineImageName, "VeltoEngine", "ComputeBufferType");
// The handle is registered as a private field. The finaliser is bound through a template argument
// rather than by name, so it is fixed at compile time.
ManagedClassRegistration<ComputeBuffer> s_ComputeBuffer(kManagedEngineImageName, "VeltoEngine", "ComputeBuffer",
                                                        [](ManagedClassBuilder<ComputeBuffer>& c) {
                                                            c.Field("m_Ptr", &ComputeBuffer::m_Ptr, kManagedFieldPrivate)
                                                                .Method("Release", &ComputeBuffer::Release)
                                                                .Method("Dispose", &ComputeBuffer::Dispose)
                                                                .Finalizer<&ComputeBuffer::Finalize>();
                                                        });
}
}

VELTO_SCRIPT_API_UNIT(Sprite)
