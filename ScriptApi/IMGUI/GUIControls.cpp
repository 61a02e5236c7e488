// Script API: GUI, the immediate-mode controls (label, box, buttons, toggle, text fields over the
// touch-screen keyboard, sliders, scrollbars, scroll views, modal windows and textures), and the
// slider handler that runs one event of a slider or of a scrollbar's trough and thumb.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedEngineClasses.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Graphics/Graphics.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/IMGUI/IMGUIText.h"
#include "ScriptApi/Material/Material.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
using System::Collections::Generic::List;

// Runs each GUI control as a function of the current event: a control takes an id, looks at the
// event type, and then draws, reacts or does nothing. Labels, buttons, toggles and modal windows
// go to the engine, while text fields, scrollbars, scroll views and sliders are worked out here.
// What must outlast one call lives in state objects looked up by control id or in GUI statics,
// such as the repeat deadline shared by arrow buttons and slider troughs. Ids depend on the order
// of requests, so a control must ask for the same ids in each event. BeginScrollView and
// EndScrollView must be paired.
ManagedInternalCall<void (*)(Color*)> s_GetColor("VeltoEngine.GUI::INTERNAL_get_color");
ManagedInternalCall<void (*)(const Color*)> s_SetColor("VeltoEngine.GUI::INTERNAL_set_color");
ManagedInternalCall<void (*)(int32_t)> s_SetChanged("VeltoEngine.GUI::set_changed(System.Boolean)");
ManagedInternalCall<void (*)(int32_t)> s_SetEnabled("VeltoEngine.GUI::set_enabled(System.Boolean)");
// The rectangle goes by address and the style as the native pointer in GUIStyle::m_Ptr, not as the
// managed object.
ManagedInternalCall<void (*)(const Rect*, GUIContent*, void*)> s_DoLabel("VeltoEngine.GUI::INTERNAL_CALL_DoLabel");
ManagedInternalCall<int32_t (*)(const Rect*, GUIContent*, void*)> s_DoButton("VeltoEngine.GUI::INTERNAL_CALL_DoButton");
ManagedInternalCall<int32_t (*)(const Rect*, int32_t, int32_t, GUIContent*, void*)> s_DoToggle(
    "VeltoEngine.GUI::INTERNAL_CALL_DoToggle");
// Unlike the label, button and toggle calls, this one takes the managed style and skin objects,
// and returns the window rectangle.
ManagedInternalCall<Rect (*)(int32_t, const Rect*, GUI::WindowFunction*, GUIContent*, GUIStyle*, GUISkin*)>
    s_DoModalWindow("VeltoEngine.GUI::INTERNAL_CALL_DoModalWindow");
ManagedInternalCall<Object* (*)()> s_GetBlendMaterial("VeltoEngine.GUI::get_blendMaterial()");
ManagedInternalCall<Object* (*)()> s_GetBlitMaterial("VeltoEngine.GUI::get_blitMaterial()");
ManagedInternalCall<int32_t (*)()> s_GetUsePageScrollbars("VeltoEngine.GUI::get_usePageScrollbars()");

// The lower bound wins when the bounds cross.
float ClampLowFirst(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// Ticks are units of 100 nanoseconds, so dividing by 10000 gives milliseconds: 2,500,000 ticks are
// 250 ms.
int64_t LocalClockMilliseconds() { return System::DateTime::get_Now().get_Ticks() / 10000; }
// Time is read through this pointer so that tests can supply their own clock for the repeat
// delays.
int64_t (*g_Clock)() = &LocalClockMilliseconds;

int32_t HintOf(const char* word)
{
    // Widens each char to one UTF-16 unit before hashing, so the hash covers two bytes per
    // character: a 3-letter word hashes 6 bytes. This suits ASCII words.
    const std::u16string units(word, word + strlen(word));
    return int32_t(ManagedHashBytes(units.data(), units.size() * sizeof(char16_t)));
}

void EnsureStatics()
{
    // The list doubles as the "already done" flag and is therefore assigned last. Controls call
    // this function themselves, so the hints are ready even if the managed static constructor has
    // not run; repeated calls return at once.
    if (GUI::scrollViewStates)
        return;
    GUI::boxHint = HintOf(GUINames::kBoxHint);
    GUI::repeatButtonHint = HintOf(GUINames::kRepeatButtonHint);
    GUI::toggleHint = HintOf(GUINames::kToggleHint);
    GUI::sliderHint = HintOf(GUINames::kSliderHint);
    GUI::scrollViewHint = HintOf(GUINames::kScrollViewHint);
    GUI::scrollViewStates = ManagedNew<List<Ref<ScrollViewState>>>();
}

Ref<ManagedString> Concat(Ref<ManagedString> a, const char* b)
{
    return GUIText((GUITextToCpp(a) + b).c_str());
}

Ref<ManagedString> Cut(Ref<ManagedString> text, int32_t maxLength)
{
    // A negative maxLength means no limit, and a null or short enough text is returned as the same
    // object. The length counts UTF-16 units: "hello" cut to 3 gives "hel".
    if (!text || maxLength < 0 || text->m_Length <= maxLength)
        return text;
    return ManagedStringNewUTF16(reinterpret_cast<const char16_t*>(text->Chars()), maxLength);
}
} // namespace

void GUI::StaticConstructor() { EnsureStatics(); }
int64_t GUI::NowMilliseconds() { return g_Clock(); }
// A null argument puts the local clock back.
void GUI::SetClockForTests(int64_t (*clock)()) { g_Clock = clock ? clock : &LocalClockMilliseconds; }

Ref<GUISkin> GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    return s_Skin;
}

void GUI::set_skin(Ref<GUISkin> value)
{
    GUIUtility::CheckOnGUI();
    DoSetSkin(value);
}

