// The native twin of a script TouchScreenKeyboard: the parameters it opened the shell's single
// system keyboard with. Every script keyboard shares that one keyboard's text and state.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Shell/ShellKeyboard.h"

class TouchScreenKeyboard
{
public:
    // Configures (and shows) the system keyboard.
    TouchScreenKeyboard(const ShellKeyboardParams& params, const std::string& text, const std::string& placeholder);

    std::string GetText() const { return ShellKeyboardGetText(); }
    void SetText(const std::string& text) { ShellKeyboardSetText(text.c_str()); }
    bool IsActive() const { return ShellKeyboardIsActive(); }
    void SetActive(bool active);
    bool IsDone() const { return ShellKeyboardIsDone(); }
    bool WasCanceled() const { return ShellKeyboardWasCanceled(); }

    const ShellKeyboardParams& GetParams() const { return m_Params; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }

private:
    ShellKeyboardParams m_Params;
    std::string m_Placeholder;
};

// A keyboard made by a script shows on the next frame: the request waits for ShowPendingKeyboard,
// which runs before every frame. HideTouchScreenKeyboard closes it (a level load does).
void RequestKeyboardShow();
void ShowPendingKeyboard();
void HideTouchScreenKeyboard();

// The script-side arguments record of the constructor call: five unsigned 32-bit values.
struct TouchScreenKeyboardConstructorArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
