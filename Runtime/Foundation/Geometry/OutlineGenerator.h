// OutlineGenerator: closed polygon outlines around the opaque pixels of an RGBA image, and their
// triangulation. Coordinates are in pixels of the image, y growing with the row index. Outlines
// never cut into opaque pixels: simplification only grows the enclosed area.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

struct OutlinePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    int32_t convex = 0;        // +1 convex, -1 reflex
    float accumulated = 0.0f;  // cost of removed neighbours absorbed by this point
    float cost = -1.0f;        // -1: may not be removed
    float tau = 0.0f;          // how far a reflex point's neighbours move along their normals
};

struct OutlinePath
{
    enum { kSolid = '+', kHole = '-' };

    std::vector<OutlinePoint> points;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sign = kSolid;
    float area = 0.0f;
    Vector2f boundsMin;
    Vector2f boundsMax;
    std::vector<OutlinePoint> savedPoints;
    std::vector<int32_t> workList;
};

class OutlineGenerator
{
public:
    // Traces pixels (width x height RGBA, 4 bytes each, rows from row 0): a pixel is solid when
    // its alpha is above alphaTolerance; solid regions grow by extrude pixels (city-block); a
    // negative detail chooses the detail from the outlines; each outline moves offset pixels out.
    void Generate(const uint8_t* pixels, int width, int height, int alphaTolerance, bool holeDetection,
                  int extrude, float detail, float offset);

    int GetPathCount() const { return int(m_Paths.size()); }
    const OutlinePath& GetRawPath(int index) const { return m_Paths[index]; }
    // Path index without points that lie on the segment between their neighbours.
    OutlinePath GetPath(int index) const;
    // Triangles covering every path (non-zero winding), vertices rounded to whole pixels.
    void Tessellate(std::vector<Vector2f>& vertices, std::vector<int32_t>& indices) const;
    // The union of the paths' bounds; false without paths.
    bool GetBounds(Rectf& bounds) const;

    // Images larger than this many pixels are refused with a logged error.
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

private:
    // (width + 1) x (height + 1) bits, one per pixel corner.
    struct CornerGrid
    {
        int columns = 0;
        int rows = 0;
        std::vector<uint32_t> bits;

        void Reset(int c, int r);
        bool Get(int x, int y) const;
        void Set(int x, int y) { const size_t i = size_t(x) + size_t(y) * size_t(columns); bits[i >> 5] |= 1u << (i & 31); }
        void Clear(int x, int y) { const size_t i = size_t(x) + size_t(y) * size_t(columns); bits[i >> 5] &= ~(1u << (i & 31)); }
        void Toggle(int x, int y) { const size_t i = size_t(x) + size_t(y) * size_t(columns); bits[i >> 5] ^= 1u << (i & 31); }
    };
    struct Contour
    {
        std::vector<Vector2f> points;
        int sign = OutlinePath::kSolid;
        float area = 0.0f;
    };

    bool TraceNextContour(size_t& cursor, Contour& contour);
    void ClearTracedRegion(const std::vector<Vector2f>& points);
    OutlinePath Straighten(const Contour& contour, int width, int height, float offset) const;

    std::vector<OutlinePath> m_Paths;
    CornerGrid m_Grid;
    CornerGrid m_WorkGrid;
};

// Reduces path (from its saved points) towards the given detail in [0, 1]; a solid path is then
// clipped to its bounds.
void ReduceOutlinePath(OutlinePath& path, float detail);
