// The polygon collider: paths cut into convex fixtures, holes, refused points, resets and the
// stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Physics2D/Physics2DTestSupport.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
typedef std::vector<Vector2f> Path;

// Wound counter-clockwise with sides of 2, so a probe at 0.75 lies inside it and one at 1.5 lies
// outside.
const Path kSquare = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// Wound the same way as kSquare, so the hole it cuts comes from lying inside that path and not
// from an opposite winding.
const Path kInnerSquare = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
// Concave at (1, 1): the quarter with x and y both above 1 is missing, so no single convex piece
// can cover the shape.
const Path kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// Data stored before the field was renamed.
struct StoredPolygonUnderOldName
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    PPtr<PhysicsMaterial2D> material;
    bool isTrigger = false, usedByEffector = false;
    Vector2f offset;
    Polygon2D poly;

    static const char* GetTypeString() { return "PolygonCollider2D"; }
    // GenerateTree and WriteToBytes both run this one function, so the tree and the bytes made
    // from it agree on order, names and padding.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled", AlignAfter);
        transfer.Transfer(material, "m_Material");
        transfer.Transfer(isTrigger, "m_IsTrigger");
        transfer.Transfer(usedByEffector, "m_UsedByEffector");
        transfer.Align();
        transfer.Transfer(offset, "m_Offset");
        transfer.Transfer(poly, "m_Poly");
    }
};
} // namespace

class PolygonCollider2DTest : public Physics2DTest
{
protected:
    // Adding the collider already resets it to a default outline, so the paths given here replace
    // that one. Editing the points through GetPolygon leaves the fixtures as they were, hence the
    // Recreate at the end.
    PolygonCollider2D& MakePolygon(const std::vector<Path>& paths, float x = 0.0f, float y = 0.0f)
    {
        PolygonCollider2D& polygon = Add<PolygonCollider2D>(Make("polygon", nullptr, x, y));
        Polygon2D& points = polygon.GetPolygon();
        // Sets the count before the paths, since SetPath addresses a path by index. An empty list
        // brings the count to 0 and so removes the default outline too.
        points.SetPathCount(int(paths.size()));
        for (size_t i = 0; i < paths.size(); ++i)
            points.SetPath(int(i), paths[i]);
        polygon.Recreate();
        return polygon;
    }
};

TEST_F(PolygonCollider2DTest, ResetGivesTheUnitPentagonClockwiseFromTheTop)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(Make("pentagon"));
    ASSERT_EQ(1, polygon.GetPolygon().GetPathCount());
    const Path& path = polygon.GetPolygon().GetPath(0);
    // Corner i stands at i * 72 degrees clockwise from the top, as (sin, cos): corner 1 is (sin
    // 72, cos 72) = (0.951, 0.309). Three decimals are kept, which is why the comparison allows
    // 0.0005.
    const Vector2f expected[5] = {{0, 1}, {0.951f, 0.309f}, {0.588f, -0.809f}, {-0.588f, -0.809f}, {-0.951f, 0.309f}};
    ASSERT_EQ(5u, path.size());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(expected[i].x, path[i].x, 0.0005f) << i;
        EXPECT_NEAR(expected[i].y, path[i].y, 0.0005f) << i;
    }
    EXPECT_EQ(1u, polygon.GetFixtures().size());
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(0.0f, 0.5f)));
}

