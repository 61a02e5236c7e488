// Tests of the touch-screen keyboard: every script keyboard shares the shell's single keyboard,
// a second one reconfigures it, and hiding, finishing and cancelling reach every twin.
#include <gtest/gtest.h>

#include "Platform/Shell/ShellKeyboard.h"
#include "Runtime/IMGUI/TouchScreenKeyboard.h"

namespace
{
class TouchScreenKeyboardTest : public ::testing::Test
{
protected:
    // The shell keyboard outlives each test, so it is reset on both sides to keep text and flags
    // from leaking into the next one.
    void SetUp() override { ShellKeyboardResetForTests(); }
    void TearDown() override { ShellKeyboardResetForTests(); }
};

TEST_F(TouchScreenKeyboardTest, KeyboardsShareTheOneSystemKeyboard)
{
    EXPECT_EQ(ShellKeyboardGetText(), "");
    EXPECT_FALSE(ShellKeyboardIsActive());
    ShellKeyboardParams single;
    single.keyboardType = 4;
    TouchScreenKeyboard first(single, "Name", "Your name");
    EXPECT_TRUE(first.IsActive());
    EXPECT_EQ(first.GetText(), "Name");
    EXPECT_EQ(ShellKeyboardGetPlaceholder(), "Your name");
    ShellKeyboardTypeForTests("!");
    // The typed character went to the shell, and the twin reads it back from there: "Name" plus
    // "!".
    EXPECT_EQ(first.GetText(), "Name!");

    ShellKeyboardParams multi;
    multi.multiline = true;
    TouchScreenKeyboard second(multi, "Notes", "ignored");
    // The first twin holds no text of its own, so it now reports what the second one set.
    EXPECT_EQ(first.GetText(), "Notes");
    EXPECT_TRUE(ShellKeyboardGetParams().multiline);
    // A multiline keyboard shows no placeholder, so "ignored" does not reach the shell.
    EXPECT_EQ(ShellKeyboardGetPlaceholder(), "");

    first.SetActive(false);
    EXPECT_FALSE(second.IsActive());
    second.SetActive(true);
    ShellKeyboardFinishForTests();
    // Finishing is checked through the first twin although the second was activated last; done and
    // cancelled stay distinct.
    EXPECT_TRUE(first.IsDone());
    EXPECT_FALSE(first.WasCanceled());
    EXPECT_FALSE(first.IsActive());
}

TEST_F(TouchScreenKeyboardTest, CancelAndReopen)
{
    TouchScreenKeyboard keyboard(ShellKeyboardParams(), "", "");
    ShellKeyboardCancelForTests();
    EXPECT_TRUE(keyboard.WasCanceled());
    EXPECT_FALSE(keyboard.IsActive());
    // Opening again clears both flags.
    TouchScreenKeyboard again(ShellKeyboardParams(), "x", "");
    // The older twin sees the cleared flags too, because it reads the shell's state.
    EXPECT_FALSE(keyboard.WasCanceled());
    EXPECT_FALSE(keyboard.IsDone());
    EXPECT_TRUE(again.IsActive());
}
} // namespace
