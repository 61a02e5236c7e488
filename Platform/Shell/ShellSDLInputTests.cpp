// The SDL back end's input events turned into fingers, tilt, keys and keyboard text, without
// opening a window (SDL's event queue and the keyboard's text input run on its dummy video driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellKeys.h"
#include "Platform/Shell/ShellSDLInput.h"
#include "Platform/Shell/ShellSensors.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellViews.h"

namespace
{
// What one call of the touch sink held: its phase, the position of the first changed touch, and
// how many touches the event counted in all.
struct Delivery
{
    int phase;
    float x, y;
    size_t all;
};

// Feeds events straight to the handler, without initializing SDL, and records what the shared
// touch source passes on. That source is one object for the whole process, so each test lends it a
// view and a sink and takes both back.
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
        // The lambda holds this fixture's pointer, so it must not outlive the test. It reads
        // changed[0] and therefore relies on each delivery naming at least one changed touch.
        ShellTouchSource::Shared().SetSink([this](int phase, const ShellTouchSet& changed, const ShellTouchSet& all) {
            deliveries.push_back({phase, changed[0]->x, changed[0]->y, all.size()});
        });
    }
    void TearDown() override
    {
        // Touches, sink and view are dropped before the fixture's own view and delivery list are
        // destroyed, so the shared source keeps no pointer to them.
        ShellTouchSource::Shared().CancelAll(0);
        ShellTouchSource::Shared().SetSink(nullptr);
        ShellTouchSource::Shared().SetView(nullptr);
        // The arrow keys write into process-wide state; without this reset a tilt would still be
        // there for the next test.
        ShellGetSensorState() = ShellSensorState();
    }
    // SDL_Event is a union, so the position must be written into the member that matches the type:
    // motion for a move, button for a press or release. The rest stays zero, and the device id is
    // then not SDL_TOUCH_MOUSEID.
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
    // At the middle of the pixel SDL names.
    EXPECT_FLOAT_EQ(deliveries[0].x, 10.5f);
    EXPECT_FLOAT_EQ(deliveries[0].y, 20.5f);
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
    // SDL gives finger positions as fractions, here applied to the 320 by 480 view: 0.5 * 320 =
    // 160 and 0.25 * 480 = 120.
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
    // Right alone gives 0.5 - 0 on x and up alone 0.5 - 0 on y, while z is -1 whatever is held.
    EXPECT_FLOAT_EQ(s.acceleration[0], 0.5f);
    EXPECT_FLOAT_EQ(s.acceleration[1], 0.5f);
    EXPECT_FLOAT_EQ(s.acceleration[2], -1.0f);
    // The event still names the up arrow, so up is released first and right after it.
    e.type = SDL_KEYUP;
    ShellSDLHandleInputEvent(e);
    e.key.keysym.sym = SDLK_RIGHT;
    ShellSDLHandleInputEvent(e);
    EXPECT_FLOAT_EQ(s.acceleration[0], 0.0f);
    EXPECT_FLOAT_EQ(s.acceleration[1], 0.0f);
}

// Sends events through SDL's real queue instead of calling the handler directly, because the
// on-screen keyboard switches SDL's own text input on and off, and that needs the video subsystem.
class ShellSDLKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // SDL chooses its video driver during initialization, so the hint has to be set before it.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ShellSDLAttachKeyboard();
    }
    void TearDown() override
    {
        // Detaching comes first, while the video subsystem that text input belongs to is still up.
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
        // The event holds its text in a fixed array, and SDL_strlcpy would cut a longer string to
        // fit, so tests pass short pieces.
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE)
    {
        Push(SDL_KEYDOWN, key, mod);
        Push(SDL_KEYUP, key, mod);
    }
    // Only the key code, modifiers and repeat flag are filled in; the scancode stays zero, so
    // whatever the tests expect must follow from the key code.
    static void Push(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false)
    {
        SDL_Event e = {};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Nothing pushed reaches the handler until this drains the queue, so it must run before a test
    // checks the result.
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
    // Added to the "a" already there, the two pieces make "ahéllo", the newline being dropped in a
    // single-line control. The four Backspaces then remove o, l, l and é, leaving "ah"; a newline
    // that had been kept would use up one of them.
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
    // Each row starts with "start" and types x before the key. Escape brings back the starting
    // text, Enter finishes with "startx", and in a multiline control plain Return only adds a
    // newline, so there it takes Ctrl to finish.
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
        // The plain Return row leaves its keyboard open, so it is closed here before the next row
        // opens its own.
        ShellKeyboardHide();
    }
}

// Kept outside the fixture, since the sink lambda captures nothing; it outlives each test and so
// is cleared in SetUp.
std::vector<std::pair<std::string, bool>> g_Keys;

