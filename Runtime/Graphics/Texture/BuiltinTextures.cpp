/*
 * Generates small textures in memory and binds them to named shader slots.
 * InitializeBuiltinTextures drives the work: it creates the textures through helpers that record
 * instance IDs in s_Builtins, then fills the per-dimension defaults and the shader slots from that
 * table, so creation has to come first. The getters turn an ID back into an object on each call
 * and give null while its entry is zero. CreateSoftCookieTexture stands apart and leaves this
 * shared state alone.
 */
#include "Runtime/Graphics/Texture/BuiltinTextures.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderTexture.h"

namespace
{
const int kBuiltinHideFlags = 61;

// Indexes both kBuiltinNames and s_Builtins, so a new entry needs its name at the same position in
// the name table. kBuiltinCount must stay last because it sizes both arrays; a forgotten name
// would leave a null pointer for FindBuiltinTexture to compare.
enum BuiltinIndex
{
    kNormalMap, kWhite, kBlack, kRandomRotation, kRed, kGrey, kGrayscaleRamp, kHalo, kAttenuation, kBlackCube,
    kDefault2D, kDefault3D, kDefaultCube, kDitherMask2D, kDitherMask3D, kNHxRoughness, kBuiltinCount
};
const char* const kBuiltinNames[kBuiltinCount] = {
    "VeltoNormalMap", "VeltoWhite", "VeltoBlack", "VeltoRandomRotation", "VeltoRed", "VeltoGrey",
    "VeltoGrayscaleRamp", "VeltoHalo", "VeltoAttenuation", "VeltoBlackCube", "VeltoDefault2D", "VeltoDefault3D",
    "VeltoDefaultCube", "VeltoDitherMask2D", "VeltoDitherMask3D", "VeltoNHxRoughness"};

// Instance IDs rather than pointers; 0 means not created. The two 3D entries stay 0 on devices
// without volume textures.
int32_t s_Builtins[kBuiltinCount];
// Indexed by the kTexDim constants; 0 means no default. The size of 6 is repeated as the bound in
// GetDefaultTextureIDForDimension.
TextureID s_DefaultByDimension[6];
bool s_Initialized = false;

// A xorshift generator with 128 bits of state and fixed starting values, so each new instance
// repeats the same sequence. The state must not be all zero, or it would return 0 forever.
struct RandomState
{
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    uint32_t Next()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Clamps to 0..1 and rounds to the nearest byte: 0.5 becomes int(128.0) = 128.
uint8_t ToByte(float f)
{
    if (f < 0.0f)
        return 0;
    if (f > 1.0f)
        return 255;
    return uint8_t(int(f * 255.0f + 0.5f));
}

// The cast truncates towards zero, so this rounds correctly for non-negative values, which is what
// the callers here pass. For -1.2 it would give 0, not -1.
int Round(float v) { return int(v + 0.5f); }

template<class T>
T* Resolve(int32_t id)
{
    // The cast is unchecked: T must be the class created for that entry or a base of it.
    return id ? static_cast<T*>(PPtrToObject(id)) : nullptr;
}

// Does the set-up shared by the texture classes but gives no size or format; the caller must
// follow with InitTexture and record the ID.
template<class T>
T* ProduceBuiltin(const char* name, int colorSpace)
{
    T* texture = Object::Produce<T>(MemoryLabel::Texture);
    texture->Reset();
    texture->Awake(kInstantiateOrCreateFromCodeAwake);
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->SetStoredColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    return texture;
}

// fill is called once per texel, rows outer, with (texel bytes, x, y, width, height).
template<class Fill>
Texture2D* CreateBuiltinTexture2D(int index, int width, int height, int format, int colorSpace, bool mips, Fill fill)
{
    Texture2D* texture = ProduceBuiltin<Texture2D>(kBuiltinNames[index], colorSpace);
    texture->InitTexture(width, height, format, mips ? kTextureCreateMipmap : 0, 1);
    texture->GetSettings().m_Aniso = 0;
    ImageReference view;
    // Without a write view the fill is skipped, but the texture is still updated and recorded.
    if (texture->GetWriteImageReference(&view, 0, 0))
    {
        const int b = GetBytesPerPixel(format);
        // Each row's address is asked for separately, so nothing is assumed about the distance
        // between rows.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                fill(view.GetRowPtr(y) + x * b, x, y, width, height);
    }
    // fill wrote level 0 only; which update runs depends on whether the texture was created with
    // further levels.
    if (mips)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    s_Builtins[index] = texture->GetInstanceID();
    return texture;
}

Cubemap* CreateBuiltinCubemap(int index, int size, const uint8_t texel[4], int colorSpace)
{
    Cubemap* cube = ProduceBuiltin<Cubemap>(kBuiltinNames[index], colorSpace);
    cube->InitTexture(size, size, kTexFormatRGBA32, 0, 6);
    cube->UnshareTextureData();
    for (int face = 0; face < 6; ++face)
    {
        ImageReference view;
        if (cube->GetWriteImageReference(&view, face, 0))
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    memcpy(view.GetRowPtr(y) + x * 4, texel, 4);
    }
    cube->UpdateImageDataDontTouchMipmap();
    cube->SetWrapMode(1);
    cube->ApplySettings();
    s_Builtins[index] = cube->GetInstanceID();
    return cube;
}

// bytes must hold width * height * depth texels, tightly packed; the length is not checked.
// Callers still have to call Apply, which leaves them room to change the filter settings first.
Texture3D* CreateBuiltinTexture3D(int index, int width, int height, int depth, int format, int colorSpace,
                                  const uint8_t* bytes)
{
    Texture3D* volume = ProduceBuiltin<Texture3D>(kBuiltinNames[index], colorSpace);
    volume->InitTexture(width, height, depth, format, false);
    if (volume->GetImageDataPointer())
        memcpy(volume->GetImageDataPointer(), bytes, size_t(width) * height * depth * GetBytesPerPixel(format));
    s_Builtins[index] = volume->GetInstanceID();
    return volume;
}

// Writes 16 layers of 4 x 4 coverage masks, from empty at layer 0 to full at layer 15. Layer k
// sets k texels below 8 and k + 1 from 8 on, so 7 is followed by 9.
void FillDitherLayers(uint8_t out[256])
{
    // The eight 9s form a checkerboard that no layer below 8 reaches, since the threshold there is
    // at most 7.
    static const int D[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int k = 0; k < 16; ++k)
        for (int j = 0; j < 16; ++j)
        {
            // The upper half mirrors the lower: layer k is the exact complement of layer 15 - k.
            // Layer 7 sets the texels with D < 7, layer 8 those with D >= 7.
            const bool set = k < 8 ? D[j] < k : D[j] >= 15 - k;
            out[k * 16 + j] = set ? 255 : 0;
        }
}

// One texel of a specular table: a normalised power lobe of nh, clamped and then encoded with the
// sRGB curve. The column holds the fourth power of nh, which the 0.25 exponent undoes; the row
// holds the roughness.
float NHxRoughness(int x, int y, int W, int H)
{
    const float nh = std::pow(float(x) / float(W - 1), 0.25f);
    // Subtracting 0.5 keeps r below 1: with H = 64 the last row gives 63 / 63.5, about 0.992.
    const float r = float(y) / (float(H) - 0.5f);
    // The logarithm's argument stays between 0.03 and 0.998, so t is negative and never zero, and
    // the divisions below stay finite. Squaring then drops the sign.
    const float t = std::log2((1.0f - r) * 0.968f + 0.03f);
    const float p = (10.0f / t) * (10.0f / t) * 0.25f;
    float n = (p + 2.0f) / (2.0f * 3.14159265f) * std::pow(nh, p) / 445.72195f;
    n = n < 0.0f ? 0.0f : n > 1.0f ? 1.0f : n;
    // Linear to sRGB: a straight segment up to 0.0031308, then the power segment, with the end
    // values 0 and 1 handled separately.
    float s;
    if (n == 0.0f)
        s = 0.0f;
    else if (n <= 0.0031308f)
        s = 12.92f * n;
    else if (n < 1.0f)
        s = 1.055f * std::pow(n, 0.41666f) - 0.055f;
    else
        s = std::pow(1.0f, 0.45454547f);
    // In the last column nh is 1, so the lobe saturates at low roughness. This fades it towards 0
    // at row 0: with H = 64, row 1 has r = 0.0157 and is scaled by about 0.31.
    if (x >= W - 1 && r <= 0.05f)
        s *= r / 0.05f;
    return s;
}

// Binds a texture to a named slot along with its texel-size and HDR vectors. A null texture or an
// unknown slot name is skipped silently. vectorBase is for slots whose vectors carry another name:
// velto_DynamicNormal uses velto_DynamicLightmapDirectionality_TexelSize.
void AssignSlot(const char* slot, Texture* texture, const char* vectorBase = nullptr)
{
    int index = -1;
    if (!texture || !FindBuiltinTexEnvParam(slot, &index))
        return;
    const std::string base = vectorBase ? vectorBase : slot;
    int texelIndex = -1, hdrIndex = -1;
    FindBuiltinVectorParam((base + "_TexelSize").c_str(), &texelIndex);
    // velto_SpecCube0 mixes two names: its texel size is looked up as velto_SpecCube_TexelSize,
    // its HDR vector as velto_SpecCube0_HDR.
    FindBuiltinVectorParam((std::string(slot == std::string("velto_SpecCube0") ? "velto_SpecCube0" : base.c_str()) + "_HDR").c_str(),
                           &hdrIndex);
    Prismor::GetBuiltinTexEnv(index).SetBuiltinTexture(texture, nullptr, texelIndex, nullptr, hdrIndex);
}
} // namespace

float LightAttenuationNormalized(float u)
{
    float v = 1.0f / (1.0f + 25.0f * u);
    // The fade factor is 1 at u = 0.64, so the curve has no jump there, and reaches 0 at u = 1. At
    // u = 0.82 it is 0.5, turning 1 / 21.5 = 0.047 into about 0.023.
    if (u >= 0.64000005f)
        v *= 1.0f + (u - 0.64000005f) / -0.35999995f;
    // Beyond 1 the fade factor would turn negative.
    if (u > 1.0f)
        v = 0.0f;
    return v;
}

namespace
{
// A lookup value in 16 bits where the device takes luminance-alpha 16, else in 8.
void WriteLookup(uint8_t* p, float v, bool la16)
{
    // la16 must agree with the format the texture was created with, because this branch writes two
    // bytes per texel and the other one. A value of 0.5 is stored as 32768 or 128.
    if (la16)
    {
        const uint16_t w = uint16_t(Round(v * 65535.0f));
        memcpy(p, &w, 2);
    }
    else
        p[0] = uint8_t(Round(v * 255.0f));
}

// The solid colours, the random rotations, the ramp and the halo, in the order their identifiers are given.
void CreatePlainTextures()
{
    auto solid = [](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        // Captured by value, since the colour parameters are gone by the time the returned fill
        // runs.
        return [=](uint8_t* p, int, int, int, int) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        };
    };
    CreateBuiltinTexture2D(kNormalMap, 4, 4, kTexFormatRGBA32, 0, false, solid(127, 127, 255, 127));
    CreateBuiltinTexture2D(kWhite, 4, 4, kTexFormatRGBA32, 1, false, solid(255, 255, 255, 255));
    CreateBuiltinTexture2D(kBlack, 4, 4, kTexFormatRGBA32, 1, false, solid(0, 0, 0, 0));
    // The fill captures this by reference, so the state advances from texel to texel; the fixed
    // start and fixed fill order give the same texture each time.
    RandomState random;
    CreateBuiltinTexture2D(kRandomRotation, 16, 16, kTexFormatRGBA32, 0, false, [&](uint8_t* p, int, int, int, int) {
        // The low 23 bits scaled by 2^-23 give a fraction in [0, 1), hence an angle from 0 up to a
        // full turn.
        const float a = float(random.Next() & 0x7FFFFF) * (1.0f / 8388608.0f) * 2.0f * 3.14159265f;
        // The four channels hold the rotation matrix cos, -sin, sin, cos, moved from -1..1 to
        // 0..1. An angle of 0 gives 255, 128, 128, 255.
        p[0] = ToByte(std::cos(a) * 0.5f + 0.5f);
        p[1] = ToByte(-std::sin(a) * 0.5f + 0.5f);
        p[2] = ToByte(std::sin(a) * 0.5f + 0.5f);
        p[3] = p[0];
    });
    CreateBuiltinTexture2D(kRed, 4, 4, kTexFormatRGBA32, 1, true, solid(255, 0, 0, 0));
    CreateBuiltinTexture2D(kGrey, 4, 4, kTexFormatRGBA32, 1, false, solid(127, 127, 127, 127));
    // The width of 256 matches the byte range: x is the stored value, and memset would wrap for
    // larger x.
    Texture2D* ramp = CreateBuiltinTexture2D(kGrayscaleRamp, 256, 2, kTexFormatRGBA32, 0, false,
                                             [](uint8_t* p, int x, int, int, int) { memset(p, x, 4); });
    ramp->SetWrapMode(1);
    Texture2D* halo = CreateBuiltinTexture2D(kHalo, 64, 64, kTexFormatAlpha8, 0, false, [](uint8_t* p, int x, int y, int w, int h) {
        const int hw = w / 2, hh = h / 2;
        const float dx = float(x - hw) / float(hw), dy = float(y - hh) / float(hh);
        const float d2 = dx * dx + dy * dy;
        // Falls off with the squared distance from texel (32, 32), which gets 255. At (48, 32) d2
        // is 0.25, which gives 191; the test cuts off the corners, where the value would be
        // negative.
        p[0] = d2 > 1.0f ? 0 : uint8_t(Round((1.0f - d2) * 255.0f));
    });
    halo->SetWrapMode(1);
}

void CreateAttenuationTexture(bool la16)
{
    // u runs from 0 to 1023 / 1024, so the table starts at full value and ends just short of the
    // point where the curve reaches 0.
    Texture2D* attenuation = CreateBuiltinTexture2D(
        kAttenuation, 1024, 1, la16 ? kTexFormatLuminanceAlpha16 : kTexFormatAlpha8, 0, false,
        [la16](uint8_t* p, int x, int, int, int) { WriteLookup(p, LightAttenuationNormalized(float(x) / 1024.0f), la16); });
    attenuation->SetWrapMode(1);
}

// The black cube and each dimension's default.
void CreateDefaultTextures(bool has3D)
{
    const uint8_t black[4] = {0, 0, 0, 0}, grey[4] = {128, 128, 128, 128};
    CreateBuiltinCubemap(kBlackCube, 1, black, 1);
    CreateBuiltinTexture2D(kDefault2D, 16, 16, kTexFormatRGBA32, 1, false, [](uint8_t* p, int, int, int, int) {
        memset(p, 128, 4);
    });
    // Filled here but not yet applied; InitializeBuiltinTextures does that after the dither masks
    // are made.
    if (has3D)
        CreateBuiltinTexture3D(kDefault3D, 1, 1, 1, kTexFormatRGBA32, 1, grey);
    CreateBuiltinCubemap(kDefaultCube, 1, grey, 1);
}

// The dither layers as a 4x64 strip and, where volumes are supported, a 4x4x16 volume; both unfiltered.
void CreateDitherMasks(bool has3D)
{
    // 16 layers of 16 bytes. In the strip, layer k takes rows 4k to 4k + 3; in the volume it is
    // slice k, so both textures can share this buffer.
    uint8_t dither[256];
    FillDitherLayers(dither);
    Texture2D* dither2D = ProduceBuiltin<Texture2D>(kBuiltinNames[kDitherMask2D], 0);
    dither2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1);
    ImageReference view;
    // Copied as one block, which relies on the 4-byte rows lying next to each other.
    if (dither2D->GetWriteImageReference(&view, 0, 0))
        memcpy(view.GetImageData(), dither, sizeof(dither));
    dither2D->GetSettings().m_FilterMode = 0;
    dither2D->GetSettings().m_Aniso = 0;
    dither2D->UpdateImageDataDontTouchMipmap();
    s_Builtins[kDitherMask2D] = dither2D->GetInstanceID();
    if (!has3D)
        return;
    Texture3D* dither3D = CreateBuiltinTexture3D(kDitherMask3D, 4, 4, 16, kTexFormatAlpha8, 0, dither);
    dither3D->GetSettings().m_FilterMode = 0;
    dither3D->GetSettings().m_Aniso = 0;
    dither3D->Apply(false);
}

