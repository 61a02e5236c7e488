// The on-screen keyboard's delegate over the stand-in system keyboard: opening, placing the
// controls from the keyboard's frame, hiding the input line, cancelling, rotating and the frame
// change that means the keyboard went.
#include <gtest/gtest.h>

#include "Platform/Shell/KeyboardDelegate.h"
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellSettings.h"

namespace
{
// The keyboard is shared by the whole process, so it is reset before and after each test and no
// state passes from one to the next. The host of 320 by 480 is the base of the numbers expected
// below.
class KeyboardDelegateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ShellKeyboardResetForTests();
        m_Host = std::make_shared<ShellView>(ShellRect{0, 0, 320, 480});
        KeyboardDelegate::SetHostView(m_Host.get());
    }
    void TearDown() override
    {
        ShellKeyboardResetForTests();
        // The delegate holds a plain pointer to the host, so it is cleared before the fixture
        // releases the view.
        KeyboardDelegate::SetHostView(nullptr);
        UseDeviceModel(nullptr);
    }
    // The parameters come before the showing, because they choose the control that is shown.
    static void Open(int type, bool multiline, const char* text = "Ann")
    {
        ShellKeyboardParams params;
        params.keyboardType = type;
        params.multiline = multiline;
        ShellKeyboardSetParams(params, text, "Name");
        ShellKeyboardShow();
    }
    // Null installs empty settings, which takes the model override away again. The device
    // information is reset after the settings change so that the new model counts.
    static void UseDeviceModel(const char* model)
    {
        ShellSettings info;
        if (model)
            info.Set("DeviceModel", model);
        ShellBundle::Main().SetInfoForTests(info);
        ShellResetDeviceInfoForTests();
    }
    std::shared_ptr<ShellView> m_Host;
};

TEST_F(KeyboardDelegateTest, ShowingPlacesTheToolbarAboveTheKeyboard)
{
    Open(0, false);
    KeyboardDelegate& k = KeyboardDelegate::Instance();
    EXPECT_TRUE(k.Active());
    EXPECT_EQ(k.editView, k.toolbar.get());
    EXPECT_EQ(k.editView->GetSuperview(), m_Host.get());
    EXPECT_FALSE(k.editView->hidden);
    EXPECT_TRUE(k.textField->firstResponder);
    // The top is at 480 - 216 = 264, so the toolbar starts at 216 and the whole area is 216 + 48 =
    // 264 high.
    const float keyboardTop = 480 - kShellSystemKeyboardHeight;
    EXPECT_EQ(k.editView->frame.y, keyboardTop - 48);
    EXPECT_EQ(k.editView->frame.width, 320);
    EXPECT_EQ(k.textField->frame.width, 320 - 54 - 100);
    const ShellRect area = k.QueryArea();
    EXPECT_EQ(area.y, keyboardTop - 48);
    EXPECT_EQ(area.height, kShellSystemKeyboardHeight + 48);
    EXPECT_EQ(ShellKeyboardGetPlaceholder(), "Name");
}

TEST_F(KeyboardDelegateTest, TheMultiLineViewIs75PointsHighAbove300DPIElse100)
{
    struct Case
    {
        const char* model;
        float height;
    };
    // The model is set before opening because the height is chosen when the view is placed. The
    // second round opens over the first, still active input.
    for (const Case& c : {Case{"iPhone8,1", 75}, Case{"iPad5,1", 100}})
    {
        UseDeviceModel(c.model);
        Open(0, true);
        KeyboardDelegate& k = KeyboardDelegate::Instance();
        EXPECT_EQ(k.editView, k.textView.get());
        EXPECT_EQ(k.editView->frame.height, c.height) << c.model << " " << ShellGetScreenDPI();
        // "Name" is passed in here too, but a placeholder is stored for the one-line field alone.
        EXPECT_EQ(ShellKeyboardGetPlaceholder(), "");
    }
}