class ShellSDLKeysTest : public ShellSDLKeyboardTest
{
protected:
    void SetUp() override
    {
        ShellSDLKeyboardTest::SetUp();
        g_Keys.clear();
        ShellSetKeySink([](const char* name, bool down) { g_Keys.emplace_back(name, down); });
    }
    void TearDown() override
    {
        // A test may end with a key still held, as the left arrow is below; it is let go here so
        // that it does not stay down into the next test.
        ShellSDLReleaseKeys();
        ShellSetKeySink(nullptr);
        // This comes after the release, because letting the arrows go writes the tilt once more.
        ShellGetSensorState() = ShellSensorState();
        ShellSDLKeyboardTest::TearDown();
    }
};

// Every key goes down and up by the engine's name of it; a key the engine has no name for is
// "none"; SDL's repeats of a held key are not presses of their own.
TEST_F(ShellSDLKeysTest, KeysReachTheEngineByItsNames)
{
    const struct
    {
        SDL_Keycode key;
        const char* name;
    } cases[] = {
        {SDLK_a, "a"},         {SDLK_z, "z"},          {SDLK_ESCAPE, "escape"},    {SDLK_SPACE, "space"},
        {SDLK_1, "1"},         {SDLK_SLASH, "/"},      {SDLK_BACKSLASH, "\\"},    {SDLK_RETURN, "return"},
        {SDLK_BACKSPACE, "backspace"}, {SDLK_DELETE, "delete"}, {SDLK_LSHIFT, "left shift"}, {SDLK_RCTRL, "right ctrl"},
        {SDLK_LGUI, "left super"}, {SDLK_KP_0, "[0]"}, {SDLK_KP_7, "[7]"},     {SDLK_KP_ENTER, "enter"},
        {SDLK_KP_PERIOD, "[.]"}, {SDLK_F1, "f1"},      {SDLK_F12, "f12"},         {SDLK_F15, "f15"},
        {SDLK_UP, "up"},       {SDLK_PAGEDOWN, "page down"}, {SDLK_PERCENT, "none"}, {SDLK_AUDIOPLAY, "none"},
        {SDLK_F16, "none"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Keys.clear();
        Push(SDL_KEYDOWN, c.key);
        Push(SDL_KEYDOWN, c.key, KMOD_NONE, true);
        Push(SDL_KEYUP, c.key);
        Pump();
        ASSERT_EQ(g_Keys.size(), 2u);
        EXPECT_EQ(g_Keys[0], std::make_pair(std::string(c.name), true));
        EXPECT_EQ(g_Keys[1], std::make_pair(std::string(c.name), false));
    }
    // The arrows still tilt as well.
    Push(SDL_KEYDOWN, SDLK_LEFT);
    Pump();
    EXPECT_FLOAT_EQ(ShellGetSensorState().acceleration[0], -0.5f);
}

// While a keyboard control holds the focus, its keys are its own: Escape cancels it and no key
// goes down for the game; a key held from before still comes up. A window that loses the focus
// lets every held key go.
TEST_F(ShellSDLKeysTest, AKeyboardControlKeepsItsKeysAndALostFocusLetsKeysGo)
{
    Push(SDL_KEYDOWN, SDLK_n);
    Pump();
    Open(false, "");
    Push(SDL_KEYDOWN, SDLK_ESCAPE);
    Push(SDL_KEYUP, SDLK_ESCAPE);
    Pump();
    EXPECT_TRUE(ShellKeyboardWasCanceled());
    Open(false, "");
    // The t goes down while the control has the focus, so the game does not hear of it, and its
    // release after the keyboard is hidden is not reported either.
    Push(SDL_KEYDOWN, SDLK_t);
    Push(SDL_KEYUP, SDLK_n);
    Pump();
    ShellKeyboardHide();
    Push(SDL_KEYUP, SDLK_t);
    Pump();
    const std::vector<std::pair<std::string, bool>> typed = {{"n", true}, {"n", false}};
    EXPECT_EQ(g_Keys, typed);

    g_Keys.clear();
    Push(SDL_KEYDOWN, SDLK_LSHIFT);
    Push(SDL_KEYDOWN, SDLK_RIGHT);
    Pump();
    ShellSDLReleaseKeys();
    const std::vector<std::pair<std::string, bool>> released = {
        {"left shift", true}, {"right", true}, {"left shift", false}, {"right", false}};
    EXPECT_EQ(g_Keys, released);
    EXPECT_FLOAT_EQ(ShellGetSensorState().acceleration[0], 0.0f);
    // Let go already: the key's own release is not a second one.
    Push(SDL_KEYUP, SDLK_LSHIFT);
    Pump();
    EXPECT_EQ(g_Keys.size(), 4u);
}
} // namespace
