// The value block of a parameter list and its patch records.
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// Packs the values of a parameter list into one contiguous byte block, looking each up in the
// material sheet, then the global sheet, then, for vectors, floats, matrices and textures, the
// device's built-in values. The writers that return a pointer give the next free byte, so calls
// chain; none checks the room left, so the caller must supply a large enough block. Given patch
// lists, they also record where values that did not come from the material lie, as offsets from
// the block start.
DefaultTextureProvider s_DefaultTexture = nullptr;

const BuiltinShaderParamValues* Builtins()
{
    GfxDevice* device = GetRealGfxDevice();
    // Without a device there are no built-in values, and a built-in name missing from both sheets
    // ends as not found.
    return device ? &device->GetBuiltinParamValues() : nullptr;
}

bool IsBuiltinVector(int32_t name) { return (name & 0xC0000000) == 0x40000000; }
bool IsBuiltinMatrix(int32_t name) { return ((uint32_t)name & 0xC0000000u) == 0x80000000u; }
// The unset name -1 also has both top bits set, but LookUp answers it as unset before this test
// matters.
bool IsBuiltinTexture(int32_t name) { return ((uint32_t)name & 0xC0000000u) == 0xC0000000u; }
int BuiltinIndex(int32_t name) { return name & 0x3FFFFFFF; }

// A null sheet is skipped, and the first sheet with an answer wins. The out pointer is null for an
// unset or missing name, so callers can test it instead of the returned kind.
template <class T, class Find>
ShaderValueSource LookUp(const ShaderValueSheets& sheets, int32_t name, Find find, const T*& out)
{
    out = nullptr;
    if (name == -1)
        return kValueUnsetName;
    if (sheets.material && (out = find(*sheets.material)))
        return kValueFromMaterial;
    if (sheets.global && (out = find(*sheets.global)))
        return kValueFromGlobal;
    return kValueNotFound;
}

ShaderValueSource LookUpVector(const ShaderValueSheets& sheets, int32_t name, const Vector4f*& out)
{
    ShaderValueSource kind = LookUp<Vector4f>(sheets, name, [name](const ShaderValueSheet& s) { return s.FindVector(name); }, out);
    const BuiltinShaderParamValues* builtins = Builtins();
    // Built-ins come last, so a sheet that holds a value under a built-in name overrides the
    // device. The index check keeps a malformed id from reading past the built-in array.
    if (kind == kValueNotFound && IsBuiltinVector(name) && builtins && BuiltinIndex(name) < kBuiltinVectorCount)
    {
        out = &builtins->GetVectorParam(BuiltinIndex(name));
        return kValueFromBuiltin;
    }
    return kind;
}

ShaderValueSource LookUpFloat(const ShaderValueSheets& sheets, int32_t name, const float*& out)
{
    ShaderValueSource kind = LookUp<float>(sheets, name, [name](const ShaderValueSheet& s) { return s.FindFloat(name); }, out);
    const BuiltinShaderParamValues* builtins = Builtins();
    if (kind == kValueNotFound && IsBuiltinVector(name) && builtins && BuiltinIndex(name) < kBuiltinVectorCount)
    {
        // There is no separate kind for built-in floats: a float read through a built-in vector
        // name gets its x component.
        out = &builtins->GetVectorParam(BuiltinIndex(name)).x;
        return kValueFromBuiltin;
    }
    return kind;
}

ShaderValueSource LookUpMatrix(const ShaderValueSheets& sheets, int32_t name, const Matrix4x4f*& out)
{
    ShaderValueSource kind = LookUp<Matrix4x4f>(sheets, name, [name](const ShaderValueSheet& s) { return s.FindMatrix(name); }, out);
    const BuiltinShaderParamValues* builtins = Builtins();
    if (kind == kValueNotFound && IsBuiltinMatrix(name) && builtins && BuiltinIndex(name) < kBuiltinMatrixCount)
    {
        out = &builtins->GetMatrixParam(BuiltinIndex(name));
        return kValueFromBuiltin;
    }
    return kind;
}