// Must run after CreateDefaultTextures with the same has3D, because the resolved textures are used
// without a null check.
void SetDefaultsByDimension(bool has3D)
{
    s_DefaultByDimension[kTexDim2D] = Resolve<Texture>(s_Builtins[kDefault2D])->GetTextureID();
    s_DefaultByDimension[kTexDim3D] = has3D ? Resolve<Texture>(s_Builtins[kDefault3D])->GetTextureID() : 0;
    s_DefaultByDimension[kTexDimCUBE] = Resolve<Texture>(s_Builtins[kDefaultCube])->GetTextureID();
    s_DefaultByDimension[kTexDimAny] = s_DefaultByDimension[kTexDim2D];
    SetDefaultTextureIDProvider(&GetDefaultTextureIDForDimension);
}

// The texture each built-in shader slot reads when nothing else is bound.
void AssignBuiltinSlots(bool has3D)
{
    // Yields null for an entry that was never created, which AssignSlot then skips.
    auto tex = [](int index) { return Resolve<Texture>(s_Builtins[index]); };
    AssignSlot("bump", tex(kNormalMap));
    AssignSlot("white", tex(kWhite));
    for (const char* slot : {"black", "lightmap", "velto_Lightmap", "velto_LightmapInd", "velto_DynamicLightmap",
                             "velto_DynamicDirectionality"})
        AssignSlot(slot, tex(kBlack));
    AssignSlot("velto_DynamicNormal", tex(kBlack), "velto_DynamicLightmapDirectionality");
    AssignSlot("velto_RandomRotation16", tex(kRandomRotation));
    AssignSlot("red", tex(kRed));
    AssignSlot("gray", tex(kGrey));
    AssignSlot("grey", tex(kGrey));
    AssignSlot("grayscaleRamp", tex(kGrayscaleRamp));
    AssignSlot("greyscaleRamp", tex(kGrayscaleRamp));
    AssignSlot("blackCube", tex(kBlackCube));
    AssignSlot("velto_SpecCube0", tex(kBlackCube), "velto_SpecCube");
    AssignSlot("_DitherMaskLOD2D", tex(kDitherMask2D));
    if (has3D)
        AssignSlot("_DitherMaskLOD", tex(kDitherMask3D));
    AssignSlot("velto_NHxRoughness", tex(kNHxRoughness));
}
} // namespace

