#include "Platform/Shell/ShellKeyboard.h"

namespace
{
struct KeyboardState
{
    bool exists = false;
    bool active = false;
    bool done = false;
    bool canceled = false;
    bool inputHidden = false;
    ShellKeyboardParams params;
    std::string text;
    std::string placeholder;
};

KeyboardState& Keyboard()
{
    static KeyboardState s_Keyboard;
    return s_Keyboard;
}
} // namespace

void ShellKeyboardSetParams(const ShellKeyboardParams& params, const char* text, const char* placeholder)
{
    KeyboardState& k = Keyboard();
    if (k.active)
        ShellKeyboardHide();
    k.exists = true;
    k.params = params;
    k.text = text ? text : "";
    // A multi-line view shows no placeholder.
    k.placeholder = params.multiline || !placeholder ? "" : placeholder;
    k.done = k.canceled = false;
    k.active = true;
}

void ShellKeyboardShow()
{
    KeyboardState& k = Keyboard();
    if (k.exists)
        k.active = true;
}

void ShellKeyboardHide()
{
    Keyboard().active = false;
}

void ShellKeyboardSetText(const char* utf8)
{
    KeyboardState& k = Keyboard();
    if (k.exists)
        k.text = utf8 ? utf8 : "";
}

std::string ShellKeyboardGetText()
{
    return Keyboard().text;
}

bool ShellKeyboardIsActive()
{
    return Keyboard().exists && Keyboard().active;
}

bool ShellKeyboardIsDone()
{
    return Keyboard().exists && Keyboard().done;
}

bool ShellKeyboardWasCanceled()
{
    return Keyboard().exists && Keyboard().canceled;
}

void ShellKeyboardSetInputHidden(bool hidden)
{
    Keyboard().inputHidden = hidden;
}

bool ShellKeyboardIsInputHidden()
{
    return Keyboard().inputHidden;
}

const ShellKeyboardParams& ShellKeyboardGetParams()
{
    return Keyboard().params;
}

const std::string& ShellKeyboardGetPlaceholder()
{
    return Keyboard().placeholder;
}

void ShellKeyboardTypeForTests(const char* utf8)
{
    KeyboardState& k = Keyboard();
    if (k.active && utf8)
        k.text += utf8;
}

void ShellKeyboardFinishForTests()
{
    KeyboardState& k = Keyboard();
    if (!k.active)
        return;
    k.active = false;
    k.done = true;
}

void ShellKeyboardCancelForTests()
{
    KeyboardState& k = Keyboard();
    if (!k.active)
        return;
    k.active = false;
    k.done = true;
    k.canceled = true;
}

void ShellKeyboardResetForTests()
{
    Keyboard() = KeyboardState();
}
