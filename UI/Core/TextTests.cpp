// Texts: the setters' dirty marks, stored sizes clamped, the pixel scale and generation settings
// of static and dynamic fonts, the glyph quads handed to the rebuild, the layout answers and the
// font tracker's texture-rebuilt path.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Text/FontTestSupport.h"
#include "Runtime/Text/TextTestSupport.h"
#include "UI/Core/Text.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Tests/UITestSupport.h"
#include "UI/UILibrary.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using VeltoEngine::Canvas;
using VeltoEngine::Font;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::UIVertex;

struct DirtCounter : ManagedObject
{
    int32_t layout = 0, vertices = 0;
    void OnLayout() { ++layout; }
    void OnVertices() { ++vertices; }
};
ManagedClassRegistration<DirtCounter> s_DirtCounter(kUIImageName, "TextTests", "DirtCounter",
                                                    [](ManagedClassBuilder<DirtCounter>& c) {
                                                        c.Method("OnLayout", &DirtCounter::OnLayout)
                                                            .Method("OnVertices", &DirtCounter::OnVertices);
                                                    });

struct TextTest : UITesting::UITest
{
    void TearDown() override
    {
        Canvas::SendWillRenderCanvases();
        UITest::TearDown();
    }
    Ref<Font> ScriptFont(TextRenderingPrivate::Font* font)
    {
        Track(*font);
        return CastObject<Font>(Ref<ManagedObject>(GetScriptingObject(font)));
    }
    Ref<Font> BoxFont() { return ScriptFont(::TextTest::MakeBoxFont()); }
    Ref<Text> MakeText(Ref<Font> font, Vector2 size)
    {
        if (!m_Canvas)
            m_Canvas = MakeUIObject("Canvas", "Canvas")->get_transform();
        Ref<GameObject> go = MakeUIObject("Text", "CanvasRenderer");
        go->get_transform()->SetParent(m_Canvas, false);
        Ref<Text> text = AddUIComponent<Text>(go);
        text->get_rectTransform()->set_sizeDelta(size);
        if (font)
            text->set_font(font);
        return text;
    }
    Ref<DirtCounter> Watch(Ref<Text> text)
    {
        Ref<DirtCounter> counter = ManagedNew<DirtCounter>();
        auto action = [&](const char* method) {
            return CastObject<Events::VeltoAction>(Ref<ManagedObject>(ManagedDelegateCreate(
                ManagedClassOf<Events::VeltoAction>(), counter.Get(), ManagedClassFindMethod(counter->m_Class, method, 0))));
        };
        text->RegisterDirtyLayoutCallback(action("OnLayout"));
        text->RegisterDirtyVerticesCallback(action("OnVertices"));
        return counter;
    }
    static std::vector<UIVertex> Vertices(Ref<Text> text)
    {
        Ref<VertexList> vbo = ManagedNew<VertexList>();
        text->OnFillVBO(vbo);
        return std::vector<UIVertex>(vbo->_items ? vbo->_items->Elements() : nullptr,
                                     vbo->_items ? vbo->_items->Elements() + vbo->get_Count() : nullptr);
    }
    Ref<Transform> m_Canvas;
};

