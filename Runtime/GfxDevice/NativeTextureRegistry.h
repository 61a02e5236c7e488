// The native texture registry (engine TextureID -> native handle) and the per-device cache of
// vertex declarations by channel layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class NativeTextureRegistry
{
public:
    NativeTextureRegistry();
    ~NativeTextureRegistry();
    void Register(TextureID texture, intptr_t handle);
    void Unregister(TextureID texture);
    // 0 when not registered.
    intptr_t Find(TextureID texture) const;
    size_t GetCount() const;

private:
    struct Impl;
    Impl* m_Impl;
};

// Made by InitializeGfxDevice; made on first use when a device is used without it.
void CreateNativeTextureRegistry();
NativeTextureRegistry& GetNativeTextureRegistry();

struct VertexChannelLayoutLess
{
    bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
    {
        return memcmp(&a, &b, sizeof(VertexChannelLayout)) < 0;
    }
};

class VertexDeclarationCache
{
public:
    virtual ~VertexDeclarationCache() {}
    // The cached declaration of an equal layout, else a new one (a null result is cached too).
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout);
    // Destroys every declaration in key order and empties the cache.
    void Clear();
    size_t GetCount() const { return m_Map.size(); }

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    std::map<VertexChannelLayout, VertexDeclaration*, VertexChannelLayoutLess> m_Map;
};
