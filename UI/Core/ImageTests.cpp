// Images: setter rules and stored-value repair, layout answers, the vertices of the sliced,
// filled and radial kinds, and the stencil depth under nested masks.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "UI/Core/Image.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Tests/UITestSupport.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using VeltoEngine::Canvas;
using VeltoEngine::GameObject;
using VeltoEngine::Object;
using VeltoEngine::Sprite;
using VeltoEngine::Transform;

struct ImageTest : UITesting::UITest
{
    void TearDown() override
    {
        Canvas::SendWillRenderCanvases();
        for (::Sprite* sprite : m_Sprites)
            DeleteObject(sprite);
        UITest::TearDown();
    }
    Ref<Sprite> MakeSprite(float width, float height, const Vector4f& border)
    {
        ::Sprite* sprite = ::Object::Produce<::Sprite>();
        sprite->Reset();
        sprite->SetRect(Rectf(0, 0, width, height));
        sprite->SetBorder(border);
        sprite->SetPixelsToUnits(100);
        sprite->GetRenderData().textureRect = Rectf(0, 0, width, height);
        m_Sprites.push_back(sprite);
        return CastObject<Sprite>(Ref<ManagedObject>(GetScriptingObject(sprite)));
    }
    Ref<Image> MakeImage(const char* name, Ref<Transform> parent, Vector2 size)
    {
        Ref<GameObject> go = MakeUIObject(name, "CanvasRenderer");
        if (parent)
            go->get_transform()->SetParent(parent, false);
        Ref<Image> image = AddUIComponent<Image>(go);
        image->get_rectTransform()->set_sizeDelta(size);
        return image;
    }
    Ref<Transform> CanvasRoot() { return MakeUIObject("Canvas", "Canvas")->get_transform(); }
    static std::vector<UIVertex> Vertices(Ref<Image> image)
    {
        Ref<VertexList> vbo = ManagedNew<VertexList>();
        image->OnFillVBO(vbo);
        return std::vector<UIVertex>(vbo->_items ? vbo->_items->Elements() : nullptr,
                                     vbo->_items ? vbo->_items->Elements() + vbo->get_Count() : nullptr);
    }
    std::vector<::Sprite*> m_Sprites;
};

TEST_F(ImageTest, SettersClampAndStoredValuesAreRepaired)
{
    Ref<Image> image = MakeImage("Image", CanvasRoot(), Vector2(100, 100));
    image->set_fillAmount(1.7f);
    EXPECT_EQ(1.0f, image->get_fillAmount());
    image->set_fillAmount(-0.2f);
    EXPECT_EQ(0.0f, image->get_fillAmount());
    image->set_fillOrigin(2);
    image->set_fillMethod(Image::FillMethod::Radial360);
    EXPECT_EQ(2, image->get_fillOrigin()) << "the same method keeps the origin";
    image->set_fillMethod(Image::FillMethod::Horizontal);
    EXPECT_EQ(0, image->get_fillOrigin());

    // Stored data: origins and enumerations out of range, a NaN amount.
    image->m_FillOrigin = 2;
    image->OnAfterDeserialize();
    EXPECT_EQ(0, image->m_FillOrigin);
    image->m_FillMethod = Image::FillMethod::Radial90;
    image->m_FillOrigin = 3;
    image->OnAfterDeserialize();
    EXPECT_EQ(3, image->m_FillOrigin);
    image->m_Type = Image::Type(9);
    image->m_FillMethod = Image::FillMethod(-4);
    image->m_FillAmount = std::nanf("");
    TestConsoleCapture console;
    image->OnAfterDeserialize();
    EXPECT_EQ(Image::Type::Simple, image->m_Type);
    EXPECT_EQ(Image::FillMethod::Radial360, image->m_FillMethod);
    EXPECT_EQ(1.0f, image->m_FillAmount);
    EXPECT_EQ(1, console.CountContaining("out of range"));
}

