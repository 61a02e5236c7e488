/*
 * Opens, places and closes a text input by way of notifications. SetKeyboardParams picks and fills
 * a control and has to come first; showing then attaches it hidden and gives it the focus. The
 * focus change posts the keyboard's frame, and the instance's own observers take that frame, place
 * the control and reveal it. Closing gives up the focus, which posts the notifications that clear
 * the area and the active state. The host view and the hide-input request are kept outside the
 * instance, so they can be set before it is created.
 */
#include "Platform/Shell/KeyboardDelegate.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Platform/Shell/ShellDevice.h"

// The extern declarations in the header give these arrays external linkage; a const array defined
// without them would be private to this file.
const char kShellKeyboardDidShowNotification[] = "UIKeyboardDidShowNotification";
const char kShellKeyboardWillHideNotification[] = "UIKeyboardWillHideNotification";
const char kShellKeyboardDidChangeFrameNotification[] = "UIKeyboardDidChangeFrameNotification";

namespace
{
// Never destroyed at exit: the notification centre it observes may be gone by then.
KeyboardDelegate* g_Instance = nullptr;
// Not owned: whoever sets it has to clear or replace it before the view is destroyed.
ShellView* g_Host = nullptr;
// The wanted state and whether UpdateInputHidden has yet to take it over. A pair is needed because
// a request may come while no input is open.
bool g_HideInputRequest = false;
bool g_HideInputUnapplied = false;
// The status bar of this platform is not drawn over the game.
constexpr float kStatusBarHeight = 0.0f;

// The origin is zero because the controls are placed in the host's own coordinates, wherever the
// host itself lies.
ShellRect HostBounds()
{
    if (g_Host)
        return ShellRect{0, 0, g_Host->frame.width, g_Host->frame.height};
    const ShellRect screen = ShellScreen::Main().bounds;
    return ShellRect{0, 0, screen.width, screen.height};
}

ShellDictionary FrameInfo(const ShellRect& r)
{
    return {{"x", std::to_string(r.x)}, {"y", std::to_string(r.y)}, {"width", std::to_string(r.width)},
            {"height", std::to_string(r.height)}};
}

// Returns false at the first missing key, with the fields before it already written, so callers
// must drop the rectangle then. Text that is not a number reads as 0.
bool ReadFrame(const ShellDictionary& info, ShellRect& r)
{
    const char* const keys[] = {"x", "y", "width", "height"};
    float* fields[] = {&r.x, &r.y, &r.width, &r.height};
    for (int i = 0; i < 4; ++i)
    {
        const auto found = info.find(keys[i]);
        if (found == info.end())
            return false;
        *fields[i] = std::strtof(found->second.c_str(), nullptr);
    }
    return true;
}

// The stand-in system keyboard: it comes up under a control that takes the focus and goes when
// the control gives it up.
void SystemKeyboardFocus(ShellTextControl* control, bool focus)
{
    // A control already in the wanted state posts nothing, so giving up the focus twice sends one
    // set of hiding notifications.
    if (!control || control->firstResponder == focus)
        return;
    // Set before posting, because the handlers work out the active state from this flag.
    control->firstResponder = focus;
    const ShellRect bounds = HostBounds();
    ShellNotificationCenter& center = ShellNotificationCenter::Default();
    if (focus)
    {
        // In a host 320 by 480 the top edge is at 480 - 216 = 264.
        const ShellRect frame{0, bounds.height - kShellSystemKeyboardHeight, bounds.width, kShellSystemKeyboardHeight};
        center.Post(kShellKeyboardDidChangeFrameNotification, nullptr, FrameInfo(frame));
        center.Post(kShellKeyboardDidShowNotification, nullptr, FrameInfo(frame));
    }
    else
    {
        center.Post(kShellKeyboardWillHideNotification, nullptr, FrameInfo(ShellRect()));
        // The frame's top is at the host's bottom edge, which KeyboardDidChangeFrame reads as the
        // keyboard being gone.
        center.Post(kShellKeyboardDidChangeFrameNotification, nullptr,
                    FrameInfo(ShellRect{0, bounds.height, bounds.width, kShellSystemKeyboardHeight}));
    }
}
} // namespace

void KeyboardRequestInputHidden(bool hidden)
{
    g_HideInputRequest = hidden;
    g_HideInputUnapplied = true;
    // Both flags are set by now, since UpdateInputHidden reads them. With no active input the
    // request waits for the next placement.
    if (g_Instance && g_Instance->Active())
        g_Instance->UpdateInputHidden();
}

bool KeyboardInputHiddenRequest()
{
    return g_HideInputRequest;
}

