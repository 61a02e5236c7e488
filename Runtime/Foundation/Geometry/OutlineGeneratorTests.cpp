// Outlines traced around the opaque pixels of an image.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Geometry/OutlineGenerator.h"

namespace
{
// An RGBA image whose pixels are opaque where solid(x, y) holds.
template<class Solid>
std::vector<uint8_t> MakeImage(int width, int height, Solid solid)
{
    // The buffer starts at zero and only byte 3 of each pixel is written, so colour stays 0 and
    // alpha alone decides what is solid. In an 8-wide image, pixel (2, 1) has its alpha at (1 * 8
    // + 2) * 4 + 3 = 43.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[(size_t(y) * width + x) * 4 + 3] = solid(x, y) ? 255 : 0;
    return pixels;
}

// Shoelace sum over the closed path; the modulo joins the last point to the first. The sign gives
// the direction: (0,0), (1,0), (1,1), (0,1) yields +1, the reverse order -1, and an empty path 0.
float SignedArea(const std::vector<OutlinePoint>& points)
{
    float area = 0.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlinePoint& a = points[i];
        const OutlinePoint& b = points[(i + 1) % points.size()];
        area += a.x * b.y - a.y * b.x;
    }
    return area * 0.5f;
}

// Measures from the pixel's centre, hence the 0.5, and counts the rim as inside. For centre 32 and
// radius 16, row 32 is solid from column 16 (240.5 <= 256) but not at column 15 (272.5), so the
// disc's edges lie at 16 and 48.
bool InsideDisc(int x, int y, float cx, float cy, float r)
{
    const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
    return dx * dx + dy * dy <= r * r;
}
} // namespace

TEST(OutlineGenerator, ATransparentImageHasNoOutlineUntilExtrudeCoversIt)
{
    const std::vector<uint8_t> clear = MakeImage(8, 6, [](int, int) { return false; });
    OutlineGenerator generator;
    // No pixel is solid, so extrude has nothing to grow from; 13 is one short of width + height =
    // 14, the reach at which the whole image counts as covered.
    generator.Generate(clear.data(), 8, 6, 0, true, 13, 0.0f, 0.0f);
    EXPECT_EQ(generator.GetPathCount(), 0);
    Rectf bounds;
    EXPECT_FALSE(generator.GetBounds(bounds));
    std::vector<Vector2f> vertices;
    std::vector<int32_t> indices;
    generator.Tessellate(vertices, indices);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(indices.empty());

    // At width + height every pixel is within reach.
    generator.Generate(clear.data(), 8, 6, 0, true, 14, 0.0f, 0.0f);
    // The same generator is used again, and its one path is now the image rectangle: area 8 * 6 =
    // 48, four corners, two triangles.
    ASSERT_EQ(generator.GetPathCount(), 1);
    EXPECT_FLOAT_EQ(generator.GetRawPath(0).area, 48.0f);
    ASSERT_TRUE(generator.GetBounds(bounds));
    EXPECT_FLOAT_EQ(bounds.width, 8.0f);
    EXPECT_FLOAT_EQ(bounds.height, 6.0f);
    generator.Tessellate(vertices, indices);
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_EQ(indices.size(), 6u);
}

TEST(OutlineGenerator, ExtrudeGrowsASinglePixelIntoAPlus)
{
    // The dot sits in the middle so that growing it by one pixel does not touch the image border.
    const std::vector<uint8_t> dot = MakeImage(7, 7, [](int x, int y) { return x == 3 && y == 3; });
    OutlineGenerator generator;
    generator.Generate(dot.data(), 7, 7, 0, false, 1, 0.0f, 0.0f);
    ASSERT_EQ(generator.GetPathCount(), 1);
    // The trace joins the plus's corners diagonally at its four inner corners: 5 + 4 halves.
    EXPECT_FLOAT_EQ(generator.GetRawPath(0).area, 7.0f);
    EXPECT_EQ(generator.GetRawPath(0).sign, OutlinePath::kSolid);
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    // The plus covers pixels 2 to 4 on both axes. Outlines run along pixel corners, so the bounds
    // go from 2 to 5, a width of 3 rather than 2.
    EXPECT_EQ(bounds.x, 2.0f);
    EXPECT_EQ(bounds.y, 2.0f);
    EXPECT_EQ(bounds.width, 3.0f);
    EXPECT_EQ(bounds.height, 3.0f);

    // Without extrusion the pixel encloses less than 4 and is dropped.
    generator.Generate(dot.data(), 7, 7, 0, false, 0, 0.0f, 0.0f);
    // A count of 0 also shows that Generate replaces the paths of the previous call instead of
    // adding to them.
    EXPECT_EQ(generator.GetPathCount(), 0);
}

