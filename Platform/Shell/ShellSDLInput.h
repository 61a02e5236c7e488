// The SDL back end's input: touches from SDL's touch events and from the mouse (one finger),
// the accelerometer and gyroscope from SDL sensors, game controllers, every key to the engine's
// key input by its engine name (ShellKeys.h), and the arrow keys also as a tilt where there is no
// sensor; typed text, Backspace, Return and Escape go to the on-screen keyboard while it holds the
// focus, and no other key goes down for the game then.
#pragma once

union SDL_Event;

// Opens the sensor and controller subsystems (what is missing is skipped).
void ShellSDLInitInput();
void ShellSDLShutdownInput();
// Follows the on-screen keyboard: SDL's text input runs while a keyboard control holds the focus.
void ShellSDLAttachKeyboard();
void ShellSDLDetachKeyboard();
// Events the window does not handle itself.
void ShellSDLHandleInputEvent(const SDL_Event& event);
// The engine's name of an SDL key code; "none" for a key the engine has no name for.
const char* ShellSDLKeyName(int keycode);
// Lets every held key go (the window lost the focus, and will not hear their release).
void ShellSDLReleaseKeys();
