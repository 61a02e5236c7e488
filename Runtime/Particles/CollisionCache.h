// The plane cache of world collision at reduced quality: space is cut into voxels (four times
// taller than wide), and per (voxel, main direction of travel) the plane and colliders the last
// raycast from there found are kept, so later particles take them instead of raycasting.
#pragma once

#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Math/Vector3.h"

typedef uint64_t CollisionCacheKey;

struct CollisionCacheEntry
{
    float plane[4]; // normal x, y, z and distance: normal . p + distance = 0 on the plane
    int32_t colliderInstanceID;
    int32_t secondInstanceID;
};

class CollisionCache
{
public:
    CollisionCache();

    // False when the key cannot be held (the map's empty marker, which a position at the far
    // end of the float range moving along +x produces).
    bool Store(const Vector3f& position, const Vector3f& direction, const float plane[4], int32_t colliderInstanceID,
               int32_t secondInstanceID, float voxelSize);
    bool Find(const Vector3f& position, const Vector3f& direction, float plane[4], int32_t& colliderInstanceID,
              int32_t& secondInstanceID, float voxelSize) const;
    size_t GetEntryCount() const { return m_Map.size(); }

    static CollisionCacheKey MakeKey(const Vector3f& position, const Vector3f& direction, float voxelSize);
    static uint64_t HashVoxel(int32_t x, int32_t y, int32_t z);
    static int32_t VoxelCoordinate(float value);
    static uint32_t FaceCode(const Vector3f& direction);

private:
    struct KeyHash
    {
        size_t operator()(CollisionCacheKey key) const { return size_t(key >> 32); }
    };
    google::dense_hash_map<CollisionCacheKey, CollisionCacheEntry, KeyHash> m_Map;
    CollisionCacheKey m_EmptyKey;
};