TEST(OutlineGenerator, SmallContoursAreDroppedAndAlphaMustExceedTheTolerance)
{
    // Three pixels in a row enclose an area of 3, still under the minimum of 4.
    const std::vector<uint8_t> line = MakeImage(6, 6, [](int x, int y) { return y == 2 && x >= 1 && x <= 3; });
    OutlineGenerator generator;
    generator.Generate(line.data(), 6, 6, 0, true, 0, 0.0f, 0.0f);
    EXPECT_EQ(generator.GetPathCount(), 0);

    // This square encloses 9, well above the minimum, so the two calls below differ only through
    // alpha: 255 exceeds a tolerance of 254 but not one of 255.
    std::vector<uint8_t> square = MakeImage(6, 6, [](int x, int y) { return x >= 1 && x <= 3 && y >= 1 && y <= 3; });
    generator.Generate(square.data(), 6, 6, 254, true, 0, 0.0f, 0.0f);
    EXPECT_EQ(generator.GetPathCount(), 1);
    generator.Generate(square.data(), 6, 6, 255, true, 0, 0.0f, 0.0f);
    EXPECT_EQ(generator.GetPathCount(), 0);
}

TEST(OutlineGenerator, ARingHasAnOuterPathAndAHoleWhenHolesAreDetected)
{
    // The hole has radius 7, wide enough to survive both the extrusion and the offset, which close
    // in on it from all sides.
    const std::vector<uint8_t> ring = MakeImage(32, 32, [](int x, int y) {
        return InsideDisc(x, y, 16, 16, 14) && !InsideDisc(x, y, 16, 16, 7);
    });
    OutlineGenerator generator;
    generator.Generate(ring.data(), 32, 32, 0, true, 1, 0.5f, 1.0f);
    ASSERT_EQ(generator.GetPathCount(), 2);
    EXPECT_EQ(generator.GetRawPath(0).sign, OutlinePath::kSolid);
    EXPECT_EQ(generator.GetRawPath(1).sign, OutlinePath::kHole);
    // Solid paths and holes run in opposite directions. Under the non-zero rule their windings
    // cancel inside the hole, 1 - 1 = 0, which keeps it free of triangles.
    EXPECT_GT(SignedArea(generator.GetPath(0).points), 0.0f);
    EXPECT_LT(SignedArea(generator.GetPath(1).points), 0.0f);

    // Without hole detection the inner contour is left out, and the ring is treated as a filled
    // disc.
    generator.Generate(ring.data(), 32, 32, 0, false, 1, 0.5f, 1.0f);
    ASSERT_EQ(generator.GetPathCount(), 1);
    EXPECT_EQ(generator.GetRawPath(0).sign, OutlinePath::kSolid);

    std::vector<Vector2f> vertices;
    std::vector<int32_t> indices;
    generator.Tessellate(vertices, indices);
    // Nine indices are three triangles, what a simple polygon of five corners needs, so a result
    // cut down to a box would fail.
    EXPECT_GE(indices.size(), 9u);
    EXPECT_EQ(indices.size() % 3, 0u);
    for (const Vector2f& v : vertices)
        EXPECT_EQ(v.x, std::floor(v.x));
}

TEST(OutlineGenerator, ADiscGivesOneCounterClockwiseOutlineOnWholePixelsThatEnclosesIt)
{
    const float radius = 16.0f;
    const std::vector<uint8_t> disc = MakeImage(64, 64, [&](int x, int y) { return InsideDisc(x, y, 32, 32, radius); });
    // Covers no reduction, a strong fixed reduction, and a negative detail, which lets the
    // generator choose. The checks below must hold for all three unless they test for a detail.
    for (float detail : {0.0f, 0.75f, -1.0f})
    {
        SCOPED_TRACE(detail);
        OutlineGenerator generator;
        generator.Generate(disc.data(), 64, 64, 200, true, 1, detail, 1.0f);
        ASSERT_EQ(generator.GetPathCount(), 1);
        const OutlinePath path = generator.GetPath(0);
        // Requiring five points rules out an outline that has collapsed into its bounding box.
        ASSERT_GE(path.points.size(), 5u);
        EXPECT_GT(SignedArea(path.points), 0.0f);
        for (const OutlinePoint& p : path.points)
        {
            EXPECT_EQ(p.x, std::floor(p.x));
            EXPECT_EQ(p.y, std::floor(p.y));
            // The traced edge lies on the disc's pixel boundary; extrude and offset move it out by
            // one pixel each, and simplification only ever grows the outline, within its bounds.
            const float r = std::hypot(p.x - 32.0f, p.y - 32.0f);
            // The lower limit leaves one pixel of slack, since the corners of a stepped edge do
            // not lie exactly on the circle.
            EXPECT_GE(r, radius - 1.0f);
            // Only the unreduced outline has a radial upper limit, here 19. Reduction may push
            // corners outwards, up to the corner of the bounding box at about 18 * 1.414 = 25.5
            // from the centre.
            if (detail == 0.0f)
            {
                EXPECT_LE(r, radius + 3.0f);
            }
            // This box limit holds at every detail: 16 for the radius, 1 for extrude and 1 for
            // offset give 18 on either axis.
            EXPECT_LE(std::max(std::fabs(p.x - 32.0f), std::fabs(p.y - 32.0f)), radius + 2.0f);
        }
    }
}

