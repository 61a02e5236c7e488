// Raw images and vertex effects: the quad of odd and even texture sizes, native size, the dirty
// rules, and the shadow, outline and position-as-UV1 edits of a graphic's vertices.
#include <gtest/gtest.h>

#include <vector>

#include "ScriptApi/Texture/Texture.h"
#include "UI/Core/Image.h"
#include "UI/Core/RawImage.h"
#include "UI/Core/VertexEffects.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Tests/UITestSupport.h"
#include "UI/UIVirtual.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using VeltoEngine::Canvas;
using VeltoEngine::Color32;
using VeltoEngine::GameObject;
using VeltoEngine::Texture2D;
using VeltoEngine::Transform;
using VeltoEngine::UIVertex;

// Fixture that builds elements under one canvas and reads back the vertices a graphic produces,
// either straight from its fill or after its vertex effects.
struct RawImageTest : UITesting::UITest
{
    void TearDown() override
    {
        // Runs the rebuilds a test left pending before the base class tears down, so that none is
        // carried into the next test.
        Canvas::SendWillRenderCanvases();
        UITest::TearDown();
    }
    Ref<GameObject> Element(Vector2 size)
    {
        // The canvas is made by the first element and shared by the later ones of the same test.
        if (!m_Canvas)
            m_Canvas = MakeUIObject("Canvas", "Canvas")->get_transform();
        Ref<GameObject> go = MakeUIObject("Element", "CanvasRenderer");
        go->get_transform()->SetParent(m_Canvas, false);
        // Set after parenting; while the anchors are together this is the element's size in units.
        AsRectTransform(go->get_transform().Get())->set_sizeDelta(size);
        return go;
    }
    Ref<Texture2D> MakeTexture(int32_t w, int32_t h)
    {
        Ref<Texture2D> texture = ManagedNew<Texture2D>(w, h);
        // The fixture tracks the native object behind the managed texture, not the managed
        // wrapper.
        Track(*static_cast<::Object*>(texture->m_CachedPtr));
        return texture;
    }
    static std::vector<UIVertex> Fill(Ref<Graphic> graphic)
    {
        Ref<VertexList> vbo = ManagedNew<VertexList>();
        // Calls through the virtual slot, so a RawImage passed as a Graphic is filled by its own
        // override.
        static auto s_Fill = UI_VIRTUAL_CALL(Graphic, OnFillVBO);
        s_Fill(graphic, vbo);
        // A list that never grew has no storage and gives an empty vector. The end comes from the
        // count, as the storage can be longer than what is in use.
        return std::vector<UIVertex>(vbo->_items ? vbo->_items->Elements() : nullptr,
                                     vbo->_items ? vbo->_items->Elements() + vbo->get_Count() : nullptr);
    }
    // The graphic's vertices after its effects, as the rebuild hands them on.
    static Ref<VertexList> Modified(Ref<Graphic> graphic)
    {
        Ref<VertexList> vbo = ManagedNew<VertexList>();
        graphic->OnFillVBO(vbo);
        Ref<ComponentList> effects = ManagedNew<ComponentList>();
        GetInterfaceComponents<IVertexModifier>(graphic->get_gameObject(), effects);
        static auto s_Modify = UI_VIRTUAL_CALL(IVertexModifier, ModifyVertices);
        // The effects edit one list in turn, so each works on what the one before it left.
        for (int32_t i = 0; i < effects->get_Count(); ++i)
            s_Modify((*effects)[i], vbo);
        return vbo;
    }
    Ref<Transform> m_Canvas;
};

// Walks one image through its quad, its native size and its dirty flags. The steps share that
// image, so a UV rect or texture set by one step holds until a later one replaces it.
TEST_F(RawImageTest, QuadCoversTheRectAndOddSizesAreShortened)
{
    Ref<RawImage> image = AddUIComponent<RawImage>(Element(Vector2(200, 100)));
    // x1 and y1 are the right and top edges expected on a 200 by 100 rect with a centred pivot.
    // Even sizes reach the full 100 and 50; a width of 65 stops at about 96.97 and a height of 33
    // at about 47.06.
    const struct
    {
        int32_t w, h;
        float x1, y1;
    } cases[] = {{64, 32, 100, 50}, {65, 32, (65.0f / 66 - 0.5f) * 200, 50}, {64, 33, 100, (33.0f / 34 - 0.5f) * 100}};
    for (const auto& c : cases)
    {
        image->set_texture(MakeTexture(c.w, c.h));
        const std::vector<UIVertex> quad = Fill(image);
        ASSERT_EQ(4u, quad.size());
        EXPECT_FLOAT_EQ(-100, quad[0].position.x);
        EXPECT_FLOAT_EQ(-50, quad[0].position.y);
        // Vertex 1 is the top left corner and vertex 2 the top right, so the shortened top and
        // right edges are read from them.
        EXPECT_FLOAT_EQ(c.y1, quad[1].position.y) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(c.x1, quad[2].position.x) << c.w << "x" << c.h;
        EXPECT_EQ(Vector2(0, 0), quad[0].uv0);
        EXPECT_EQ(Vector2(0, 1), quad[1].uv0);
        EXPECT_EQ(Vector2(1, 1), quad[2].uv0);
        EXPECT_EQ(Vector2(1, 0), quad[3].uv0);
    }
    image->set_uvRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(Vector2(2, 2), Fill(image)[2].uv0) << "a larger rect repeats the texture";
    // A UV rect of no width shows nothing of the texture: an empty quad, not NaN corners.
    image->set_uvRect(Rect(0, 0, 0, 1));
    // No width means zero pixels, which puts the right edge on the left one at -100.
    EXPECT_EQ(-100.0f, Fill(image)[2].position.x);
    image->set_uvRect(Rect(0, 0, 1, 1));

    // Native size: the texture under the UV rect, halves away from zero, anchors collapsed.
    image->set_texture(MakeTexture(100, 50));
    Ref<RectTransform> rect = image->get_rectTransform();
    rect->set_anchorMin(Vector2(0.2f, 0.3f));
    rect->set_anchorMax(Vector2(0.8f, 0.9f));
    // Half of 100 pixels across and all of 50 down give a native size of 50 by 50.
    image->set_uvRect(Rect(0, 0, 0.5f, 1));
    image->SetNativeSize();
    EXPECT_EQ(Vector2(50, 50), rect->get_sizeDelta());
    // The maximum anchor has moved onto the minimum, from (0.8, 0.9) to (0.2, 0.3).
    EXPECT_EQ(Vector2(0.2f, 0.3f), rect->get_anchorMax());
    image->set_uvRect(Rect(0, 0, 0.505f, 1));
    image->SetNativeSize();
    EXPECT_EQ(51.0f, rect->get_sizeDelta().x);

    // Without its own texture it draws the white texture; the same texture marks nothing.
    Canvas::SendWillRenderCanvases();
    Ref<Texture2D> texture = MakeTexture(8, 8);
    image->set_texture(texture);
    // Flushes the marks left by the first assignment, so the flags checked below can come only
    // from the second.
    Canvas::SendWillRenderCanvases();
    image->set_texture(texture);
    EXPECT_FALSE(image->m_VertsDirty);
    EXPECT_FALSE(image->m_MaterialDirty);
    image->set_texture(nullptr);
    EXPECT_TRUE(image->m_VertsDirty && image->m_MaterialDirty);
    EXPECT_EQ(Graphic::s_WhiteTexture.Get(), image->get_mainTexture().Get());
}

