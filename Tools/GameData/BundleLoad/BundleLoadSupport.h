// What the in-process bundle tests share: frames of the running player (with the window back
// end's SDL events pumped before each), and the first game of a fresh save started and its welcome
// pop-up closed.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include "Classes/InputDevices.h"
#include "Game/GameLiterals.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Screens/UIButtonNames.h"
#include "Game/Screens/UIManager.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellSDLInput.h"
#include "ScriptApi/Application/Application.h"

namespace bundleload
{
inline ShellRunLoop& Loop() { return ShellApplication::Shared()->GetRunLoop(); }

// The events a window would have taken from SDL's queue, handed to the window back end's input.
inline void PumpSDL()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        ShellSDLHandleInputEvent(event);
}

// One turn of the run loop a sixtieth of a second on (the headless clock moves only when asked).
inline void Turn()
{
    PumpSDL();
    Loop().GetClock().WaitUntil(Loop().Now() + 1.0 / 60.0);
    Loop().RunTurn();
}

// Runs the player until it has polled its input `count` more times (one frame each).
inline void Frames(int count)
{
    const int target = GetInputFrameIndex() + count;
    for (int turn = 0; turn < 40 * count + 100 && GetInputFrameIndex() < target; ++turn)
        Turn();
}

inline Golf::GameManager* Game() { return Golf::GameManager::instance.Get(); }
inline Golf::UIManager& Ui() { return *Game()->uiManager.Get(); }

// Frames until the play scene (again) has placed its first ground.
inline void WaitForPlayScene()
{
    for (int turn = 0; turn < 2000; ++turn)
    {
        Golf::GameManager* game = Game();
        if (game && game->stageManager && game->stageManager->groups && game->ballReady)
            return;
        Turn();
    }
    ADD_FAILURE() << "the play scene did not start";
}

// The play scene running, loaded again after a test that left another scene.
inline void EnsurePlayScene()
{
    if (Game())
        return;
    VeltoEngine::Application::LoadLevel(ManagedStringNew(GameLiterals::kPlayScene));
    WaitForPlayScene();
}

// A fresh save's first game: START, the welcome pop-up two seconds later, closed, and aiming free.
inline void StartFirstGame()
{
    Golf::UIManager& ui = Ui();
    const Ref<ManagedString> start = ManagedStringNew(Golf::kButtonNames[int(Golf::Button::FirstPlay) - 1]);
    ui.PointerDown(start);
    ui.PointerUp(start);
    for (int i = 0; i < 400 && !(ui.popupOpen && ui.currentPopup == Golf::POPUP_TYPE::FIRST_GAME); ++i)
        Frames(1);
    ASSERT_EQ(ui.currentPopup, Golf::POPUP_TYPE::FIRST_GAME);
    ui.ClosePopup();
    Frames(10);
    ASSERT_FALSE(Golf::GameManager::firstRun);
    ASSERT_TRUE(Game()->gameActive);
}
} // namespace bundleload