TEST_F(ImageTest, SlicedVertexCountsAndLayoutAnswers)
{
    Ref<Transform> canvas = CanvasRoot();
    Ref<Image> image = MakeImage("Sliced", canvas, Vector2(200, 200));
    image->set_sprite(MakeSprite(100, 100, Vector4f(10, 10, 12, 10)));
    EXPECT_EQ(1.0f, image->get_pixelsPerUnit());
    image->set_type(Image::Type::Sliced);
    EXPECT_EQ(36u, Vertices(image).size());
    image->set_fillCenter(false);
    EXPECT_EQ(32u, Vertices(image).size());
    EXPECT_EQ(22.0f, image->get_preferredWidth());
    image->set_type(Image::Type::Simple);
    EXPECT_EQ(100.0f, image->get_preferredWidth());
    EXPECT_EQ(-1.0f, image->get_flexibleWidth());

    // A layout element's minimum (priority 1) against an image preferring 80.
    Ref<Image> small = MakeImage("Small", canvas, Vector2(10, 10));
    small->set_sprite(MakeSprite(80, 40, Vector4f(0, 0, 0, 0)));
    Ref<LayoutElement> element = AddUIComponent<LayoutElement>(small->get_gameObject());
    element->set_minWidth(120);
    EXPECT_EQ(120.0f, LayoutUtility::GetPreferredWidth(small->get_rectTransform()));
    EXPECT_EQ(0.0f, LayoutUtility::GetFlexibleWidth(small->get_rectTransform()));
    EXPECT_EQ(LayoutUtility::GetMinHeight(small->get_rectTransform()), LayoutUtility::GetMinSize(small->get_rectTransform(), 5));
    element->set_enabled(false);
    EXPECT_EQ(80.0f, LayoutUtility::GetPreferredWidth(small->get_rectTransform()));

    // Borders wider than the rect shrink in proportion.
    const Vector4 adjusted = Image::GetAdjustedBorders(Vector4(8, 0, 12, 0), Rect(0, 0, 10, 10));
    EXPECT_FLOAT_EQ(4.0f, adjusted.x);
    EXPECT_FLOAT_EQ(6.0f, adjusted.z);
}

TEST_F(ImageTest, FilledAndRadialKinds)
{
    Ref<Image> image = MakeImage("Filled", CanvasRoot(), Vector2(100, 100));
    image->set_sprite(MakeSprite(100, 100, Vector4f(0, 0, 0, 0)));
    image->set_type(Image::Type::Filled);
    image->set_fillMethod(Image::FillMethod::Radial360);
    image->set_fillAmount(0.25f);
    std::vector<UIVertex> quarter = Vertices(image);
    ASSERT_EQ(4u, quarter.size()) << "only the lower-left quarter";
    const float expected[4][2] = {{-50, -50}, {-50, 0}, {0, 0}, {0, -50}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(quarter[i].position.x == expected[i][0] && quarter[i].position.y == expected[i][1]) << i;
    image->set_fillAmount(0.0005f);
    EXPECT_TRUE(Vertices(image).empty());

    image->set_fillMethod(Image::FillMethod::Radial180);
    image->set_fillAmount(0.5f);
    std::vector<UIVertex> half = Vertices(image);
    ASSERT_EQ(4u, half.size());
    EXPECT_EQ(-50.0f, half[0].position.x);
    EXPECT_EQ(0.0f, half[2].position.x);

    image->set_fillMethod(Image::FillMethod::Horizontal);
    image->set_fillOrigin(1);
    image->set_fillAmount(0.25f);
    std::vector<UIVertex> right = Vertices(image);
    ASSERT_EQ(4u, right.size());
    EXPECT_EQ(25.0f, right[0].position.x);
    EXPECT_EQ(50.0f, right[2].position.x);

    // A radial origin of any integer indexes no further than the four corners.
    image->set_fillMethod(Image::FillMethod::Radial90);
    image->set_fillOrigin(-7);
    image->set_fillAmount(0.5f);
    EXPECT_EQ(4u, Vertices(image).size());
    image->set_fillOrigin(1000);
    EXPECT_EQ(4u, Vertices(image).size());

    // A sprite rect of no size draws nothing rather than NaN.
    image->set_sprite(MakeSprite(0, 0, Vector4f(0, 0, 0, 0)));
    image->set_fillAmount(1);
    EXPECT_TRUE(Vertices(image).empty());
    image->set_type(Image::Type::Simple);
    EXPECT_TRUE(Vertices(image).empty());
}

TEST_F(ImageTest, NestedMasksSetTheStencilDepth)
{
    Ref<Transform> parent = CanvasRoot();
    std::vector<Ref<Mask>> masks;
    for (int i = 0; i < 9; ++i)
    {
        Ref<Image> level = MakeImage("MaskLevel", parent, Vector2(100, 100));
        masks.push_back(AddUIComponent<Mask>(level->get_gameObject()));
        parent = level->get_transform();
        if (i == 1)
        {
            Ref<Image> inner = MakeImage("InTwo", parent, Vector2(10, 10));
            EXPECT_EQ(2, inner->GetStencilForGraphic());
        }
    }
    Ref<Image> deepest = MakeImage("InNine", parent, Vector2(10, 10));
    EXPECT_EQ(8, deepest->GetStencilForGraphic()) << "clamped at eight";
    masks[0]->set_enabled(false);
    EXPECT_EQ(8, deepest->GetStencilForGraphic());
    for (int i = 1; i < 9; ++i)
        masks[i]->set_enabled(false);
    EXPECT_EQ(0, deepest->GetStencilForGraphic());
    deepest->m_ShouldRecalculate = true;
    deepest->UpdateInternalState();
    EXPECT_TRUE(deepest->m_IncludeForMasking) << "disabled masks still include the graphic";
}
} // namespace
