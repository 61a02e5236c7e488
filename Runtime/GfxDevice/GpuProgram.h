// GpuProgram: one compiled program, and the parameter lists that say what it reads.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// Shader property names as 32-bit handles: built-ins are 0x40000000 | index (vector),
// 0x80000000 | index (matrix), 0xC0000000 | index (texture). The shader layer installs its name
// registry here; until then names resolve to built-ins or to a local table.
typedef int32_t (*ShaderPropertyNameResolver)(const char* name);
void SetShaderPropertyNameResolver(ShaderPropertyNameResolver resolver);
int32_t ResolveShaderPropertyName(const char* name);
inline bool IsBuiltinShaderPropertyName(int32_t name) { return name >= 0x40000000 || name < -1; }

// Names a program reads that are not built in, with the bytes their values take.
struct PropertyNameSet
{
    std::set<int32_t> names;
    int32_t byteCount = 0;
};

struct ValueParameter
{
    int32_t name;
    int32_t index;
    int32_t arraySize;
    int32_t dataType;
    uint8_t rows;
    uint8_t cols;
    uint8_t isMatrix;
};

struct TextureParameter
{
    int32_t name;
    int32_t textureUnit;
    int32_t samplerUnit;
    int32_t dim;
};

struct BufferParameter
{
    int32_t name;
    int32_t index;
    int32_t value;
};

struct ConstantBufferParameter
{
    int32_t id;
    std::vector<ValueParameter> valueParams;
    int32_t size;
    int32_t bindIndex;
};

class GpuProgramParameters
{
public:
    enum State { kNew = 0, kChanged = 1, kFinalized = 2 };

    void AddVectorParam(int index, int dataType, int cols, const char* name, int cbIndex, PropertyNameSet* names);
    void AddMatrixParam(int index, int dataType, const char* name, int rows, int cols, int cbIndex,
                        PropertyNameSet* names);
    void AddTextureParam(int unit, int samplerUnit, const char* name, int dim, PropertyNameSet* names);
    void AddBufferParam(int index, const char* name, PropertyNameSet* names, int value);
    void Finalize();
    void FinalizeIfChanged()
    {
        if (m_State == kChanged)
            Finalize();
    }
    const ValueParameter* FindParam(int32_t name, int* outCBIndex) const;
    const TextureParameter* FindTextureParam(int32_t name, int dim) const;

    std::vector<ValueParameter>& GetValueParams() { return m_ValueParams; }
    const std::vector<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const std::vector<uint64_t>& GetNameIndex() const { return m_NameIndex; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    std::vector<ConstantBufferParameter>& GetConstantBuffers() { return m_ConstantBuffers; }
    const std::vector<ConstantBufferParameter>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixParamBinding* GetBuiltinMatrixBindings() const { return m_BuiltinMatrices; }
    int GetValuesSize() const { return m_ValuesSize; }
    int GetState() const { return m_State; }

private:
    void AddName(PropertyNameSet* names, int32_t name, int bytes);
    std::vector<ValueParameter>& ListFor(int cbIndex);

    std::vector<ValueParameter> m_ValueParams;
    std::vector<uint64_t> m_NameIndex;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferParameter> m_BufferParams;
    std::vector<ConstantBufferParameter> m_ConstantBuffers;
    BuiltinMatrixBindings m_BuiltinMatrices;
    int32_t m_ValuesSize = 0;
    int32_t m_State = kNew;
};

// Filled by the device while it creates a program.
struct GpuProgramCreationOutput
{
    GpuProgramParameters* parameters = nullptr;
    ShaderChannelBindings* channels = nullptr;
    uint32_t extra[2] = {0, 0};

    GpuProgramParameters& GetParameters();
    ShaderChannelBindings& GetChannelBindings();
    void Release();
    ~GpuProgramCreationOutput() { Release(); }
};

class GpuProgram
{
public:
    GpuProgram() {}
    virtual ~GpuProgram() {}
    virtual void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) = 0;
    virtual bool IsSupported() const { return !m_CreationFailed; }

    int32_t m_ProgramType = -1;
    bool m_CreationFailed = false;
    bool m_SecondFlag = false;
    int32_t m_ShaderApiKind = 0;
};

// A name of 4 or more characters ending in "[0]", or an element count above 1.
bool IsArrayParamName(const char* name, int length, int elementCount, bool* outIsArray);
