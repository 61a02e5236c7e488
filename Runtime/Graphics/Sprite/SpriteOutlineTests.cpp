// Sprite outlines: the opaque pixels of the sprite's rectangle traced into polygon paths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Graphics/Sprite/Polygon2D.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"

namespace
{
// Shoelace sum over the closed path, halved: positive for counter-clockwise, negative for
// clockwise with y pointing up. For (0,0), (1,0), (0,1) the terms are 0, 1 and 0, giving 0.5; the
// reverse order gives -0.5.
float SignedArea(const Polygon2D::Path& path)
{
    float area = 0.0f;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        // The modulo pairs the last point with the first, so paths need not repeat their starting
        // point.
        const Vector2f& b = path[(i + 1) % path.size()];
        area += a.x * b.y - a.y * b.x;
    }
    return area * 0.5f;
}

class SpriteOutlineTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so m_Scope still exists while
        // the objects are deleted.
        for (Object* o : m_Objects)
            DeleteObject(o);
    }

    // A 64 x 64 texture, opaque where the pixel centre lies between radii inner and outer around
    // (32, 32), and a sprite of the whole texture with its pivot at the centre, 1 pixel per unit.
    Sprite& MakeRingSprite(float inner, float outer)
    {
        Texture2D* texture = CreateTexture2D(kInstantiateOrCreateFromCodeAwake);
        texture->InitTexture(64, 64, kTexFormatRGBA32);
        m_Objects.push_back(texture);
        std::vector<Color32> pixels(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // The centre (32, 32) is a pixel corner, which keeps the shape symmetric. The
                // nearest pixel centres lie about 0.71 away, so an inner radius of 0 cuts nothing
                // out and gives a full disc.
                const float r = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f);
                const uint8_t alpha = (r <= outer && r >= inner) ? 255 : 0;
                pixels[size_t(y) * 64 + x] = Color32(255, 255, 255, alpha);
            }
        texture->SetPixels32(0, pixels.data(), int(pixels.size()));
        Sprite* sprite = Object::Produce<Sprite>();
        m_Objects.push_back(sprite);
        sprite->SetRect(Rectf(0, 0, 64, 64));
        // With 1 pixel per unit, path coordinates are pixels measured from the pivot; the
        // whole-number and distance checks depend on this.
        sprite->SetPixelsToUnits(1.0f);
        sprite->GetRenderData().texture = texture;
        return *sprite;
    }

    TextureDeviceScope m_Scope;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(SpriteOutlineTest, AnOpaqueDiscGivesOneCounterClockwisePathOnWholePixelsAroundIt)
{
    Sprite& sprite = MakeRingSprite(0.0f, 16.0f);
    Polygon2D polygon;
    polygon.GenerateFromSprite(sprite, Vector2f(0, 0));
    ASSERT_EQ(polygon.GetPathCount(), 1);
    const Polygon2D::Path& path = polygon.GetPath(0);
    // A new Polygon2D already holds one path of 4 points, so 5 or more shows that an outline was
    // really traced.
    ASSERT_GE(path.size(), 5u);
    EXPECT_GT(SignedArea(path), 0.0f);
    for (const Vector2f& p : path)
    {
        EXPECT_EQ(p.x, std::floor(p.x));
        EXPECT_EQ(p.y, std::floor(p.y));
        // Extrude 1 and the outline's offset of 1 lie outside the disc's pixel edge.
        const float r = std::hypot(p.x, p.y);
        EXPECT_GE(r, 15.0f);
        // The limit is per axis rather than a radius: 16 + 1 + 1 = 18.
        EXPECT_LE(std::max(std::fabs(p.x), std::fabs(p.y)), 18.0f);
    }

    // An offset moves every point.
    Polygon2D moved;
    moved.GenerateFromSprite(sprite, Vector2f(2, -1));
    ASSERT_EQ(moved.GetPathCount(), 1);
    // Asserted, not just expected, since the next line indexes into the moved path.
    ASSERT_EQ(moved.GetPath(0).size(), path.size());
    EXPECT_EQ(moved.GetPath(0)[0], path[0] + Vector2f(2, -1));
}

