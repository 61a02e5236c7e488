// Tests of sprites: texture coordinates, bounds, texture rectangles and the stored form.
#include <gtest/gtest.h>

#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Adapter that lets the serialization helpers handle a sprite that must be created through
// Object::Produce. It supplies the root type name and forwards Transfer, so writing, reading and
// tree generation go through the same sprite code.
struct StoredSprite
{
    // Not owned; the fixture's m_Objects deletes the sprite.
    Sprite* sprite;
    static const char* GetTypeString() { return "Sprite"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        sprite->Transfer(transfer);
    }
};

class SpriteTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DeleteObject(o);
    }
    // The returned reference stays valid until TearDown, which deletes whatever is listed in
    // m_Objects.
    Sprite& NewSprite()
    {
        Sprite* s = Object::Produce<Sprite>();
        m_Objects.push_back(s);
        return *s;
    }
    Texture2D& NewTexture(int w, int h)
    {
        Texture2D* t = CreateTexture2D(kInstantiateOrCreateFromCodeAwake);
        t->InitTexture(w, h, kTexFormatRGBA32);
        m_Objects.push_back(t);
        return *t;
    }
    TextureDeviceScope m_Scope;
    std::vector<Object*> m_Objects;
};

TEST_F(SpriteTest, TextureCoordinatesFollowTheTextureSizeOnceItExists)
{
    Sprite& s = NewSprite();
    EXPECT_EQ(s.GetPixelsToUnits(), 100.0f);
    SpriteRenderData& rd = s.GetRenderData();
    EXPECT_EQ(rd.uvTransform, Vector4f(1, 0, 1, 0));
    rd.vertices.push_back(SpriteVertex{Vector3f(64, 32, 0), Vector2f(0, 0)});
    // A degenerate triangle, but its indices are valid for a mesh of one vertex, so the check that
    // clears meshes with bad indices leaves it alone.
    rd.indices = {0, 0, 0};
    // Without a texture the uvs stay stale and as they were.
    s.Awake(kDidLoadFromDisk);
    EXPECT_TRUE(rd.uvsStale);
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(0, 0));
    // With no texture to divide by, the outer rectangle falls back to the full 0 to 1 range.
    EXPECT_EQ(s.GetOuterUV(), Vector4f(0, 0, 1, 1));

    rd.texture = &NewTexture(256, 128);
    s.Awake(kDidLoadFromDisk);
    EXPECT_FALSE(rd.uvsStale);
    // The position is taken as texels: 64 / 256 = 0.25 and 32 / 128 = 0.25. The 100 pixels per
    // unit do not enter into it.
    EXPECT_FLOAT_EQ(rd.vertices[0].uv.x, 0.25f);
    EXPECT_FLOAT_EQ(rd.vertices[0].uv.y, 0.25f);
    MarkAllSpriteUVsStale();
    // rd refers to the sprite's own data, so it shows the flag raised by the global call.
    EXPECT_TRUE(rd.uvsStale);
}

TEST_F(SpriteTest, BoundsFollowRectPivotAndPixelsPerUnit)
{
    Sprite& s = NewSprite();
    s.SetRect(Rectf(0, 0, 200, 100));
    AABB b = s.GetBounds();
    EXPECT_EQ(b.GetCenter(), Vector3f(0, 0, 0));
    // Extents are half sizes: 200 / 100 / 2 = 1 and 100 / 100 / 2 = 0.5. The depth of 0.1 does not
    // depend on the rectangle or on pixels per unit.
    EXPECT_EQ(b.GetExtent(), Vector3f(1, 0.5f, 0.1f));
    s.SetOffset(Vector2f(50, 0));
    // Moving the pivot 50 pixels to the right shifts the box 50 / 100 = 0.5 units to the left.
    EXPECT_EQ(s.GetBounds().GetCenter(), Vector3f(-0.5f, 0, 0));
    s.SetPixelsToUnits(50);
    EXPECT_EQ(s.GetBounds().GetExtent(), Vector3f(2, 1, 0.1f));
    // A negative size gives the same box.
    s.SetRect(Rectf(0, 0, -200, -100));
    EXPECT_EQ(s.GetBounds().GetExtent(), Vector3f(2, 1, 0.1f));
}

