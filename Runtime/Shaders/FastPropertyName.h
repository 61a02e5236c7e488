// Shader property names: a 32-bit handle per property text, compared as an integer. The top two
// bits say whether the handle is a registry index or one of the device's built-in parameters.
#pragma once

#include <cstdint>

enum : uint32_t
{
    kPropertyNameKindMask = 0xC0000000u,
    kPropertyNameIndexMask = 0x3FFFFFFFu,
    kPropertyNameBuiltinVector = 0x40000000u,
    kPropertyNameBuiltinMatrix = 0x80000000u,
    kPropertyNameBuiltinTexEnv = 0xC0000000u,
};

struct FastPropertyName
{
    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Before the registry exists the request is queued and index stays as it is.
    void Init(const char* name);
    // Never null; "<noninit>" for -1 and unknown values. Needs the registry.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && uint32_t(index) >= kPropertyNameBuiltinVector; }
    bool IsBuiltinVector() const { return (uint32_t(index) & kPropertyNameKindMask) == kPropertyNameBuiltinVector; }
    bool IsBuiltinMatrix() const { return (uint32_t(index) & kPropertyNameKindMask) == kPropertyNameBuiltinMatrix; }
    bool IsBuiltinTexEnv() const
    {
        return index != -1 && (uint32_t(index) & kPropertyNameKindMask) == kPropertyNameBuiltinTexEnv;
    }
    int BuiltinIndex() const { return int(uint32_t(index) & kPropertyNameIndexMask); }

    static int32_t GetOrCreateIndex(const char* name);
    // The value of the registered name with this 28-bit hash (the last in name order), or -1.
    static int32_t FindByHash(uint32_t hash);

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator!=(FastPropertyName a, FastPropertyName b) { return a.index != b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }
};

// CRC-32 (zlib's) of the text, low 28 bits.
uint32_t GetPropertyNameHash(const char* name);
// The same CRC-32, all 32 bits: the name hash of blend-shape channels and of bone paths.
uint32_t GetNameCrc32(const char* name);

namespace PropertyNameRegistry
{
// Start-up: builds the built-in tables, then resolves every queued request in order.
void Create();
void Destroy();
bool Exists();
// Names registered in the registry's own index range (built-ins excluded).
int32_t GetRegisteredCount();
} // namespace PropertyNameRegistry
