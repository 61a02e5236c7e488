// Script API bindings of VeltoEngine.Sprite, Sprites.DataUtility, Gradient and ComputeBuffer.
#include <algorithm>

#include "Platform/Managed/ManagedObjects.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Bindings/ScriptRenderState.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/WrapperHeldNatives.h"

namespace
{
Sprite& Self(ScriptingObjectPtr self) { return ScriptingObjectToNative<Sprite>(self); }

// Bounds in units, from a rectangle in pixels: the centre is the negated offset and the extents
// are half the size, both divided by the pixels per unit. A 200 x 100 rectangle at 100 pixels per
// unit with offset (50, 0) gives centre (-0.5, 0, 0) and extents (1, 0.5, 0.1).
void GetBounds(ScriptingObjectPtr self, AABB& out)
{
    const Sprite& sprite = Self(self);
    const float ppu = sprite.GetPixelsToUnits();
    const Rectf& rect = sprite.GetRect();
    out = AABB(Vector3f(-sprite.GetOffset().x / ppu, -sprite.GetOffset().y / ppu, 0),
               Vector3f(rect.width / ppu * 0.5f, rect.height / ppu * 0.5f, 0.1f));
}
void GetRect(ScriptingObjectPtr self, Rectf& out) { out = Self(self).GetRect(); }
float GetPixelsPerUnit(ScriptingObjectPtr self) { return Self(self).GetPixelsToUnits(); }
ScriptingObjectPtr GetTexture(ScriptingObjectPtr self)
{
    Texture2D* texture = Self(self).GetRenderData().texture;
    return GetScriptingObject(texture);
}
void GetTextureRect(ScriptingObjectPtr self, Rectf& out)
{
    const SpriteRenderData& data = Self(self).GetRenderData();
    // Only the two lowest bits decide, and only the value 1 is refused: 5 & 3 is 1 and raises, 6 &
    // 3 is 2 and passes. The check comes before the write, so out is untouched when it raises.
    if ((data.settingsRaw & 3) == 1)
        RaiseEngineException("%s", "Sprite is not rectangle-packed. TextureRect is invalid.");
    out = data.textureRect;
}
void GetBorder(ScriptingObjectPtr self, Vector4f& out) { out = Self(self).GetBorder(); }

Vector4f GetInnerUV(ScriptingObjectPtr sprite) { return Self(sprite).GetInnerUV(); }
Vector4f GetOuterUV(ScriptingObjectPtr sprite) { return Self(sprite).GetOuterUV(); }
Vector4f GetPadding(ScriptingObjectPtr sprite) { return Self(sprite).GetPadding(); }
void GetMinSize(ScriptingObjectPtr sprite, Vector2f& out)
{
    // Sums the opposite borders, x with z and y with w: a border of (4, 6, 8, 10) gives a minimum
    // size of (12, 16).
    const Vector4f& border = Self(sprite).GetBorder();
    out = Vector2f(border.x + border.z, border.y + border.w);
}

// Gradient: the wrapper's first field is the native gradient.
::Gradient*& GradientField(ScriptingObjectPtr self)
{
    // Returns a reference to the slot right behind the managed object header, so callers can
    // replace the pointer as well as read it. Nothing is checked here; self must not be null.
    return *reinterpret_cast<::Gradient**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}
// A wrapper that already holds a gradient keeps it, so a repeated call neither leaks the first one
// nor loses its contents.
void GradientInit(ScriptingObjectPtr self)
{
    if (!self || GradientField(self))
        return;
    GradientField(self) = new ::Gradient();
    // Each registration here is matched by the removal in GradientCleanup.
    AddWrapperHeldNative(GradientField(self));
}
void GradientCleanup(ScriptingObjectPtr self)
{
    if (!self || !GradientField(self))
        return;
    // The removal needs the pointer, and must come before the delete so that no freed gradient
    // stays registered.
    RemoveWrapperHeldNative(GradientField(self));
    delete GradientField(self);
    // The cleared field makes a second cleanup return early and lets GradientInit create a new
    // gradient.
    GradientField(self) = nullptr;
}

// ComputeBuffer: the wrapper's first field is the native buffer, 0 once released.
ComputeBuffer*& BufferField(ScriptingObjectPtr self)
{
    // The same layout as GradientField, and the same precondition: self must not be null.
    return *reinterpret_cast<ComputeBuffer**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}
void InitBuffer(ScriptingObjectPtr self, int32_t count, int32_t stride, int32_t type)
{
    // Negative script values would turn into huge sizes: they make an empty buffer.
    BufferField(ScriptingNullCheck(self)) =
        new ComputeBuffer(uint64_t(std::max(count, 0)), uint64_t(std::max(stride, 0)), uint32_t(type));
}
// Can be called repeatedly: after the first call the field is null, and deleting null does
// nothing.
void DestroyBuffer(ScriptingObjectPtr self)
{
    if (!self)
        return;
    ComputeBuffer* buffer = BufferField(self);
    // The field is cleared before the delete, so the wrapper does not point at the buffer while it
    // is being destroyed.
    BufferField(self) = nullptr;
    delete buffer;
}
void InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t elementSize)
{
    ComputeBuffer& buffer = ScriptingHandleToNative<ComputeBuffer>(self);
    // A null array raises, whereas an empty array or an element size of zero or less is ignored
    // without a message.
    if (!data)
        RaiseNullException("%s", "");
    if (elementSize <= 0)
        return;
    const uint64_t length = ManagedArrayGetLength(data);
    if (length == 0)
        return;
    // The size in bytes is worked out in 64 bits: 2^30 elements of 16 bytes are 2^34 bytes, which
    // would wrap to 0 in 32 bits.
    buffer.SetData(ManagedArrayElementAddress(data, 0, elementSize), length * uint64_t(elementSize));
}
void CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int32_t destinationOffset)
{
    // A null wrapper is passed on as a null buffer, just like a wrapper whose buffer was released,
    // because BufferField cannot be called on null.
    ComputeBuffer::CopyCount(source ? BufferField(source) : nullptr, destination ? BufferField(destination) : nullptr,
                             uint32_t(destinationOffset));
}
}