TEST_F(PolygonCollider2DTest, PathsDecideTheFixtures)
{
    const Path farPath = {{0, 0}, {2000000, 0}, {0, 1}};
    // The sides are 0.03 and about 0.042, above the weld distance of 0.005, so the empty result
    // expected below does not come from welding neighbours.
    const Path tiny = {{0, 0}, {0.03f, 0}, {0, 0.03f}};
    // The second and third points are 0.004 apart; the square of that, 0.000016, is under
    // kPolygonWeldDistanceSq at 0.000025, so four corners remain.
    const Path squareWithNearPoint = {{-1, -1}, {1, -1}, {1.004f, -1}, {1, 1}, {-1, 1}};
    // The place of a bad path matters: a first path of two points leaves no fixture even with a
    // good square after it, while a far path that follows the square is merely left out.
    const struct
    {
        const char* name;
        std::vector<Path> paths;
        int fixtures;
    } cases[] = {
        {"a first path of two points", {{{0, 0}, {1, 0}}, kSquare}, 0},
        {"a point beyond a million units", {farPath}, 0},
        {"three points within 0.05", {tiny}, 0},
        {"a far path beside a square", {kSquare, farPath}, 1},
        {"points 0.004 apart collapse", {squareWithNearPoint}, 1},
        {"no path", {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PolygonCollider2D& polygon = MakePolygon(c.paths);
        ASSERT_EQ(size_t(c.fixtures), polygon.GetFixtures().size());
        // Picks out the welding case, the one whose first path has five points. Testing the
        // fixture count first keeps paths[0] from being read in the case without paths.
        if (c.fixtures == 1 && c.paths[0].size() == 5)
        {
            const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(polygon.GetFixtures()[0]->GetShape());
            EXPECT_EQ(4, shape->m_count);
        }
    }
}

TEST_F(PolygonCollider2DTest, AnInnerPathCutsAHoleAndConcavePathsBecomeConvexPieces)
{
    PolygonCollider2D& frame = MakePolygon({kSquare, kInnerSquare});
    // A ring cannot be one convex shape, so at least two pieces are needed; the exact number is
    // left to the tessellator.
    EXPECT_GE(frame.GetFixtures().size(), 2u);
    EXPECT_FALSE(frame.OverlapPoint(Vector2f(0.0f, 0.0f)));
    EXPECT_TRUE(frame.OverlapPoint(Vector2f(0.75f, 0.0f)));
    EXPECT_TRUE(frame.OverlapPoint(Vector2f(-0.75f, 0.75f)));
    EXPECT_FALSE(frame.OverlapPoint(Vector2f(1.5f, 0.0f)));

    PolygonCollider2D& l = MakePolygon({kL}, 10.0f, 0.0f);
    EXPECT_GE(l.GetFixtures().size(), 2u);
    for (const b2Fixture* fixture : l.GetFixtures())
    {
        ASSERT_EQ(b2Shape::e_polygon, fixture->GetType());
        EXPECT_LE(static_cast<const b2PolygonShape*>(fixture->GetShape())->m_count, 8);
    }
    // The collider stands at x = 10, so this is (0.5, 1.5) in the path's own frame, in the upright
    // arm; the next probe is (1.5, 1.5), in the notch.
    EXPECT_TRUE(l.OverlapPoint(Vector2f(10.5f, 1.5f)));
    EXPECT_FALSE(l.OverlapPoint(Vector2f(11.5f, 1.5f)));
}

// Paths whose edges overlap along a line, cross, or pass through one point twice are cut exactly
// under the odd rule: what two paths both cover is left out, each lobe of a figure eight is kept.
// The last case is a fuzz input whose three nearly collinear edges through one point stopped the
// float tessellator inside its mesh code.
TEST_F(PolygonCollider2DTest, PathsWhoseEdgesMeetKeepTheOddRule)
{
    // Covers x from 0 to 2 and so shares the strip from 0 to 1 with kSquare. A point at (0.5, 0)
    // is covered twice, an even count, and is left out.
    const Path shifted = {{0, -1}, {2, -1}, {2, 1}, {0, 1}};
    const Path eight = {{0, 0}, {1, 1}, {1, -1}, {0, 0}, {-1, 1}, {-1, -1}};
    // Gives the same two lobes as the figure eight, but the origin is not among its points: the
    // crossing of the two diagonals has to be found while cutting.
    const Path crossed = {{-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    const Path slivers = {{0, 0}, {1019.25299f, -1210.09985f}, {-14521.4189f, -12231.2217f}, {-3684.43945f, -5171.99658f},
                          {-0.322113037f, 0.382431030f}, {0, 0}, {493.470734f, -585.869141f}, {-14521.5801f, -12231.0303f}};
    const Path beside = {{-0.986236572f, -1.15756226f}, {103.611450f, 103.144806f}, {111.310791f, 94.0038147f},
                         {1319.53894f, -1566.61194f}, {0, 0}};
    const struct
    {
        const char* name;
        std::vector<Path> paths;
        // Probe points are in the path's own frame. A case with no inside points still checks that
        // fixtures exist, that they keep the corner limit and that its outside point is left out.
        std::vector<Vector2f> inside, outside;
    } cases[] = {
        {"two squares sharing a strip", {kSquare, shifted}, {{-0.5f, 0}, {1.5f, 0}}, {{0.5f, 0}, {2.5f, 0}}},
        {"a figure eight", {eight}, {{0.5f, 0}, {-0.5f, 0}}, {{0, 0.5f}, {1.5f, 0}}},
        {"a crossed square", {crossed}, {{0.5f, 0}, {-0.5f, 0}}, {{0, 0.5f}, {0, -0.5f}}},
        {"slivers through one point", {slivers, beside}, {}, {{0, 100}}},
    };
    float x = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Raised before use, so the cases stand at x = 10, 20, 30 and 40, and each probe is
        // shifted by the same amount.
        x += 10.0f;
        PolygonCollider2D& polygon = MakePolygon(c.paths, x, 0.0f);
        EXPECT_FALSE(polygon.GetFixtures().empty());
        for (const b2Fixture* fixture : polygon.GetFixtures())
        {
            ASSERT_EQ(b2Shape::e_polygon, fixture->GetType());
            EXPECT_LE(static_cast<const b2PolygonShape*>(fixture->GetShape())->m_count, 8);
        }
        for (const Vector2f& p : c.inside)
            EXPECT_TRUE(polygon.OverlapPoint(Vector2f(p.x + x, p.y))) << p.x << ", " << p.y;
        for (const Vector2f& p : c.outside)
            EXPECT_FALSE(polygon.OverlapPoint(Vector2f(p.x + x, p.y))) << p.x << ", " << p.y;
    }
}

TEST_F(PolygonCollider2DTest, ARegularPolygonFollowsTheRendererBoundsOrTheSprite)
{
    // A sprite of an opaque 16 x 16 square in a transparent 32 x 32 texture, 16 pixels per unit.
    Texture2D* texture = CreateTexture2D(kInstantiateOrCreateFromCodeAwake);
    texture->InitTexture(32, 32, kTexFormatRGBA32);
    m_Assets.push_back(texture->GetInstanceID());
    std::vector<Color32> pixels(32 * 32, Color32(0, 0, 0, 0));
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            pixels[size_t(y) * 32 + x] = Color32(255, 255, 255, 255);
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    Sprite* sprite = Object::Produce<Sprite>();
    m_Assets.push_back(sprite->GetInstanceID());
    sprite->SetRect(Rectf(0, 0, 32, 32));
    sprite->SetPixelsToUnits(16.0f);
    sprite->GetRenderData().texture = texture;

    GameObject& shown = Make("shown");
    SpriteRenderer* renderer = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddInto(shown, renderer));
    renderer->SetSprite(sprite);
    // The sprite has to be on the renderer before this line, because the outline is taken while
    // the collider is being added.
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(shown);
    ASSERT_EQ(1, polygon.GetPolygon().GetPathCount());
    const Path& outline = polygon.GetPolygon().GetPath(0);
    EXPECT_GE(outline.size(), 4u);
    for (const Vector2f& p : outline)
    {
        // The square spans -0.5 to 0.5 units; extrude and offset add a pixel each.
        EXPECT_LE(std::fabs(p.x), 0.5f + 2.0f / 16.0f + 1e-5f);
        // The larger coordinate is at least 0.5, so no outline point lies inside the opaque square
        // and cuts a corner off it.
        EXPECT_GE(std::max(std::fabs(p.x), std::fabs(p.y)), 0.5f - 1e-5f);
    }

    // An unreadable texture logs and falls back to a pentagon over the renderer's bounds.
    texture->Apply(false, true);
    // The capture has to exist before SmartReset runs, or the message would not be caught.
    TestConsoleCapture log;
    polygon.SmartReset();
    EXPECT_TRUE(log.Contains("Sprite outline generation failed - could not read texture pixel data. Did you forget "
                             "to make the texture readable?"));
    ASSERT_EQ(5u, polygon.GetPolygon().GetPath(0).size());
    // Point 0 is the top corner. The sprite is 32 pixels high at 16 per unit, 2 units in all, so
    // the top lies 1 above the centre.
    EXPECT_NEAR(1.0f, polygon.GetPolygon().GetPath(0)[0].y, 1e-5f);
}

TEST_F(PolygonCollider2DTest, StoredPathsRoundTripAndTheOldFieldNameLoads)
{
    PolygonCollider2D& polygon = MakePolygon({kSquare, kInnerSquare});
    const std::vector<uint8_t> bytes = FuzzWriteObject(polygon);
    for (int kind : {0, 2})
    {
        PolygonCollider2D* read = Object::Produce<PolygonCollider2D>();
        FuzzReadInto(*read, kind, bytes.data(), bytes.size());
        ASSERT_EQ(2, read->GetPolygon().GetPathCount());
        // Compared exactly: writing and reading must give back the same floats, in the same order
        // and under the same path index.
        EXPECT_EQ(kInnerSquare, read->GetPolygon().GetPath(1));
        DeleteObject(read);
    }

    StoredPolygonUnderOldName stored;
    stored.poly.SetPathCount(1);
    stored.poly.SetPath(0, kL);
    TypeTree tree;
    // The tree comes from the old layout, so the converting read meets m_Poly in the data and has
    // to bring it to the collider's present field.
    GenerateTree(stored, tree);
    const Bytes old = WriteToBytes(stored);
    BlockedByteStream stream(old);
    PolygonCollider2D* read = Object::Produce<PolygonCollider2D>();
    ConvertingRead transfer(tree.Root(), 0, int32_t(old.size()), 0);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, old.size());
    ConvertingReadObject(*read, transfer);
    transfer.GetCachedReader().End();
    ASSERT_EQ(1, read->GetPolygon().GetPathCount());
    EXPECT_EQ(kL, read->GetPolygon().GetPath(0));
    DeleteObject(read);
}
