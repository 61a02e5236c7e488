// The voxel-keyed plane cache of particle world collision.
#include "Runtime/Particles/CollisionCache.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Utilities/MurmurHash.h"

namespace
{
// Turns a position and a travel direction into a 64-bit key, then keeps one plane and two collider
// ids under it in a dense hash map. Store and Find share MakeKey, so a lookup has to pass the
// voxel size that was used for storing. A later Store under the same key overwrites the entry.
constexpr uint64_t kVoxelHashSeed = 0xDEADBEEF186726FEull;
} // namespace

int32_t CollisionCache::VoxelCoordinate(float value)
{
    const float f = std::floor(value);
    // NaN differs from itself; casting it to an integer is undefined, so it goes to voxel 0.
    if (f != f)
        return 0;
    // As a float this constant is 2^31, one past INT_MAX, so equality must clamp too.
    if (f >= 2147483647.0f)
        return INT_MAX;
    if (f <= -2147483648.0f)
        return INT_MIN;
    return int32_t(f);
}

uint64_t CollisionCache::HashVoxel(int32_t x, int32_t y, int32_t z)
{
    uint8_t bytes[12];
    const int32_t v[3] = {x, y, z};
    // The fixed low-byte-first order gives the hash the same input on any machine.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 4; ++b)
            bytes[a * 4 + b] = uint8_t(uint32_t(v[a]) >> (8 * b));
    return MurmurHash64A(bytes, 12, kVoxelHashSeed);
}

uint32_t CollisionCache::FaceCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // Ties go to x, then y; a zero vector yields 1.
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0u : 1u;
    if (ay >= az)
        return d.y > 0.0f ? 2u : 3u;
    return d.z > 0.0f ? 4u : 5u;
}

CollisionCacheKey CollisionCache::MakeKey(const Vector3f& p, const Vector3f& d, float s)
{
    // With s = 0.5, position (1.2, 5, -0.3) gives voxel (2, 2, -1).
    const int32_t x = VoxelCoordinate(p.x / s), y = VoxelCoordinate(p.y / (4.0f * s)), z = VoxelCoordinate(p.z / s);
    // The code changes just the low three bits while KeyHash reads the upper 32, so a voxel's six
    // directions share a hash value but remain distinct keys.
    return HashVoxel(x, y, z) ^ FaceCode(d);
}

CollisionCache::CollisionCache() : m_EmptyKey(HashVoxel(INT_MAX, INT_MAX, INT_MAX))
{
    // Entries are never erased, so no deleted marker is set: every other key is an ordinary key.
    m_Map.set_empty_key(m_EmptyKey);
}

bool CollisionCache::Store(const Vector3f& position, const Vector3f& direction, const float plane[4],
                           int32_t colliderInstanceID, int32_t secondInstanceID, float voxelSize)
{
    const CollisionCacheKey key = MakeKey(position, direction, voxelSize);
    // The map reserves this key for free buckets and cannot insert it.
    if (key == m_EmptyKey)
        return false;
    CollisionCacheEntry& entry = m_Map[key];
    memcpy(entry.plane, plane, sizeof(entry.plane));
    entry.colliderInstanceID = colliderInstanceID;
    entry.secondInstanceID = secondInstanceID;
    return true;
}

bool CollisionCache::Find(const Vector3f& position, const Vector3f& direction, float plane[4],
                          int32_t& colliderInstanceID, int32_t& secondInstanceID, float voxelSize) const
{
    const CollisionCacheKey key = MakeKey(position, direction, voxelSize);
    if (key == m_EmptyKey)
        return false;
    // On a miss the output arguments stay untouched.
    const auto it = m_Map.find(key);
    if (it == m_Map.end())
        return false;
    memcpy(plane, it->second.plane, sizeof(it->second.plane));
    colliderInstanceID = it->second.colliderInstanceID;
    secondInstanceID = it->second.secondInstanceID;
    return true;
}