ShaderValueSource LookUpTexture(const ShaderValueSheets& sheets, int32_t name, int dim, const BuiltinTexEnvSlot*& out)
{
    ShaderValueSource kind = LookUp<BuiltinTexEnvSlot>(
        sheets, name, [name, dim](const ShaderValueSheet& s) { return s.FindTexture(name, dim); }, out);
    const BuiltinShaderParamValues* builtins = Builtins();
    // The dimension narrows the sheet lookups only; a built-in slot is chosen by index alone.
    if (kind == kValueNotFound && IsBuiltinTexture(name) && builtins && BuiltinIndex(name) < kBuiltinTexEnvCount)
    {
        out = &builtins->GetTexEnvParam(BuiltinIndex(name));
        return kValueFromBuiltin;
    }
    return kind;
}

bool NeedsPatch(ShaderValueSource kind)
{
    // Material values and unset names count as fixed once written. A missing value does get a
    // record, with a null source.
    return kind == kValueFromGlobal || kind == kValueFromBuiltin || kind == kValueNotFound;
}

void AddPatch(std::vector<GfxValuePatch>* list, ShaderValueSource kind, int32_t name, const void* source,
              const uint8_t* at, const uint8_t* blockStart)
{
    // An offset stays valid when the block is copied elsewhere, which a pointer into it would not.
    if (list && NeedsPatch(kind))
        list->push_back({name, source, (uint64_t)(at - blockStart)});
}

// The block packs values without alignment, so bindings are copied in whole.
void FillBinding(void* destination, const BuiltinTexEnvSlot* slot, int dim)
{
    TextureBinding binding;
    binding.dimension = dim;
    binding.mipBias = 0.0f;
    // A slot that exists but holds texture 0 is treated like a missing slot. Both get the default
    // texture for the dimension, or 0 when no provider is installed.
    if (slot && slot->texture != 0)
        binding.texture = slot->texture;
    else
        binding.texture = s_DefaultTexture ? s_DefaultTexture(dim) : 0;
    memcpy(destination, &binding, sizeof(binding));
}
} // namespace

void SetDefaultTextureProvider(DefaultTextureProvider provider) { s_DefaultTexture = provider; }

void ClearPatchInfo(GfxPatchInfo& p)
{
    p.floats.clear();
    p.vectors.clear();
    p.matrices.clear();
    p.buffers.clear();
    p.textures.clear();
}

uint8_t* WriteValueParams(const std::vector<ValueParameter>& list, const ShaderValueSheets& sheets,
                          uint8_t* destination, const uint8_t* blockStart, GfxPatchInfo* patches)
{
    for (const ValueParameter& param : list)
    {
        if (param.isMatrix || param.arraySize > 1)
        {
            const Matrix4x4f* m;
            ShaderValueSource kind = LookUpMatrix(sheets, param.name, m);
            const int32_t sixteen = 16;
            // The patch offset points past this 4-byte prefix, at the floats. A matrix at offset
            // 32 has its prefix at 32, its floats and patch at 36, and the next value at 100.
            memcpy(destination, &sixteen, 4);
            Matrix4x4f identity;
            // A missing matrix is written as a default-constructed one, but its patch still
            // carries the null source.
            memcpy(destination + 4, (m ? m : &identity)->GetPtr(), 64);
            AddPatch(patches ? &patches->matrices : nullptr, kind, param.name, m, destination + 4, blockStart);
            destination += 68;
        }
        else if (param.cols == 1)
        {
            const float* f;
            ShaderValueSource kind = LookUpFloat(sheets, param.name, f);
            // A single float still fills 16 bytes, padded with zeros, which matches the size
            // AddVectorParam counts for every column count.
            const float values[4] = {f ? *f : 0.0f, 0.0f, 0.0f, 0.0f};
            memcpy(destination, values, 16);
            AddPatch(patches ? &patches->floats : nullptr, kind, param.name, f, destination, blockStart);
            destination += 16;
        }
        else
        {
            const Vector4f* v;
            ShaderValueSource kind = LookUpVector(sheets, param.name, v);
            const Vector4f value = v ? *v : Vector4f(0, 0, 0, 0);
            memcpy(destination, &value, 16);
            AddPatch(patches ? &patches->vectors : nullptr, kind, param.name, v, destination, blockStart);
            destination += 16;
        }
    }
    return destination;
}

