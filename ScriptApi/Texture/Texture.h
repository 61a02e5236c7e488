// Script API: the texture classes (Texture and RenderTexture are declared with their layout in
// Runtime/Mono/EngineScriptClasses.h), their enumerations and the RenderBuffer record.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Texture/RenderBuffer.h"

namespace VeltoEngine
{
// The enumerators carry explicit numbers because the numeric value is what an integer cast
// produces, so reordering the names is harmless but renumbering them changes their meaning.
enum class FilterMode : int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};
enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
};
// The numbers have gaps, with nothing at 8, 9 or 11 for instance, so an integer cast to this type
// can lie between two formats and still name none. Creating a texture with such a value is
// refused.
enum class TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    ARGBFloat = 6,
    RGB565 = 7,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RGBAHalf = 17,
    RGBAFloat = 20,
};
// Numbered independently of TextureFormat: ARGB32 is 0 here and 5 there, so a cast between the two
// enumerations would select a different format. The value 10 is unused.
enum class RenderTextureFormat : int32_t
{
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    ARGB4444 = 5,
    ARGB1555 = 6,
    Default = 7,
    ARGB2101010 = 8,
    DefaultHDR = 9,
    ARGBFloat = 11,
    RGFloat = 12,
    RGHalf = 13,
    RFloat = 14,
    RHalf = 15,
    R8 = 16,
};
enum class RenderTextureReadWrite : int32_t
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};

// Pixel writes can be read back with GetPixels before Apply. Apply with makeNoLongerReadable set
// ends script access to the pixels, and later pixel calls raise an exception.
struct Texture2D : Texture
{
    Texture2D(int32_t width, int32_t height);
    Texture2D(int32_t width, int32_t height, TextureFormat format, bool mipmap);
    Texture2D(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear);

    static Ref<Texture2D> get_whiteTexture();
    void SetPixel(int32_t x, int32_t y, const Color& color);
    Color GetPixelBilinear(float u, float v);
    void SetPixels(Ref<System::Array<Color>> colors);
    void SetPixels(Ref<System::Array<Color>> colors, int32_t miplevel);
    // Needs at least blockWidth * blockHeight colours and a block inside the texture; a refused
    // call logs and leaves the pixels unchanged.
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<System::Array<Color>> colors);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<System::Array<Color>> colors,
                   int32_t miplevel);
    Ref<System::Array<Color>> GetPixels();
    Ref<System::Array<Color>> GetPixels(int32_t miplevel);
    Ref<System::Array<Color>> GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight);
    Ref<System::Array<Color>> GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel);
    void Apply();
    void Apply(bool updateMipmaps);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void ReadPixels(const Rect& source, int32_t destX, int32_t destY);
    void ReadPixels(const Rect& source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    Ref<System::Array<uint8_t>> EncodeToPNG();
    // Replaces the size as well as the pixels, and works on an unreadable texture too.
    bool LoadImage(Ref<System::Array<uint8_t>> data);
};

struct Texture3D : Texture
{
    // Stricter than Texture2D: a width of 3 is refused for not being a power of two, and DXT1 is
    // refused as a format.
    Texture3D(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap);
    void SetPixels(Ref<System::Array<Color>> colors);
    void SetPixels(Ref<System::Array<Color>> colors, int32_t miplevel);
    void Apply();
    void Apply(bool updateMipmaps);
};
}
