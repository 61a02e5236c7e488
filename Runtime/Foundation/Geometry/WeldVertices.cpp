/*
 * Merges points that compare equal and redirects the indices to the survivors, using a hash table
 * with chained buckets. Each position is looked up among the unique ones found so far, and remap
 * records where it ended up. Only after that pass are positions and indices rewritten, and not at
 * all if nothing merged; remap is filled either way.
 */
#include "Runtime/Foundation/Geometry/WeldVertices.h"

#include <cstring>

static uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

bool WeldVertices(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices, std::vector<uint16_t>& remap)
{
    const size_t count = positions.size();
    remap.assign(count, 0);
    // A power of two lets n - 1 serve as the bucket mask: 5 vertices give 8 buckets, none give 1.
    size_t n = 1;
    while (n < count)
        n <<= 1;
    std::vector<int32_t> heads(n, -1);
    std::vector<int32_t> links(count, -1);
    std::vector<Vector3f> unique;
    unique.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = positions[i];
        // Both multipliers are odd, so a coordinate's sign bit affects only bit 31, which the mask
        // clears. 0 and -0 compare equal and must share a bucket to be merged.
        const uint32_t h = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7FFFFFFFu;
        const uint32_t bucket = (h ^ (h >> 12) ^ (h >> 22)) & uint32_t(n - 1);
        int32_t found = -1;
        for (int32_t j = heads[bucket]; j != -1; j = links[j])
            if (unique[j].x == p.x && unique[j].y == p.y && unique[j].z == p.z)
            {
                found = j;
                break;
            }
        if (found < 0)
        {
            found = int32_t(unique.size());
            unique.push_back(p);
            links[found] = heads[bucket];
            heads[bucket] = found;
        }
        remap[i] = uint16_t(found);
    }
    if (unique.size() == count)
        return false;
    positions = unique;
    // Indices past the vertex count cannot be remapped; they are left as they are.
    for (uint16_t& index : indices)
        if (index < count)
            index = remap[index];
    return true;
}
