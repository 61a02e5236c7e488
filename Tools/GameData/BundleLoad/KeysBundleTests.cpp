// Keys in the running play scene as a window gives them: synthetic key events in SDL's queue (its
// dummy video driver) through the window back end's input to the engine's key input, against the
// same keys as an input script's lines.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "Platform/Shell/InputScript.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "ScriptApi/Application/Application.h"
#include "Tools/GameData/BundleLoad/BundleLoadSupport.h"

using namespace bundleload;
using namespace Golf;

namespace
{
class KeysBundleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(Game(), nullptr) << "the play scene did not start";
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // A key pressed and let go a frame later, from the keyboard or from a script's lines.
    static void Press(SDL_Keycode key, const char* name, bool fromScript)
    {
        if (fromScript)
        {
            const int frame = GetInputFrameIndex();
            const std::string text = std::to_string(frame) + " key " + name + " down\n" + std::to_string(frame + 1) + " key " +
                                     name + " up\n";
            InputScript script;
            std::string error;
            ASSERT_TRUE(script.Parse(text.data(), text.size(), error)) << error;
            SetInputScript(script);
            Frames(3);
            ClearInputScript();
            return;
        }
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)})
        {
            SDL_Event e = {};
            e.type = type;
            e.key.keysym.sym = key;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            Frames(1);
        }
        Frames(1);
    }

    // Where the screens stand: the pop-up open (8 for none) and the time scale.
    static std::pair<int32_t, float> Screen()
    {
        const UIManager& ui = Ui();
        return {ui.popupOpen ? ui.currentPopup : int32_t(POPUP_TYPE::NONE), VeltoEngine::Time::get_timeScale()};
    }
};
} // namespace

// Escape is the back key: on the home screen it asks to quit and again closes the question; in
// play it pauses, stopping time, and again resumes. A script's key lines give the same screens.
// A letter reaches the game (the stage's developer key n), and a key the engine has no name for
// does nothing and logs nothing.
TEST_F(KeysBundleTest, EscapeIsTheBackKeyAndLettersReachTheGameAsAScriptsKeysDo)
{
    const std::pair<int32_t, float> none = {POPUP_TYPE::NONE, 1.0f};
    // Escape twice from the keyboard, then from a script: the pop-up and stopped time, then neither.
    const auto escapeTwice = [&](int32_t popup, const Ref<VeltoEngine::GameObject>& panel) {
        for (bool fromScript : {false, true})
        {
            SCOPED_TRACE(fromScript ? "script" : "keyboard");
            Press(SDLK_ESCAPE, "escape", fromScript);
            EXPECT_EQ(Screen(), std::make_pair(popup, 0.0f));
            EXPECT_TRUE(panel->get_activeSelf());
            Press(SDLK_ESCAPE, "escape", fromScript);
            EXPECT_EQ(Screen(), none);
            EXPECT_FALSE(panel->get_activeSelf());
            Frames(10);
            EXPECT_FALSE(Game()->popupActive) << "aiming unblocked again";
        }
    };
    ASSERT_FALSE(Game()->gameActive);
    escapeTwice(POPUP_TYPE::QUIT, Ui().quitPanel);
    StartFirstGame();
    escapeTwice(POPUP_TYPE::PAUSE, Ui().pausePanel);

    {
        TestConsoleCapture log;
        Press(SDLK_AUDIOPLAY, "none", false);
        Press(SDLK_PERCENT, "none", false);
        EXPECT_EQ(std::string(log.Text()), "");
        EXPECT_EQ(Screen(), none);
    }
    StageManager& stage = *Game()->stageManager.Get();
    ASSERT_FALSE(stage.autoModeRunning);
    Press(SDLK_n, "n", false);
    EXPECT_TRUE(stage.autoModeRunning) << "Input.GetKeyDown saw the letter";
}
