// The canvas scaler: the screen-size rule in each match mode, the physical-size rule, world
// canvases, and the values written back on disable.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Canvas/Canvas.h"
#include "UI/Controls/CanvasScaler.h"
#include "UI/Tests/UITestSupport.h"

void RegisterBindings_UI();

namespace
{
using namespace VeltoEngine;
using VeltoEngine::UI::CanvasScaler;
typedef CanvasScaler::ScreenMatchMode Match;

// The comma expression exists for its call, which runs during static initialisation; the bool
// itself carries no information.
const bool g_Linked = (KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_RectTransform, &RegisterBindings_UI}), true);

// A global so a test can change the reported DPI midway; SetUp puts it back to 326.
float g_Dpi = 326;

// The wide screen has ratios 1136 / 800 = 1.42 and 640 / 600 = 1.0667. A match of 0.5 gives the
// square root of their product, 1.2307, and a match of 2 is held at 1. The 1600x1200 screen
// doubles both sides, so each mode must return 2, and mode 7 is outside the enum and returns 0.
TEST(CanvasScalerRuleTest, ScreenSizeRuleInEachMatchMode)
{
    struct Case
    {
        Vector2 screen;
        Match mode;
        float match;
        float expected;
    };
    const Vector2 wide(1136, 640);
    const Vector2 reference(800, 600);
    const Case cases[] = {
        {wide, Match::MatchWidthOrHeight, 0, 1.42f},     {wide, Match::MatchWidthOrHeight, 1, 1.0667f},
        {wide, Match::MatchWidthOrHeight, 0.5f, 1.2307f}, {wide, Match::MatchWidthOrHeight, 2, 1.0667f},
        {wide, Match::Expand, 0, 1.0667f},               {wide, Match::Shrink, 0, 1.42f},
        {wide, Match(7), 0, 0},                          {Vector2(1600, 1200), Match::MatchWidthOrHeight, 0.3f, 2},
        {Vector2(1600, 1200), Match::Expand, 0, 2},      {Vector2(1600, 1200), Match::Shrink, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, CanvasScaler::ScreenSizeScale(c.screen, reference, c.mode, c.match), 1e-4)
            << int(c.mode) << " " << c.match;
}

class CanvasScalerTest : public UITesting::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The services are copied before the screen getters are replaced, so TearDown can put the
        // whole set back for later tests.
        m_Saved = GetBindingServices();
        GetBindingServices().getScreenWidth = [] { return 1136; };
        GetBindingServices().getScreenHeight = [] { return 640; };
        GetBindingServices().getScreenDPI = [] { return g_Dpi; };
        g_Dpi = 326;
        m_Object = MakeUIObject("Canvas", "Canvas");
        m_Canvas = m_Object->GetComponent<Canvas>();
        // Any mode but 2 keeps the canvas off the world rule; the mode is set on the native object
        // behind the script wrapper.
        NativeCanvas().SetRenderMode(0);
    }
    void TearDown() override
    {
        GetBindingServices() = m_Saved;
        UITest::TearDown();
    }
    ::UI::Canvas& NativeCanvas() { return *static_cast<::UI::Canvas*>(m_Canvas->m_CachedPtr); }

    BindingServices m_Saved;
    Ref<VeltoEngine::GameObject> m_Object;
    Ref<Canvas> m_Canvas;
};

// Update is called by hand, so each change of mode or DPI is followed by exactly one explicit pass
// before the canvas is read.
TEST_F(CanvasScalerTest, WritesTheRootCanvasEveryFrameAndRestoresOnDisable)
{
    Ref<CanvasScaler> scaler = m_Object->AddComponent<CanvasScaler>();
    scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->Update();
    // The default match of 0 follows the width alone, hence 1136 / 800.
    EXPECT_NEAR(1.42f, m_Canvas->get_scaleFactor(), 1e-4);
    EXPECT_FLOAT_EQ(100, m_Canvas->get_referencePixelsPerUnit());

    scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ConstantPhysicalSize);
    scaler->Update();
    // 326 / 72 = 4.5278, and the reference value becomes 72 * 100 / 96 = 75.
    EXPECT_NEAR(4.5278f, m_Canvas->get_scaleFactor(), 1e-4);
    EXPECT_FLOAT_EQ(75, m_Canvas->get_referencePixelsPerUnit());
    // A DPI of 0 switches to the fallback of 96, and 96 / 72 = 1.3333.
    g_Dpi = 0;
    scaler->Update();
    EXPECT_NEAR(1.3333f, m_Canvas->get_scaleFactor(), 1e-4);

    scaler->set_enabled(false);
    EXPECT_FLOAT_EQ(1, m_Canvas->get_scaleFactor());
    EXPECT_FLOAT_EQ(100, m_Canvas->get_referencePixelsPerUnit());
}

TEST_F(CanvasScalerTest, WorldCanvasesTakeTheDynamicPixelsPerUnit)
{
    NativeCanvas().SetRenderMode(2);
    Ref<CanvasScaler> scaler = m_Object->AddComponent<CanvasScaler>();
    // Set to show that it is ignored: the screen-size rule would give 1.42 here, not 3.
    scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->set_dynamicPixelsPerUnit(3);
    scaler->Update();
    EXPECT_FLOAT_EQ(3, m_Canvas->get_scaleFactor());
}

// The factor of 3 never reaches the child. Disabling writes nothing either, because the remembered
// value is still 1.
TEST_F(CanvasScalerTest, ANestedCanvasIsLeftAlone)
{
    Ref<VeltoEngine::GameObject> child = MakeUIObject("Child", "Canvas");
    // Parenting comes before the scaler is added, so the child canvas is already nested when the
    // scaler starts.
    child->get_transform()->SetParent(m_Object->get_transform());
    static_cast<::UI::Canvas*>(child->GetComponent<Canvas>()->m_CachedPtr)->SetRenderMode(0);
    Ref<CanvasScaler> scaler = child->AddComponent<CanvasScaler>();
    scaler->set_scaleFactor(3);
    scaler->Update();
    scaler->set_enabled(false);
    EXPECT_FLOAT_EQ(1, child->GetComponent<Canvas>()->get_scaleFactor());
}
}
