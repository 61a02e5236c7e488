/*
 * Keeps shader properties by name and resolves them when a shader asks. Setters fill a
 * PropertySheet's maps; a texture also gets a TexEnv plus three companion vectors (suffixes _ST,
 * _TexelSize, _HDR) whose addresses the entry caches, so texture setters write through pointers
 * into m_Vectors or the builtin values. Lookups try builtin values where the type has them, then
 * the given sheet, then the global sheet, then a default, and return pointers to live storage.
 * InitShaderRuntime creates the default TexEnvs and the global sheet, and GetDefaultTexEnv runs it
 * on demand.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"

namespace Prismor
{
namespace
{
// One TexEnv per dimension value. A non-null element 0 doubles as the mark that InitShaderRuntime
// has run.
TexEnv* s_DefaultTexEnvs[kTexDimensionCount];
TexEnv s_BuiltinTexEnvs[kBuiltinTexEnvCount];

// Tests textureID, not effectiveTextureID, so a TexEnv that merely borrows its default's texture
// does not count. Dimension 5 accepts any: a 2D texture passes for 2 and 5 but not for 4.
bool IsUsable(const TexEnv& t, int dim) { return t.textureID != 0 && (dim == 5 || t.dimension == dim); }

void DefaultDecode(float* out) { GetTextureDecodeValues(0, 0, 1.0f, out); }

void Store(float* slot, float a, float b, float c, float d)
{
    if (!slot)
        return;
    slot[0] = a;
    slot[1] = b;
    slot[2] = c;
    slot[3] = d;
}
} // namespace

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[kTexDimensionCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < kTexDimensionCount ? kNames[dimension] : "unknown";
}

// Without a device the values live in a static fallback, so properties can be set and read before
// one exists.
BuiltinShaderParamValues& GetBuiltinValues()
{
    static BuiltinShaderParamValues fallback;
    GfxDevice* device = GetRealGfxDevice();
    return device ? device->GetBuiltinParamValues() : fallback;
}

TexEnv& GetBuiltinTexEnv(int index) { return s_BuiltinTexEnvs[index]; }

TexEnv& GetDefaultTexEnv(int dimension)
{
    InitShaderRuntime();
    if (dimension < 0 || dimension >= kTexDimensionCount)
        dimension = 5;
    return *s_DefaultTexEnvs[dimension];
}

// TexEnv

TexEnv::~TexEnv() { Unregister(); }

// Registration runs through the ShaderTexture in both directions; nothing in this file assigns the
// texture pointer directly. The destructor calls this so that a texture keeps no pointer to a
// deleted TexEnv.
void TexEnv::Unregister()
{
    if (texture)
        texture->RemoveTexEnvUser(this, userIndex);
}

// Picks the texture to bind: the own ID first, then the effective ID of whatever defaultName
// refers to, else 0. The result is a snapshot, so a later change to the default shows up only
// after resolving again.
void TexEnv::ResolveEffectiveID()
{
    if (textureID != 0)
    {
        effectiveTextureID = textureID;
        return;
    }
    effectiveTextureID = 0;
    if (!defaultName.IsValid())
        return;
    if (defaultName.IsBuiltinTexEnv() && defaultName.BuiltinIndex() < kBuiltinTexEnvCount)
    {
        effectiveTextureID = s_BuiltinTexEnvs[defaultName.BuiltinIndex()].effectiveTextureID;
        return;
    }
    const PropertySheet* global = GetGlobalShaderState().globalProperties;
    if (global)
    {
        auto found = global->GetTexEnvs().find(defaultName);
        if (found != global->GetTexEnvs().end())
            effectiveTextureID = found->second.texEnv->effectiveTextureID;
    }
}

// Takes over the ID, dimension and UV scale but does not write the slot; the sheet stores the
// vector afterwards. With a null tex the UV scale is back at 1 and the mip bias at 0.
void TexEnv::SetTexture(TextureID id, int dim, ShaderTexture* tex, float* slot)
{
    scaleOffsetSlot = slot;
    textureID = id;
    // Must come after textureID is assigned, which it reads: setting ID 0 makes the default take
    // effect.
    ResolveEffectiveID();
    dimension = dim;
    textureScale[0] = textureScale[1] = 1.0f;
    mipBias = 0;
    if (!tex)
        return;
    textureScale[0] = tex->GetUVScaleX();
    textureScale[1] = tex->GetUVScaleY();
    mipBias = tex->GetMipBias();
    // Setting the same texture again skips registration, which would otherwise add this user
    // twice. For a different one the old link goes first, so the TexEnv is listed with one texture
    // at a time.
    if (tex != texture)
    {
        Unregister();
        tex->AddTexEnvUser(this);
    }
    // A mismatch is reported but the assignment stands; requiredDimension 5 accepts all
    // dimensions.
    if (requiredDimension != 5 && requiredDimension != tex->GetDimension())
        ErrorString(FormatString("Error assigning %s texture to %s texture property: Dimensions must match",
                                 GetTextureDimensionName(tex->GetDimension()),
                                 GetTextureDimensionName(requiredDimension)));
}

// Snaps to exactly 1 only when both parts are within 1e-6 of it: (1.0000005, 1) becomes (1, 1),
// while (1.0000005, 2) is kept as given. HoldsTexture repeats this rounding and has to stay in
// step.
void TexEnv::SetScale(float x, float y)
{
    if (std::fabs(x - 1.0f) <= 1e-6f && std::fabs(y - 1.0f) <= 1e-6f)
        x = y = 1.0f;
    tiling[0] = x;
    tiling[1] = y;
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) <= 1e-6f && std::fabs(y) <= 1e-6f)
        x = y = 0.0f;
    offset[0] = x;
    offset[1] = y;
}

// Indices follow the layout of the _ST vector: 0 and 1 are tiling, 2 and 3 are offset, so index 3
// sets offset[1]. Unlike SetScale and SetOffset it does not round.
void TexEnv::SetScaleOffsetComponent(int index, float value)
{
    if (index == 0 || index == 1)
        tiling[index] = value;
    else if (index == 2 || index == 3)
        offset[index - 2] = value;
}

// Sets the texture's own UV factor, not the tiling. The slot receives the product: tiling 2 with
// factor 0.5 stores 1. Offsets are not scaled.
void TexEnv::SetTextureScale(float x, float y)
{
    textureScale[0] = x;
    textureScale[1] = y;
    Store(scaleOffsetSlot, tiling[0] * x, tiling[1] * y, offset[0], offset[1]);
}

// Overrides only the effective ID. textureID keeps its value, so IsUsable does not notice the
// override and the next ResolveEffectiveID replaces it. Clearing the slot stops a later
// SetTextureScale from writing into the sheet's vector.
void TexEnv::SetTextureID(TextureID id, float scaleX, float scaleY)
{
    effectiveTextureID = id;
    textureScale[0] = scaleX;
    textureScale[1] = scaleY;
    mipBias = 0;
    Unregister();
    scaleOffsetSlot = nullptr;
}

TexEnvBinding TexEnv::PrepareBinding(uint8_t flags) const
{
    TexEnvBinding binding;
    // An effective ID of 0 is replaced by the device default for the required dimension.
    binding.texture = effectiveTextureID ? effectiveTextureID : GetDefaultTextureID(requiredDimension);
    binding.mipBias = mipBias;
    // Dimensions 0 (none) and 5 (any) cannot be bound as such and become 2. The low four bits of
    // flags are then replaced: flags 0xA7 with dimension 4 give 0xA4.
    int dim = dimension == 0 || dimension == 5 ? 2 : dimension;
    binding.flags = uint8_t((flags & 0xF0) | (dim & 0x0F));
    return binding;
}

// Sets a texture that belongs to no sheet, hence the null slot. Texel size and decode values go to
// the optional output arrays and to the builtin vector table; an index outside the table skips
// that write.
void TexEnv::SetBuiltinTexture(ShaderTexture* tex, float* outTexelSize, int texelSizeIndex, float* outHDR,
                               int hdrIndex)
{
    float texel[4] = {1, 1, 1, 1};
    float hdr[4];
    if (tex)
    {
        SetTexture(tex->GetTextureID(), tex->GetDimension(), tex, nullptr);
        texel[0] = tex->GetTexelSizeX();
        texel[1] = tex->GetTexelSizeY();
        texel[2] = float(tex->GetGLWidth());
        texel[3] = float(tex->GetGLHeight());
        // The stored colour space counts only while the active one is linear; otherwise 0 is
        // passed.
        GetTextureDecodeValues(tex->GetUsageMode(),
                               GetActiveColorSpace() == kLinearColorSpace ? tex->GetStoredColorSpace() : 0, 1.0f, hdr);
    }
    else
    {
        SetTexture(0, 0, nullptr, nullptr);
        DefaultDecode(hdr);
    }
    if (outTexelSize)
        memcpy(outTexelSize, texel, sizeof(texel));
    if (outHDR)
        memcpy(outHDR, hdr, sizeof(hdr));
    BuiltinShaderParamValues& values = GetBuiltinValues();
    if (texelSizeIndex >= 0 && texelSizeIndex < kBuiltinVectorCount)
        values.SetVectorParam(texelSizeIndex, Vector4f(texel));
    if (hdrIndex >= 0 && hdrIndex < kBuiltinVectorCount)
        values.SetVectorParam(hdrIndex, Vector4f(hdr));
}

// PropertySheet

PropertySheet::PropertySheet(const PropertySheet& source)
    : ThreadSharedObject(), m_Floats(source.m_Floats), m_Vectors(source.m_Vectors), m_Matrices(source.m_Matrices),
      m_GammaNames(source.m_GammaNames), m_Buffers(source.m_Buffers)
{
    // TexEnvs are cloned, not shared, because each has one owner that deletes it and its own
    // registration with the texture.
    for (const auto& item : source.m_TexEnvs)
    {
        const TexEnv& from = *item.second.texEnv;
        TexEnv* copy = new TexEnv();
        copy->dimension = from.dimension;
        copy->requiredDimension = from.requiredDimension;
        copy->textureID = from.textureID;
        copy->effectiveTextureID = from.effectiveTextureID;
        memcpy(copy->textureScale, from.textureScale, sizeof(copy->textureScale));
        copy->mipBias = from.mipBias;
        memcpy(copy->tiling, from.tiling, sizeof(copy->tiling));
        memcpy(copy->offset, from.offset, sizeof(copy->offset));
        copy->defaultName = from.defaultName;
        copy->owner = this;
        // The clone registers itself instead of copying the texture pointer, so the texture knows
        // both users.
        if (from.texture)
            from.texture->AddTexEnvUser(copy);
        TexEnvEntry entry;
        entry.texEnv = copy;
        // Resolves the slots against this sheet's m_Vectors, so the copy does not point into the
        // source. Builtin companions can give both sheets the same address, and memcpy must not
        // get overlapping ranges, hence the inequality test below.
        EnsureTextureCompanions(item.first, entry);
        float* targets[3] = {entry.scaleOffset, entry.texelSize, entry.hdrDecode};
        const float* sources[3] = {item.second.scaleOffset, item.second.texelSize, item.second.hdrDecode};
        for (int i = 0; i < 3; ++i)
            if (targets[i] && sources[i] && targets[i] != sources[i])
                memcpy(targets[i], sources[i], 4 * sizeof(float));
        m_TexEnvs.emplace(item.first, entry);
    }
}

PropertySheet::~PropertySheet()
{
    // Deleting a TexEnv also unregisters it from its texture.
    for (auto& item : m_TexEnvs)
        delete item.second.texEnv;
}

void PropertySheet::SetVector(FastPropertyName name, const float* value) { m_Vectors[name] = Vector4f(value); }

void PropertySheet::SetVectorComponent(FastPropertyName name, int component, float value)
{
    // Rejected before the map access, so a bad component creates no entry.
    if (component < 0 || component > 3)
        return;
    Vector4f& v = m_Vectors[name]; // created as (0, 0, 0, 0)
    (&v.x)[component] = value;
}

// The 16 floats are copied in memory order, without transposing.
void PropertySheet::SetMatrix(FastPropertyName name, const float* value)
{
    memcpy(m_Matrices[name].GetPtr(), value, 16 * sizeof(float));
}

// Fills the null slots of an entry: for _MainTex they are _MainTex_ST, _MainTex_TexelSize and
// _MainTex_HDR. The cached addresses point at values inside m_Vectors, so that map must not move
// its values when it grows, and a companion must not be erased while its entry lives.
void PropertySheet::EnsureTextureCompanions(FastPropertyName name, TexEnvEntry& entry)
{
    static const char* const kSuffixes[3] = {"_ST", "_TexelSize", "_HDR"};
    float** slots[3] = {&entry.scaleOffset, &entry.texelSize, &entry.hdrDecode};
    for (int i = 0; i < 3; ++i)
    {
        if (*slots[i])
            continue;
        std::string text = std::string(name.GetName()) + kSuffixes[i];
        int builtin = 0;
        // A builtin companion points into the shared values, so writing it through one sheet is
        // visible to all others.
        if (FindBuiltinVectorParam(text.c_str(), &builtin))
        {
            *slots[i] = &GetBuiltinValues().GetWritableVectorParam(builtin).x;
            continue;
        }
        FastPropertyName companion(text.c_str());
        auto found = m_Vectors.find(companion);
        // A vector already set under the companion's name keeps its value; the neutral initial
        // value is used only for a new one.
        if (found == m_Vectors.end())
        {
            Vector4f initial(1, 1, 0, 0);
            if (i == 1)
                initial = Vector4f(1, 1, 1, 1);
            else if (i == 2)
                DefaultDecode(&initial.x);
            found = m_Vectors.emplace(companion, initial).first;
        }
        *slots[i] = &found->second.x;
    }
}

TexEnvEntry& PropertySheet::GetOrCreateTexEnv(FastPropertyName name)
{
    auto found = m_TexEnvs.find(name);
    if (found != m_TexEnvs.end())
        return found->second;
    TexEnvEntry entry;
    entry.texEnv = new TexEnv();
    entry.texEnv->owner = this;
    EnsureTextureCompanions(name, entry);
    return m_TexEnvs.emplace(name, entry).first->second;
}

// A null texture clears the ID and resets the texel size and decode values, while the entry, its
// tiling and its offset survive.
TexEnv* PropertySheet::SetTexture(FastPropertyName name, ShaderTexture* texture)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    // GetOrCreateTexEnv returns an existing entry without checking its slots, and hdrDecode is
    // passed on below with no null check of its own.
    EnsureTextureCompanions(name, entry);
    TexEnv& t = *entry.texEnv;
    if (texture)
    {
        t.SetTexture(texture->GetTextureID(), texture->GetDimension(), texture, entry.scaleOffset);
        Store(entry.texelSize, texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetGLWidth()),
              float(texture->GetGLHeight()));
        GetTextureDecodeValues(texture->GetUsageMode(),
                               GetActiveColorSpace() == kLinearColorSpace ? texture->GetStoredColorSpace() : 0, 1.0f,
                               entry.hdrDecode);
        if (t.requiredDimension != 5 && t.requiredDimension != texture->GetDimension())
            ErrorString(FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                     GetTextureDimensionName(texture->GetDimension()),
                                     GetTextureDimensionName(t.requiredDimension), name.GetName()));
    }
    else
    {
        t.SetTexture(0, 0, nullptr, entry.scaleOffset);
        Store(entry.texelSize, 1, 1, 1, 1);
        DefaultDecode(entry.hdrDecode);
    }
    // Has to follow TexEnv::SetTexture, which changes textureScale without storing the vector.
    Store(entry.scaleOffset, t.tiling[0] * t.textureScale[0], t.tiling[1] * t.textureScale[1], t.offset[0],
          t.offset[1]);
    return &t;
}

// True only if SetTextureWithScaleOffset with the same arguments would leave the entry as it is.
// It compares the ID, the registration, the texture's present properties and the stored vectors,
// so a companion overwritten elsewhere also yields false.
bool PropertySheet::HoldsTexture(FastPropertyName name, const ShaderTexture& texture, float tilingX, float tilingY,
                                 float offsetX, float offsetY) const
{
    auto found = m_TexEnvs.find(name);
    if (found == m_TexEnvs.end())
        return false;
    const TexEnvEntry& entry = found->second;
    const TexEnv& t = *entry.texEnv;
    const TextureID id = texture.GetTextureID();
    const int dimension = texture.GetDimension();
    if (!entry.scaleOffset || !entry.texelSize || !entry.hdrDecode || t.scaleOffsetSlot != entry.scaleOffset ||
        t.texture != &texture || id == 0 || t.textureID != id || t.effectiveTextureID != id ||
        t.dimension != dimension || (t.requiredDimension != 5 && t.requiredDimension != dimension) ||
        t.textureScale[0] != texture.GetUVScaleX() || t.textureScale[1] != texture.GetUVScaleY() ||
        t.mipBias != texture.GetMipBias())
        return false;
    // The setters' own rounding of a near-unit tiling and a near-zero offset.
    if (std::fabs(tilingX - 1.0f) <= 1e-6f && std::fabs(tilingY - 1.0f) <= 1e-6f)
        tilingX = tilingY = 1.0f;
    if (std::fabs(offsetX) <= 1e-6f && std::fabs(offsetY) <= 1e-6f)
        offsetX = offsetY = 0.0f;
    // Recomputed on each call, since the active colour space may have changed after the texture
    // was set.
    float decode[4];
    GetTextureDecodeValues(texture.GetUsageMode(),
                           GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : 0, 1.0f, decode);
    const float texel[4] = {texture.GetTexelSizeX(), texture.GetTexelSizeY(), float(texture.GetGLWidth()),
                            float(texture.GetGLHeight())};
    const float scaleOffset[4] = {tilingX * t.textureScale[0], tilingY * t.textureScale[1], offsetX, offsetY};
    // Exact comparison works because both sides come from the same calculations; a NaN equals
    // nothing and gives false.
    auto same = [](const float* a, const float* b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    };
    return t.tiling[0] == tilingX && t.tiling[1] == tilingY && t.offset[0] == offsetX && t.offset[1] == offsetY &&
           same(entry.texelSize, texel) && same(entry.hdrDecode, decode) && same(entry.scaleOffset, scaleOffset);
}

TexEnv* PropertySheet::SetTextureWithScaleOffset(FastPropertyName name, ShaderTexture* texture, float tilingX,
                                                 float tilingY, float offsetX, float offsetY)
{
    TexEnv* t = SetTexture(name, texture);
    t->SetOffset(offsetX, offsetY);
    t->SetScale(tilingX, tilingY);
    // SetTexture has just ensured the entry, so operator[] finds it and inserts nothing. The store
    // is repeated because SetTexture used the previous tiling and offset.
    const TexEnvEntry& entry = m_TexEnvs[name];
    Store(entry.scaleOffset, t->tiling[0] * t->textureScale[0], t->tiling[1] * t->textureScale[1], t->offset[0],
          t->offset[1]);
    return t;
}

void PropertySheet::SetTextureID(FastPropertyName name, TextureID id, int width, int height, float texelWidth,
                                 float texelHeight, float uvScaleX, float uvScaleY)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    TexEnv& t = *entry.texEnv;
    t.SetTexture(id, kTexDim2D, nullptr, entry.scaleOffset);
    // SetTexture leaves an earlier registration in place when given no texture, so the link is
    // dropped here.
    t.Unregister();
    // Must follow SetTexture, which resets the UV scale to 1 and supplies the slot this call
    // stores through.
    t.SetTextureScale(uvScaleX, uvScaleY);
    if (id)
        Store(entry.texelSize, texelWidth, texelHeight, float(width), float(height));
    else
        Store(entry.texelSize, 1, 1, 1, 1);
    DefaultDecode(entry.hdrDecode);
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetOffset(x, y);
    // Read back from the TexEnv, since SetOffset may have rounded the values to 0.
    entry.scaleOffset[2] = entry.texEnv->offset[0];
    entry.scaleOffset[3] = entry.texEnv->offset[1];
}

// Sets the tiling, unlike TexEnv::SetTextureScale, which sets the texture's UV factor.
void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    TexEnv& t = *entry.texEnv;
    t.SetScale(x, y);
    entry.scaleOffset[0] = t.textureScale[0] * t.tiling[0];
    entry.scaleOffset[1] = t.textureScale[1] * t.tiling[1];
}

void PropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    TexEnv& t = *entry.texEnv;
    t.SetScaleOffsetComponent(index, value);
    // With a UV factor of 0.5, index 1 and value 3 keep tiling 3 but store 1.5; offsets are stored
    // unchanged.
    entry.scaleOffset[index] = index < 2 ? value * t.textureScale[index] : value;
}

// Looks at this sheet alone, not at builtin or global values. Companion vectors count too: after
// _MainTex is set, _MainTex_ST is found unless it is builtin.
bool PropertySheet::HasProperty(FastPropertyName name) const
{
    return m_Floats.count(name) || m_Vectors.count(name) || m_Matrices.count(name) || m_TexEnvs.count(name) ||
           m_Buffers.count(name);
}

// An estimate from fixed costs per entry, not a measurement: two floats and one vector give 168 +
// 16 + 20 = 204.
int PropertySheet::GetMemoryUsage() const
{
    return int(168 + 8 * m_Floats.size() + 20 * m_Vectors.size() + 68 * m_Matrices.size() + 36 * m_TexEnvs.size() +
               8 * m_GammaNames.size() + 12 * m_Buffers.size());
}

// Drops the registrations only; entries keep their IDs, tiling and vectors.
void PropertySheet::ClearTextureUsers()
{
    for (auto& item : m_TexEnvs)
        item.second.texEnv->Unregister();
}

// Lookups

namespace
{
// Unlike operator[], a miss inserts nothing and gives null.
template<typename Map>
const typename Map::mapped_type* FindIn(const Map& map, FastPropertyName name)
{
    auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

bool ValidBuiltinVector(FastPropertyName name) { return name.BuiltinIndex() < kBuiltinVectorCount; }
} // namespace

// The result is never null: an unset or unknown name yields a static 0, and source tells that
// apart from a stored 0. A builtin name reads the x of its vector and does not fall back to the
// sheets, even when its index is out of range.
const float* LookupFloat(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name,
                         LookupSource* source)
{
    static const float kDefault = 0;
    LookupSource s = kLookupNotFound;
    const float* result = &kDefault;
    if (!name.IsValid())
        s = kLookupUnsetName;
    else if (name.IsBuiltin())
    {
        // Any flagged name reads the vector table; a value past it has nothing to read.
        if (ValidBuiltinVector(name))
        {
            s = kLookupBuiltin;
            result = &GetBuiltinValues().GetVectorParam(name.BuiltinIndex()).x;
        }
    }
    else if (const float* f = sheet ? FindIn(sheet->m_Floats, name) : nullptr)
        s = kLookupThisSheet, result = f;
    else if (const float* g = global.globalProperties ? FindIn(global.globalProperties->m_Floats, name) : nullptr)
        s = kLookupGlobalSheet, result = g;
    if (source)
        *source = s;
    return result;
}

const Vector4f* LookupVector(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name,
                             LookupSource* source)
{
    static const Vector4f kDefault(0, 0, 0, 0);
    LookupSource s = kLookupNotFound;
    const Vector4f* result = &kDefault;
    if (!name.IsValid())
        s = kLookupUnsetName;
    else if (name.IsBuiltin())
    {
        if (ValidBuiltinVector(name))
        {
            s = kLookupBuiltin;
            result = &GetBuiltinValues().GetVectorParam(name.BuiltinIndex());
        }
    }
    else if (const Vector4f* v = sheet ? FindIn(sheet->m_Vectors, name) : nullptr)
        s = kLookupThisSheet, result = v;
    else if (const Vector4f* g = global.globalProperties ? FindIn(global.globalProperties->m_Vectors, name) : nullptr)
        s = kLookupGlobalSheet, result = g;
    if (source)
        *source = s;
    return result;
}

// Falls back to identity, and checks builtin indices against the matrix table, not the vector
// table.
const Matrix4x4f* LookupMatrix(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name,
                               LookupSource* source)
{
    LookupSource s = kLookupNotFound;
    const Matrix4x4f* result = &Matrix4x4f::identity;
    if (!name.IsValid())
        s = kLookupUnsetName;
    else if (name.IsBuiltin())
    {
        if (name.BuiltinIndex() < kBuiltinMatrixCount)
        {
            s = kLookupBuiltin;
            result = &GetBuiltinValues().GetMatrixParam(name.BuiltinIndex());
        }
    }
    else if (const Matrix4x4f* m = sheet ? FindIn(sheet->m_Matrices, name) : nullptr)
        s = kLookupThisSheet, result = m;
    else if (const Matrix4x4f* g =
                 global.globalProperties ? FindIn(global.globalProperties->m_Matrices, name) : nullptr)
        s = kLookupGlobalSheet, result = g;
    if (source)
        *source = s;
    return result;
}

// A stored 0 counts as absent: a sheet holding 0 lets the global sheet's buffer through. There is
// no builtin step here.
const int64_t* LookupComputeBuffer(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name,
                                   LookupSource* source)
{
    static const int64_t kDefault = 0;
    LookupSource s = kLookupNotFound;
    const int64_t* result = &kDefault;
    const int64_t* b = nullptr;
    if (!name.IsValid())
        s = kLookupUnsetName;
    else if ((b = sheet ? FindIn(sheet->m_Buffers, name) : nullptr) && *b != 0)
        s = kLookupThisSheet, result = b;
    else if ((b = global.globalProperties ? FindIn(global.globalProperties->m_Buffers, name) : nullptr) && *b != 0)
        s = kLookupGlobalSheet, result = b;
    if (source)
        *source = s;
    return result;
}

// Each candidate must have a texture and fit dim, or the search moves on: asking for 4 when the
// sheet holds a 2D texture skips that entry. The last resort is the default TexEnv for dim, so the
// result is not null, and source then says not found.
TexEnv* LookupTexEnv(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name, int dim,
                     LookupSource* source)
{
    if (dim < 0 || dim >= kTexDimensionCount)
        dim = 5;
    auto answer = [source](TexEnv* t, LookupSource s) {
        if (source)
            *source = s;
        return t;
    };
    auto globalEntry = [&global](FastPropertyName n) -> TexEnv* {
        if (!global.globalProperties)
            return nullptr;
        const TexEnvEntry* e = FindIn(global.globalProperties->m_TexEnvs, n);
        return e ? e->texEnv : nullptr;
    };
    if (name.IsBuiltinTexEnv() && name.BuiltinIndex() < kBuiltinTexEnvCount)
    {
        TexEnv& builtin = s_BuiltinTexEnvs[name.BuiltinIndex()];
        if (IsUsable(builtin, dim))
            return answer(&builtin, kLookupBuiltin);
    }
    if (const TexEnvEntry* e = sheet && name.IsValid() ? FindIn(sheet->m_TexEnvs, name) : nullptr)
    {
        if (IsUsable(*e->texEnv, dim))
            return answer(e->texEnv, kLookupThisSheet);
        // The sheet's entry has no fitting texture of its own, so its default name is tried before
        // the requested name in the global sheet.
        FastPropertyName fallback = e->texEnv->defaultName;
        if (fallback.IsBuiltinTexEnv() && fallback.BuiltinIndex() < kBuiltinTexEnvCount)
        {
            TexEnv& builtin = s_BuiltinTexEnvs[fallback.BuiltinIndex()];
            if (IsUsable(builtin, dim))
                return answer(&builtin, kLookupBuiltin);
        }
        else if (fallback.IsValid() && !fallback.IsBuiltin())
        {
            TexEnv* g = globalEntry(fallback);
            if (g && IsUsable(*g, dim))
                return answer(g, kLookupGlobalSheet);
        }
    }
    if (name.IsValid())
    {
        TexEnv* g = globalEntry(name);
        if (g && IsUsable(*g, dim))
            return answer(g, kLookupGlobalSheet);
    }
    return answer(&GetDefaultTexEnv(dim), kLookupNotFound);
}

// The first entry found decides, with or without a texture: an emptied one gives 0 and hides the
// global sheet, while -1 means there is no entry.
int LookupTextureDimension(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name)
{
    if (name.IsBuiltinTexEnv() && name.BuiltinIndex() < kBuiltinTexEnvCount)
        return s_BuiltinTexEnvs[name.BuiltinIndex()].dimension;
    if (const TexEnvEntry* e = sheet ? FindIn(sheet->m_TexEnvs, name) : nullptr)
        return e->texEnv->dimension;
    if (global.globalProperties)
        if (const TexEnvEntry* e = FindIn(global.globalProperties->m_TexEnvs, name))
            return e->texEnv->dimension;
    return -1;
}
} // namespace Prismor

void InitShaderRuntime()
{
    using namespace Prismor;
    // Makes repeated calls cheap, which GetDefaultTexEnv relies on.
    if (s_DefaultTexEnvs[0])
        return;
    for (int k = 0; k < kTexDimensionCount; ++k)
    {
        s_DefaultTexEnvs[k] = new TexEnv();
        s_DefaultTexEnvs[k]->dimension = s_DefaultTexEnvs[k]->requiredDimension = k;
    }
    GlobalShaderState& state = GetGlobalShaderState();
    // An existing global sheet is kept, along with its properties.
    if (!state.globalProperties)
        state.globalProperties = new PropertySheet();
}

void CleanupShaderRuntime()
{
    using namespace Prismor;
    for (TexEnv*& t : s_DefaultTexEnvs)
    {
        delete t;
        // Resetting the pointers lets InitShaderRuntime build the defaults again; the global sheet
        // is left in place.
        t = nullptr;
    }
    CurrentShaderName().clear();
}
