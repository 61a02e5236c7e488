// Tests of the native styles and controls: which state is drawn, the measured sizes, and the
// button's press, drag, release and space logic over a font of 10 x 20 pixel boxes.
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/IMGUI/GUITestSupport.h"
#include "Runtime/IMGUIStyles/GUIControls.h"
#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextTestSupport.h"

namespace
{
// Each test starts with fresh GUI state, a default font of fixed-size boxes and a style whose
// padding adds 7 pixels across (3 + 4) and 3 down (1 + 2), which the expected sizes below rely on.
class GUIStyleTest : public GUIDeviceFixture
{
protected:
    void SetUp() override
    {
        GUIDeviceFixture::SetUp();
        DestroyGUIState();
        m_Font = TextTest::MakeBoxFont();
        GUIStyle::SetDefaultFont(m_Font);
        m_Style.m_Padding.m_Left = 3;
        m_Style.m_Padding.m_Right = 4;
        m_Style.m_Padding.m_Top = 1;
        m_Style.m_Padding.m_Bottom = 2;
    }
    void TearDown() override
    {
        // The cached texts are flushed and the default font is unset before the font is deleted,
        // so neither is left holding a dangling pointer.
        TextMeshGenerator::FlushAll();
        GUIStyle::SetDefaultFont(nullptr);
        DeleteObject(m_Font);
        CleanupGUIResources();
        DestroyGUIState();
        GUIDeviceFixture::TearDown();
    }
    GUIContent Text(const char* ascii)
    {
        GUIContent c;
        c.m_Text = Utf16Text(std::string(ascii));
        return c;
    }
    // The event as the dispatch would set it up for one OnGUI pass.
    void Send(int type, Vector2f mouse, uint16_t character = 0)
    {
        // The event is the shared one inside the GUI state, so fields not set here keep their
        // values from the previous call.
        GUIEvent& e = GetGUIState().GetCurrentEvent();
        e.type = type;
        e.mousePosition = mouse;
        e.delta = Vector2f(0, 0);
        e.character = character;
        GUIClip::BeginOnGUI(e);
    }
    TextRenderingPrivate::Font* m_Font = nullptr;
    GUIStyle m_Style;
};

// Pins the fallback order: a flag whose state has no background is passed over, and a disabled GUI
// ignores hover.
TEST_F(GUIStyleTest, OnlyStatesWithABackgroundAreChosen)
{
    Texture2D& normal = MakeTexture(4, 4);
    Texture2D& hover = MakeTexture(4, 4);
    Texture2D& onNormal = MakeTexture(4, 4);
    GUIStyle s;
    s.m_Normal.m_Background = &normal;
    EXPECT_EQ(&s.ChooseState(true, false, false, false), &s.m_Normal) << "hover without a background";
    s.m_Hover.m_Background = &hover;
    EXPECT_EQ(&s.ChooseState(true, false, false, false), &s.m_Hover);
    EXPECT_EQ(&s.ChooseState(false, false, false, true), &s.m_Hover) << "focus falls back to the hover look";
    // Active outranks hover even when it cannot be drawn: the fallback goes to normal, although
    // the hover state has a background by now.
    EXPECT_EQ(&s.ChooseState(true, true, false, false), &s.m_Normal) << "active without a background";
    s.m_OnNormal.m_Background = &onNormal;
    GetGUIState().enabled = 0;
    EXPECT_EQ(&s.ChooseState(true, false, true, false), &s.m_OnNormal) << "disabled and on";
    EXPECT_EQ(&s.ChooseState(true, false, false, false), &s.m_Normal) << "disabled";
}

TEST_F(GUIStyleTest, MeasuringAddsPaddingToTextAndLineHeight)
{
    // No text still counts as one 20 pixel line, so the result is the padding width 7 by 20 + 3.
    EXPECT_EQ(m_Style.CalcSize(GUIContent()), Vector2f(7, 20 + 3)) << "empty content is one line high";
    EXPECT_EQ(m_Style.CalcSize(Text("abc")), Vector2f(30 + 7, 20 + 3));
    EXPECT_EQ(m_Style.GetLineHeight(), 20.0f);
    m_Style.m_FontSize = 40;
    EXPECT_EQ(m_Style.GetLineHeight(), 40.0f);
    // Back to the font's own size, so the widths below count 10 pixels a character again.
    m_Style.m_FontSize = 0;

    const char* kLong = "a rather long label that would need wrapping";
    // The label has 44 characters, so it is 440 pixels wide on one line and 447 with padding.
    const float longWidth = 10.0f * float(strlen(kLong));
    const GUIContent longLabel = Text(kLong);
    EXPECT_EQ(m_Style.CalcMinMaxWidth(longLabel).x, longWidth + 7);
    m_Style.m_WordWrap = true;
    const Vector2f wrapped = m_Style.CalcMinMaxWidth(longLabel);
    // With wrapping on, the minimum drops to 32 + 7 = 39 while the maximum stays the unwrapped
    // 447.
    EXPECT_EQ(wrapped.x, 32.0f + 7);
    EXPECT_EQ(wrapped.y, longWidth + 7);
    // A width of 107 less 7 of padding leaves 100 pixels, ten boxes a line, so 44 characters
    // cannot fit in two lines.
    EXPECT_GT(m_Style.CalcHeight(longLabel, 107), 40.0f + 3) << "wrapped over several lines";
    // A fixed width replaces both limits, and no padding is added to it.
    m_Style.m_FixedWidth = 50;
    EXPECT_EQ(m_Style.CalcMinMaxWidth(longLabel), Vector2f(50, 50));
}

TEST_F(GUIStyleTest, ButtonClicksOnlyWhenReleasedInside)
{
    const Rectf rect(10, 10, 100, 30);
    const GUIContent label = Text("OK");
    BehaviourGUIState behaviour;
    // Each pass runs the button in a new OnGUI scope over the same behaviour state, so it gets the
    // same control identifier from pass to pass and a press can be matched with its release.
    auto pass = [&](int type, Vector2f mouse, uint16_t character = 0) {
        Send(type, mouse, character);
        GetGUIState().BeginOnGUI(behaviour);
        const bool clicked = GUIButton::Do(rect, label, m_Style);
        GetGUIState().EndOnGUI();
        return clicked;
    };
    EXPECT_FALSE(pass(kGUIMouseDown, Vector2f(20, 20)));
    EXPECT_NE(GetGUIState().GetIDState().hotControl, 0);
    // The button spans x from 10 to 110, so 200 is outside; the drag does not end the press.
    EXPECT_FALSE(pass(kGUIMouseDrag, Vector2f(200, 20)));
    EXPECT_FALSE(pass(kGUIMouseUp, Vector2f(200, 20)));
    EXPECT_EQ(GetGUIState().GetIDState().hotControl, 0) << "released outside: no click, hot control cleared";

    EXPECT_FALSE(pass(kGUIMouseDown, Vector2f(20, 20)));
    // The identifier is read while the button is still hot, because the release sets hotControl
    // back to 0.
    const int id = GetGUIState().GetIDState().hotControl;
    // The rect ends at (110, 40), so (109, 39) is just inside its far corner.
    EXPECT_TRUE(pass(kGUIMouseUp, Vector2f(109, 39)));
    EXPECT_EQ(GetGUIState().changed, 1);

    // Space clicks only the control holding the keyboard focus.
    EXPECT_FALSE(pass(kGUIKeyDown, Vector2f(0, 0), 32));
    GetGUIState().keyboardControl = id;
    EXPECT_TRUE(pass(kGUIKeyDown, Vector2f(0, 0), 32));
}

TEST_F(GUIStyleTest, LabelDrawsOnlyOnRepaint)
{
    Texture2D& background = MakeTexture(8, 8);
    m_Style.m_Normal.m_Background = &background;
    const GUIContent label = Text("Hi");
    // None of these event types may add to the chunk count, even with the mouse over the label.
    for (int type : {kGUIMouseDown, kGUILayout, kGUIKeyDown})
    {
        Send(type, Vector2f(5, 5));
        GUILabel::Do(Rectf(0, 0, 50, 30), label, m_Style);
    }
    EXPECT_EQ(ChunksDrawn(), 0);
    Send(kGUIRepaint, Vector2f(5, 5));
    GUILabel::Do(Rectf(0, 0, 50, 30), label, m_Style);
    EXPECT_GE(ChunksDrawn(), 1);
    // A label wholly above the visible area draws nothing.
    const int before = ChunksDrawn();
    // The current event is still the repaint sent above, so an unchanged count comes from the
    // position alone: the label's bottom edge is at -19970.
    GUILabel::Do(Rectf(0, -20000, 50, 30), label, m_Style);
    EXPECT_EQ(ChunksDrawn(), before);
}
} // namespace