// Falls back to the default skin when the new one fails the engine's truth test, so s_Skin is
// never set from a missing skin. It does not call CheckOnGUI; set_skin does that before coming
// here.
void GUI::DoSetSkin(Ref<GUISkin> newSkin)
{
    if (!Object::op_Implicit(Ref<Object>(newSkin)))
        newSkin = GUIUtility::GetDefaultSkin();
    s_Skin = newSkin;
    newSkin->MakeCurrent();
}

Color GUI::get_color()
{
    // The engine writes the colour through the pointer, so a local is passed and then returned.
    Color c(0, 0, 0, 0);
    s_GetColor(&c);
    return c;
}
void GUI::set_color(Color value) { s_SetColor(&value); }
void GUI::set_changed(bool value) { s_SetChanged(value); }
void GUI::set_enabled(bool value) { s_SetEnabled(value); }
void GUI::set_matrix(Matrix4x4 value) { GUIClip::SetMatrix(value); }
Ref<Object> GUI::get_blendMaterial() { return s_GetBlendMaterial(); }
Ref<Object> GUI::get_blitMaterial() { return s_GetBlitMaterial(); }
bool GUI::get_usePageScrollbars() { return s_GetUsePageScrollbars() != 0; }

void GUI::Label(Rect position, Ref<ManagedString> text) { Label(position, GUIContent::Temp(text), get_skin()->get_label()); }
void GUI::Label(Rect position, Ref<ManagedString> text, Ref<GUIStyle> style)
{
    Label(position, GUIContent::Temp(text), style);
}
// Reads style->m_Ptr without a test, so the style must not be null. The Button and Toggle
// overloads that take a style have the same precondition.
void GUI::Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style) { DoLabel(position, content, style->m_Ptr); }
void GUI::DoLabel(Rect position, Ref<GUIContent> content, void* style) { s_DoLabel(&position, content.Get(), style); }

void GUI::Box(Rect position, Ref<ManagedString> text) { Box(position, GUIContent::Temp(text), get_skin()->get_box()); }
void GUI::Box(Rect position, Ref<ManagedString> text, Ref<GUIStyle> style)
{
    Box(position, GUIContent::Temp(text), style);
}
void GUI::Box(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    EnsureStatics();
    // The id is requested before the event type is looked at. If it were taken only on Repaint,
    // the controls that follow would get different ids in different events.
    const int32_t id = GUIUtility::GetControlID(boxHint, 2);
    if (Event::get_current()->get_type() == int32_t(EventType::Repaint))
        style->Draw(position, content, id, false);
}

bool GUI::Button(Rect position, Ref<ManagedString> text)
{
    return Button(position, GUIContent::Temp(text), get_skin()->get_button());
}
bool GUI::Button(Rect position, Ref<GUIContent> content) { return Button(position, content, get_skin()->get_button()); }
bool GUI::Button(Rect position, Ref<ManagedString> text, Ref<GUIStyle> style)
{
    return Button(position, GUIContent::Temp(text), style);
}
bool GUI::Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    return DoButton(position, content, style->m_Ptr);
}
bool GUI::DoButton(Rect position, Ref<GUIContent> content, void* style)
{
    return s_DoButton(&position, content.Get(), style) != 0;
}

// Reports true on each repaint while the button is held with the mouse over it, and once more on a
// release inside it. The press itself returns false. ScrollArrowButton adds the delay between
// steps.
bool GUI::DoRepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, int32_t focusType)
{
    GUIUtility::CheckOnGUI();
    EnsureStatics();
    const int32_t id = GUIUtility::GetControlID(repeatButtonHint, focusType, position);
    Ref<Event> current = Event::get_current();
    switch (current->GetTypeForControl(id))
    {
    case int32_t(EventType::MouseDown):
        if (position.Contains(current->get_mousePosition()))
        {
            // Becoming the hot control ties the later mouse release and repaints to this id, even
            // when the mouse has moved away in between.
            GUIUtility::set_hotControl(id);
            current->Use();
        }
        return false;
    case int32_t(EventType::MouseUp):
        // Only the control that took the press reacts to the release. It gives up the hot control
        // even when the mouse is outside, but then returns false.
        if (GUIUtility::get_hotControl() == id)
        {
            GUIUtility::set_hotControl(0);
            current->Use();
            return position.Contains(current->get_mousePosition());
        }
        return false;
    case int32_t(EventType::Repaint):
        style->Draw(position, content, id, false);
        return id == GUIUtility::get_hotControl() && position.Contains(current->get_mousePosition());
    default: return false;
    }
}

bool GUI::Toggle(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    EnsureStatics();
    const int32_t id = GUIUtility::GetControlID(toggleHint, 0, position);
    return DoToggle(position, id, value, content, style->m_Ptr);
}
bool GUI::DoToggle(Rect position, int32_t id, bool value, Ref<GUIContent> content, void* style)
{
    // Returns the new state of the toggle; the caller has to store it, as nothing is kept here.
    return s_DoToggle(&position, id, value, content.Get(), style) != 0;
}

Ref<ManagedString> GUI::TextField(Rect position, Ref<ManagedString> text)
{
    Ref<GUIContent> content = GUIContent::Temp(text);
    const int32_t id = GUIUtility::GetControlID(1, position);
    // DoTextField changes the content in place, which is why the result is read from
    // content->m_Text afterwards. The -1 means no length limit.
    DoTextField(position, id, content, false, -1, get_skin()->get_textField(), nullptr, 0);
    return content->m_Text;
}

Ref<ManagedString> GUI::TextArea(Rect position, Ref<ManagedString> text, int32_t maxLength, Ref<GUIStyle> style)
{
    Ref<GUIContent> content = GUIContent::Temp(text);
    const int32_t id = GUIUtility::GetControlID(1, position);
    DoTextField(position, id, content, true, maxLength, style, nullptr, 0);
    return content->m_Text;
}

