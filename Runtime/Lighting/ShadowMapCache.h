// Shadow maps rendered for one camera, by light instance ID, reused while the cache lives.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class Object;
class RenderTexture;

// What shadow-map rendering produced for one light; the cache owns the texture while it holds it.
struct CachedShadowMap
{
    RenderTexture* shadowMap = nullptr;  // from the temporary pool
    Matrix4x4f shadowMatrices[4];
    float splitDistances[5] = {};
    // Per cascade: stable-fit culling sphere centre (xyz) and radius squared (w).
    Vector4f splitSpheres[4];
    int32_t cascadeCount = 1;
};

class ShadowMapCache
{
public:
    static ShadowMapCache* Create();
    static void Destroy(ShadowMapCache* cache);

    // Hands every non-null texture back to the temporary pool, then empties the cache.
    void Clear();
    CachedShadowMap* Find(const Object* light);
    // The first record stored for a light stays; the caller keeps the texture of a rejected one.
    bool Insert(const CachedShadowMap& record, const Object* light);
    size_t GetCount() const { return m_Records.size(); }

private:
    std::map<int32_t, CachedShadowMap> m_Records;
};

// How cleared shadow maps are handed back; null (the default) returns them to the temporary pool.
void SetShadowMapReleaseFunction(void (*release)(RenderTexture* renderTexture));