void InitializeBuiltinTextures()
{
    if (s_Initialized)
        return;
    // Set before the work starts, so a call made during creation returns instead of starting over.
    s_Initialized = true;
    // The parameter names have to be in place before AssignBuiltinSlots looks slots up by name.
    InitBuiltinShaderParamNames();
    const bool has3D = GetGfxCaps().texture3DSupported;
    const bool la16 = GetTextureCaps().supportsLuminanceAlpha16;
    CreatePlainTextures();
    CreateAttenuationTexture(la16);
    CreateDefaultTextures(has3D);
    CreateDitherMasks(has3D);
    if (has3D)
        Resolve<Texture3D>(s_Builtins[kDefault3D])->Apply(false);
    // Must exist before AssignBuiltinSlots runs, or the velto_NHxRoughness slot would be skipped.
    CreateBuiltinTexture2D(kNHxRoughness, 256, 64, la16 ? kTexFormatLuminanceAlpha16 : kTexFormatAlpha8, 0, false,
                           [la16](uint8_t* p, int x, int y, int w, int h) { WriteLookup(p, NHxRoughness(x, y, w, h), la16); })
        ->SetWrapMode(1);
    SetDefaultsByDimension(has3D);
    AssignBuiltinSlots(has3D);
}

// Clears the records but destroys no texture and unbinds no slot. Until the next
// InitializeBuiltinTextures the getters return null or 0.
void ResetBuiltinTexturesForTests()
{
    memset(s_Builtins, 0, sizeof(s_Builtins));
    memset(s_DefaultByDimension, 0, sizeof(s_DefaultByDimension));
    s_Initialized = false;
}

