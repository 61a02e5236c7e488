/*
 * Turns SDL events into the shell's touches, engine key names, keyboard text, sensor readings and
 * controller states. ShellSDLHandleInputEvent picks a handler by event type, and the handler
 * updates the shared shell state or delivers a touch or key. The variables below remember what is
 * held or open between events, so that releases can be matched to presses. ShellSDLInitInput opens
 * the devices and ties text input to the shell's keyboard, ShellSDLShutdownInput undoes both, and
 * ShellSDLReleaseKeys lets go of held keys when the window loses the focus.
 */
#include "Platform/Shell/ShellSDLInput.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "Platform/Shell/KeyboardDelegate.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellKeys.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellSensors.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/ShellViews.h"

namespace
{
// These two are set once their SDL subsystem has started, so a repeated init opens nothing twice
// and shutdown quits just what was started.
bool g_SensorsOpen = false;
bool g_ControllersOpen = false;
// True when SDL itself opened an accelerometer; the arrow keys then leave the tilt alone.
bool g_SensorAccelerometer = false;
// The open handles are kept so that shutdown can close them.
std::vector<SDL_Sensor*> g_Sensors;
std::vector<SDL_GameController*> g_Controllers;
// Whether a left-button press was delivered and still waits for its release. Motion and releases
// without one are ignored.
bool g_MouseDown = false;
bool g_Arrows[4] = {}; // left, right, up, down
// Fingers of SDL touch devices take touch-source fingers 1-9; the mouse is finger 0.
std::vector<SDL_FingerID> g_Fingers;
// The observer token of the keyboard notifications.
int g_KeyboardObserver;
bool g_KeyboardAttached = false;

// The keys held down, by their engine names, so that a window losing the focus lets them go.
std::vector<const char*> g_HeldKeys;

// Backspace, Return and Escape for the keyboard; false when it is not its key.
bool KeyboardKey(const SDL_KeyboardEvent& key)
{
    // Without the focus these keys belong to the game, so the caller carries on with them.
    if (!ShellKeyboardHasFocus())
        return false;
    switch (key.keysym.sym)
    {
    case SDLK_BACKSPACE: return ShellKeyboardDeleteBackward();
    case SDLK_RETURN:
    case SDLK_RETURN2:
    // Ctrl or the logo key held along with Return is passed on as a flag.
    case SDLK_KP_ENTER: return ShellKeyboardReturnKey((key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0);
    case SDLK_ESCAPE: return ShellKeyboardCancelKey();
    default: return false;
    }
}

double Now()
{
    // SDL counts milliseconds from its own start, so 1500 ticks give 1.5. The run loop's clock
    // starts at another moment, and the two times must not be compared.
    return double(SDL_GetTicks()) / 1000.0;
}

// SDL names the window pixel under the mouse; the touch is at that pixel's middle, the point the
// scaled frame shows there, so a press on any drawn pixel of a button lands inside it.
float PixelMiddle(Sint32 coordinate)
{
    // Pixel 10 gives 10.5.
    return float(coordinate) + 0.5f;
}

// Maps an SDL finger id to its place in g_Fingers plus one. Only a touch that begins passes create
// as true; motion or release of an unknown finger gives -1, and so does a tenth finger while nine
// are down.
int FingerSlot(SDL_FingerID id, bool create)
{
    auto it = std::find(g_Fingers.begin(), g_Fingers.end(), id);
    if (it != g_Fingers.end())
        return int(it - g_Fingers.begin()) + 1;
    if (!create || g_Fingers.size() >= 9)
        return -1;
    g_Fingers.push_back(id);
    return int(g_Fingers.size());
}

// SDL gives finger positions as fractions of the window, so a size is needed to turn them into
// points. Without a view on the touch source, the main screen's bounds serve.
void ViewSize(float& w, float& h)
{
    const ShellView* view = ShellTouchSource::Shared().GetView();
    w = view ? view->frame.width : ShellScreen::Main().bounds.width;
    h = view ? view->frame.height : ShellScreen::Main().bounds.height;
}

// Finds a state by SDL instance id; null means the controller was not opened or has been removed.
// The pointer aims into the shared list, so adding or removing an entry may leave it stale: use it
// at once and don't store it.
ShellControllerState* ControllerFor(SDL_JoystickID id)
{
    for (ShellControllerState& c : ShellGetSensorState().controllers)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Takes a device index, which SDL uses for listing and opening, and stores the instance id, which
// later events carry. A controller that can't be opened gets no state, so its events are ignored.
void OpenController(int index)
{
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (!controller)
        return;
    g_Controllers.push_back(controller);
    ShellControllerState state;
    state.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    ShellGetSensorState().controllers.push_back(state);
}

// Sint16 reaches further down than up: 32767 gives 1, but -32768 would give slightly less than -1,
// hence the floor.
float Axis(Sint16 value)
{
    return std::max(-1.0f, float(value) / 32767.0f);
}
} // namespace

// May be called again: a running subsystem is left alone, and one that failed to start is tried
// anew, since its flag stayed false. The keyboard is attached first and depends on neither.
void ShellSDLInitInput()
{
    ShellSDLAttachKeyboard();
    if (!g_SensorsOpen && SDL_InitSubSystem(SDL_INIT_SENSOR) == 0)
    {
        g_SensorsOpen = true;
        for (int i = 0; i < SDL_NumSensors(); ++i)
        {
            // The type is read by device index before opening, so sensors of other kinds are not
            // opened at all.
            const SDL_SensorType type = SDL_SensorGetDeviceType(i);
            if (type != SDL_SENSOR_ACCEL && type != SDL_SENSOR_GYRO)
                continue;
            if (SDL_Sensor* sensor = SDL_SensorOpen(i))
            {
                g_Sensors.push_back(sensor);
                if (type == SDL_SENSOR_ACCEL)
                    g_SensorAccelerometer = ShellGetSensorState().hasAccelerometer = true;
                else
                    ShellGetSensorState().hasGyro = true;
            }
        }
    }
    if (!g_ControllersOpen && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
    {
        g_ControllersOpen = true;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i))
                OpenController(i);
    }
}

// The guard keeps a repeated call from adding the observers twice. From here on text input follows
// the shell's keyboard: it starts when the keyboard has shown and stops when it is about to hide.
void ShellSDLAttachKeyboard()
{
    if (g_KeyboardAttached)
        return;
    g_KeyboardAttached = true;
    // The video subsystem starts text input by itself; typed text means nothing without a keyboard.
    SDL_StopTextInput();
    ShellNotificationCenter& center = ShellNotificationCenter::Default();
    center.AddObserver(&g_KeyboardObserver, kShellKeyboardDidShowNotification,
                       [](const ShellNotification&) { SDL_StartTextInput(); });
    center.AddObserver(&g_KeyboardObserver, kShellKeyboardWillHideNotification,
                       [](const ShellNotification&) { SDL_StopTextInput(); });
}

void ShellSDLDetachKeyboard()
{
    if (!g_KeyboardAttached)
        return;
    g_KeyboardAttached = false;
    // Removing by token without a name drops both the show and the hide observer.
    ShellNotificationCenter::Default().RemoveObserver(&g_KeyboardObserver);
    SDL_StopTextInput();
}

// The order matters: handles are closed before their subsystems quit, as SDL may free open devices
// when it quits. The shared controller list is emptied too, so that no state outlives its device.
// Clearing the flags lets a later ShellSDLInitInput start over.
void ShellSDLShutdownInput()
{
    ShellSDLDetachKeyboard();
    for (SDL_Sensor* s : g_Sensors)
        SDL_SensorClose(s);
    g_Sensors.clear();
    for (SDL_GameController* c : g_Controllers)
        SDL_GameControllerClose(c);
    g_Controllers.clear();
    ShellGetSensorState().controllers.clear();
    if (g_ControllersOpen)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (g_SensorsOpen)
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
    g_ControllersOpen = g_SensorsOpen = g_SensorAccelerometer = false;
}

// Gives the engine's name for an SDL keycode, or "none". The result is never null and is a string
// literal, so callers may keep the pointer and must not free it. Codes below 128 index the table
// directly: 97 gives "a", while 37, the percent sign, has no entry and gives "none". The
// upper-case entries are empty because SDL identifies letter keys by their lower-case codes.
const char* ShellSDLKeyName(int keycode)
{
    // Printable keys are their own characters in both tables, where the engine names them.
    static const char* const kCharacters[128] = {
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "backspace", "tab", nullptr, nullptr,
        nullptr, "return", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, "escape", nullptr, nullptr, nullptr, nullptr, "space", "!", "\"", "#", "$", nullptr,
        "&", "'", "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";",
        "<", "=", ">", "?", "@", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, "[", "\\", "]", "^", "_", "`", "a", "b", "c", "d", "e", "f", "g",
        "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", nullptr,
        nullptr, nullptr, nullptr, "delete"};
    if (keycode >= 0 && keycode < 128)
        return kCharacters[keycode] ? kCharacters[keycode] : "none";
    static const char* const kFunctionKeys[] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8",
                                                "f9", "f10", "f11", "f12", "f13", "f14", "f15"};
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return kFunctionKeys[keycode - SDLK_F1];
    // F13 does not follow F12 in SDL's codes, so it needs a range of its own: F14 gives index 12 +
    // 1, which is "f14".
    if (keycode >= SDLK_F13 && keycode <= SDLK_F15)
        return kFunctionKeys[12 + keycode - SDLK_F13];
    static const char* const kKeypadDigits[] = {"[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[0]"};
    // SDL orders the keypad codes 1 to 9 and then 0, which is why zero ends the table.
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_0)
        return kKeypadDigits[keycode - SDLK_KP_1];
    switch (keycode)
    {
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_RIGHT: return "right";
    case SDLK_LEFT: return "left";
    case SDLK_INSERT: return "insert";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    case SDLK_PAGEUP: return "page up";
    case SDLK_PAGEDOWN: return "page down";
    case SDLK_KP_PERIOD: return "[.]";
    case SDLK_KP_DIVIDE: return "[/]";
    case SDLK_KP_MULTIPLY: return "[*]";
    case SDLK_KP_MINUS: return "[-]";
    case SDLK_KP_PLUS: return "[+]";
    case SDLK_KP_ENTER: return "enter";
    case SDLK_KP_EQUALS: return "equals";
    case SDLK_RETURN2: return "return";
    case SDLK_CLEAR: return "clear";
    case SDLK_PAUSE: return "pause";
    case SDLK_NUMLOCKCLEAR: return "numlock";
    case SDLK_CAPSLOCK: return "caps lock";
    case SDLK_SCROLLLOCK: return "scroll lock";
    case SDLK_RSHIFT: return "right shift";
    case SDLK_LSHIFT: return "left shift";
    case SDLK_RCTRL: return "right ctrl";
    case SDLK_LCTRL: return "left ctrl";
    case SDLK_RALT: return "right alt";
    case SDLK_LALT: return "left alt";
    // The desktop's logo keys are the engine's super keys.
    case SDLK_LGUI: return "left super";
    case SDLK_RGUI: return "right super";
    case SDLK_MODE: return "alt gr";
    case SDLK_HELP: return "help";
    case SDLK_PRINTSCREEN: return "print screen";
    case SDLK_SYSREQ: return "sys req";
    case SDLK_APPLICATION:
    case SDLK_MENU: return "menu";
    case SDLK_POWER: return "power";
    case SDLK_UNDO: return "undo";
    default: return "none";
    }
}

