// Property sheets: current shader property values keyed by name (floats, vectors, matrices,
// texture slots, compute buffers), looked up through this sheet, the global sheet, the device's
// built-in values and a default, with the source reported.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "Runtime/Foundation/Containers/ThreadSharedObject.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

class ShaderTexture;
class BuiltinShaderParamValues;
struct GlobalShaderState;

namespace Prismor
{
enum LookupSource
{
    kLookupThisSheet = 0,
    kLookupGlobalSheet = 1,
    kLookupBuiltin = 2,
    kLookupUnsetName = 3,
    kLookupNotFound = 4,
};

enum { kTexDimensionCount = 6 };

const char* GetTextureDimensionName(int dimension);

// Device texture binding: dimension in the low 4 bits of flags, the high 4 bits kept.
struct TexEnvBinding
{
    TextureID texture = 0;
    float mipBias = 0;
    uint8_t flags = 0;
};

class PropertySheet;

class TexEnv
{
public:
    int32_t dimension = 0;
    int32_t requiredDimension = 5;
    TextureID textureID = 0;
    TextureID effectiveTextureID = 0;
    ShaderTexture* texture = nullptr;
    int userIndex = -1;
    PropertySheet* owner = nullptr;
    float* scaleOffsetSlot = nullptr;
    float textureScale[2] = {1, 1};
    float mipBias = 0;
    float tiling[2] = {1, 1};
    float offset[2] = {0, 0};
    FastPropertyName defaultName;

    TexEnv() = default;
    TexEnv(const TexEnv&) = delete;
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv(); // unregisters from its texture

    void SetTexture(TextureID id, int dim, ShaderTexture* tex, float* slot);
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetScaleOffsetComponent(int index, float value);
    void SetMipBias(float bias) { mipBias = bias; }
    void SetTextureScale(float x, float y);
    void SetTextureID(TextureID id, float scaleX, float scaleY);
    TexEnvBinding PrepareBinding(uint8_t flags = 0) const;
    void Unregister();

    // Binds a texture to a built-in slot; the outputs and built-in vectors are optional.
    void SetBuiltinTexture(ShaderTexture* tex, float* outTexelSize, int texelSizeIndex, float* outHDR, int hdrIndex);

private:
    void ResolveEffectiveID();
};

struct TexEnvEntry
{
    TexEnv* texEnv = nullptr;
    float* scaleOffset = nullptr;
    float* texelSize = nullptr;
    float* hdrDecode = nullptr;
};

class PropertySheet : public ThreadSharedObject
{
public:
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, Vector4f> VectorMap;
    typedef std::map<FastPropertyName, Matrix4x4f> MatrixMap;
    typedef std::map<FastPropertyName, TexEnvEntry> TexEnvMap;
    typedef std::map<FastPropertyName, int64_t> BufferMap;

    PropertySheet() = default;
    PropertySheet(const PropertySheet& source);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet() override;

    void SetFloat(FastPropertyName name, float value) { m_Floats[name] = value; }
    void SetVector(FastPropertyName name, const float* value);
    void SetVectorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const float* value);
    void SetComputeBuffer(FastPropertyName name, int64_t handle) { m_Buffers[name] = handle; }
    TexEnv* SetTexture(FastPropertyName name, ShaderTexture* texture);
    // Whether SetTextureWithScaleOffset with these values would leave everything as it is.
    bool HoldsTexture(FastPropertyName name, const ShaderTexture& texture, float tilingX, float tilingY,
                      float offsetX, float offsetY) const;
    TexEnv* SetTextureWithScaleOffset(FastPropertyName name, ShaderTexture* texture, float tilingX, float tilingY,
                                      float offsetX, float offsetY);
    void SetTextureID(FastPropertyName name, TextureID id, int width, int height, float texelWidth, float texelHeight,
                      float uvScaleX, float uvScaleY);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value);

    void AddGammaName(FastPropertyName name) { m_GammaNames.insert(name); }
    bool IsGammaName(FastPropertyName name) const { return m_GammaNames.count(name) != 0; }
    bool HasProperty(FastPropertyName name) const;
    int GetMemoryUsage() const;
    void ClearTextureUsers();

    TexEnvEntry& GetOrCreateTexEnv(FastPropertyName name);
    void EnsureTextureCompanions(FastPropertyName name, TexEnvEntry& entry);

    const FloatMap& GetFloats() const { return m_Floats; }
    const VectorMap& GetVectors() const { return m_Vectors; }
    const MatrixMap& GetMatrices() const { return m_Matrices; }
    const TexEnvMap& GetTexEnvs() const { return m_TexEnvs; }
    const BufferMap& GetComputeBuffers() const { return m_Buffers; }

    void* owner = nullptr; // the material owning the sheet

private:
    friend const float* LookupFloat(const PropertySheet*, const GlobalShaderState&, FastPropertyName, LookupSource*);
    friend const Vector4f* LookupVector(const PropertySheet*, const GlobalShaderState&, FastPropertyName,
                                        LookupSource*);
    friend const Matrix4x4f* LookupMatrix(const PropertySheet*, const GlobalShaderState&, FastPropertyName,
                                          LookupSource*);
    friend const int64_t* LookupComputeBuffer(const PropertySheet*, const GlobalShaderState&, FastPropertyName,
                                              LookupSource*);
    friend TexEnv* LookupTexEnv(const PropertySheet*, const GlobalShaderState&, FastPropertyName, int,
                                LookupSource*);
    friend int LookupTextureDimension(const PropertySheet*, const GlobalShaderState&, FastPropertyName);

    FloatMap m_Floats;
    VectorMap m_Vectors; // node-based: texture entries point at these values
    MatrixMap m_Matrices;
    TexEnvMap m_TexEnvs;
    std::set<FastPropertyName> m_GammaNames;
    BufferMap m_Buffers;
};

const float* LookupFloat(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name,
                         LookupSource* source);
const Vector4f* LookupVector(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name,
                             LookupSource* source);
const Matrix4x4f* LookupMatrix(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name,
                               LookupSource* source);
const int64_t* LookupComputeBuffer(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name,
                                   LookupSource* source);
// Never null: falls back to the default slot of the dimension.
TexEnv* LookupTexEnv(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name, int dim,
                     LookupSource* source);
int LookupTextureDimension(const PropertySheet* sheet, const GlobalShaderState& global, FastPropertyName name);

// The device's built-in values (the current device's, or a process-wide table without one).
BuiltinShaderParamValues& GetBuiltinValues();
// The built-in texture slots as texture slots of the shader layer.
TexEnv& GetBuiltinTexEnv(int index);
TexEnv& GetDefaultTexEnv(int dimension);
} // namespace Prismor

// Creates the default slots and the global sheet once; the clean-up also clears the shader name.
void InitShaderRuntime();
void CleanupShaderRuntime();