void GUI::DoTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                      Ref<GUIStyle> style, Ref<ManagedString> secureText, char16_t maskChar)
{
    // Cut before the text reaches the editor, so the editor and the returned content start from
    // the same limited text.
    content->m_Text = Cut(content->m_Text, maxLength);
    GUIUtility::CheckOnGUI();
    // The editor is found by control id and so survives between events, while the text, rectangle
    // and style are refreshed from the arguments on each call.
    Ref<TextEditor> editor = GUIUtility::GetStateObject<TextEditor>(id);
    editor->content->m_Text = content->m_Text;
    editor->SaveBackup();
    editor->position = position;
    editor->style = style;
    editor->multiline = multiline;
    editor->controlID = id;
    editor->SyncFocus();
    // The scroll offset is updated only for the field with keyboard focus, and not during Layout.
    if (GUIUtility::get_keyboardControl() == id && Event::get_current()->get_type() != int32_t(EventType::Layout))
        editor->UpdateScrollOffsetIfNeeded();
    HandleTouchTextField(editor, id, position, content, multiline, maxLength, style, secureText, maskChar);
}

void GUI::HandleTouchTextField(Ref<TextEditor> editor, int32_t id, Rect position, Ref<GUIContent> content,
                               bool multiline, int32_t maxLength, Ref<GUIStyle> style, Ref<ManagedString> secureText,
                               char16_t maskChar)
{
    Ref<Event> current = Event::get_current();
    const int32_t type = current->get_type();
    if (type == int32_t(EventType::MouseDown))
    {
        // A press outside the field returns here and leaves focus, hot control and keyboard as
        // they were.
        if (!position.Contains(current->get_mousePosition()))
            return;
        GUIUtility::set_hotControl(id);
        // One field at a time owns the touch keyboard. The previous owner drops its reference, so
        // its next repaint no longer takes text from a keyboard that now serves another field.
        if (touchTextFieldID != -1 && touchTextFieldID != id)
        {
            Ref<TextEditor> previous = GUIUtility::GetStateObject<TextEditor>(touchTextFieldID);
            previous->touchKeyboard = nullptr;
        }
        touchTextFieldID = id;
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        // The keyboard starts with the secure text if there is one, and the presence of that text
        // also switches on the secure flag.
        editor->touchKeyboard = TouchScreenKeyboard::Open(secureText ? secureText : content->m_Text, 0, true,
                                                          multiline, bool(secureText), false, GUIText(""));
        current->Use();
    }
    else if (type == int32_t(EventType::Repaint))
    {
        if (editor->touchKeyboard)
        {
            // Typed text is fetched on Repaint, cut to the limit, and returned to the caller
            // through content while typing goes on.
            content->m_Text = Cut(editor->touchKeyboard->get_text(), maxLength);
            if (editor->touchKeyboard->get_done())
            {
                // The last text has already been copied above, so the keyboard can be released.
                // GUI.changed is raised only now, when input is done, and not for each character.
                editor->touchKeyboard = nullptr;
                set_changed(true);
            }
        }
        // The mask is put into content for drawing only. The real text is restored afterwards,
        // otherwise the caller would get the mask characters back as its value.
        Ref<ManagedString> committed = content->m_Text;
        if (secureText)
            content->m_Text = MaskPasswordText(committed, maskChar);
        style->Draw(position, content, id, false);
        content->m_Text = committed;
    }
}

Ref<ManagedString> GUI::MaskPasswordText(Ref<ManagedString> text, char16_t maskChar)
{
    const int32_t type = Event::get_current()->get_type();
    // For events other than Repaint and MouseDown the original text comes back unmasked. In the
    // two masked cases the result keeps the length: "abc" with '*' becomes "***", and null becomes
    // an empty string.
    if (type != int32_t(EventType::Repaint) && type != int32_t(EventType::MouseDown))
        return text;
    const int32_t length = text ? text->m_Length : 0;
    const std::u16string masked(size_t(length), maskChar);
    return ManagedStringNewUTF16(masked.data(), length);
}

float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                            Ref<GUIStyle> thumb)
{
    EnsureStatics();
    const int32_t id = GUIUtility::GetControlID(sliderHint, 0, position);
    // Size 0 makes this a plain slider: SupportsPageMovements is then false, so a click on the
    // trough jumps instead of paging.
    return Slider(position, value, 0, leftValue, rightValue, slider, thumb, true, id);
}

