/*
 * Configures the shell's keyboard at once but defers showing a new one: the constructor sets a
 * shared flag, which ShowPendingKeyboard clears before showing. Several requests before one frame
 * therefore give a single show, while SetActive acts immediately.
 */
#include "Runtime/IMGUI/TouchScreenKeyboard.h"

TouchScreenKeyboard::TouchScreenKeyboard(const ShellKeyboardParams& params, const std::string& text,
                                         const std::string& placeholder)
    : m_Params(params), m_Placeholder(placeholder)
{
    ShellKeyboardSetParams(params, text.c_str(), placeholder.c_str());
    RequestKeyboardShow();
}

namespace
{
bool g_ShowPending = false;
}

void RequestKeyboardShow()
{
    g_ShowPending = true;
}

void ShowPendingKeyboard()
{
    if (!g_ShowPending)
        return;
    g_ShowPending = false;
    ShellKeyboardShow();
}

void HideTouchScreenKeyboard()
{
    ShellKeyboardHide();
}

void TouchScreenKeyboard::SetActive(bool active)
{
    if (active)
        ShellKeyboardShow();
    else
        ShellKeyboardHide();
}
