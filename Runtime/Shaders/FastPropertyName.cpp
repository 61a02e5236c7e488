#include "Runtime/Shaders/FastPropertyName.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace
{
enum { kMaxPendingNames = 500 };

struct PendingName
{
    int32_t* index;
    const char* name;
};

// Zero-initialised static storage: usable from any static constructor.
PendingName s_Pending[kMaxPendingNames];
int32_t s_PendingCount;

struct Registry
{
    // std::string compares bytes as unsigned values, as strcmp does. Node keys never move, so
    // the names array can point into them.
    std::map<std::string, int32_t> map;
    std::vector<const char*> names;
    int32_t nextIndex = 0;
};
Registry* s_Registry;

void CreateCallback(void*) { PropertyNameRegistry::Create(); }
void DestroyCallback(void*) { PropertyNameRegistry::Destroy(); }
StaticSetupRegistration s_Setup(&CreateCallback, &DestroyCallback, 0, nullptr);
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (!s_Registry)
    {
        // The pending queue is fixed; requests beyond it are refused rather than written past it.
        if (s_PendingCount < kMaxPendingNames)
            s_Pending[s_PendingCount++] = {&index, name};
        return;
    }
    auto found = s_Registry->map.find(name);
    if (found != s_Registry->map.end())
    {
        index = found->second;
        return;
    }
    int builtin = 0;
    int32_t value;
    if (FindBuiltinVectorParam(name, &builtin))
        value = int32_t(uint32_t(builtin) | kPropertyNameBuiltinVector);
    else if (FindBuiltinMatrixParam(name, &builtin))
        value = int32_t(uint32_t(builtin) | kPropertyNameBuiltinMatrix);
    else if (FindBuiltinTexEnvParam(name, &builtin))
        value = int32_t(uint32_t(builtin) | kPropertyNameBuiltinTexEnv);
    else
        value = s_Registry->nextIndex++;
    auto inserted = s_Registry->map.emplace(name, value).first;
    if (!(uint32_t(value) & kPropertyNameKindMask))
        s_Registry->names.push_back(inserted->first.c_str());
    index = value;
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return "<noninit>";
    switch (uint32_t(index) & kPropertyNameKindMask)
    {
        // A flagged value past its table is not a name either.
        case kPropertyNameBuiltinMatrix:
            return BuiltinIndex() < kBuiltinMatrixCount ? GetBuiltinMatrixParamName(BuiltinIndex()) : "<noninit>";
        case kPropertyNameBuiltinTexEnv:
            return BuiltinIndex() < kBuiltinTexEnvCount ? GetBuiltinTexEnvParamName(BuiltinIndex()) : "<noninit>";
        case kPropertyNameBuiltinVector:
            return BuiltinIndex() < kBuiltinVectorCount ? GetBuiltinVectorParamName(BuiltinIndex()) : "<noninit>";
        default: break;
    }
    if (s_Registry && index >= 0 && size_t(index) < s_Registry->names.size())
        return s_Registry->names[index];
    return "<noninit>";
}

int32_t FastPropertyName::GetOrCreateIndex(const char* name)
{
    // Before the registry exists a temporary handle must not be queued: the queue would later
    // write into a handle that is gone.
    if (!s_Registry)
        return -1;
    auto found = s_Registry->map.find(name);
    if (found != s_Registry->map.end())
        return found->second;
    FastPropertyName temporary;
    temporary.Init(name);
    return temporary.index;
}

int32_t FastPropertyName::FindByHash(uint32_t hash)
{
    int32_t result = -1;
    if (!s_Registry)
        return result;
    for (const auto& entry : s_Registry->map)
        if (GetPropertyNameHash(entry.first.c_str()) == hash)
            result = entry.second;
    return result;
}

uint32_t GetPropertyNameHash(const char* name)
{
    return GetNameCrc32(name) & 0x0FFFFFFFu;
}

uint32_t GetNameCrc32(const char* name)
{
    // The common reflected CRC-32 (polynomial 0xEDB88320), not the engine CRC of Crc.h.
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        crc = table[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace PropertyNameRegistry
{
void Create()
{
    if (s_Registry)
        return;
    InitBuiltinShaderParamNames();
    s_Registry = new Registry();
    // GPU program parameter lists name their values by the same handles as the sheets.
    SetShaderPropertyNameResolver(&FastPropertyName::GetOrCreateIndex);
    for (int32_t i = 0; i < s_PendingCount; ++i)
    {
        FastPropertyName handle;
        handle.Init(s_Pending[i].name);
        *s_Pending[i].index = handle.index;
    }
}

void Destroy()
{
    if (!s_Registry)
        return;
    SetShaderPropertyNameResolver(nullptr);
    delete s_Registry;
    s_Registry = nullptr;
    CleanupBuiltinShaderParamNames();
}

bool Exists() { return s_Registry != nullptr; }

int32_t GetRegisteredCount() { return s_Registry ? s_Registry->nextIndex : 0; }
} // namespace PropertyNameRegistry
