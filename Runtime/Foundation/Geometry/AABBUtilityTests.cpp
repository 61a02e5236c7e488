// Tests of box corners, box transforms and the segment bounds helpers.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/AABBUtility.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace
{
// Checks the corner orders, the agreement of the box transforms, and the segment bounds with their
// overlap tests. The transform test treats the corner-by-corner result as the reference and holds
// the faster forms to it within a small tolerance, compared per component by this helper. Values
// that involve no rotation are compared exactly.
void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
}

TEST(AABBTransform, CornerOrders)
{
    // Spans (0, 1, 2) to (2, 3, 4), so every expected component names its axis and side.
    AABB box(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 1.0f, 1.0f));
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    EXPECT_EQ(corners[0], Vector3f(0.0f, 1.0f, 2.0f));
    EXPECT_EQ(corners[1], Vector3f(2.0f, 1.0f, 2.0f));
    // Index 2 sets only the y bit, so x stays at its minimum; the face-walking order below has
    // maximum x at the same index.
    EXPECT_EQ(corners[2], Vector3f(0.0f, 3.0f, 2.0f));
    EXPECT_EQ(corners[7], Vector3f(2.0f, 3.0f, 4.0f));

    GetMinMaxAABBCorners(MinMaxAABB(box), corners);
    EXPECT_EQ(corners[1], Vector3f(2.0f, 1.0f, 2.0f));
    EXPECT_EQ(corners[2], Vector3f(2.0f, 3.0f, 2.0f));
    EXPECT_EQ(corners[3], Vector3f(0.0f, 3.0f, 2.0f));
    EXPECT_EQ(corners[4], Vector3f(0.0f, 1.0f, 4.0f));
    EXPECT_EQ(corners[6], Vector3f(2.0f, 3.0f, 4.0f));
}

TEST(AABBTransform, AllFormsGiveTheBoxOfTheTransformedCorners)
{
    // Unequal extents and a rotation about a tilted axis make a swapped axis, a transposed matrix
    // or a missing absolute value show up in the result.
    AABB box(Vector3f(1.0f, -2.0f, 0.5f), Vector3f(0.5f, 2.0f, 1.0f));
    Quaternionf rotation = Normalize(Quaternionf(0.2f, 0.5f, -0.1f, 0.8f));
    Vector3f position(3.0f, 4.0f, -5.0f);
    Matrix4x4f m;
    m.SetTR(position, rotation);

    AABB byCorners = TransformAABBByCorners(box, m);
    AABB byMatrix = TransformAABB(box, m);
    AABB byRotation = TransformAABBByPositionRotation(box, position, rotation);
    ExpectVectorNear(byMatrix.m_Center, byCorners.m_Center, 1e-5f);
    ExpectVectorNear(byMatrix.m_Extent, byCorners.m_Extent, 1e-5f);
    ExpectVectorNear(byRotation.m_Center, byCorners.m_Center, 1e-5f);
    ExpectVectorNear(byRotation.m_Extent, byCorners.m_Extent, 1e-5f);

    MinMaxAABB minMax = TransformMinMaxAABB(MinMaxAABB(box), m);
    ExpectVectorNear(minMax.m_Min, byCorners.GetMin(), 1e-5f);
    ExpectVectorNear(minMax.m_Max, byCorners.GetMax(), 1e-5f);

    // The inverse brings a world box back around the original (grown, since boxes stay axis-aligned).
    AABB back = InverseTransformAABB(byMatrix, position, rotation);
    ExpectVectorNear(back.m_Center, box.m_Center, 1e-5f);
    // Only a lower bound can be asked for: the box was widened once on the way out and again on
    // the way back, so its extents need not return to the original.
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(back.m_Extent[i], box.m_Extent[i] - 1e-5f);
}

TEST(AABBTransform, SegmentBounds)
{
    dynamic_array<ParticleRaySegment> segments(MemoryLabel::Default);
    MinMaxAABB empty = CalculateMinMaxAABB(segments);
    EXPECT_FALSE(empty.IsValid());
    // With no segments the result keeps its starting infinities, which is what lets the first real
    // point set both corners.
    EXPECT_EQ(empty.m_Min.x, INFINITY);
    EXPECT_EQ(empty.m_Max.z, -INFINITY);

    ParticleRaySegment segment;
    // The segment falls in x and z but rises in y, so neither end point is the minimum or maximum
    // corner by itself.
    segment.start = Vector3f(1.0f, 2.0f, 3.0f);
    segment.end = Vector3f(-1.0f, 5.0f, 0.0f);
    segments.push_back(segment);
    MinMaxAABB bounds = CalculateMinMaxAABB(segments);
    EXPECT_EQ(bounds.m_Min, Vector3f(-1.0f, 2.0f, 0.0f));
    EXPECT_EQ(bounds.m_Max, Vector3f(1.0f, 5.0f, 3.0f));

    // The first box covers x from 9 to 11, far from the segment's -1 to 1. The second starts at x
    // = 1 and overlaps in y and z, so it meets the segment's box only at that face.
    AABB boxes[2] = {AABB(Vector3f(10.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)),
                     AABB(Vector3f(2.0f, 3.5f, 1.5f), Vector3f(1.0f, 1.0f, 1.0f))}; // touches the segment's box
    EXPECT_TRUE(IntersectMinMaxAABBAny(segment, boxes, 2));
    // A count of 1 hides the touching box, which shows that the loop stops at the count given.
    EXPECT_FALSE(IntersectMinMaxAABBAny(segment, boxes, 1));
    EXPECT_FALSE(IntersectMinMaxAABBAny(segment, boxes, 0));
    EXPECT_TRUE(IntersectMinMaxAABBAny(bounds, boxes, 2));
}
