// Native texture registry over a dense hash map, and the vertex declaration cache.
#include "Runtime/GfxDevice/NativeTextureRegistry.h"

#include <sparsehash/dense_hash_map>

struct NativeTextureRegistry::Impl
{
    google::dense_hash_map<TextureID, intptr_t> map;
};

NativeTextureRegistry::NativeTextureRegistry() : m_Impl(new Impl())
{
    // dense_hash_map needs its empty key before the first insert and its deleted key before the
    // first erase. Neither value can be stored as a texture, hence the guards in the methods
    // below.
    m_Impl->map.set_empty_key(-1);
    m_Impl->map.set_deleted_key(-2);
    // The table grows once it would be more than half full, which spends memory to keep probe runs
    // short.
    m_Impl->map.min_load_factor(0.2f);
    m_Impl->map.max_load_factor(0.5f);
}

NativeTextureRegistry::~NativeTextureRegistry() { delete m_Impl; }

void NativeTextureRegistry::Register(TextureID texture, intptr_t handle)
{
    // The map's reserved keys cannot be stored.
    if (texture == -1 || texture == -2)
        return;
    // Registering a texture again replaces its handle.
    m_Impl->map[texture] = handle;
}

void NativeTextureRegistry::Unregister(TextureID texture)
{
    if (texture == -1 || texture == -2)
        return;
    m_Impl->map.erase(texture);
}

intptr_t NativeTextureRegistry::Find(TextureID texture) const
{
    if (texture == -1 || texture == -2)
        return 0;
    auto it = m_Impl->map.find(texture);
    return it == m_Impl->map.end() ? 0 : it->second;
}

size_t NativeTextureRegistry::GetCount() const { return m_Impl->map.size(); }

namespace
{
NativeTextureRegistry* s_Registry = nullptr;
}

void CreateNativeTextureRegistry()
{
    // Later calls keep the first registry, so references already handed out stay valid.
    if (!s_Registry)
        s_Registry = new NativeTextureRegistry();
}

NativeTextureRegistry& GetNativeTextureRegistry()
{
    CreateNativeTextureRegistry();
    return *s_Registry;
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    auto it = m_Map.find(layout);
    if (it != m_Map.end())
        return it->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    m_Map.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    // The map holds bare pointers and the base destructor does not call this. Clear must run while
    // the derived object is still whole, because the destroy hook is pure virtual in the base.
    for (auto& entry : m_Map)
        DestroyVertexDeclaration(entry.second);
    m_Map.clear();
}
