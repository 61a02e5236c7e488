// KeyboardDelegate: the one on-screen keyboard of the process and the controls it places above
// the keyboard: a one-line text field in a toolbar with Done and Cancel, or a multi-line text
// view. It follows the system keyboard's frame notifications, hides the controls while the
// interface rotates and keeps the active, done and cancelled states the engine reads through the
// ShellKeyboard functions. The system keyboard of this platform is a stand-in that posts those
// notifications when a control takes or gives up the focus. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellViews.h"

// A text input control: its text and the input traits the keyboard is opened with.
class ShellTextControl : public ShellView
{
public:
    explicit ShellTextControl(const ShellRect& frame) : ShellView(frame) {}
    std::string text;
    std::string placeholder;
    int keyboardType = 0;
    int autocorrectionType = 0;
    int keyboardAppearance = 0;
    // 0 default, 9 done.
    int returnKeyType = 0;
    bool secure = false;
    bool firstResponder = false;
};

struct KeyboardParams
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int keyboardType = 0;
    int autocorrectionType = 0;
    int keyboardAppearance = 0;
    bool multiline = false;
    bool secure = false;
};

// The system keyboard's notifications; the user information holds the end frame as "x", "y",
// "width" and "height" in window points.
extern const char kShellKeyboardDidShowNotification[];
extern const char kShellKeyboardWillHideNotification[];
extern const char kShellKeyboardDidChangeFrameNotification[];

class KeyboardDelegate
{
public:
    static void Initialize();
    static KeyboardDelegate& Instance();
    // Null until created.
    static KeyboardDelegate* Existing();
    static void StartReorientation();
    static void FinishReorientation();
    static void DestroyForTests();

    ~KeyboardDelegate();

    void SetKeyboardParams(const KeyboardParams& params);
    void Show();
    void Hide();
    void ShowUI();
    void HideUI();
    void SystemHideKeyboard();
    void UpdateInputHidden();
    void PositionInput(const ShellRect& keyboard, float x, float y);
    ShellRect QueryArea() const;
    std::string GetText() const;
    void SetText(const std::string& text);
    void ShouldHideInput(bool hide);

    bool Active() const { return m_Active; }
    bool Done() const { return m_Done; }
    bool Canceled() const { return m_Canceled; }
    bool Multiline() const { return m_Multiline; }
    bool InputHidden() const { return m_InputHidden; }

    // The user: Return in the text field, the Done and Cancel buttons.
    bool TextFieldShouldReturn();
    void TextInputDone();
    void TextInputCancel();

    // The view the controls go into (the main view); without one they stay unattached.
    static void SetHostView(ShellView* view);

    std::shared_ptr<ShellTextControl> textView;
    std::shared_ptr<ShellTextControl> textField;
    std::shared_ptr<ShellView> toolbar;
    ShellTextControl* inputView = nullptr;
    ShellView* editView = nullptr;
    std::shared_ptr<ShellView> editViewHandle;

private:
    KeyboardDelegate();
    void KeyboardDidShow(const ShellNotification& notification);
    void KeyboardWillHide(const ShellNotification& notification);
    void KeyboardDidChangeFrame(const ShellNotification& notification);

    ShellRect m_Area;
    std::string m_InitialText;
    int m_KeyboardType = 0;
    bool m_Multiline = false, m_InputHidden = false, m_Active = false, m_Done = false, m_Canceled = false,
         m_Rotating = false;
};

// The stored hide-input request (applied on the next placement, or at once when active).
void KeyboardRequestInputHidden(bool hidden);
bool KeyboardInputHiddenRequest();

// The stand-in system keyboard's height in points.
constexpr float kShellSystemKeyboardHeight = 216.0f;
