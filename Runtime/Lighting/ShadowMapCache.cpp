/*
 * Keeps shadow map records in an ordered map keyed by light instance ID, with a null light sharing
 * key 0. Find returns a pointer into the map, which later inserts leave valid but Clear does not.
 */
#include "Runtime/Lighting/ShadowMapCache.h"

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"

namespace
{
void (*g_Release)(RenderTexture*) = nullptr;

int32_t KeyOf(const Object* light)
{
    return light ? light->GetInstanceID() : 0;
}
} // namespace

void SetShadowMapReleaseFunction(void (*release)(RenderTexture* renderTexture))
{
    g_Release = release;
}

ShadowMapCache* ShadowMapCache::Create()
{
    return new ShadowMapCache();
}

void ShadowMapCache::Destroy(ShadowMapCache* cache)
{
    // Deleting frees the records only, so Clear has to run first for the textures to be handed
    // back.
    delete cache;
}

void ShadowMapCache::Clear()
{
    for (auto& entry : m_Records)
        if (RenderTexture* texture = entry.second.shadowMap)
        {
            if (g_Release)
                g_Release(texture);
            else
                GetRenderBufferManager().ReleaseTempBuffer(texture);
        }
    m_Records.clear();
}

CachedShadowMap* ShadowMapCache::Find(const Object* light)
{
    auto it = m_Records.find(KeyOf(light));
    return it == m_Records.end() ? nullptr : &it->second;
}

bool ShadowMapCache::Insert(const CachedShadowMap& record, const Object* light)
{
    return m_Records.emplace(KeyOf(light), record).second;
}