float GUI::Slider(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider,
                  Ref<GUIStyle> thumb, bool horiz, int32_t id)
{
    GUIUtility::CheckOnGUI();
    // The handler is built anew for each call and filled by position, so this list must keep the
    // member order of SliderHandler. Drag state survives in SliderState under the same id.
    SliderHandler handler{position, value, size, start, end, slider, thumb, horiz, id};
    return handler.Handle();
}

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               Ref<GUIStyle> style)
{
    Ref<GUISkin> skin = get_skin();
    // The part styles are found by name: the style's own name plus a suffix for the thumb and for
    // each arrow. A scrollbar style therefore needs companions with matching names in the current
    // skin.
    Ref<ManagedString> name = style->get_name();
    return DoScrollbar(position, value, size, leftValue, rightValue, style,
                       skin->GetStyle(Concat(name, GUINames::kThumbSuffix)),
                       skin->GetStyle(Concat(name, GUINames::kLeftButtonSuffix)),
                       skin->GetStyle(Concat(name, GUINames::kRightButtonSuffix)), true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                             Ref<GUIStyle> style)
{
    Ref<GUISkin> skin = get_skin();
    Ref<ManagedString> name = style->get_name();
    return DoScrollbar(position, value, size, topValue, bottomValue, style,
                       skin->GetStyle(Concat(name, GUINames::kThumbSuffix)),
                       skin->GetStyle(Concat(name, GUINames::kUpButtonSuffix)),
                       skin->GetStyle(Concat(name, GUINames::kDownButtonSuffix)), false);
}

float GUI::DoScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                       Ref<GUIStyle> slider, Ref<GUIStyle> thumb, Ref<GUIStyle> leftButton, Ref<GUIStyle> rightButton,
                       bool horiz)
{
    GUIUtility::CheckOnGUI();
    EnsureStatics();
    // This id serves the trough and also identifies the scrollbar to its arrows. The arrows then
    // take one id each inside DoRepeatButton, so a scrollbar uses three: slider, repeat, repeat.
    // BeginScrollView reserves the same sequence when it shows no bar.
    const int32_t id = GUIUtility::GetControlID(sliderHint, 2, position);
    Rect trough, first, second;
    if (horiz)
    {
        const float a = leftButton->get_fixedWidth(), b = rightButton->get_fixedWidth();
        // The arrows take their fixed widths off both ends. With position at x 0, 200 wide, and
        // arrows of 15, the first covers 0 to 15, the trough 15 to 185 and the second 185 to 200.
        trough = Rect(position.m_XMin + a, position.m_YMin, position.m_Width - a - b, position.m_Height);
        first = Rect(position.m_XMin, position.m_YMin, a, position.m_Height);
        second = Rect(position.get_xMax() - b, position.m_YMin, b, position.m_Height);
    }
    else
    {
        const float a = leftButton->get_fixedHeight(), b = rightButton->get_fixedHeight();
        trough = Rect(position.m_XMin, position.m_YMin + a, position.m_Width, position.m_Height - a - b);
        first = Rect(position.m_XMin, position.m_YMin, position.m_Width, a);
        second = Rect(position.m_XMin, position.get_yMax() - b, position.m_Width, b);
    }
    // The slider runs first, so the arrows add their step to the value it returns.
    value = Slider(trough, value, size, leftValue, rightValue, slider, thumb, horiz, id);
    Ref<Event> current = Event::get_current();
    // Read after the slider and before the arrows. If the slider consumed the release, the type is
    // already Used and this is false; the check further down then fires only when an arrow
    // consumed it.
    const bool wasMouseUp = current->get_type() == int32_t(EventType::MouseUp);
    // On a descending range the first arrow still moves towards leftValue, because the sign of the
    // step is flipped.
    const float direction = leftValue < rightValue ? 1.0f : -1.0f;
    if (ScrollArrowButton(id, first, leftButton))
        value -= scrollButtonStep * direction;
    if (ScrollArrowButton(id, second, rightButton))
        value += scrollButtonStep * direction;
    // Forgets the held arrow, so that the next press counts as a first press and steps at once.
    if (wasMouseUp && current->get_type() == int32_t(EventType::Used))
        scrollerControlID = 0;
    if (rightValue > leftValue)
        value = ClampLowFirst(value, leftValue, rightValue - size);
    else
        value = ClampLowFirst(value, rightValue, leftValue - size);
    return value;
}