bool WriteTextureParam(std::vector<GfxTexturePatch>* patches, int32_t name, int dim, void* destination,
                       Vector4f* outScaleOffset, const uint8_t* blockStart, const ShaderValueSheets& sheets)
{
    const BuiltinTexEnvSlot* slot;
    ShaderValueSource kind = LookUpTexture(sheets, name, dim, slot);
    FillBinding(destination, slot, dim);
    // Without a slot the scale is 1 and the offset 0, which leaves texture coordinates unchanged.
    if (outScaleOffset)
        *outScaleOffset = slot ? slot->scaleOffset : Vector4f(1, 1, 0, 0);
    // Unlike value patches, a texture patch needs a slot to point at, so a missing texture leaves
    // no record and is reported through the return value. An unset name returns true and gets the
    // default binding.
    if (patches && slot && (kind == kValueFromGlobal || kind == kValueFromBuiltin))
        patches->push_back({slot, dim, (uint64_t)((const uint8_t*)destination - blockStart)});
    return kind != kValueNotFound;
}

uint8_t* WriteProgramParameterValues(GpuProgramParameters& params, const ShaderValueSheets& sheets,
                                     uint8_t* destination, const uint8_t* blockStart, GfxPatchInfo* patches,
                                     bool* outMissing)
{
    // Finalizing sorts the lists and so fixes the order of values in the block; it has to happen
    // before the first write. A vector sorted ahead of a matrix, then one texture and one buffer,
    // start at 0, 16, 84 and 100 and end at 108.
    params.FinalizeIfChanged();
    destination = WriteValueParams(params.GetValueParams(), sheets, destination, blockStart, patches);
    for (const ConstantBufferParameter& cb : params.GetConstantBuffers())
        destination = WriteValueParams(cb.valueParams, sheets, destination, blockStart, patches);
    for (const TextureParameter& t : params.GetTextureParams())
    {
        void* binding = destination;
        // Missing textures are reported only when patches are collected. The flag is set to true
        // but never reset, so the caller has to clear it first.
        if (!patches)
        {
            const BuiltinTexEnvSlot* slot;
            LookUpTexture(sheets, t.name, t.dim, slot);
            FillBinding(binding, slot, t.dim);
        }
        else if (!WriteTextureParam(&patches->textures, t.name, t.dim, binding, nullptr, blockStart, sheets) &&
                 outMissing)
        {
            *outMissing = true;
        }
        destination += sizeof(TextureBinding);
    }
    for (const BufferParameter& b : params.GetBufferParams())
    {
        const int64_t* value;
        // Buffers have no built-in fallback. The placeholders AddBufferParam makes have the name
        // -1, so they write 8 zero bytes and leave no patch.
        ShaderValueSource kind =
            LookUp<int64_t>(sheets, b.name, [&b](const ShaderValueSheet& s) { return s.FindBuffer(b.name); }, value);
        const int64_t stored = value ? *value : 0;
        memcpy(destination, &stored, 8);
        AddPatch(patches ? &patches->buffers : nullptr, kind, b.name, value, destination, blockStart);
        destination += 8;
    }
    return destination;
}

uint8_t* WriteFloatValue(std::vector<GfxValuePatch>* patches, const FloatVal& value, uint8_t* destination,
                         const uint8_t* blockStart, const ShaderValueSheets& sheets)
{
    // A constant needs no patch. Either way 4 bytes are written, not the padded 16 that
    // WriteValueParams uses for a float.
    if (value.name == -1)
    {
        memcpy(destination, &value.constant, 4);
        return destination + 4;
    }
    const float* f;
    ShaderValueSource kind = LookUpFloat(sheets, value.name, f);
    const float stored = f ? *f : 0.0f;
    memcpy(destination, &stored, 4);
    AddPatch(patches, kind, value.name, f, destination, blockStart);
    return destination + 4;
}

uint8_t* WriteVectorValue(GfxPatchInfo* patches, const VectorVal& value, uint8_t* destination,
                          const uint8_t* blockStart, const ShaderValueSheets& sheets)
{
    if (value.name == -1)
    {
        // Each component may be a constant or a property of its own, and its patch goes to the
        // float list at its own offset, +4 for the second one. Both branches advance by 16 bytes.
        for (const FloatVal& component : value.components)
            destination = WriteFloatValue(patches ? &patches->floats : nullptr, component, destination, blockStart, sheets);
        return destination;
    }
    const Vector4f* v;
    ShaderValueSource kind = LookUpVector(sheets, value.name, v);
    const Vector4f stored = v ? *v : Vector4f(0, 0, 0, 0);
    memcpy(destination, &stored, 16);
    AddPatch(patches ? &patches->vectors : nullptr, kind, value.name, v, destination, blockStart);
    return destination + 16;
}
