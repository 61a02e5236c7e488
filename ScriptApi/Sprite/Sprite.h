// Script API: Sprite with the sliced-image queries of Sprites.DataUtility, the gradient key
// records, and ComputeBuffer, a script-owned device buffer released by Release, Dispose or its
// finaliser (the finaliser queue is drained on the main thread).
#pragma once

#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "ScriptApi/Texture/Texture.h"

namespace VeltoEngine
{
struct Sprite : Object
{
    Bounds get_bounds();
    Rect get_rect();
    float get_pixelsPerUnit();
    Ref<Texture2D> get_texture();
    Rect get_textureRect();
    Vector4 get_border();
};

namespace Sprites
{
struct DataUtility : ManagedObject
{
    static Vector4 GetInnerUV(Ref<Sprite> sprite);
    static Vector4 GetOuterUV(Ref<Sprite> sprite);
    static Vector4 GetPadding(Ref<Sprite> sprite);
    static Vector2 GetMinSize(Ref<Sprite> sprite);
};
}

struct GradientColorKey
{
    Color color;
    float time;
    GradientColorKey() = default;
    GradientColorKey(const Color& inColor, float inTime) : color(inColor), time(inTime) {}
};
struct GradientAlphaKey
{
    float alpha;
    float time;
    GradientAlphaKey() = default;
    GradientAlphaKey(float inAlpha, float inTime) : alpha(inAlpha), time(inTime) {}
};

enum class ComputeBufferType : int32_t
{
    Default = 0,
    Raw = 1,
    Append = 2,
    Counter = 4,
    DrawIndirect = 256,
};

struct ComputeBuffer : ManagedObject
{
    void* m_Ptr = nullptr;

    ComputeBuffer(int32_t count, int32_t stride);
    ComputeBuffer(int32_t count, int32_t stride, ComputeBufferType type);
    void Release();
    void Dispose();
    void Finalize();
    // The element size is the marshalled size of the array's element type.
    void SetData(Ref<ManagedObject> data);
    static void CopyCount(Ref<ComputeBuffer> src, Ref<ComputeBuffer> dst, int32_t dstOffset);
};
}