TEST(OutlineGenerator, ReductionStopsAtFourPointsAndLeavesSmallPathsAlone)
{
    const std::vector<uint8_t> disc = MakeImage(40, 40, [](int x, int y) { return InsideDisc(x, y, 20, 20, 15); });
    OutlineGenerator generator;
    // Detail 1 asks for the strongest reduction, while extrude and offset are 0 so that nothing
    // else moves the outline.
    generator.Generate(disc.data(), 40, 40, 0, false, 0, 1.0f, 0.0f);
    ASSERT_EQ(generator.GetPathCount(), 1);
    const OutlinePath& path = generator.GetRawPath(0);
    // savedPoints keeps the outline from before the reduction, which is what makes the comparison
    // with points below meaningful.
    EXPECT_GT(path.savedPoints.size(), 8u);
    EXPECT_GE(path.points.size(), 4u);
    EXPECT_LT(path.points.size(), path.savedPoints.size());

    // A copy is needed because GetRawPath returns a const reference into the generator.
    OutlinePath small = path;
    // Cutting savedPoints is enough, since the reduction starts from them and not from points.
    // With four left there is nothing more to remove, even at detail 1.
    small.savedPoints.resize(4);
    ReduceOutlinePath(small, 1.0f);
    EXPECT_EQ(small.points.size(), 4u);
}

TEST(OutlineGenerator, TessellationOfManyOutlinesSharesEachCornerAndCoversEachSquare)
{
    // 3 x 3 squares, 2 pixels apart: each outline a square of area 9 whose corners no other
    // outline has.
    const int count = 24;
    // The image is 120 pixels wide. Squares start at 0, 5, ..., 115 and the last one ends at 118,
    // so none is cut off by the border.
    const int size = count * 5;
    const std::vector<uint8_t> squares = MakeImage(size, size, [](int x, int y) { return x % 5 < 3 && y % 5 < 3; });
    OutlineGenerator generator;
    generator.Generate(squares.data(), size, size, 0, false, 0, 0.0f, 0.0f);
    ASSERT_EQ(generator.GetPathCount(), count * count);
    std::vector<Vector2f> vertices;
    std::vector<int32_t> indices;
    generator.Tessellate(vertices, indices);
    // 576 squares give 2304 vertices and 3456 indices, which leaves no room for duplicated corners
    // or extra triangles.
    ASSERT_EQ(vertices.size(), size_t(4 * count * count));
    ASSERT_EQ(indices.size(), size_t(6 * count * count));
    // One counter for each pixel corner. Corners run from 0 to size inclusive, hence size + 1 per
    // row.
    std::vector<int> seen(size_t(size + 1) * size_t(size + 1), 0);
    for (const Vector2f& v : vertices)
    {
        const int x = int(v.x), y = int(v.y);
        // A square's edges lie at a multiple of 5 and 3 pixels further on; any other remainder
        // means a vertex that is no corner.
        ASSERT_TRUE(x % 5 == 0 || x % 5 == 3) << x;
        ASSERT_TRUE(y % 5 == 0 || y % 5 == 3) << y;
        ++seen[size_t(y) * (size + 1) + x];
    }
    for (int value : seen)
        EXPECT_LE(value, 1);
    float area = 0.0f;
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        // Checking the largest of the three indices comes before the vertex reads below, so a bad
        // index stops the test instead of reading past the end.
        ASSERT_LT(size_t(std::max({indices[t], indices[t + 1], indices[t + 2]})), vertices.size());
        const Vector2f& a = vertices[indices[t]];
        const Vector2f& b = vertices[indices[t + 1]];
        const Vector2f& c = vertices[indices[t + 2]];
        // Half the absolute cross product makes the area independent of winding. Gaps would lower
        // the total and overlaps would raise it, away from 9 * 576 = 5184.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    EXPECT_FLOAT_EQ(area, 9.0f * count * count);
}