void RegisterBindings_Sprite()
{
    // The strings are the names the script side calls by, and they can differ from the function
    // names here: INTERNAL_get_bounds reaches GetBounds. Functions with an out reference deliver
    // structures that way instead of returning them.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Sprite::INTERNAL_get_bounds", &GetBounds),
        VELTO_INTERNAL_CALL("VeltoEngine.Sprite::INTERNAL_get_rect", &GetRect),
        VELTO_INTERNAL_CALL("VeltoEngine.Sprite::get_pixelsPerUnit", &GetPixelsPerUnit),
        VELTO_INTERNAL_CALL("VeltoEngine.Sprite::get_texture", &GetTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.Sprite::INTERNAL_get_textureRect", &GetTextureRect),
        VELTO_INTERNAL_CALL("VeltoEngine.Sprite::INTERNAL_get_border", &GetBorder),
        VELTO_INTERNAL_CALL("VeltoEngine.Sprites.DataUtility::GetInnerUV", &GetInnerUV),
        VELTO_INTERNAL_CALL("VeltoEngine.Sprites.DataUtility::GetOuterUV", &GetOuterUV),
        VELTO_INTERNAL_CALL("VeltoEngine.Sprites.DataUtility::GetPadding", &GetPadding),
        VELTO_INTERNAL_CALL("VeltoEngine.Sprites.DataUtility::Internal_GetMinSize", &GetMinSize),
        VELTO_INTERNAL_CALL("VeltoEngine.Gradient::Init", &GradientInit),
        VELTO_INTERNAL_CALL("VeltoEngine.Gradient::Cleanup", &GradientCleanup),
        VELTO_INTERNAL_CALL("VeltoEngine.ComputeBuffer::InitBuffer", &InitBuffer),
        VELTO_INTERNAL_CALL("VeltoEngine.ComputeBuffer::DestroyBuffer", &DestroyBuffer),
        VELTO_INTERNAL_CALL("VeltoEngine.ComputeBuffer::InternalSetData", &InternalSetData),
        VELTO_INTERNAL_CALL("VeltoEngine.ComputeBuffer::CopyCount", &CopyCount),
    };
    RegisterInternalCallList(kCalls);
}