TEST_F(TextTest, SettersMarkWhatChangedAndStoredSizesAreClamped)
{
    Ref<Text> text = MakeText(BoxFont(), Vector2(200, 100));
    EXPECT_EQ(14, text->get_fontSize());
    EXPECT_TRUE(text->get_supportRichText());
    EXPECT_EQ(0, text->get_text()->m_Length);
    Ref<DirtCounter> dirt = Watch(text);

    struct Case
    {
        const char* text;
        int layout, vertices;
    } cases[] = {
        {nullptr, 0, 0},  // null on an empty text: nothing
        {"score", 1, 1},  // a new string dirties both
        {"score", 0, 0},  // the same string again: nothing
        {nullptr, 0, 1},  // null on a non-empty text: vertices only
        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        dirt->layout = dirt->vertices = 0;
        text->set_text(c.text ? Ref<ManagedString>(ManagedStringNew(c.text)) : Ref<ManagedString>());
        EXPECT_EQ(c.layout, dirt->layout) << (c.text ? c.text : "null");
        EXPECT_EQ(c.vertices, dirt->vertices) << (c.text ? c.text : "null");
        EXPECT_TRUE(text->get_text()) << "the string is never null";
    }

    dirt->layout = dirt->vertices = 0;
    text->set_fontSize(14);
    text->set_lineSpacing(1.0f);
    text->set_alignment(TextAnchor::UpperLeft);
    EXPECT_EQ(0, dirt->layout + dirt->vertices) << "unchanged values mark nothing";
    text->set_fontSize(500);
    EXPECT_EQ(500, text->get_fontSize()) << "properties do not clamp";
    EXPECT_EQ(1, dirt->layout);
    EXPECT_EQ(1, dirt->vertices);

    // Stored data is clamped on load, in size, min, max order.
    Ref<FontData> data = text->m_FontData;
    data->m_FontSize = 500;
    data->m_MinSize = -3;
    data->m_MaxSize = 301;
    data->m_Alignment = TextAnchor(12);
    data->m_FontStyle = FontStyle(-1);
    data->OnAfterDeserialize();
    EXPECT_EQ(TextAnchor::UpperLeft, data->m_Alignment) << "bad stored enumerations load as the defaults";
    EXPECT_EQ(FontStyle::Normal, data->m_FontStyle);
    EXPECT_EQ(300, data->m_FontSize);
    EXPECT_EQ(0, data->m_MinSize);
    EXPECT_EQ(300, data->m_MaxSize);
    Ref<FontData> plain = ManagedNew<FontData>();
    EXPECT_EQ(0, plain->m_FontSize) << "only defaultFontData carries the defaults";
    EXPECT_EQ(0.0f, plain->m_LineSpacing);
}

TEST_F(TextTest, PixelScaleAndGenerationSettingsFollowTheFontKind)
{
    TextRenderingPrivate::Font* staticFont = ::TextTest::MakeBoxFont();
    staticFont->SetFontSize(32);
    Ref<Text> text = MakeText(ScriptFont(staticFont), Vector2(200, 100));
    text->set_fontSize(16);
    text->set_resizeTextMaxSize(60);
    EXPECT_EQ(2.0f, text->get_pixelsPerUnit());
    TextGenerationSettings s = text->GetGenerationSettings(Vector2(200, 100));
    EXPECT_EQ(0, s.fontSize);
    EXPECT_EQ(0, s.resizeTextMinSize);
    EXPECT_EQ(0, s.resizeTextMaxSize);
    EXPECT_EQ(2.0f, s.scaleFactor);
    EXPECT_EQ(Vector2(200, 100), s.generationExtents);
    EXPECT_EQ(Vector2(0.5f, 0.5f), s.pivot);
    text->set_fontSize(0);
    EXPECT_EQ(1.0f, text->get_pixelsPerUnit());

    TextRenderingPrivate::Font* dynamicFont = FontTest::MakeDynamicFont(16);
    Track(*dynamicFont->GetTextureReference());
    Ref<Text> dynamic = MakeText(ScriptFont(dynamicFont), Vector2(100, 40));
    dynamic->set_resizeTextMinSize(8);
    s = dynamic->GetGenerationSettings(Vector2(100, 40));
    EXPECT_EQ(14, s.fontSize);
    EXPECT_EQ(8, s.resizeTextMinSize);
    EXPECT_EQ(40, s.resizeTextMaxSize);
    EXPECT_EQ(1.0f, s.scaleFactor) << "a dynamic font takes the canvas's scale";

    // Outside a canvas the scale is 1.
    Ref<Text> loose = AddUIComponent<Text>(MakeUIObject("Loose", "CanvasRenderer"));
    loose->set_font(ScriptFont(::TextTest::MakeBoxFont()));
    EXPECT_EQ(1.0f, loose->get_pixelsPerUnit());

    const struct
    {
        int anchor;
        Vector2 pivot;
    } anchors[] = {{0, {0, 1}}, {4, {0.5f, 0.5f}}, {5, {1, 0.5f}}, {7, {0.5f, 0}}, {8, {1, 0}}, {9, {0, 0}}, {-1, {0, 0}}};
    for (const auto& a : anchors)
        EXPECT_EQ(a.pivot, Text::GetTextAnchorPivot(TextAnchor(a.anchor))) << a.anchor;
}