// Turns the steady true of a held repeat button into timed steps. If the first one comes at 1000
// ms, the next comes at the first repaint from 1250 ms on, and later ones at least 30 ms apart. A
// quick press and release with no repaint between still gives one step, because the release
// reports true as well.
bool GUI::ScrollArrowButton(int32_t scrollerID, Rect rect, Ref<GUIStyle> style)
{
    if (!DoRepeatButton(rect, GUIContent::get_none(), style, 2))
        return false;
    // Compared with the scrollbar's id and not the arrow's own, so both arrows of one scrollbar
    // share the press state.
    const bool firstPress = scrollerControlID != scrollerID;
    scrollerControlID = scrollerID;
    const int64_t now = NowMilliseconds();
    if (firstPress)
    {
        scrollRepeatDeadline = now + 250;
        return true;
    }
    if (now >= scrollRepeatDeadline)
    {
        scrollRepeatDeadline = now + 30;
        return true;
    }
    return false;
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
{
    Ref<GUISkin> skin = get_skin();
    return BeginScrollView(position, scrollPosition, viewRect, false, false, skin->get_horizontalScrollbar(),
                           skin->get_verticalScrollbar(), skin->get_scrollView());
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, Ref<GUIStyle> hsb, Ref<GUIStyle> vsb, Ref<GUIStyle> background)
{
    GUIUtility::CheckOnGUI();
    EnsureStatics();
    const int32_t id = GUIUtility::GetControlID(scrollViewHint, 2);
    Ref<ScrollViewState> state = GUIUtility::GetStateObject<ScrollViewState>(id);
    // EndScrollView cannot return a new offset, so it leaves one in the state. It replaces the
    // caller's value once, and the flag is cleared so that later values from the caller count
    // again.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = Rect(viewRect.m_XMin, viewRect.m_YMin, position.m_Width, position.m_Height);
    // Pushed for each event type, as EndScrollView takes the last entry off again. Nested views
    // work because the innermost one is at the end.
    scrollViewStates->Add(state);
    Rect clip = position;
    Ref<Event> current = Event::get_current();
    const int32_t type = current->get_type();
    if (type == int32_t(EventType::Used))
    {
    }
    else if (type == int32_t(EventType::Layout))
    {
        // Layout draws no bars but requests the six ids that two scrollbars would use, in the same
        // order. Controls inside the view then get matching ids in Layout and in the other events.
        const int32_t hints[6] = {sliderHint, repeatButtonHint, repeatButtonHint,
                                  sliderHint, repeatButtonHint, repeatButtonHint};
        for (int32_t hint : hints)
            GUIUtility::GetControlID(hint, 2);
    }
    else
    {
        bool needsHorizontal = alwaysShowHorizontal;
        bool needsVertical = alwaysShowVertical;
        auto reserveHorizontal = [&] {
            const float top = float(hsb->get_margin()->get_top());
            state->visibleRect.m_Height = position.m_Height - hsb->get_fixedHeight() + top;
            // The clip loses the height of the bar and its top margin: 100 high with a bar of 15
            // and a margin of 1 leaves 84.
            clip.m_Height = position.m_Height - (hsb->get_fixedHeight() + top);
            needsHorizontal = true;
        };
        if (position.m_Width < viewRect.m_Width || alwaysShowHorizontal)
            reserveHorizontal();
        // Compares the clip height, which the horizontal bar may already have reduced, so showing
        // one bar can bring in the other.
        if (clip.m_Height < viewRect.m_Height || alwaysShowVertical)
        {
            const float left = float(vsb->get_margin()->get_left());
            state->visibleRect.m_Width = position.m_Width - vsb->get_fixedWidth() + left;
            clip.m_Width = position.m_Width - (vsb->get_fixedWidth() + left);
            needsVertical = true;
            // The reverse case: the vertical bar narrows the clip, and content that did fit may no
            // longer do so. For a 100 by 100 position, a 95 by 200 view, and a bar of 15 with
            // margin 1, the width fits at first; the vertical bar then leaves 84, and 95 > 84 adds
            // the horizontal bar.
            if (!needsHorizontal && viewRect.m_Width > clip.m_Width)
                reserveHorizontal();
        }
        Ref<GUIStyle> none = GUIStyle::get_none();
        // GUIStyle.none is recognised by identity, not by its contents. The same test on hsb and
        // vsb below tells a bar that is deliberately invisible from a real one.
        if (type == int32_t(EventType::Repaint) && background.Get() != none.Get())
            background->Draw(position, position.Contains(current->get_mousePosition()), false,
                             needsHorizontal && needsVertical, false);
        if (needsHorizontal && hsb.Get() != none.Get())
            scrollPosition.x = HorizontalScrollbar(
                Rect(position.m_XMin, position.get_yMax() - hsb->get_fixedHeight(), clip.m_Width, hsb->get_fixedHeight()),
                scrollPosition.x, clip.m_Width, 0, viewRect.m_Width, hsb);
        else
        {
            // No bar is drawn, but its three ids are used up, so that ids after this point do not
            // shift when a bar appears or disappears.
            GUIUtility::GetControlID(sliderHint, 2);
            GUIUtility::GetControlID(repeatButtonHint, 2);
            GUIUtility::GetControlID(repeatButtonHint, 2);
            // With a real bar style that is not needed, the content fits and the offset returns to
            // 0. With GUIStyle.none the view can still be scrolled by the caller, within bounds:
            // content 300 wide in a position of 200 allows 0 to 100.
            scrollPosition.x = hsb.Get() != none.Get()
                                   ? 0
                                   : std::clamp(scrollPosition.x, 0.0f, std::max(viewRect.m_Width - position.m_Width, 0.0f));
        }
        if (needsVertical && vsb.Get() != none.Get())
            scrollPosition.y = VerticalScrollbar(Rect(clip.m_XMin + clip.m_Width + float(vsb->get_margin()->get_left()),
                                                      clip.m_YMin, vsb->get_fixedWidth(), clip.m_Height),
                                                 scrollPosition.y, clip.m_Height, 0, viewRect.m_Height, vsb);
        else
        {
            GUIUtility::GetControlID(sliderHint, 2);
            GUIUtility::GetControlID(repeatButtonHint, 2);
            GUIUtility::GetControlID(repeatButtonHint, 2);
            scrollPosition.y =
                vsb.Get() != none.Get()
                    ? 0
                    : std::clamp(scrollPosition.y, 0.0f, std::max(viewRect.m_Height - position.m_Height, 0.0f));
        }
    }
    // Content is shifted by the negated offset minus the view's origin, rounded to whole units: an
    // offset of 30.4 with origin 0 gives -30. The push happens for each event type, including
    // Used, to balance the Pop in EndScrollView.
    GUIClip::Push(clip,
                  Vector2(std::round(-scrollPosition.x - viewRect.m_XMin), std::round(-scrollPosition.y - viewRect.m_YMin)),
                  Vector2(0, 0), false);
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    EnsureStatics();
    const int32_t count = scrollViewStates->get_Count();
    // Checked before the clip is popped, so a call without a matching BeginScrollView raises
    // InvalidOperationException and leaves the clip stack alone.
    if (count == 0)
        ManagedRaiseFormat("System", "InvalidOperationException", "Stack empty.");
    Ref<ScrollViewState> state = (*scrollViewStates)[count - 1];
    GUIUtility::CheckOnGUI();
    GUIClip::Pop();
    // This removes the entry from the stack only. The state object is still found by its control
    // id at the next BeginScrollView, which is how the wheel offset gets there.
    scrollViewStates->RemoveAt(count - 1);
    Ref<Event> current = Event::get_current();
    // Tested after the content has run, so a control or inner view that consumed the wheel event
    // comes first; its type is then no longer ScrollWheel.
    if (handleScrollWheel && current->get_type() == int32_t(EventType::ScrollWheel) &&
        state->position.Contains(current->get_mousePosition()))
    {
        const Vector2 delta = current->get_delta();
        // One unit of wheel movement scrolls by 20: a delta of 3 from offset 0 gives 60, before
        // the upper bound is applied.
        float x = state->scrollPosition.x + delta.x * 20.0f;
        float y = state->scrollPosition.y + delta.y * 20.0f;
        // The lower bound first: below 0 is 0 even when the upper bound is negative.
        x = x < 0 ? 0 : std::min(x, state->viewRect.m_Width - state->visibleRect.m_Width);
        y = y < 0 ? 0 : std::min(y, state->viewRect.m_Height - state->visibleRect.m_Height);
        state->scrollPosition = Vector2(x, y);
        state->apply = true;
        current->Use();
    }
}

Rect GUI::ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<ManagedString> text)
{
    Ref<GUISkin> skin = get_skin();
    return DoModalWindow(id, clientRect, func, GUIContent::Temp(text), skin->get_window(), skin);
}

