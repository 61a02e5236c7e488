// GPU program parameter lists: adding, finalising (sorted name index) and lookups.
#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// Builds the parameter lists of a GPU program and answers lookups on them. The Add methods turn
// names into 32-bit ids, append entries, grow the running byte size of the values and mark the
// lists as changed; built-in per-object matrices go to a binding table instead. Finalize then
// sorts the value lists and rebuilds the index that FindParam reads, so it has to run after the
// last added value parameter. GpuProgramCreationOutput creates a parameter list and channel
// bindings on demand and owns both.
ShaderPropertyNameResolver s_Resolver = nullptr;

int32_t LocalResolve(const char* name)
{
    int index;
    // The top two bits of an id tell the kind: index 5 gives 0x40000005 for a vector, 0x80000005
    // for a matrix and 0xC0000005 for a texture. The last two are negative as int32_t.
    if (FindBuiltinVectorParam(name, &index))
        return 0x40000000 | index;
    if (FindBuiltinMatrixParam(name, &index))
        return (int32_t)(0x80000000u | (uint32_t)index);
    if (FindBuiltinTexEnvParam(name, &index))
        return (int32_t)(0xC0000000u | (uint32_t)index);
    static std::mutex s_Lock;
    static std::map<std::string, int32_t> s_Names;
    std::lock_guard<std::mutex> lock(s_Lock);
    // The size is read before the insertion, so new names get 0, 1, 2 and so on. A known name is
    // not inserted again and keeps its first id.
    auto it = s_Names.emplace(name, (int32_t)s_Names.size());
    return it.first->second;
}
} // namespace

void SetShaderPropertyNameResolver(ShaderPropertyNameResolver resolver) { s_Resolver = resolver; }

int32_t ResolveShaderPropertyName(const char* name)
{
    // -1 marks an unset name: AddName skips it and the value lookups search no sheet for it.
    if (name == nullptr)
        return -1;
    return s_Resolver ? s_Resolver(name) : LocalResolve(name);
}

void GpuProgramParameters::AddName(PropertyNameSet* names, int32_t name, int bytes)
{
    if (!names || name == -1 || IsBuiltinShaderPropertyName(name))
        return;
    // A name used twice counts once, with the byte size of its first use.
    if (names->names.insert(name).second)
        names->byteCount += bytes;
}

// An index outside the constant buffer list selects the top-level list, so a buffer must be in the
// list before its parameters are added.
std::vector<ValueParameter>& GpuProgramParameters::ListFor(int cbIndex)
{
    if (cbIndex >= 0 && cbIndex < (int)m_ConstantBuffers.size())
        return m_ConstantBuffers[cbIndex].valueParams;
    return m_ValueParams;
}

void GpuProgramParameters::AddVectorParam(int index, int dataType, int cols, const char* name, int cbIndex,
                                          PropertyNameSet* names)
{
    int32_t id = ResolveShaderPropertyName(name);
    ListFor(cbIndex).push_back({id, index, 1, dataType, 1, (uint8_t)cols, 0});
    m_ValuesSize += 16;
    m_State = kChanged;
    AddName(names, id, 16);
}

void GpuProgramParameters::AddMatrixParam(int index, int dataType, const char* name, int rows, int cols, int cbIndex,
                                          PropertyNameSet* names)
{
    int builtin;
    if (FindBuiltinPerObjectMatrixParam(name, &builtin))
    {
        // These matrices take no room in the value block, so neither the size nor the state
        // changes.
        BuiltinMatrixParamBinding& b = m_BuiltinMatrices[builtin];
        b.index = index;
        b.rows = (int16_t)rows;
        b.cols = (int16_t)cols;
        b.cbInfo = 0;
        if (cbIndex >= 0 && cbIndex < (int)m_ConstantBuffers.size())
        {
            const ConstantBufferParameter& cb = m_ConstantBuffers[cbIndex];
            // The id takes the low 16 bits and the size the bits above: id 3 with size 256 gives
            // 0x01000003. Zero stays when no constant buffer applies.
            b.cbInfo = (cb.id & 0xFFFF) | (cb.size << 16);
        }
        return;
    }
    int32_t id = ResolveShaderPropertyName(name);
    ListFor(cbIndex).push_back({id, index, 1, dataType, (uint8_t)rows, (uint8_t)cols, 1});
    // 68 bytes are a 4-byte prefix plus 16 floats, as WriteValueParams lays them out.
    m_ValuesSize += 68;
    m_State = kChanged;
    AddName(names, id, 68);
}

void GpuProgramParameters::AddTextureParam(int unit, int samplerUnit, const char* name, int dim, PropertyNameSet* names)
{
    int32_t id = ResolveShaderPropertyName(name);
    m_TextureParams.push_back({id, unit, samplerUnit, dim});
    m_ValuesSize += 16;
    m_State = kChanged;
    AddName(names, id, 16);
}