// The list is emptied before the releases are delivered, so a key-up that still arrives later
// finds no entry and is not delivered twice. The arrows have flags of their own; they are cleared,
// and the tilt is updated unless a real accelerometer supplies it.
void ShellSDLReleaseKeys()
{
    const std::vector<const char*> held = std::move(g_HeldKeys);
    g_HeldKeys.clear();
    for (const char* name : held)
        ShellDeliverKey(name, false);
    if (std::any_of(std::begin(g_Arrows), std::end(g_Arrows), [](bool b) { return b; }))
    {
        std::fill(std::begin(g_Arrows), std::end(g_Arrows), false);
        if (!g_SensorAccelerometer)
            ShellSetArrowKeyTilt(false, false, false, false);
    }
}

namespace
{
// The left button stands for the first touch; the mouse SDL makes of a touch is ignored, the finger itself arrives.
void HandleMouseEvent(const SDL_Event& event, ShellTouchSource& touches)
{
    if (event.type == SDL_MOUSEMOTION)
    {
        if (event.motion.which != SDL_TOUCH_MOUSEID && g_MouseDown)
            touches.Deliver(0, kShellTouchMoved, PixelMiddle(event.motion.x), PixelMiddle(event.motion.y), Now());
        return;
    }
    if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
        return;
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    // A release whose press was not taken would end a touch that never began.
    if (!down && !g_MouseDown)
        return;
    g_MouseDown = down;
    touches.Deliver(0, down ? kShellTouchBegan : kShellTouchEnded, PixelMiddle(event.button.x),
                    PixelMiddle(event.button.y), Now());
}

void HandleFingerEvent(const SDL_Event& event, ShellTouchSource& touches)
{
    const int slot = FingerSlot(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
    if (slot < 0)
        return;
    float w, h;
    ViewSize(w, h);
    const int phase = event.type == SDL_FINGERDOWN   ? kShellTouchBegan
                      : event.type == SDL_FINGERUP ? kShellTouchEnded
                                                   : kShellTouchMoved;
    // Positions run from 0 to 1 across the window: 0.25 on a view 320 wide gives 80.
    touches.Deliver(slot, phase, event.tfinger.x * w, event.tfinger.y * h, Now());
    if (event.type == SDL_FINGERUP)
        g_Fingers.erase(g_Fingers.begin() + (slot - 1));
}

void HandleKeyEvent(const SDL_Event& event)
{
    const bool down = event.type == SDL_KEYDOWN;
    if (down && event.key.repeat)
        return;
    // A press the keyboard control takes is not added to g_HeldKeys, so its release finds nothing
    // to let go and the game hears of neither.
    if (down && KeyboardKey(event.key))
        return;
    // While a keyboard control holds the focus the typing is its own, not the game's; a key
    // let go still reaches the game, so none stays held.
    const SDL_Keycode key = event.key.keysym.sym;
    const char* name = ShellSDLKeyName(key);
    // This compares pointers, not text. It works because a keycode gets the same literal from
    // ShellSDLKeyName each time; a name built elsewhere would not match.
    const auto held = std::find(g_HeldKeys.begin(), g_HeldKeys.end(), name);
    if (!down && held != g_HeldKeys.end())
    {
        g_HeldKeys.erase(held);
        ShellDeliverKey(name, false);
    }
    else if (down && !ShellKeyboardHasFocus() && held == g_HeldKeys.end())
    {
        g_HeldKeys.push_back(name);
        ShellDeliverKey(name, true);
    }
    // The numbers follow the order of g_Arrows; -1 marks a key with no part in the tilt.
    const int index = key == SDLK_LEFT ? 0 : key == SDLK_RIGHT ? 1 : key == SDLK_UP ? 2 : key == SDLK_DOWN ? 3 : -1;
    if (index < 0 || g_SensorAccelerometer)
        return;
    g_Arrows[index] = down;
    // The whole state is sent each time, so letting go of one arrow keeps the others in effect.
    ShellSetArrowKeyTilt(g_Arrows[0], g_Arrows[1], g_Arrows[2], g_Arrows[3]);
}

void HandleSensorUpdate(const SDL_Event& event)
{
    // The event names its sensor by instance id. A closed sensor has no handle any more, and a
    // late reading from it is dropped.
    SDL_Sensor* sensor = SDL_SensorFromInstanceID(event.sensor.which);
    if (!sensor)
        return;
    ShellSensorState& s = ShellGetSensorState();
    // SDL gives acceleration in metres per second squared, so dividing by standard gravity makes a
    // device at rest read about 1 in total. Rotation rates are in radians per second and are
    // copied unchanged.
    if (SDL_SensorGetType(sensor) == SDL_SENSOR_ACCEL)
        for (int i = 0; i < 3; ++i)
            s.acceleration[i] = event.sensor.data[i] / SDL_STANDARD_GRAVITY;
    else if (SDL_SensorGetType(sensor) == SDL_SENSOR_GYRO)
        for (int i = 0; i < 3; ++i)
            s.rotationRate[i] = event.sensor.data[i];
}

void HandleControllerAxis(const SDL_Event& event)
{
    ShellControllerState* c = ControllerFor(event.caxis.which);
    if (!c)
        return;
    // SDL's y axes point down; the shell's point up like the platform's thumbsticks.
    const float v = Axis(event.caxis.value);
    switch (event.caxis.axis)
    {
    case SDL_CONTROLLER_AXIS_LEFTX: c->leftX = v; break;
    // A stick pushed fully up arrives as -32768, is floored to -1 and is stored as 1.
    case SDL_CONTROLLER_AXIS_LEFTY: c->leftY = -v; break;
    case SDL_CONTROLLER_AXIS_RIGHTX: c->rightX = v; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: c->rightY = -v; break;
    // SDL reports triggers as axes, but they are kept among the buttons as a pressure from 0 to 1.
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: c->buttons[10] = v; break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: c->buttons[11] = v; break;
    default: break;
    }
}

void HandleControllerButton(const SDL_Event& event)
{
    ShellControllerState* c = ControllerFor(event.cbutton.which);
    if (!c)
        return;
    const float v = event.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f;
    int index = -1;
    switch (event.cbutton.button)
    {
    // A direction fills both a button entry and an axis: pressing down sets buttons[2] to 1 and
    // dpadY to -1.
    case SDL_CONTROLLER_BUTTON_DPAD_UP: index = 0; c->dpadY = v; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: index = 1; c->dpadX = v; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: index = 2; c->dpadY = -v; break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: index = 3; c->dpadX = -v; break;
    case SDL_CONTROLLER_BUTTON_A: index = 4; break;
    case SDL_CONTROLLER_BUTTON_B: index = 5; break;
    case SDL_CONTROLLER_BUTTON_Y: index = 6; break;
    case SDL_CONTROLLER_BUTTON_X: index = 7; break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: index = 8; break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: index = 9; break;
    case SDL_CONTROLLER_BUTTON_START:
        // Only the press counts; the release does not clear the flag here. The index stays -1, so
        // no button entry changes.
        if (v != 0.0f)
            c->pausePressed = true;
        break;
    default: break;
    }
    if (index >= 0)
        c->buttons[index] = v;
}
} // namespace

// The back end handles quit and window events itself and passes on the rest. Types without a case
// here are dropped.
void ShellSDLHandleInputEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP:
        HandleMouseEvent(event, ShellTouchSource::Shared());
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        HandleFingerEvent(event, ShellTouchSource::Shared());
        break;
    case SDL_TEXTINPUT:
        ShellKeyboardInsertText(event.text.text);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKeyEvent(event);
        break;
    case SDL_SENSORUPDATE:
        HandleSensorUpdate(event);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // SDL may also announce controllers that start-up has already opened, so the instance id
        // is looked up first to avoid a second entry. In this event "which" is a device index,
        // while in the removal below it is an instance id.
        if (!ControllerFor(SDL_JoystickGetDeviceInstanceID(event.cdevice.which)))
            OpenController(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
    {
        auto& list = ShellGetSensorState().controllers;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const ShellControllerState& c) { return c.id == event.cdevice.which; }),
                   list.end());
        break;
    }
    case SDL_CONTROLLERAXISMOTION:
        HandleControllerAxis(event);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        HandleControllerButton(event);
        break;
    default:
        break;
    }
}
