#include "Platform/Shell/ShellKeyboard.h"

#include "Platform/Shell/InputScript.h"
#include "Platform/Shell/KeyboardDelegate.h"

namespace
{
ShellKeyboardParams g_Params;
} // namespace

void ShellKeyboardSetParams(const ShellKeyboardParams& params, const char* text, const char* placeholder)
{
    g_Params = params;
    KeyboardParams p;
    p.text = text;
    p.placeholder = placeholder;
    p.keyboardType = params.keyboardType;
    // The platform's values: autocorrection 0 default, 1 off; appearance 0 default, 1 alert.
    p.autocorrectionType = params.autocorrection ? 0 : 1;
    p.keyboardAppearance = params.alert ? 1 : 0;
    p.multiline = params.multiline;
    p.secure = params.secure;
    KeyboardDelegate::Instance().SetKeyboardParams(p);
}

void ShellKeyboardShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Show();
}

void ShellKeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Hide();
}

void ShellKeyboardSetText(const char* utf8)
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->SetText(utf8 ? utf8 : "");
}

std::string ShellKeyboardGetText()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard ? keyboard->GetText() : std::string();
}

bool ShellKeyboardIsActive()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard && keyboard->Active();
}

bool ShellKeyboardIsDone()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard && keyboard->Done();
}

bool ShellKeyboardWasCanceled()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard && keyboard->Canceled();
}

void ShellKeyboardSetInputHidden(bool hidden)
{
    KeyboardRequestInputHidden(hidden);
}

bool ShellKeyboardIsInputHidden()
{
    return KeyboardInputHiddenRequest();
}

const ShellKeyboardParams& ShellKeyboardGetParams()
{
    return g_Params;
}

const std::string& ShellKeyboardGetPlaceholder()
{
    static const std::string s_None;
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    // A multi-line view shows no placeholder.
    return keyboard && !keyboard->Multiline() ? keyboard->textField->placeholder : s_None;
}

bool ShellKeyboardReplayScriptEvent(const InputScriptEvent& event)
{
    switch (event.kind)
    {
    case InputScriptEvent::kKeyboardText: ShellKeyboardTypeForTests(event.text.c_str()); return true;
    case InputScriptEvent::kKeyboardDone: ShellKeyboardFinishForTests(); return true;
    case InputScriptEvent::kKeyboardCancel: ShellKeyboardCancelForTests(); return true;
    default: return false;
    }
}

namespace
{
KeyboardDelegate* Focused()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard && keyboard->Active() && keyboard->inputView && keyboard->inputView->firstResponder ? keyboard
                                                                                                        : nullptr;
}
} // namespace

bool ShellKeyboardHasFocus()
{
    return Focused() != nullptr;
}

bool ShellKeyboardInsertText(const char* utf8)
{
    KeyboardDelegate* keyboard = Focused();
    if (!keyboard || !utf8)
        return false;
    std::string& text = keyboard->inputView->text;
    for (const char* c = utf8; *c; ++c)
        if (keyboard->Multiline() || (*c != '\n' && *c != '\r'))
            text += *c;
    return true;
}

bool ShellKeyboardDeleteBackward()
{
    KeyboardDelegate* keyboard = Focused();
    if (!keyboard)
        return false;
    std::string& text = keyboard->inputView->text;
    // Continuation bytes first, then the sequence's lead byte.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty())
        text.pop_back();
    return true;
}

bool ShellKeyboardReturnKey(bool done)
{
    KeyboardDelegate* keyboard = Focused();
    if (!keyboard)
        return false;
    if (keyboard->Multiline() && !done)
        keyboard->inputView->text += '\n';
    else if (keyboard->Multiline())
        keyboard->TextInputDone();
    else
        keyboard->TextFieldShouldReturn();
    return true;
}

bool ShellKeyboardCancelKey()
{
    KeyboardDelegate* keyboard = Focused();
    if (!keyboard)
        return false;
    keyboard->TextInputCancel();
    return true;
}

void ShellKeyboardTypeForTests(const char* utf8)
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard && keyboard->Active() && keyboard->inputView && utf8)
        keyboard->inputView->text += utf8;
}

void ShellKeyboardFinishForTests()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard && keyboard->Active())
        keyboard->TextInputDone();
}

void ShellKeyboardCancelForTests()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard && keyboard->Active())
        keyboard->TextInputCancel();
}

void ShellKeyboardResetForTests()
{
    KeyboardDelegate::DestroyForTests();
    g_Params = ShellKeyboardParams();
}