void GpuProgramParameters::AddBufferParam(int index, const char* name, PropertyNameSet* names, int value)
{
    int32_t id = ResolveShaderPropertyName(name);
    GfxDevice* device = GetRealGfxDevice();
    if (device && IsGfxRendererGLES(device->GetRenderer()) && index >= 0)
    {
        // On GLES the position in the list equals the buffer index. Adding index 2 to an empty
        // list makes three placeholders (24 bytes) and then fills the last; adding index 2 again
        // replaces it without growing the size.
        while ((int)m_BufferParams.size() < index + 1)
        {
            m_BufferParams.push_back({-1, 0, -1});
            m_ValuesSize += 8;
        }
        m_BufferParams[index] = {id, index, value};
    }
    else
    {
        m_BufferParams.push_back({id, index, value});
        m_ValuesSize += 8;
    }
    m_State = kChanged;
    AddName(names, id, 8);
}

static uint64_t MakeIndexEntry(int32_t name, int cbIndex, int position)
{
    // Name in bits 0-31, constant buffer in 32-47, position in 48-63: name 7, buffer -1, position
    // 2 gives 0x0002FFFF00000007. The unsigned casts keep a negative value from spreading into the
    // higher fields. Positions have to fit in 16 bits.
    return (uint64_t)(uint32_t)name | ((uint64_t)(uint16_t)(int16_t)cbIndex << 32) |
           ((uint64_t)(uint16_t)position << 48);
}

static int32_t EntryName(uint64_t entry) { return (int32_t)(uint32_t)entry; }

void GpuProgramParameters::Finalize()
{
    if (m_State == kChanged)
    {
        m_NameIndex.clear();
        auto byName = [](const ValueParameter& a, const ValueParameter& b) { return a.name < b.name; };
        // Sorting moves the entries, so it has to come before their positions are stored in the
        // index.
        std::sort(m_ValueParams.begin(), m_ValueParams.end(), byName);
        for (size_t i = 0; i < m_ValueParams.size(); ++i)
            m_NameIndex.push_back(MakeIndexEntry(m_ValueParams[i].name, -1, (int)i));
        for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
        {
            std::vector<ValueParameter>& list = m_ConstantBuffers[cb].valueParams;
            std::sort(list.begin(), list.end(), byName);
            for (size_t i = 0; i < list.size(); ++i)
                m_NameIndex.push_back(MakeIndexEntry(list[i].name, (int)cb, (int)i));
        }
        std::sort(m_NameIndex.begin(), m_NameIndex.end(),
                  [](uint64_t a, uint64_t b) { return EntryName(a) < EntryName(b); });
    }
    m_State = kFinalized;
}

const ValueParameter* GpuProgramParameters::FindParam(int32_t name, int* outCBIndex) const
{
    // Returns the first entry with this name. The pointer refers to a vector element, so adding to
    // or sorting that list can invalidate it.
    for (uint64_t entry : m_NameIndex)
    {
        if (EntryName(entry) != name)
            continue;
        // The int16_t cast turns 0xFFFF back into -1, the mark of the top-level list.
        int cbIndex = (int16_t)(uint16_t)(entry >> 32);
        int position = (int)(uint16_t)(entry >> 48);
        if (outCBIndex)
            *outCBIndex = cbIndex;
        if (cbIndex < 0)
            return &m_ValueParams[position];
        return &m_ConstantBuffers[cbIndex].valueParams[position];
    }
    return nullptr;
}

const TextureParameter* GpuProgramParameters::FindTextureParam(int32_t name, int dim) const
{
    for (const TextureParameter& t : m_TextureParams)
        if (t.name == name && t.dim == dim)
            return &t;
    return nullptr;
}

GpuProgramParameters& GpuProgramCreationOutput::GetParameters()
{
    if (!parameters)
        parameters = new GpuProgramParameters();
    return *parameters;
}

ShaderChannelBindings& GpuProgramCreationOutput::GetChannelBindings()
{
    if (!channels)
    {
        channels = new ShaderChannelBindings();
        channels->Init();
    }
    return *channels;
}

void GpuProgramCreationOutput::Release()
{
    // Clearing the pointers lets Release run again from the destructor, and a later getter call
    // creates fresh objects.
    delete parameters;
    parameters = nullptr;
    delete channels;
    channels = nullptr;
}

bool IsArrayParamName(const char* name, int length, int elementCount, bool* outIsArray)
{
    // The length must match the string, since the suffix is compared up to the terminator. A bare
    // "[0]" is too short to count. The flag reports the suffix alone, while the return value also
    // accepts an element count above 1.
    bool isArray = length >= 4 && strcmp(name + length - 3, "[0]") == 0;
    if (outIsArray)
        *outIsArray = isArray;
    return isArray || elementCount > 1;
}
