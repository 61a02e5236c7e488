/*
 * Builds two closed triangle meshes into vectors the caller supplies, overwriting what they held.
 * The sphere starts as 12 vertices and 20 triangles; each level splits every triangle into four on
 * the unit sphere, and a last pass scales the result outward. The pyramid is a fixed table. Both
 * depend on index order, since the winding decides which side of a face is outside.
 */
#include "Runtime/Camera/Deferred/LightVolumeMeshes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

void MakeLightVolumeSphere(int subdivisions, std::vector<Vector3f>& vertices, std::vector<int32_t>& indices)
{
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    vertices = {Vector3f(-1, t, 0), Vector3f(1, t, 0),   Vector3f(-1, -t, 0), Vector3f(1, -t, 0),
                Vector3f(0, -1, t), Vector3f(0, 1, t),   Vector3f(0, -1, -t), Vector3f(0, 1, -t),
                Vector3f(t, 0, -1), Vector3f(t, 0, 1),   Vector3f(-t, 0, -1), Vector3f(-t, 0, 1)};
    // One level turns these 20 triangles into 80 and the 12 vertices into 42, one more for each of
    // the 30 edges. Zero or negative subdivisions leave this list as it is.
    indices = {0, 11, 5, 0, 5, 1,  0, 1, 7,   0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2, 10, 7, 6, 7, 1, 8,
               3, 9,  4, 3, 4, 2,  3, 2, 6,   3, 6, 8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8, 6, 7, 9, 8, 1};
    for (Vector3f& v : vertices)
        v = Normalize(v);
    for (int level = 0; level < subdivisions; ++level)
    {
        std::map<std::pair<int32_t, int32_t>, int32_t> middles;
        const auto middle = [&](int32_t a, int32_t b) {
            // Neighbouring triangles walk a shared edge in opposite directions, so the key is
            // ordered: (5, 11) and (11, 5) find the same midpoint. Otherwise each edge would get
            // two vertices.
            const std::pair<int32_t, int32_t> key(std::min(a, b), std::max(a, b));
            auto it = middles.find(key);
            if (it != middles.end())
                return it->second;
            // The sum needs no halving, because normalizing discards its length and puts the
            // midpoint back on the unit sphere.
            vertices.push_back(Normalize(vertices[size_t(a)] + vertices[size_t(b)]));
            const int32_t index = int32_t(vertices.size() - 1);
            middles.emplace(key, index);
            return index;
        };
        std::vector<int32_t> finer;
        finer.reserve(indices.size() * 4);
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const int32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            const int32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            // Three corner triangles and the central one, each keeping the winding of a, b, c.
            finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        indices.swap(finer);
    }
    // Push the vertices out until the nearest face plane is at distance 1.
    float nearest = 1.0f;
    // Flat faces between points on a sphere cut inside it. For the plain icosahedron the nearest
    // plane is at about 0.795, so its vertices move out to about 1.258.
    for (size_t i = 0; i < indices.size(); i += 3)
    {
        const Vector3f& a = vertices[size_t(indices[i])];
        const Vector3f n = Normalize(Cross(vertices[size_t(indices[i + 1])] - a, vertices[size_t(indices[i + 2])] - a));
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    for (Vector3f& v : vertices)
        v = v / nearest;
}

void MakeLightVolumePyramid(std::vector<Vector3f>& vertices, std::vector<int32_t>& indices)
{
    vertices = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    // The first four triangles are the sides, which meet in vertex 0; the last two are the base.
    indices = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
}