TEST_F(KeyboardDelegateTest, ACancelledInputAnswersItsInitialTextAndDone)
{
    Open(0, false, "Ann");
    ShellKeyboardTypeForTests("ie");
    EXPECT_EQ(ShellKeyboardGetText(), "Annie");
    ShellKeyboardCancelForTests();
    // The control had "Annie" by then; after cancelling, the answer is the text the input was
    // opened with.
    EXPECT_EQ(ShellKeyboardGetText(), "Ann");
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_TRUE(ShellKeyboardWasCanceled());
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_EQ(KeyboardDelegate::Instance().toolbar->GetSuperview(), nullptr);

    // Opening again, while one is open, starts the one shared state over.
    Open(0, false, "Bo");
    // Changes from the toolbar to the text view while the first input is open. The toolbar must
    // have left the host afterwards, and the done state from ending the first input must not show.
    Open(0, true, "Cy");
    EXPECT_TRUE(ShellKeyboardIsActive());
    EXPECT_FALSE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "Cy");
    EXPECT_EQ(KeyboardDelegate::Instance().toolbar->GetSuperview(), nullptr);
    // Return ends whichever input is open, here a multi-line one, and counts as done without being
    // cancelled.
    EXPECT_TRUE(KeyboardDelegate::Instance().TextFieldShouldReturn());
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
}

TEST_F(KeyboardDelegateTest, HidingTheInputLineDependsOnTheKeyboardType)
{
    struct Case
    {
        int type;
        bool hidden;
        int returnKey;
    };
    // Types 0 and 7 let the line be hidden and turn Return into the done key (9); types 4 and 5
    // keep the line and the default key (0).
    for (const Case& c : {Case{4, false, 0}, Case{0, true, 9}, Case{7, true, 9}, Case{5, false, 0}})
    {
        // Starting from a withdrawn request shows that the later call, made while the input is
        // active, takes effect at once.
        ShellKeyboardSetInputHidden(false);
        Open(c.type, false);
        ShellKeyboardSetInputHidden(true);
        KeyboardDelegate& k = KeyboardDelegate::Instance();
        EXPECT_EQ(k.InputHidden(), c.hidden) << c.type;
        EXPECT_EQ(k.editView->hidden, c.hidden) << c.type;
        EXPECT_EQ(k.textField->returnKeyType, c.returnKey) << c.type;
        ShellKeyboardHide();
    }
}

TEST_F(KeyboardDelegateTest, RotationHidesTheControlsAndShowsThemAgain)
{
    // Nothing open: nothing happens.
    KeyboardDelegate::StartReorientation();
    KeyboardDelegate::FinishReorientation();
    // Neither call may create the instance as a side effect.
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);

    Open(0, false);
    KeyboardDelegate& k = KeyboardDelegate::Instance();
    KeyboardDelegate::StartReorientation();
    EXPECT_TRUE(k.editView->hidden);
    EXPECT_EQ(k.editView->GetSuperview(), nullptr);
    // The controls are gone for the moment, but the input must not look finished to whoever reads
    // its state.
    EXPECT_FALSE(ShellKeyboardIsDone());
    KeyboardDelegate::FinishReorientation();
    EXPECT_FALSE(k.editView->hidden);
    EXPECT_EQ(k.editView->GetSuperview(), m_Host.get());
    EXPECT_TRUE(k.Active());
}

TEST_F(KeyboardDelegateTest, AFrameBelowTheViewsBottomIsTheKeyboardHiding)
{
    Open(0, false);
    KeyboardDelegate& k = KeyboardDelegate::Instance();
    // Posted directly, without the control giving up the focus. The top of 480 equals the host's
    // height, which is enough to count as hidden.
    ShellNotificationCenter::Default().Post(kShellKeyboardDidChangeFrameNotification, nullptr,
                                            {{"x", "0"}, {"y", "480"}, {"width", "320"}, {"height", "216"}});
    EXPECT_TRUE(k.editView->hidden);
    // With the control hidden and the keyboard's rectangle cleared, nothing is left to cover the
    // view.
    EXPECT_EQ(k.QueryArea().height, 0);
    // Still the focus: the system keyboard only moved away.
    EXPECT_TRUE(k.Active());
    // A notification without a frame changes nothing.
    ShellNotificationCenter::Default().Post(kShellKeyboardDidChangeFrameNotification, nullptr, {{"x", "0"}});
    // If the missing top were taken as 0, it would lie above the host's bottom edge and the
    // control would be placed and shown again.
    EXPECT_TRUE(k.editView->hidden);
}
} // namespace