Texture2D* GetWhiteTexture() { return Resolve<Texture2D>(s_Builtins[kWhite]); }
Texture2D* GetBlackTexture() { return Resolve<Texture2D>(s_Builtins[kBlack]); }
Texture2D* GetAttenuationTexture() { return Resolve<Texture2D>(s_Builtins[kAttenuation]); }
Texture2D* GetHaloTexture() { return Resolve<Texture2D>(s_Builtins[kHalo]); }
Cubemap* GetBlackCubeTexture() { return Resolve<Cubemap>(s_Builtins[kBlackCube]); }

TextureID GetBlackTextureID()
{
    Texture2D* t = GetBlackTexture();
    return t ? t->GetTextureID() : 0;
}

TextureID GetBlackCubeTextureID()
{
    Cubemap* t = GetBlackCubeTexture();
    return t ? t->GetTextureID() : 0;
}

// Returns 0 for a dimension outside the table, for one without a default, and before
// initialization.
TextureID GetDefaultTextureIDForDimension(int dimension)
{
    return dimension >= 0 && dimension < 6 ? s_DefaultByDimension[dimension] : 0;
}

float SoftCookieFalloff(float radius)
{
    // Written as a negation so that NaN also ends up as 0.
    if (!(radius < 1.0f))
        return 0.0f;
    // Squaring makes the slope as well as the value reach 0 at the rim. At radius 0.5 this is 0.75
    // * 0.75 = 0.5625.
    const float inside = 1.0f - radius * radius;
    return inside * inside;
}

