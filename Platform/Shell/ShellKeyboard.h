// The shell's one system keyboard controller: configured with its parameters, shown and hidden,
// holding the input text and whether the user finished or cancelled. Without a screen keyboard
// on this platform, input arrives through the test hooks (type, finish, cancel).
#pragma once

#include <string>

struct ShellKeyboardParams
{
    int keyboardType = 0;
    bool autocorrection = true;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// Hides an active keyboard, takes the parameters, text and placeholder, clears done and
// cancelled and shows the keyboard.
void ShellKeyboardSetParams(const ShellKeyboardParams& params, const char* text, const char* placeholder);
void ShellKeyboardShow();
void ShellKeyboardHide();
void ShellKeyboardSetText(const char* utf8);
// The current input text (UTF-8); empty when no keyboard was ever configured.
std::string ShellKeyboardGetText();
bool ShellKeyboardIsActive();
bool ShellKeyboardIsDone();
bool ShellKeyboardWasCanceled();
void ShellKeyboardSetInputHidden(bool hidden);
bool ShellKeyboardIsInputHidden();
const ShellKeyboardParams& ShellKeyboardGetParams();
const std::string& ShellKeyboardGetPlaceholder();

// A hardware keyboard typing into the control that holds the focus (the SDL back end's text
// input); each answers false, doing nothing, while no keyboard control holds it.
bool ShellKeyboardHasFocus();
// UTF-8 text at the end; a one-line field takes no line breaks.
bool ShellKeyboardInsertText(const char* utf8);
// Removes the last character (a whole UTF-8 sequence).
bool ShellKeyboardDeleteBackward();
// Return: the one-line field's Return (done); in the multi-line view a line break, or the Done
// button when done is set.
bool ShellKeyboardReturnKey(bool done);
// Escape: the Cancel button.
bool ShellKeyboardCancelKey();

// Test hooks standing in for the user: typing appends to the text of an active keyboard;
// finishing and cancelling hide it with done (or cancelled) set.
// Carries out an input script's keyboard event (text, done, cancel) on the open keyboard; false for
// any other kind of event.
struct InputScriptEvent;
bool ShellKeyboardReplayScriptEvent(const InputScriptEvent& event);
void ShellKeyboardTypeForTests(const char* utf8);
void ShellKeyboardFinishForTests();
void ShellKeyboardCancelForTests();
// Back to no keyboard at all.
void ShellKeyboardResetForTests();
