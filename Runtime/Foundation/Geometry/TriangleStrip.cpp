// Triangle strips: counting the real triangles of a 16-bit strip and expanding it into a triangle list.
#include "Runtime/Foundation/Geometry/TriangleStrip.h"

namespace
{
inline bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || a == c || b == c;
}

template<class Index>
Index* WriteStripTriangles(const uint16_t* strip, int count, Index* out)
{
    for (int j = 0; j + 2 < count; ++j)
    {
        uint16_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Parity counts skipped positions too, so joined strips keep one winding.
        if (j & 1)
        {
            *out++ = b;
            *out++ = a;
        }
        else
        {
            *out++ = a;
            *out++ = b;
        }
        *out++ = c;
    }
    return out;
}
}

int CountStripTriangles(const uint16_t* strip, int count)
{
    int triangles = 0;
    for (int j = 0; j + 2 < count; ++j)
        if (!IsDegenerate(strip[j], strip[j + 1], strip[j + 2]))
            ++triangles;
    return triangles;
}

void StripToTriangleList(const uint16_t* strip, int count, uint16_t* out)
{
    WriteStripTriangles(strip, count, out);
}

void AppendStripAsTriangleList(const uint16_t* strip, int count, dynamic_array<uint32_t>& triangles)
{
    uint64_t start = triangles.size();
    triangles.resize_uninitialized(start + 3 * uint64_t(CountStripTriangles(strip, count)));
    WriteStripTriangles(strip, count, triangles.data() + start);
}