TEST_F(SpriteTest, OuterInnerRectanglesAndPaddingTakeThePaddingBackOff)
{
    Sprite& s = NewSprite();
    s.SetRect(Rectf(0, 0, 100, 100));
    s.SetBorder(Vector4f(10, 20, 30, 40));
    SpriteRenderData& rd = s.GetRenderData();
    rd.texture = &NewTexture(200, 100);
    // The 100 x 100 sprite is trimmed to 80 x 90 texels placed at (50, 0); the offset below says
    // where that part sat in the full rectangle.
    rd.textureRect = Rectf(50, 0, 80, 90);
    rd.textureRectOffset = Vector2f(5, 2);
    // Left and bottom are the offset itself; right is 100 - 80 - 5 = 15 and top is 100 - 90 - 2 =
    // 8.
    EXPECT_EQ(s.GetPadding(), Vector4f(5, 2, 15, 8));
    // The trimmed rectangle over the texture size: 50 / 200, 0 / 100, 130 / 200 and 90 / 100.
    EXPECT_EQ(s.GetOuterUV(), Vector4f(0.25f, 0, 0.65f, 0.9f));
    const Vector4f inner = s.GetInnerUV();
    // Borders are measured from the untrimmed rectangle, so padding that was already cut away is
    // subtracted first. On the left 10 - 5 = 5 texels remain, giving 55 / 200 = 0.275.
    EXPECT_FLOAT_EQ(inner.x, (50 + 10 - 5) / 200.0f);
    EXPECT_FLOAT_EQ(inner.y, (0 + 20 - 2) / 100.0f);
    EXPECT_FLOAT_EQ(inner.z, (130 - (30 - 15)) / 200.0f);
    EXPECT_FLOAT_EQ(inner.w, (90 - (40 - 8)) / 100.0f);
}

TEST_F(SpriteTest, StoredFormRoundTripsAndABadIndexClearsTheMesh)
{
    Sprite& s = NewSprite();
    s.SetName("ball");
    s.SetRect(Rectf(1, 2, 30, 40));
    s.SetOffset(Vector2f(3, 4));
    SpriteRenderData& rd = s.GetRenderData();
    // The uv of (9, 9) is a marker: it would reappear after reading if uvs were part of the stored
    // form.
    rd.vertices = {SpriteVertex{Vector3f(1, 2, 0), Vector2f(9, 9)}, SpriteVertex{Vector3f(3, 4, 0), Vector2f(9, 9)},
                   SpriteVertex{Vector3f(5, 6, 0), Vector2f(9, 9)}};
    rd.indices = {0, 1, 2};
    rd.settingsRaw = 3;
    rd.uvTransform = Vector4f(2, 1, 2, 1);
    // Holds a pointer, so the index changed further down is picked up when the same wrapper is
    // written again.
    StoredSprite stored{&s};
    Bytes bytes = WriteToBytes(stored);
    // name (4 + 4 padded), rect 16, offset 8, border 16, ppu 4, extrude 4, texture 12,
    // vertices 4 + 36, indices 4 + 6 + 2 pad, rect 16, offset 8, settings 4, uv transform 16.
    EXPECT_EQ(bytes.size(), 8u + 16 + 8 + 16 + 4 + 4 + 12 + 40 + 12 + 16 + 8 + 4 + 16);

    Sprite& back = NewSprite();
    StoredSprite target{&back};
    ReadFromBytes<StreamRead>(bytes, target);
    // The read sprite has no texture, so Awake computes no uvs and they stay at (0, 0).
    back.Awake(kDidLoadFromDisk);
    EXPECT_STREQ(back.GetName(), "ball");
    EXPECT_EQ(back.GetRect().height, 40.0f);
    ASSERT_EQ(back.GetRenderData().vertices.size(), 3u);
    EXPECT_EQ(back.GetRenderData().vertices[2].pos, Vector3f(5, 6, 0));
    EXPECT_EQ(back.GetRenderData().vertices[2].uv, Vector2f(0, 0)) << "uv is not stored";
    EXPECT_EQ(back.GetRenderData().settingsRaw, 3u);
    EXPECT_EQ(back.GetRenderData().uvTransform, Vector4f(2, 1, 2, 1));

    // Three vertices allow indices 0 to 2, so 7 is out of range.
    rd.indices = {0, 1, 7};
    bytes = WriteToBytes(stored);
    TextureLogCapture log;
    // Read into the sprite that already holds the good mesh, so the empty arrays below show that
    // the mesh was cleared.
    ReadFromBytes<StreamRead>(bytes, target);
    back.Awake(kDidLoadFromDisk);
    EXPECT_TRUE(log.Contains("index beyond its vertices"));
    EXPECT_TRUE(back.GetRenderData().indices.empty());
    EXPECT_TRUE(back.GetRenderData().vertices.empty());
}
} // namespace

TEST_F(SpriteTest, StoredRectanglesMatchATreeOfTodaysVersion)
{
    StoredSprite stored{&NewSprite()};
    TypeTree tree;
    GenerateTree(stored, tree);
    // One rectangle belongs to the sprite itself, the other is nested in its render data.
    for (const char* path : {"m_Rect", "m_RD.textureRect"})
    {
        TypeTreeIterator generated = FindTypeTreeNodeByPath(tree.Root(), path);
        ASSERT_FALSE(generated.IsNull()) << path;
        TypeTree expected;
        // The expected root takes the generated node's own name, so the comparison does not turn
        // on what the field is called.
        HandWrittenRectTree(expected, generated.Name());
        EXPECT_TRUE(TypeTree::IsEqual(expected.Root(), generated)) << path;
    }
}
