/*
 * Turns the closed paths of a collider into convex Box2D polygons and attaches them to a body.
 * CreateShapes finds the body and matrix, Decompose transforms and cleans the paths and splits
 * their area under the odd rule, and AddPiece filters each resulting piece. Decompose has two
 * routes: exact triangulation when edges meet, and the tessellator otherwise. Reset, SmartReset
 * and CreateRegularPolygon work on the other side, filling the stored paths that Transfer saves
 * and Decompose reads.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Geometry/Tesselator.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/ExactContours.h"
#include "Runtime/Physics2D/Physics2DShapes.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(PolygonCollider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFER(PolygonCollider2D)

namespace
{
// Compared with a squared length, so a point more than 1000000 units from the origin makes
// Decompose drop its path.
constexpr float kFarSq = 1.0e12f;
// The tessellator fails inside its own mesh clean-up on near-degenerate contours with tiny
// (subnormal) coordinates: points are snapped to this grid, far finer than Box2D's slop, and
// contours that enclose almost nothing (they could make no valid piece) are left out.
constexpr double kSnapGrid = 65536.0;
constexpr double kMinContourArea = 1.0e-8;

// For example 0.1 becomes 6554 / 65536, about 0.100006. Snapping a value already on the grid
// leaves it unchanged.
float Snap(float v) { return float(std::nearbyint(double(v) * kSnapGrid) / kSnapGrid); }

// Drops corners on the line through their neighbours, spikes that go out and back along one line
// included, until none is left: overlapping collinear edges are the other input the tessellator
// cannot take, and such corners shape nothing.
void RemoveStraightCorners(std::vector<Vector2f>& points)
{
    bool removed = true;
    // Removing a corner gives its neighbours a new line to be judged by, so passes repeat until
    // one removes nothing.
    while (removed && points.size() >= 3)
    {
        removed = false;
        for (size_t i = 0; i < points.size() && points.size() >= 3;)
        {
            const Vector2f& a = points[(i + points.size() - 1) % points.size()];
            const Vector2f& p = points[i];
            const Vector2f& b = points[(i + 1) % points.size()];
            const double ux = double(p.x) - a.x, uy = double(p.y) - a.y;
            const double vx = double(b.x) - p.x, vy = double(b.y) - p.y;
            const double cross = ux * vy - uy * vx;
            const double lengths = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
            // The cross product equals the lengths times the sine of the turn, so the limit is
            // relative and works at any scale. Repeated points give 0 <= 0 and go too. In (0,0),
            // (1,0), (2,0), (2,2) the corner (1,0) has a cross product of 0 and is dropped.
            if (std::fabs(cross) <= 1.0e-9 * lengths)
            {
                // The index stays put because the next corner moves into this slot. The references
                // taken above are invalid after the erase and must not be used.
                points.erase(points.begin() + long(i));
                removed = true;
            }
            else
                ++i;
        }
    }
}

// Half the absolute sum of cross products, so the path's direction does not matter. The unit
// square sums to 2 and gives 1; an empty contour gives 0.
double ContourArea(const std::vector<Vector2f>& points)
{
    double area = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector2f& a = points[i];
        const Vector2f& b = points[(i + 1) % points.size()];
        area += double(a.x) * b.y - double(a.y) * b.x;
    }
    return std::fabs(area) * 0.5;
}

// The tessellator lives for one decomposition.
struct TessellatorScope
{
    // Creation can fail and leave null, which the user must check. The destructor frees the
    // tessellator on every early return, so the scope must not be copied.
    TESStesselator* tess = tessNewTess(nullptr);
    ~TessellatorScope()
    {
        if (tess)
            tessDeleteTess(tess);
    }
};
} // namespace

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(1);
    transfer.Transfer(m_Points, "m_Points", 0x10);
}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    CreateRegularPolygon(5, false, 1.0f, 1.0f, 0.0f, 0.0f);
}

// Picks the best starting outline available: the sprite's own, then a pentagon fitted to the
// renderer's bounds, then a pentagon of radius 1. The pentagons are made without rebuilding, so
// only the stored paths change.
void PolygonCollider2D::SmartReset()
{
    Super::SmartReset();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject)
        if (SpriteRenderer* renderer = gameObject->QueryComponent<SpriteRenderer>())
            if (Sprite* sprite = renderer->GetSprite())
            {
                m_Points.GenerateFromSprite(*sprite, Vector2f(0.0f, 0.0f));
                // A sprite may yield no path at all, in which case the bounds are tried next.
                if (m_Points.GetPathCount() > 0)
                    return;
            }
    AABB bounds;
    if (gameObject && GetRendererBoundsInTransformSpace(*gameObject, bounds))
    {
        float r = std::fmax(bounds.GetExtent().x, bounds.GetExtent().y);
        // The negated test replaces a size that is not a number as well as one of zero, either of
        // which would give a useless polygon.
        if (!(r > 0.0f))
            r = 1.0f;
        CreateRegularPolygon(5, false, r, r, bounds.GetCenter().x, bounds.GetCenter().y);
        return;
    }
    CreateRegularPolygon(5, false, 1.0f, 1.0f, 0.0f, 0.0f);
}

void PolygonCollider2D::CreateRegularPolygon(int count, bool rebuild, float rx, float ry, float cx, float cy)
{
    std::vector<Vector2f> points;
    points.reserve(size_t(count > 0 ? count : 0));
    const float step = 2.0f * float(M_PI) / float(count);
    float angle = 0.0f;
    // Starts at the top and runs clockwise: four corners of radius 1 around the origin give (0,1),
    // (1,0), (0,-1), (-1,0). A count of zero or less stores an empty path.
    for (int i = 0; i < count; ++i, angle += step)
        points.push_back(Vector2f(std::sin(angle) * rx + cx, std::cos(angle) * ry + cy));
    m_Points.SetPathCount(1);
    m_Points.SetPath(0, points);
    if (rebuild)
        RecreateFixtures(true, nullptr);
}

namespace
{
// One piece from up to eight corners the tessellation made (its new vertices at crossings
// included): snapped like the input, welded, and kept when Box2D takes it.
void AddPiece(const Vector2f* corners, int count, std::vector<b2PolygonShape>& pieces)
{
    Vector2f kept[b2_maxPolygonVertices];
    int keptCount = 0;
    for (int k = 0; k < count && k < b2_maxPolygonVertices; ++k)
    {
        const Vector2f v(Snap(corners[k].x), Snap(corners[k].y));
        if (keptCount > 0 && SqrMagnitude(v - kept[keptCount - 1]) <= kPolygonWeldDistanceSq)
            continue;
        kept[keptCount++] = v;
    }
    // Welding may leave fewer than three corners, which enclose nothing, so the piece is dropped
    // without affecting the others.
    if (keptCount < 3)
        return;
    b2PolygonShape polygon;
    if (Box2D::MakePolygon(kept, keptCount, polygon))
        pieces.push_back(polygon);
}
} // namespace

void PolygonCollider2D::Decompose(const Matrix4x4f& matrix, std::vector<b2PolygonShape>& pieces) const
{
    pieces.clear();
    std::vector<Physics2DContours::Contour> contours;
    for (int p = 0; p < m_Points.GetPathCount(); ++p)
    {
        const Polygon2D::Path& path = m_Points.GetPath(p);
        if (path.size() < 3)
            continue;
        std::vector<Vector2f> transformed;
        for (const Vector2f& point : path)
        {
            // The offset is added before the matrix, so it is scaled and rotated along with the
            // points.
            const Vector3f q = matrix.MultiplyPoint3(Vector3f(point.x + m_Offset.x, point.y + m_Offset.y, 0.0f));
            // One point that is not finite or too far away discards the whole path, since leaving
            // out just that corner would change the outline.
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
                double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z > kFarSq)
            {
                transformed.clear();
                break;
            }
            const Vector2f kept(Snap(q.x), Snap(q.y));
            if (transformed.empty() || SqrMagnitude(kept - transformed.back()) > kPolygonWeldDistanceSq)
                transformed.push_back(kept);
        }
        RemoveStraightCorners(transformed);
        // A rejected path still adds an empty contour, so the list is empty only when no path had
        // three points.
        if (transformed.size() < 3)
            transformed.clear();
        contours.push_back(std::move(transformed));
    }
    if (contours.empty())
        return;
    // Paths whose edges cross, overlap or touch can fail the tessellator's float sweep: they are
    // triangulated exactly under the same odd rule, each triangle a piece. (A path crossing itself
    // can enclose area with a signed area of 0, so the test of enclosed area is for the others.)
    if (Physics2DContours::EdgesMeet(contours))
    {
        std::vector<Vector2f> triangles;
        if (!Physics2DContours::TriangulateOdd(contours, triangles))
            return;
        // Every three points form one triangle, which goes through the same filter as the
        // tessellator's pieces.
        for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
            AddPiece(&triangles[t], 3, pieces);
        return;
    }
    // The signed area is reliable only now that crossing paths are gone: the bow tie (0,0), (2,2),
    // (2,0), (0,2) sums to 0 - 4 + 4 + 0 = 0 although it encloses two triangles.
    for (Physics2DContours::Contour& contour : contours)
        if (ContourArea(contour) < kMinContourArea)
            contour.clear();
    TessellatorScope scope;
    if (scope.tess == nullptr)
        return;
    // The tessellator reads two floats at each stride, so Vector2f must hold x and y next to each
    // other.
    for (const Physics2DContours::Contour& contour : contours)
        tessAddContour(scope.tess, 2, contour.empty() ? nullptr : &contour[0].x, int(sizeof(Vector2f)),
                       int(contour.size()));
    // Under the odd rule a path inside another cuts a hole, and a third inside that hole is solid
    // again. Triangles are merged into convex polygons of at most as many corners as Box2D
    // accepts.
    if (!tessTesselate(scope.tess, TESS_WINDING_ODD, TESS_POLYGONS, b2_maxPolygonVertices, 2, nullptr))
        return;
    const int elementCount = tessGetElementCount(scope.tess);
    const int vertexCount = tessGetVertexCount(scope.tess);
    const TESSindex* elements = tessGetElements(scope.tess);
    const TESSreal* vertices = tessGetVertices(scope.tess);
    if (elementCount <= 0 || elements == nullptr || vertices == nullptr)
        return;
    pieces.reserve(size_t(elementCount));
    for (int e = 0; e < elementCount; ++e)
    {
        Vector2f corners[b2_maxPolygonVertices];
        int count = 0;
        for (int k = 0; k < b2_maxPolygonVertices; ++k)
        {
            // Each element takes a fixed run of slots, filled up with TESS_UNDEF when it has fewer
            // corners. With eight slots, element 2 occupies 16 to 23.
            const TESSindex index = elements[e * b2_maxPolygonVertices + k];
            if (index == TESS_UNDEF)
                break;
            if (index < 0 || index >= vertexCount)
                continue;
            corners[count++] = Vector2f(vertices[index * 2], vertices[index * 2 + 1]);
        }
        AddPiece(corners, count, pieces);
    }
}

void PolygonCollider2D::CreateShapes(Rigidbody2D* ignored)
{
    if (!CanCreateShapes())
        return;
    // Nothing is built unless the first path has three points, whatever the later ones hold.
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).size() < 3)
        return;
    Matrix4x4f matrix;
    // Fills in the matrix as well as finding the body, so it has to run before Decompose.
    b2Body* body = FindBodyAndMatrix(ignored, matrix);
    std::vector<b2PolygonShape> pieces;
    Decompose(matrix, pieces);
    if (pieces.empty())
        return;
    // These pointers refer into pieces, which must not grow or go away until AttachShapes has
    // returned.
    std::vector<const b2Shape*> shapes(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
        shapes[i] = &pieces[i];
    AttachShapes(matrix, body, shapes.data(), int(shapes.size()));
}

void RegisterClass_PolygonCollider2D()
{
    Object::RegisterClassCallbacks(PolygonCollider2D::kClassID, &PolygonCollider2D::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