TEST_F(RawImageTest, ShadowAndOutlineCopyTheVerticesBehindTheGraphic)
{
    Ref<GameObject> go = Element(Vector2(100, 50));
    Ref<Image> image = AddUIComponent<Image>(go);
    // Half-transparent white, so that the shadow's own alpha can be told apart from the graphic's.
    image->set_color(Color(1, 1, 1, 128 / 255.0f));
    Ref<Shadow> shadow = AddUIComponent<Shadow>(go);
    shadow->set_effectDistance(Vector2(2, -3));
    EXPECT_EQ(Color32(shadow->get_effectColor()).a, 127);

    // With useGraphicAlpha the shadow's 127 is scaled by the graphic's alpha: 127 * 128 / 255 is
    // 63.75, expected as 63. Without it the shadow keeps 127 whatever the graphic has.
    const struct
    {
        bool useGraphicAlpha;
        uint8_t alpha, shadowAlpha;
    } alphas[] = {{true, 255, 127}, {true, 128, 63}, {false, 128, 127}};
    for (const auto& a : alphas)
    {
        image->set_color(Color(1, 1, 1, a.alpha / 255.0f));
        shadow->set_useGraphicAlpha(a.useGraphicAlpha);
        Ref<VertexList> v = Modified(image);
        // Four shadow vertices come first and the image's four after them; what is first in the
        // list is drawn first and so lies behind.
        ASSERT_EQ(8, v->get_Count());
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(a.shadowAlpha, (*v)[i].color.a) << int(a.alpha) << " " << a.useGraphicAlpha;
            EXPECT_EQ(0, (*v)[i].color.r);
            EXPECT_FLOAT_EQ((*v)[i + 4].position.x + 2, (*v)[i].position.x);
            EXPECT_FLOAT_EQ((*v)[i + 4].position.y - 3, (*v)[i].position.y);
            EXPECT_EQ(a.alpha, (*v)[i + 4].color.a) << "the graphic's own vertices follow, untouched";
        }
    }

    shadow->set_effectDistance(Vector2(700, -900));
    // Each axis is limited to 600 either way and keeps its sign.
    EXPECT_EQ(Vector2(600, -600), shadow->get_effectDistance());

    // A disabled effect leaves the list alone, and disabling it dirties the graphic.
    Canvas::SendWillRenderCanvases();
    shadow->set_enabled(false);
    EXPECT_TRUE(image->m_VertsDirty);
    EXPECT_EQ(4, Modified(image)->get_Count());

    Ref<Outline> outline = AddUIComponent<Outline>(go);
    outline->set_effectDistance(Vector2(1, 2));
    Ref<VertexList> v = Modified(image);
    // The shadow is still disabled, so the 20 are four outline copies of four vertices and then
    // the image's own four, which start at index 16.
    ASSERT_EQ(20, v->get_Count());
    // One offset for each sign pair of the distance (1, 2), in the order the copies are expected
    // in the list.
    const Vector2 offsets[4] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
    for (int32_t pass = 0; pass < 4; ++pass)
        for (int32_t i = 0; i < 4; ++i)
        {
            const Vector3 base = (*v)[16 + i].position;
            EXPECT_EQ(Vector3(base.x + offsets[pass].x, base.y + offsets[pass].y, 0), (*v)[pass * 4 + i].position)
                << "pass " << pass << " vertex " << i;
        }
}

TEST_F(RawImageTest, PositionAsUV1CopiesThePositions)
{
    Ref<GameObject> go = Element(Vector2(100, 50));
    Ref<Image> image = AddUIComponent<Image>(go);
    AddUIComponent<PositionAsUV1>(go);
    Ref<VertexList> v = Modified(image);
    ASSERT_EQ(4, v->get_Count());
    // A 100 by 50 rect around a centred pivot has its corners at 50 and 25 either side of zero,
    // listed from the bottom left.
    const Vector2 expected[4] = {{-50, -25}, {-50, 25}, {50, 25}, {50, -25}};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], (*v)[i].uv1);
}
} // namespace
