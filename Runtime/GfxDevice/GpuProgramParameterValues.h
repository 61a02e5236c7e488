// Gathering a program's parameter values into one contiguous block (material sheet, then global
// sheet, then the device's built-in values), with patch records for values a recorded display
// list must refresh when it plays again.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

enum ShaderValueSource
{
    kValueFromMaterial = 0,
    kValueFromGlobal = 1,
    kValueFromBuiltin = 2,
    kValueUnsetName = 3,
    kValueNotFound = 4,
};

// What a property sheet answers for a name; the shader layer's sheets implement it.
class ShaderValueSheet
{
public:
    virtual ~ShaderValueSheet() {}
    virtual const float* FindFloat(int32_t name) const = 0;
    virtual const Vector4f* FindVector(int32_t name) const = 0;
    virtual const Matrix4x4f* FindMatrix(int32_t name) const = 0;
    virtual const BuiltinTexEnvSlot* FindTexture(int32_t name, int dim) const = 0;
    virtual const int64_t* FindBuffer(int32_t name) const = 0;
};

// A texture binding in the value block (16 bytes).
struct TextureBinding
{
    TextureID texture;
    int32_t dimension;
    float mipBias;
};
static_assert(sizeof(TextureBinding) == 16, "texture bindings take 16 bytes of the block");

struct GfxValuePatch
{
    int32_t name;
    const void* source; // null when the value was not found
    uint64_t offset;
};

struct GfxTexturePatch
{
    const BuiltinTexEnvSlot* slot;
    int32_t dimension;
    uint64_t offset;
    // A texture environment of another layer (a material's stage texture): resolve makes the
    // binding from it when the value is needed.
    const void* environment = nullptr;
    TextureBinding (*resolve)(const void* environment, int dimension) = nullptr;
};

struct GfxPatchInfo
{
    std::vector<GfxValuePatch> floats;
    std::vector<GfxValuePatch> vectors;
    std::vector<GfxValuePatch> matrices;
    std::vector<GfxValuePatch> buffers;
    std::vector<GfxTexturePatch> textures;
};
void ClearPatchInfo(GfxPatchInfo& patches);

// Lookups across the two sheets and the global device's built-in values.
struct ShaderValueSheets
{
    const ShaderValueSheet* material;
    const ShaderValueSheet* global;
};

// The device texture bound when a slot has none (the texture layer installs it).
typedef TextureID (*DefaultTextureProvider)(int dimension);
void SetDefaultTextureProvider(DefaultTextureProvider provider);

uint8_t* WriteProgramParameterValues(GpuProgramParameters& params, const ShaderValueSheets& sheets,
                                     uint8_t* destination, const uint8_t* blockStart, GfxPatchInfo* patches,
                                     bool* outMissing);
uint8_t* WriteValueParams(const std::vector<ValueParameter>& list, const ShaderValueSheets& sheets,
                          uint8_t* destination, const uint8_t* blockStart, GfxPatchInfo* patches);
bool WriteTextureParam(std::vector<GfxTexturePatch>* patches, int32_t name, int dim, void* destination,
                       Vector4f* outScaleOffset, const uint8_t* blockStart, const ShaderValueSheets& sheets);

// A value that is a constant, or a reference to a property when the name is set.
struct FloatVal
{
    float constant;
    int32_t name;
};
struct VectorVal
{
    FloatVal components[4];
    int32_t name;
};
uint8_t* WriteFloatValue(std::vector<GfxValuePatch>* patches, const FloatVal& value, uint8_t* destination,
                         const uint8_t* blockStart, const ShaderValueSheets& sheets);
uint8_t* WriteVectorValue(GfxPatchInfo* patches, const VectorVal& value, uint8_t* destination,
                          const uint8_t* blockStart, const ShaderValueSheets& sheets);
