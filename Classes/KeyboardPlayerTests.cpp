// The on-screen keyboard in the running player: a script keyboard shows on the next frame, its
// controls go above the game's view, and a level load closes it.
#include <gtest/gtest.h>

#include "Classes/ControllerTestSupport.h"
#include "Platform/Shell/KeyboardDelegate.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Runtime/IMGUI/TouchScreenKeyboard.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "ScriptApi/Application/Application.h"

// Follows one keyboard from creation to closing, checking the script's object and the native text
// field and toolbar side by side.
TEST(KeyboardPlayerTest, AScriptKeyboardShowsOnTheNextFrameAndALevelLoadClosesIt)
{
    ShellApplication& application = *Harness().application;
    // The harness's application may not be active yet, so the test brings it to that state itself.
    if (application.GetState() != ShellAppState::Active)
        application.Send(ShellEvent::Activate);
    SetPlayerPause(kPlayerRunning);
    ShellRunLoop& loop = application.GetRunLoop();
    // Moves the clock on by two 60ths of a second, about 33 ms, and then runs the loop twice.
    auto turn = [&] {
        loop.GetClock().WaitUntil(loop.Now() + 2.0 / 60.0);
        loop.RunTurn();
        loop.RunTurn();
    };

    TouchScreenKeyboard keyboard(ShellKeyboardParams(), "Ace", "");
    KeyboardDelegate& delegate = KeyboardDelegate::Instance();
    // The script side counts as active at once, before any control is on screen.
    EXPECT_TRUE(keyboard.IsActive());
    EXPECT_FALSE(delegate.textField->firstResponder) << "shown only with the next frame";
    turn();
    EXPECT_TRUE(delegate.textField->firstResponder);
    ASSERT_NE(delegate.toolbar->GetSuperview(), nullptr);
    EXPECT_EQ(delegate.toolbar->GetSuperview(), Harness().controller->GetVeltoView());

    VeltoEngine::Application::LoadLevel(ManagedStringNew("First"));
    // The load may take several frames; at most ten turns are given, so a keyboard that stays open
    // fails the checks below instead of hanging the test.
    for (int i = 0; i < 10 && keyboard.IsActive(); ++i)
        turn();
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_TRUE(keyboard.IsDone());
    EXPECT_EQ(delegate.toolbar->GetSuperview(), nullptr);
}