// Not recorded in s_Builtins, so FindBuiltinTexture does not find "Soft". The pixels are written
// to the texture's memory, and no upload is made here.
Texture2D* CreateSoftCookieTexture(int size)
{
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    texture->SetName("Soft");
    texture->SetStoredColorSpaceNoApply(0);
    texture->InitTexture(size, size, kTexFormatRGBA32);
    texture->SetWrapMode(1);
    uint8_t* pixels = texture->GetTextureData()->GetData();
    // Texel centres, so the falloff is symmetric and the outermost ring is already dark.
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // With size 4, half is 2 and the first column lies at (0.5 - 2) / 2 = -0.75, the last
            // at 0.75. The corners then have radius 1.06 and become 0.
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            const float falloff = SoftCookieFalloff(std::sqrt(dx * dx + dy * dy));
            memset(pixels + (size_t(y) * size_t(size) + size_t(x)) * 4, int(Round(falloff * 255.0f)), 4);
        }
    return texture;
}

// Exact, case-sensitive match; name must not be null. A known name still gives null if its texture
// was not created, as with "VeltoDefault3D" on a device without volume textures.
Texture* FindBuiltinTexture(const char* name)
{
    for (int i = 0; i < kBuiltinCount; ++i)
        if (strcmp(kBuiltinNames[i], name) == 0)
            return Resolve<Texture>(s_Builtins[i]);
    return nullptr;
}
