#include "Runtime/IMGUI/TouchScreenKeyboard.h"

TouchScreenKeyboard::TouchScreenKeyboard(const ShellKeyboardParams& params, const std::string& text,
                                         const std::string& placeholder)
    : m_Params(params), m_Placeholder(placeholder)
{
    ShellKeyboardSetParams(params, text.c_str(), placeholder.c_str());
}

void TouchScreenKeyboard::SetActive(bool active)
{
    if (active)
        ShellKeyboardShow();
    else
        ShellKeyboardHide();
}