Rect GUI::DoModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content,
                        Ref<GUIStyle> style, Ref<GUISkin> skin)
{
    return s_DoModalWindow(id, &clientRect, func.Get(), content.Get(), style.Get(), skin.Get());
}

void GUI::CallWindowDelegate(Ref<WindowFunction> func, int32_t id, Ref<GUISkin> skin, int32_t forceRect, float width,
                             float height, Ref<GUIStyle> style)
{
    // Selects the layout cache of this window id before anything inside the window asks for
    // layout.
    GUILayoutUtility::SelectCache(id, true);
    Ref<GUISkin> remembered = s_Skin;
    const bool layout = Event::get_current()->get_type() == int32_t(EventType::Layout);
    if (layout)
    {
        Ref<GUILayoutOptions> options;
        // With forceRect set, the window is laid out at exactly the given width and height.
        // Otherwise options stays null and no size is imposed.
        if (forceRect != 0)
        {
            options = GUILayoutOptions::New(2);
            (*options)[0] = GUILayout::Width(width);
            (*options)[1] = GUILayout::Height(height);
        }
        GUILayoutUtility::BeginWindow(id, style, options);
    }
    set_skin(skin);
    int32_t argument = id;
    // The delegate takes its arguments as an array of addresses, so the id is copied to a local
    // whose address stays valid during the call.
    void* arguments[] = {&argument};
    ManagedDelegateInvoke(func.Get(), arguments, 1);
    // Runs after the delegate, because the sizes can be computed only once the window's controls
    // have registered their entries.
    if (layout)
        GUILayoutUtility::Layout();
    // Gives the caller its skin back. If none was set before, set_skin receives null and DoSetSkin
    // chooses the default skin.
    set_skin(remembered);
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect)
{
    if (Event::get_current()->get_type() != int32_t(EventType::Repaint))
        return;
    if (!Object::op_Implicit(Ref<Object>(image)))
    {
        Debug::LogWarning(GUIText("null texture passed to GUI.DrawTexture"));
        return;
    }
    // An aspect of 0 asks for the image's own proportions, width over height.
    if (imageAspect == 0)
        imageAspect = float(image->get_width()) / float(image->get_height());
    Ref<Object> material = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    const float screenAspect = position.m_Width / position.m_Height;
    const float t = imageAspect / screenAspect;
    const float u = screenAspect / imageAspect;
    Rect screen = position, source(0, 0, 1, 1);
    switch (scaleMode)
    {
    case 0: break;
    // Fills the whole position and trims the image evenly. A square image in a 200 by 100 position
    // has t = 1 / 2 = 0.5, so the source is (0, 0.25, 1, 0.5), the middle half. A wider image is
    // trimmed at the left and right instead.
    case 1:
        if (imageAspect < screenAspect)
            source = Rect(0, (1 - t) * 0.5f, 1, t);
        else
            source = Rect(0.5f - u * 0.5f, 0, u, 1);
        break;
    // Shows the whole image and shrinks the drawn area, centred. A square image in a 200 by 100
    // position at the origin is drawn at x 50, 100 wide and 100 high. An image of aspect 4 is
    // drawn full width, 50 high, at y 25.
    case 2:
        if (imageAspect < screenAspect)
            screen = Rect(position.m_XMin + position.m_Width * (1 - t) * 0.5f, position.m_YMin, position.m_Width * t,
                          position.m_Height);
        else
            screen = Rect(position.m_XMin, position.m_YMin + position.m_Height * (1 - u) * 0.5f, position.m_Width,
                          position.m_Height * u);
        break;
    // An unknown scale mode draws nothing.
    default: return;
    }
    // The current GUI colour is passed explicitly, so the half-grey default of the shorter
    // Graphics::DrawTexture overloads does not apply.
    Graphics::DrawTexture(screen, image, source, 0, 0, 0, 0, get_color(),
                          Ref<Material>(static_cast<Material*>(material.Get())));
}

void GUI::DrawTextureWithTexCoords(Rect position, Ref<Texture> image, Rect texCoords, bool alphaBlend)
{
    if (Event::get_current()->get_type() != int32_t(EventType::Repaint))
        return;
    Ref<Object> material = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    // The caller's texture coordinates take the place of the scale modes, so the image is
    // stretched over the whole position.
    Graphics::DrawTexture(position, image, texCoords, 0, 0, 0, 0, get_color(),
                          Ref<Material>(static_cast<Material*>(material.Get())));
}

// SliderHandler

float SliderHandler::Handle()
{
    // Without both styles the thumb cannot be measured, so the value is returned unchanged.
    if (!slider || !thumb)
        return currentValue;
    switch (CurrentEventType())
    {
    case int32_t(EventType::MouseDown): return OnMouseDown();
    case int32_t(EventType::MouseDrag): return OnMouseDrag();
    case int32_t(EventType::MouseUp): return OnMouseUp();
    case int32_t(EventType::Repaint): return OnRepaint();
    default: return currentValue;
    }
}

// A press has three outcomes. On the thumb it starts a drag and keeps the value, so nothing jumps.
// On the trough it moves one page if paging is supported. Otherwise the value jumps to the mouse,
// and a drag starts from there.
float SliderHandler::OnMouseDown()
{
    if (!position.Contains(CurrentEvent()->get_mousePosition()) || IsEmptySlider())
        return currentValue;
    // Side 0 stands for "not paging". OnRepaint relies on it to tell a drag from a held trough.
    GUI::sliderTroughSide = 0;
    GUIUtility::set_hotControl(id);
    CurrentEvent()->Use();
    if (ThumbSelectionRect().Contains(CurrentEvent()->get_mousePosition()))
    {
        StartDraggingWithValue(ClampedCurrentValue());
        return currentValue;
    }
    GUI::set_changed(true);
    if (SupportsPageMovements())
    {
        SliderStateFor()->isDragging = false;
        // Sets the first repeat 250 ms after the press; OnRepaint then continues at intervals of
        // at least 30 ms.
        GUI::scrollRepeatDeadline = GUI::NowMilliseconds() + 250;
        // The side is remembered before the thumb moves. OnRepaint compares against it to know
        // when the thumb has passed the mouse.
        GUI::sliderTroughSide = CurrentScrollTroughSide();
        return PageMovementValue();
    }
    const float value = ValueForCurrentMousePosition();
    StartDraggingWithValue(value);
    return Clamp(value);
}

