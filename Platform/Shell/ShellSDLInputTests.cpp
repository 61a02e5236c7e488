// The SDL back end's input events turned into fingers, tilt and keyboard text, without opening a
// window (the keyboard's text input runs on SDL's dummy video driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellSDLInput.h"
#include "Platform/Shell/ShellSensors.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellViews.h"

namespace
{
struct Delivery
{
    int phase;
    float x, y;
    size_t all;
};

class ShellSDLInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ShellRect frame;
        frame.width = 320;
        frame.height = 480;
        view = std::make_unique<ShellView>(frame);
        ShellTouchSource::Shared().SetView(view.get());
        ShellTouchSource::Shared().SetSink([this](int phase, const ShellTouchSet& changed, const ShellTouchSet& all) {
            deliveries.push_back({phase, changed[0]->x, changed[0]->y, all.size()});
        });
    }
    void TearDown() override
    {
        ShellTouchSource::Shared().CancelAll(0);
        ShellTouchSource::Shared().SetSink(nullptr);
        ShellTouchSource::Shared().SetView(nullptr);
        ShellGetSensorState() = ShellSensorState();
    }
    static SDL_Event Mouse(Uint32 type, int x, int y)
    {
        SDL_Event e = {};
        e.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            e.motion.x = x;
            e.motion.y = y;
        }
        else
        {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    std::unique_ptr<ShellView> view;
    std::vector<Delivery> deliveries;
};

TEST_F(ShellSDLInputTest, TheMouseIsOneFinger)
{
    // Motion without the button is no touch.
    ShellSDLHandleInputEvent(Mouse(SDL_MOUSEMOTION, 5, 5));
    ShellSDLHandleInputEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    ShellSDLHandleInputEvent(Mouse(SDL_MOUSEMOTION, 15, 25));
    ShellSDLHandleInputEvent(Mouse(SDL_MOUSEBUTTONUP, 15, 25));
    ShellSDLHandleInputEvent(Mouse(SDL_MOUSEBUTTONUP, 15, 25));
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(deliveries[0].phase, kShellTouchBegan);
    EXPECT_FLOAT_EQ(deliveries[0].y, 20.0f);
    EXPECT_EQ(deliveries[1].phase, kShellTouchMoved);
    EXPECT_EQ(deliveries[2].phase, kShellTouchEnded);
    // The ending touch is still among the event's touches.
    EXPECT_EQ(deliveries[2].all, 1u);
    EXPECT_EQ(ShellTouchSource::Shared().GetDownCount(), 0);
    // Mouse events SDL makes from touches are not a second finger.
    SDL_Event synthetic = Mouse(SDL_MOUSEBUTTONDOWN, 1, 1);
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    ShellSDLHandleInputEvent(synthetic);
    EXPECT_EQ(deliveries.size(), 3u);
}

TEST_F(ShellSDLInputTest, FingersAreScaledToTheView)
{
    SDL_Event e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 77;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    ShellSDLHandleInputEvent(e);
    e.type = SDL_FINGERUP;
    ShellSDLHandleInputEvent(e);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_FLOAT_EQ(deliveries[0].x, 160.0f);
    EXPECT_FLOAT_EQ(deliveries[0].y, 120.0f);
    EXPECT_EQ(deliveries[1].phase, kShellTouchEnded);
}

TEST_F(ShellSDLInputTest, ArrowKeysTilt)
{
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RIGHT;
    ShellSDLHandleInputEvent(e);
    e.key.keysym.sym = SDLK_UP;
    ShellSDLHandleInputEvent(e);
    const ShellSensorState& s = ShellGetSensorState();
    EXPECT_TRUE(s.hasAccelerometer);
    EXPECT_FLOAT_EQ(s.acceleration[0], 0.5f);
    EXPECT_FLOAT_EQ(s.acceleration[1], 0.5f);
    EXPECT_FLOAT_EQ(s.acceleration[2], -1.0f);
    e.type = SDL_KEYUP;
    ShellSDLHandleInputEvent(e);
    e.key.keysym.sym = SDLK_RIGHT;
    ShellSDLHandleInputEvent(e);
    EXPECT_FLOAT_EQ(s.acceleration[0], 0.0f);
    EXPECT_FLOAT_EQ(s.acceleration[1], 0.0f);
}

class ShellSDLKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ShellSDLAttachKeyboard();
    }
    void TearDown() override
    {
        ShellSDLDetachKeyboard();
        ShellKeyboardResetForTests();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    static void Open(bool multiline, const char* text)
    {
        ShellKeyboardParams params;
        params.multiline = multiline;
        ShellKeyboardSetParams(params, text, "");
        ShellKeyboardShow();
    }
    static void Type(const char* utf8)
    {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE)
    {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        e.type = SDL_KEYUP;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void Pump()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            ShellSDLHandleInputEvent(e);
    }
};

TEST_F(ShellSDLKeyboardTest, TextInputRunsWhileAKeyboardIsOpen)
{
    EXPECT_FALSE(SDL_IsTextInputActive()) << "stopped until a keyboard opens";
    Open(false, "a");
    EXPECT_TRUE(SDL_IsTextInputActive());
    Type("h\xC3\xA9");
    Type("llo\n");
    // Backspace takes the whole two-byte character, not one byte of it.
    Key(SDLK_BACKSPACE);
    Key(SDLK_BACKSPACE);
    Key(SDLK_BACKSPACE);
    Key(SDLK_BACKSPACE);
    Pump();
    EXPECT_EQ(ShellKeyboardGetText(), "ah");
    Key(SDLK_RETURN);
    Pump();
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_EQ(ShellKeyboardGetText(), "ah");
    EXPECT_FALSE(SDL_IsTextInputActive());
    // A closed keyboard takes nothing more.
    Type("x");
    Key(SDLK_BACKSPACE);
    Pump();
    EXPECT_EQ(ShellKeyboardGetText(), "ah");
}

TEST_F(ShellSDLKeyboardTest, KeysEndTheInputAsTheControlSays)
{
    struct Case
    {
        bool multiline;
        SDL_Keycode key;
        Uint16 mod;
        const char* text;
        bool done, canceled;
    };
    const Case cases[] = {
        {false, SDLK_ESCAPE, KMOD_NONE, "start", true, true},
        {false, SDLK_KP_ENTER, KMOD_NONE, "startx", true, false},
        {true, SDLK_RETURN, KMOD_NONE, "startx\n", false, false},
        {true, SDLK_RETURN, KMOD_LCTRL, "startx", true, false},
        {true, SDLK_ESCAPE, KMOD_NONE, "start", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "multiline " << c.multiline << " key " << c.key << " mod " << c.mod);
        Open(c.multiline, "start");
        Type("x");
        Key(c.key, c.mod);
        Pump();
        EXPECT_EQ(ShellKeyboardGetText(), c.text);
        EXPECT_EQ(ShellKeyboardIsDone(), c.done);
        EXPECT_EQ(ShellKeyboardWasCanceled(), c.canceled);
        EXPECT_EQ(bool(SDL_IsTextInputActive()), !c.done);
        ShellKeyboardHide();
    }
}
} // namespace