TEST_F(SpriteOutlineTest, ARingGivesAnOuterPathAndOneClockwiseHole)
{
    Sprite& sprite = MakeRingSprite(8.0f, 20.0f);
    Polygon2D polygon;
    // The second argument turns hole tracing on: with true the ring gives two paths, with false
    // just the outer one.
    sprite.GenerateOutline(200, true, polygon, 0, 0.25f);
    ASSERT_EQ(polygon.GetPathCount(), 2);
    // The winding tells the two apart: the outer path comes first with positive area, the hole
    // second with negative area.
    EXPECT_GT(SignedArea(polygon.GetPath(0)), 0.0f);
    EXPECT_LT(SignedArea(polygon.GetPath(1)), 0.0f);

    // The same polygon is passed again; its count dropping from 2 to 1 shows that a new outline
    // replaces the old paths instead of adding to them.
    sprite.GenerateOutline(200, false, polygon, 0, 0.25f);
    EXPECT_EQ(polygon.GetPathCount(), 1);
}

TEST_F(SpriteOutlineTest, WithoutTextureOrOutsideItTheOutputIsLeftAlone)
{
    Sprite& sprite = MakeRingSprite(0.0f, 16.0f);
    Polygon2D polygon;
    // The rectangle starts one pixel left of the texture, which is enough for a refusal. The
    // polygon keeps the single 4-point path it was constructed with.
    sprite.SetRect(Rectf(-1, 0, 64, 64));
    sprite.GenerateOutline(200, true, polygon, 0, 0.25f);
    EXPECT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPath(0).size(), 4u);
    // One pixel past the texture is still read (clamped); two are not.
    sprite.SetRect(Rectf(0, 0, 66, 64));
    sprite.GenerateOutline(200, true, polygon, 0, 0.25f);
    EXPECT_EQ(polygon.GetPath(0).size(), 4u);
    // The accepted case has to come last: it overwrites the polygon, after which a size of 4 could
    // no longer stand for "untouched".
    sprite.SetRect(Rectf(0, 0, 65, 64));
    sprite.GenerateOutline(200, true, polygon, 0, 0.25f);
    EXPECT_NE(polygon.GetPath(0).size(), 4u);

    Sprite* bare = Object::Produce<Sprite>();
    m_Objects.push_back(bare);
    // A fresh polygon is needed here because the first one now holds a traced path.
    Polygon2D untouched;
    bare->GenerateOutline(200, true, untouched, 0, 0.25f);
    EXPECT_EQ(untouched.GetPathCount(), 1);
}

TEST_F(SpriteOutlineTest, UnreadablePixelsAreReportedAndTheOutputIsLeftAlone)
{
    Sprite& sprite = MakeRingSprite(0.0f, 16.0f);
    Texture2D* texture = sprite.GetRenderData().texture;
    // The second argument gives up the readable pixels, which sets up the failure tested below.
    texture->Apply(false, true);
    Polygon2D polygon;
    TextureLogCapture log;
    sprite.GenerateOutline(200, true, polygon, 0, 0.25f);
    EXPECT_TRUE(log.Contains("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                             "make the texture readable?"));
    EXPECT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPath(0).size(), 4u);
}

TEST(Polygon2D, SetPathAddsPathZeroToAnEmptyPolygonAndRefusesOtherIndices)
{
    Polygon2D polygon;
    // Removes the path a new polygon starts with, so index 0 equals the path count and SetPath has
    // to append.
    polygon.SetPathCount(0);
    const Vector2f triangle[3] = {{0, 0}, {1, 0}, {0, 1}};
    polygon.SetPath(0, triangle, 3);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPath(0).size(), 3u);

    polygon.SetPathCount(2);
    TextureLogCapture log;
    // Index 2 equals the count, yet is refused, so appending is limited to the empty polygon.
    // Passing 2 points instead of 3 would expose a write that landed on path 0 or 1 after all.
    for (int index : {-1, 2, 3})
        polygon.SetPath(index, triangle, 2);
    // One message for each refused call.
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_TRUE(log.Contains("Failed setting path. Index is out of bounds."));
    EXPECT_EQ(polygon.GetPath(0).size(), 3u);
    EXPECT_TRUE(polygon.GetPath(1).empty());
}