float SliderHandler::OnMouseDrag()
{
    if (GUIUtility::get_hotControl() != id)
        return currentValue;
    Ref<SliderState> state = SliderStateFor();
    if (!state->isDragging)
        return currentValue;
    GUI::set_changed(true);
    CurrentEvent()->Use();
    const float delta = MousePosition() - state->dragStartPos;
    // Worked out from the start of the drag and not from the last event, so rounding does not
    // build up and a thumb pushed past the end lines up again on return. With start value 20, a
    // move of 50 pixels and 2 pixels per unit, the result is 20 + 25 = 45.
    return Clamp(state->dragStartValue + delta / ValuesPerPixel());
}

float SliderHandler::OnMouseUp()
{
    // Only the slider that holds the hot control consumes the release; other sliders leave the
    // event alone.
    if (GUIUtility::get_hotControl() == id)
    {
        CurrentEvent()->Use();
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}

// Besides drawing, this repeats the page movement while the trough is held. Mouse events do not
// arrive while the mouse rests, so the repeat is driven by repaints.
float SliderHandler::OnRepaint()
{
    slider->Draw(position, GUIContent::get_none(), id);
    if (!IsEmptySlider())
        thumb->Draw(ThumbRect(), GUIContent::get_none(), id);
    if (GUIUtility::get_hotControl() != id || !position.Contains(CurrentEvent()->get_mousePosition()) ||
        IsEmptySlider())
        return currentValue;
    if (ThumbRect().Contains(CurrentEvent()->get_mousePosition()))
    {
        // The paging thumb has reached the mouse, so giving up the hot control ends the repeat.
        // During a drag the side is 0, and the hot control is kept.
        if (GUI::sliderTroughSide != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    const int64_t now = GUI::NowMilliseconds();
    if (now < GUI::scrollRepeatDeadline)
        return currentValue;
    // Once the thumb has passed the mouse, the side changes and paging stops, so the thumb does
    // not swing back and forth. The current side is 1 or -1, so a drag, whose stored side is 0,
    // also stops here.
    if (CurrentScrollTroughSide() != GUI::sliderTroughSide)
        return currentValue;
    GUI::scrollRepeatDeadline = now + 30;
    if (SupportsPageMovements())
    {
        SliderStateFor()->isDragging = false;
        GUI::set_changed(true);
        return PageMovementValue();
    }
    return ClampedCurrentValue();
}

int32_t SliderHandler::CurrentEventType() { return CurrentEvent()->GetTypeForControl(id); }

int32_t SliderHandler::CurrentScrollTroughSide()
{
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    const Rect t = ThumbRect();
    const float m = horiz ? mouse.x : mouse.y;
    const float edge = horiz ? t.m_XMin : t.m_YMin;
    // Compares with the leading edge of the thumb in the same coordinates as the mouse. A mouse
    // exactly on the edge counts as -1; 0 is never returned.
    return m > edge ? 1 : -1;
}

bool SliderHandler::SupportsPageMovements() { return size != 0 && GUI::get_usePageScrollbars(); }

float SliderHandler::PageMovementValue()
{
    float value = currentValue;
    // A page is nine tenths of the size, so a little of the old content stays in view. With size
    // 10 and value 40, a click past the thumb gives 49 and one before it gives 31. On a descending
    // range the step is negative.
    const float step = start > end ? -size * 0.9f : size * 0.9f;
    if (MousePosition() > PageUpMovementBound())
        value += step;
    else
        value -= step;
    return Clamp(value);
}

float SliderHandler::PageUpMovementBound()
{
    const Rect t = ThumbRect();
    // The far edge of the thumb, measured from the slider's origin as MousePosition is, so the two
    // can be compared.
    return horiz ? t.get_xMax() - position.m_XMin : t.get_yMax() - position.m_YMin;
}

Ref<Event> SliderHandler::CurrentEvent() { return Event::get_current(); }

float SliderHandler::ValueForCurrentMousePosition()
{
    const Rect t = ThumbRect();
    const float extent = horiz ? t.m_Width : t.m_Height;
    // Takes off half the thumb so that it ends up centred under the mouse. For size 0, no padding,
    // a thumb of 20, a width of 220 and a range of 0 to 100, there are 2 pixels per unit, and
    // mouse 110 gives (110 - 10) / 2 = 50.
    return (MousePosition() - extent * 0.5f) / ValuesPerPixel() + start - size * 0.5f;
}

float SliderHandler::Clamp(float value) { return Mathf::Clamp(value, MinValue(), MaxValue()); }

// Widens the area for grabbing the thumb to at least 12 each way, around the same centre; the
// drawn thumb does not change. A thumb 6 wide at x 50 is grabbed from 47 to 59. The origin is
// moved first because the shift needs the old width.
Rect SliderHandler::ThumbSelectionRect()
{
    Rect r = ThumbRect();
    if (r.m_Width < 12)
    {
        r.m_XMin += (r.m_Width - 12) / 2;
        r.m_Width = 12;
    }
    if (r.m_Height < 12)
    {
        r.m_YMin += (r.m_Height - 12) / 2;
        r.m_Height = 12;
    }
    return r;
}

// Stores the mouse and the value as a pair; OnMouseDrag measures from both, so they must be set
// together.
void SliderHandler::StartDraggingWithValue(float dragStartValue)
{
    Ref<SliderState> state = SliderStateFor();
    state->dragStartPos = MousePosition();
    state->dragStartValue = dragStartValue;
    state->isDragging = true;
}

// Looked up by control id, because the handler itself is gone when the call returns.
Ref<SliderState> SliderHandler::SliderStateFor() { return GUIUtility::GetStateObject<SliderState>(id); }

Rect SliderHandler::ThumbRect() { return horiz ? HorizontalThumbRect() : VerticalThumbRect(); }

Rect SliderHandler::VerticalThumbRect()
{
    const float k = ValuesPerPixel();
    Ref<RectOffset> p = slider->get_padding();
    const float v = ClampedCurrentValue();
    const float x = position.m_XMin + float(p->get_left());
    const float width = position.m_Width - float(p->get_horizontal());
    // Ascending range, with no padding, start 0, k 2, size 10, a thumb of 10 and value 40: the
    // thumb begins 80 below the top and is 10 * 2 + 10 = 30 high.
    if (start < end)
        return Rect(x, (v - start) * k + position.m_YMin + float(p->get_top()), width, size * k + ThumbSize());
    // On a descending range k is negative, so the far end of the visible part gives the top, and
    // subtracting size * k adds length. From 100 to 0 with k -2, size 10 and value 40, the offset
    // is (40 + 10 - 100) * -2 = 100 and the height again 30.
    return Rect(x, (v + size - start) * k + position.m_YMin + float(p->get_top()), width, ThumbSize() - size * k);
}

// Same calculation as VerticalThumbRect with the axes swapped; a change to one is needed in the
// other.
Rect SliderHandler::HorizontalThumbRect()
{
    const float k = ValuesPerPixel();
    Ref<RectOffset> p = slider->get_padding();
    const float v = ClampedCurrentValue();
    const float y = position.m_YMin + float(p->get_top());
    const float height = position.m_Height - float(p->get_vertical());
    if (start < end)
        return Rect((v - start) * k + position.m_XMin + float(p->get_left()), y, size * k + ThumbSize(), height);
    return Rect((v + size - start) * k + position.m_XMin + float(p->get_left()), y, ThumbSize() - size * k, height);
}

float SliderHandler::MousePosition()
{
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    return horiz ? mouse.x - position.m_XMin : mouse.y - position.m_YMin;
}

// The result is pixels per unit of value, so callers multiply values by it and divide pixels by
// it. A track of 220 with no padding and a thumb of 20 over the range 0 to 100 gives 2. It is
// negative when end is below start, which the thumb rectangles take into account.
float SliderHandler::ValuesPerPixel()
{
    Ref<RectOffset> p = slider->get_padding();
    if (horiz)
        return (position.m_Width - float(p->get_horizontal()) - ThumbSize()) / (end - start);
    return (position.m_Height - float(p->get_vertical()) - ThumbSize()) / (end - start);
}

// The length of the thumb before the part for size is added. A fixed size of 0 in the style means
// none is set, and the padding along the slider's axis is used instead.
float SliderHandler::ThumbSize()
{
    if (horiz)
    {
        const float fixed = thumb->get_fixedWidth();
        return fixed != 0 ? fixed : float(thumb->get_padding()->get_horizontal());
    }
    const float fixed = thumb->get_fixedHeight();
    return fixed != 0 ? fixed : float(thumb->get_padding()->get_vertical());
}

namespace
{
// The slash names a type nested in GUI. The null builder registers no members beyond the
// MulticastDelegate base.
ManagedClassRegistration<GUI::WindowFunction, System::MulticastDelegate> s_WindowFunctionRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUI/WindowFunction", nullptr);

ManagedClassRegistration<ScrollViewState> s_ScrollViewStateRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUI/ScrollViewState", [](ManagedClassBuilder<ScrollViewState>& c) {
        c.Field("position", &ScrollViewState::position)
            .Field("visibleRect", &ScrollViewState::visibleRect)
            .Field("viewRect", &ScrollViewState::viewRect)
            .Field("scrollPosition", &ScrollViewState::scrollPosition)
            .Field("apply", &ScrollViewState::apply);
    });

ManagedClassRegistration<SliderState> s_SliderStateRegistration(
    kManagedEngineImageName, "VeltoEngine", "SliderState", [](ManagedClassBuilder<SliderState>& c) {
        c.Field("dragStartPos", &SliderState::dragStartPos)
            .Field("dragStartValue", &SliderState::dragStartValue)
            .Field("isDragging", &SliderState::isDragging);
    });

ManagedClassRegistration<GUI> s_GUIRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUI", [](ManagedClassBuilder<GUI>& c) {
        // These entries tie managed static fields to the C++ statics, so both sides share the
        // state. The hints and scrollRepeatDeadline are not listed and stay on the C++ side.
        c.StaticField("scrollButtonStep", &GUI::scrollButtonStep)
            .StaticField("scrollerControlID", &GUI::scrollerControlID)
            .StaticField("touchTextFieldID", &GUI::touchTextFieldID)
            .StaticField("s_Skin", &GUI::s_Skin)
            .StaticField("scrollViewStates", &GUI::scrollViewStates)
            .StaticField("sliderTroughSide", &GUI::sliderTroughSide)
            .Method("get_skin", &GUI::get_skin)
            .Method("set_skin", &GUI::set_skin)
            .Method("get_color", &GUI::get_color)
            .Method("set_color", &GUI::set_color)
            .Method("set_changed", &GUI::set_changed)
            .Method("set_enabled", &GUI::set_enabled)
            .Method("CallWindowDelegate", &GUI::CallWindowDelegate)
            .StaticConstructor(&GUI::StaticConstructor);
    });
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(GUIControls)