TEST_F(TextTest, GlyphQuadsAreScaledIntoTheRectAndLayoutAsksItsOwnGenerator)
{
    TextRenderingPrivate::Font* native = ::TextTest::MakeBoxFont();
    native->SetFontSize(40);
    Ref<Text> text = MakeText(ScriptFont(native), Vector2(200, 100));
    text->set_fontSize(20); // two pixels per unit
    text->set_text(ManagedStringNew("abc"));
    const std::vector<UIVertex> quads = Vertices(text);
    Ref<TextGenerator> generator = text->get_cachedTextGenerator();
    ASSERT_EQ(size_t(generator->get_vertexCount()), quads.size());
    ASSERT_GE(quads.size(), 12u);
    Ref<VertexList> raw = generator->get_verts();
    for (size_t i = 0; i < quads.size(); ++i)
    {
        EXPECT_FLOAT_EQ((*raw)[int32_t(i)].position.x * 0.5f, quads[i].position.x);
        EXPECT_FLOAT_EQ((*raw)[int32_t(i)].position.y * 0.5f, quads[i].position.y);
    }
    EXPECT_FLOAT_EQ(5.0f, quads[4].position.x - quads[0].position.x) << "a 10-pixel advance is 5 units";

    // Layout queries run on the layout generator, leaving the drawing one as it was.
    EXPECT_FLOAT_EQ(15.0f, text->get_preferredWidth()) << "three 10-pixel boxes at two pixels per unit";
    EXPECT_GT(text->get_preferredHeight(), 0.0f);
    EXPECT_NE(text->get_cachedTextGeneratorForLayout().Get(), generator.Get());
    EXPECT_TRUE(generator->m_HasGenerated);
    EXPECT_EQ(-1.0f, text->get_flexibleWidth());
    EXPECT_EQ(-1.0f, text->get_flexibleHeight());
    EXPECT_EQ(0.0f, text->get_minWidth() + text->get_minHeight());
    EXPECT_FLOAT_EQ(15.0f, LayoutUtility::GetPreferredWidth(text->get_rectTransform()));

    // Without a font nothing is drawn.
    Ref<Text> empty = MakeText(nullptr, Vector2(50, 50));
    empty->set_text(ManagedStringNew("x"));
    EXPECT_TRUE(Vertices(empty).empty());
}

TEST_F(TextTest, TheTrackerFollowsFontsAndRebuildsOnTextureChanges)
{
    TextRenderingPrivate::Font* native = ::TextTest::MakeBoxFont();
    Ref<Font> font = ScriptFont(native);
    Ref<Font> other = BoxFont();
    Ref<Text> text = MakeText(font, Vector2(200, 100));
    ASSERT_TRUE(FontUpdateTracker::TrackedFor(font));
    EXPECT_EQ(1, FontUpdateTracker::TrackedFor(font)->get_Count());
    FontUpdateTracker::TrackText(text);
    EXPECT_EQ(1, FontUpdateTracker::TrackedFor(font)->get_Count()) << "tracked once";

    text->set_text(ManagedStringNew("hole"));
    Canvas::SendWillRenderCanvases();
    Ref<TextGenerator> generator = text->get_cachedTextGenerator();
    ASSERT_TRUE(generator->m_HasGenerated);

    // A rebuild notification that arrives while the text fills its own vertices is ignored.
    text->m_DisableFontTextureRebuiltCallback = true;
    native->InvokeTextureRebuilt();
    EXPECT_TRUE(generator->m_HasGenerated);
    EXPECT_FALSE(text->m_VertsDirty);
    text->m_DisableFontTextureRebuiltCallback = false;

    native->InvokeTextureRebuilt();
    EXPECT_FALSE(generator->m_HasGenerated) << "the drawing generator forgets its last run";
    EXPECT_TRUE(text->m_VertsDirty);
    Canvas::SendWillRenderCanvases();
    EXPECT_TRUE(generator->m_HasGenerated);

    // Changing fonts moves the text between lists; disabling removes it.
    text->set_font(other);
    EXPECT_EQ(0, FontUpdateTracker::TrackedFor(font)->get_Count());
    EXPECT_EQ(1, FontUpdateTracker::TrackedFor(other)->get_Count());
    text->set_enabled(false);
    EXPECT_EQ(0, FontUpdateTracker::TrackedFor(other)->get_Count());
    text->set_enabled(true);
    EXPECT_EQ(1, FontUpdateTracker::TrackedFor(other)->get_Count());
    EXPECT_FALSE(text->get_cachedTextGenerator()->m_HasGenerated) << "enabling invalidates";
}
} // namespace
