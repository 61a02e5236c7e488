// Meshes: the triangle-list form of strip and quad indices, shared by the device upload and the
// triangle queries.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// Degenerate strip triangles are dropped; odd ones swap their first two corners to keep the winding.
template<class Index>
void AppendStripAsTriangles(const uint16_t* v, uint64_t n, dynamic_array<Index>& out)
{
    for (uint64_t j = 0; j + 2 < n; ++j)
    {
        const Index a = v[j], b = v[j + 1], c = v[j + 2];
        if (a == b || b == c || a == c)
            continue;
        out.push_back(j & 1 ? b : a);
        out.push_back(j & 1 ? a : b);
        out.push_back(c);
    }
}

// Each whole quad becomes two triangles; a trailing partial quad is ignored.
template<class Index>
void AppendQuadsAsTriangles(const uint16_t* v, uint64_t n, dynamic_array<Index>& out)
{
    for (uint64_t q = 0; q + 4 <= n; q += 4)
    {
        const Index tri[6] = {v[q], v[q + 1], v[q + 2], v[q], v[q + 2], v[q + 3]};
        for (Index i : tri)
            out.push_back(i);
    }
}