void KeyboardDelegate::SetHostView(ShellView* view)
{
    // A control already attached stays in its old host until the next ShowUI moves it.
    g_Host = view;
}

void KeyboardDelegate::Initialize()
{
    // A second creation keeps the existing instance.
    Instance();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (!g_Instance)
        g_Instance = new KeyboardDelegate();
    return *g_Instance;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return g_Instance;
}

// Drops a pending hide request too, but leaves the host view set.
void KeyboardDelegate::DestroyForTests()
{
    delete g_Instance;
    g_Instance = nullptr;
    g_HideInputRequest = g_HideInputUnapplied = false;
}

KeyboardDelegate::KeyboardDelegate()
{
    textView = std::make_shared<ShellTextControl>(ShellRect{0, 480, 480, 30});
    textView->hidden = true;
    textField = std::make_shared<ShellTextControl>(ShellRect{0, 0, 120, 30});
    toolbar = std::make_shared<ShellView>(ShellRect{0, 160, 320, 64});
    toolbar->hidden = true;
    // The field lives inside the toolbar, so attaching or removing the toolbar takes the field
    // with it.
    toolbar->AddSubview(textField);
    ShellNotificationCenter& center = ShellNotificationCenter::Default();
    center.AddObserver(this, kShellKeyboardDidShowNotification,
                       [this](const ShellNotification& n) { KeyboardDidShow(n); });
    center.AddObserver(this, kShellKeyboardWillHideNotification,
                       [this](const ShellNotification& n) { KeyboardWillHide(n); });
    center.AddObserver(this, kShellKeyboardDidChangeFrameNotification,
                       [this](const ShellNotification& n) { KeyboardDidChangeFrame(n); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // The observers hold a plain pointer to this object and must be gone before it is.
    ShellNotificationCenter::Default().RemoveObserver(this);
    if (editViewHandle)
        editViewHandle->RemoveFromSuperview();
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& p)
{
    // An input still open is ended first, so its control leaves the host before another may be
    // chosen. The done state this sets is cleared below.
    if (m_Active)
        Hide();
    // Kept apart from the control's text so that a cancelled input can answer it. Null counts as
    // empty.
    m_InitialText = p.text ? p.text : "";
    m_Multiline = p.multiline;
    m_KeyboardType = p.keyboardType;
    ShellTextControl& control = m_Multiline ? *textView : *textField;
    if (!m_Multiline)
        control.placeholder = p.placeholder ? p.placeholder : "";
    control.text = m_InitialText;
    control.keyboardType = p.keyboardType;
    control.autocorrectionType = p.autocorrectionType;
    control.secure = p.secure;
    control.keyboardAppearance = p.keyboardAppearance;
    inputView = m_Multiline ? textView.get() : textField.get();
    // The edit view is what gets attached and placed, the input view is what takes the focus. They
    // are the same object for multi-line input; otherwise the toolbar holds the field.
    editViewHandle = m_Multiline ? std::shared_ptr<ShellView>(textView) : toolbar;
    editView = editViewHandle.get();
    // Has to follow the keyboard type set above, which decides whether the request is honoured.
    ShouldHideInput(g_HideInputRequest);
    m_Done = m_Canceled = false;
    m_Active = true;
}

void KeyboardDelegate::Show()
{
    ShowUI();
}

void KeyboardDelegate::ShowUI()
{
    if (!editView)
        return;
    // Hidden until the keyboard's frame is known.
    editView->hidden = true;
    if (g_Host && editView->GetSuperview() != g_Host)
        g_Host->AddSubview(editViewHandle);
    // The focus is given even without a host, so the notifications and states work while the
    // control is unattached.
    SystemKeyboardFocus(inputView, true);
}

void KeyboardDelegate::Hide()
{
    HideUI();
    // Set for a cancelled input as well; Canceled tells the two apart.
    m_Done = true;
}

void KeyboardDelegate::HideUI()
{
    if (!editView)
        return;
    // A keyboard never shown sends no hiding notification: the input ends here.
    const bool hadFocus = inputView && inputView->firstResponder;
    SystemKeyboardFocus(inputView, false);
    if (!hadFocus)
        SystemHideKeyboard();
    editView->RemoveFromSuperview();
    editView->hidden = true;
}

void KeyboardDelegate::SystemHideKeyboard()
{
    // Active follows the focus: a keyboard that only moved away leaves the input active, one whose
    // control gave up the focus ends it.
    m_Active = inputView && inputView->firstResponder;
    if (editView)
        editView->hidden = true;
    m_Area = ShellRect();
}

void KeyboardDelegate::KeyboardDidShow(const ShellNotification& notification)
{
    ShellRect frame;
    if (!inputView || !ReadFrame(notification.userInfo, frame))
        return;
    PositionInput(frame, frame.x, frame.y);
    m_Active = true;
}

void KeyboardDelegate::KeyboardWillHide(const ShellNotification&)
{
    SystemHideKeyboard();
}

void KeyboardDelegate::KeyboardDidChangeFrame(const ShellNotification& notification)
{
    ShellRect frame;
    if (!ReadFrame(notification.userInfo, frame))
        return;
    m_Active = true;
    // With a host 480 high, a top of 480 means hidden and 264 means shown. The check comes after
    // m_Active is set, so SystemHideKeyboard has the last word on it.
    if (frame.y >= HostBounds().height)
        SystemHideKeyboard();
    else if (editView)
        PositionInput(frame, frame.x, frame.y);
}

void KeyboardDelegate::PositionInput(const ShellRect& r, float x, float y)
{
    if (!editView)
        return;
    if (m_Multiline)
        editView->frame = ShellRect{0, y - 48, r.width, ShellGetScreenDPI() > 300.0f ? 75.0f : 100.0f};
    else
    {
        const float statusBar = float(int(kStatusBarHeight));
        // For a keyboard top of 264 the toolbar covers 216 to 264 and so ends where the keyboard
        // begins. At a width of 320 the field gets 320 - 54 - 100 = 166.
        editView->frame = ShellRect{0, y - 48 - statusBar, r.width, 48};
        inputView->frame.width = r.width - 54 - 100;
    }
    m_Area = ShellRect{x, y, r.width, r.height};
    // This is what reveals the control that ShowUI hid, unless the input line is to stay hidden.
    UpdateInputHidden();
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    // Pads and pickers without a Return key keep the line that shows what was typed.
    const int t = m_KeyboardType;
    // Type 4, for example, gives false even when hiding was asked for. Only the flag changes here;
    // UpdateInputHidden carries it over to the views.
    m_InputHidden = hide && (t == 0 || t == 1 || t == 2 || t == 3 || t == 7);
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (g_HideInputUnapplied)
    {
        ShouldHideInput(g_HideInputRequest);
        g_HideInputUnapplied = false;
    }
    // Hiding the toolbar takes its Done button away too, so the Return key becomes the done key.
    textField->returnKeyType = m_InputHidden ? 9 : 0;
    if (editView)
        editView->hidden = m_InputHidden;
    if (inputView)
        inputView->hidden = m_InputHidden;
}

// The smallest rectangle around keyboard and control: a keyboard at 264, 216 high, and a toolbar
// at 216, 48 high, give 216 to 480, a height of 264. With the control hidden it is the keyboard
// alone, or empty once that has gone.
ShellRect KeyboardDelegate::QueryArea() const
{
    if (!editView || editView->hidden)
        return m_Area;
    const ShellRect& e = editView->frame;
    const float left = std::min(m_Area.x, e.x), top = std::min(m_Area.y, e.y);
    const float right = std::max(m_Area.x + m_Area.width, e.x + e.width);
    const float bottom = std::max(m_Area.y + m_Area.height, e.y + e.height);
    return ShellRect{left, top, right - left, bottom - top};
}

std::string KeyboardDelegate::GetText() const
{
    if (m_Canceled)
        return m_InitialText;
    return m_Multiline ? textView->text : textField->text;
}

void KeyboardDelegate::SetText(const std::string& text)
{
    (m_Multiline ? textView : textField)->text = text;
}

bool KeyboardDelegate::TextFieldShouldReturn()
{
    Hide();
    return true;
}

void KeyboardDelegate::TextInputDone()
{
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    // Set before hiding, so the handlers that run on the way already see a cancelled input. It
    // stays set until the next SetKeyboardParams.
    m_Canceled = true;
    Hide();
}

void KeyboardDelegate::StartReorientation()
{
    if (g_Instance && g_Instance->Active())
    {
        // HideUI and not Hide, since turning the device must not mark the input as done. It does
        // end the active state, so m_Rotating remembers that there is something to bring back.
        g_Instance->HideUI();
        g_Instance->m_Rotating = true;
    }
}

void KeyboardDelegate::FinishReorientation()
{
    if (g_Instance && g_Instance->m_Rotating)
    {
        // Taking the focus again posts a frame worked out from the host's present size, which
        // places the controls for the new orientation. Without a matching start nothing is shown.
        g_Instance->ShowUI();
        g_Instance->m_Rotating = false;
    }
}
