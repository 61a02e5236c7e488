// Script API: the GUI utility (control identifiers, hot and keyboard control, copy buffer, the
// default skin and the bracket around each behaviour's OnGUI), the per-control state objects, the
// clip stack, the touch-screen keyboard and the text editor.
#include <algorithm>
#include <string>

#include "Platform/Managed/ManagedEngineClasses.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/IMGUI/IMGUIText.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
using System::Collections::Generic::Dictionary;

// The function type in angle brackets is this side's own statement of the native signature, and
// the compiler can't compare it with the name string. Change the two together, or a call goes out
// with the wrong arguments.
ManagedInternalCall<int32_t (*)(int32_t, int32_t)> s_GetControlID("VeltoEngine.GUIUtility::GetControlID(System.Int32,VeltoEngine.FocusType)");
// Structs cross to the native side by address in this table, as the Rect does here and the vectors
// and matrix do for the clip calls. The wrappers below pass the address of their own parameter, so
// the pointer holds for the length of the call.
ManagedInternalCall<int32_t (*)(int32_t, int32_t, const Rect*)> s_GetNextControlID2(
    "VeltoEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2");
ManagedInternalCall<int32_t (*)()> s_GetHotControl("VeltoEngine.GUIUtility::Internal_GetHotControl()");
ManagedInternalCall<void (*)(int32_t)> s_SetHotControl("VeltoEngine.GUIUtility::Internal_SetHotControl(System.Int32)");
ManagedInternalCall<int32_t (*)()> s_GetKeyboardControl("VeltoEngine.GUIUtility::get_keyboardControl()");
ManagedInternalCall<void (*)(int32_t)> s_SetKeyboardControl("VeltoEngine.GUIUtility::set_keyboardControl(System.Int32)");
// Strings cross as raw ManagedString pointers in both directions. The wrappers call Get() on the
// way in and turn the result back into a Ref on the way out.
ManagedInternalCall<ManagedString* (*)()> s_GetCopyBuffer("VeltoEngine.GUIUtility::get_systemCopyBuffer()");
ManagedInternalCall<void (*)(ManagedString*)> s_SetCopyBuffer("VeltoEngine.GUIUtility::set_systemCopyBuffer(System.String)");
ManagedInternalCall<GUISkin* (*)(int32_t)> s_GetDefaultSkin("VeltoEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
ManagedInternalCall<void (*)()> s_ExitGUI("VeltoEngine.GUIUtility::Internal_ExitGUI()");
ManagedInternalCall<int32_t (*)()> s_GetGUIDepth("VeltoEngine.GUIUtility::Internal_GetGUIDepth()");

ManagedInternalCall<void (*)(const Rect*, const Vector2*, const Vector2*, int32_t)> s_ClipPush(
    "VeltoEngine.GUIClip::INTERNAL_CALL_Push");
ManagedInternalCall<void (*)()> s_ClipPop("VeltoEngine.GUIClip::Pop()");
ManagedInternalCall<void (*)(const Matrix4x4*)> s_ClipSetMatrix("VeltoEngine.GUIClip::INTERNAL_CALL_SetMatrix");

// The option block handed to the native keyboard constructor by address. It is five 32-bit words,
// 20 bytes, and the order and width of the fields are the contract: moving one or shrinking a flag
// to bool would shift what the other side reads.
struct KeyboardArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
// The keyboard being constructed is itself the first argument, since this call runs from the C++
// constructor and not as a factory that returns an object.
ManagedInternalCall<void (*)(TouchScreenKeyboard*, const KeyboardArguments*, ManagedString*, ManagedString*)>
    s_KeyboardConstruct("VeltoEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper");
ManagedInternalCall<void (*)(TouchScreenKeyboard*)> s_KeyboardDestroy("VeltoEngine.TouchScreenKeyboard::Destroy()");
ManagedInternalCall<ManagedString* (*)(TouchScreenKeyboard*)> s_KeyboardGetText("VeltoEngine.TouchScreenKeyboard::get_text()");
ManagedInternalCall<void (*)(TouchScreenKeyboard*, ManagedString*)> s_KeyboardSetText(
    "VeltoEngine.TouchScreenKeyboard::set_text(System.String)");
// Script booleans travel as int32_t in these signatures. Getters are compared with 0 to give a
// bool, and setters widen true to 1.
ManagedInternalCall<int32_t (*)(TouchScreenKeyboard*)> s_KeyboardGetActive("VeltoEngine.TouchScreenKeyboard::get_active()");
ManagedInternalCall<void (*)(TouchScreenKeyboard*, int32_t)> s_KeyboardSetActive(
    "VeltoEngine.TouchScreenKeyboard::set_active(System.Boolean)");
ManagedInternalCall<int32_t (*)(TouchScreenKeyboard*)> s_KeyboardGetDone("VeltoEngine.TouchScreenKeyboard::get_done()");
ManagedInternalCall<int32_t (*)(TouchScreenKeyboard*)> s_KeyboardGetWasCanceled(
    "VeltoEngine.TouchScreenKeyboard::get_wasCanceled()");
ManagedInternalCall<void (*)(int32_t)> s_KeyboardSetHideInput("VeltoEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)");

// Made once when the data has no built-in skin, so that the GUI still draws with default styles.
Ref<GUISkin> s_FallbackSkin;

// Accepts null and answers false, so EndGUIFromException can pass an inner exception without
// testing first whether there is one.
bool IsExitGUI(ManagedObject* exception)
{
    return exception && ManagedObjectIsInstance(exception, ManagedClassOf<ExitGUIException>());
}

// Copies a managed string into a buffer that can be edited, with null becoming the empty string.
// Lengths and positions are UTF-16 units, the same measure as m_Length and the editor's indices,
// so no conversion is needed between them.
std::u16string Units(Ref<ManagedString> text)
{
    if (!text)
        return std::u16string();
    return std::u16string(reinterpret_cast<const char16_t*>(text->Chars()), size_t(text->m_Length));
}

// The way back from Units: makes a new managed string and leaves the old one untouched. SaveBackup
// depends on that, because it keeps a reference and not a copy.
Ref<ManagedString> FromUnits(const std::u16string& units)
{
    return ManagedStringNewUTF16(units.data(), int32_t(units.size()));
}
} // namespace

// GUIStateObjects

Ref<ManagedObject> GUIStateObjects::GetStateObject(ManagedClass* klass, int32_t controlID)
{
    // Made on first use, so no set-up call has to run before the first control asks for its state.
    if (!s_StateCache)
        s_StateCache = ManagedNew<Dictionary<int32_t, Ref<ManagedObject>>>();
    Ref<ManagedObject> instance;
    if (s_StateCache->TryGetValue(controlID, instance) && instance && ManagedObjectGetClass(instance.Get()) == klass)
        return instance;
    instance = ManagedObjectNew(klass);
    // ManagedObjectNew is followed by an explicit constructor call, which gives the fields their
    // starting values. A class used as control state therefore needs a constructor without
    // parameters.
    if (ManagedMethod* constructor = ManagedClassFindMethod(klass, ".ctor", 0))
        ManagedInvokeThrowing(constructor, instance.Get(), nullptr, 0);
    else
        ManagedRaiseFormat("System", "MissingMethodException", "No parameterless constructor defined for '%s'.",
                           ManagedClassGetFullName(klass).c_str());
    // Stored only after the constructor has finished. If the constructor throws, the cache keeps
    // its earlier entry and no half-built object can be found later.
    s_StateCache->set_Item(controlID, instance);
    return instance;
}

Ref<ManagedObject> GUIStateObjects::GetStateObject(Ref<System::Type> type, int32_t controlID)
{
    return GetStateObject(type->m_NativeClass, controlID);
}

// GUIUtility

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus) { return s_GetControlID(hint, focus); }
// Takes the Rect by value and passes its address on. It uses a different native entry from the
// overload without a position.
int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus, Rect position)
{
    return s_GetNextControlID2(hint, focus, &position);
}
Ref<ManagedObject> GUIUtility::GetStateObject(Ref<System::Type> type, int32_t controlID)
{
    return GUIStateObjects::GetStateObject(type, controlID);
}
int32_t GUIUtility::get_hotControl() { return s_GetHotControl(); }
void GUIUtility::set_hotControl(int32_t value) { s_SetHotControl(value); }
int32_t GUIUtility::get_keyboardControl() { return s_GetKeyboardControl(); }
void GUIUtility::set_keyboardControl(int32_t value) { s_SetKeyboardControl(value); }
Ref<ManagedString> GUIUtility::get_systemCopyBuffer() { return s_GetCopyBuffer(); }
void GUIUtility::set_systemCopyBuffer(Ref<ManagedString> value) { s_SetCopyBuffer(value.Get()); }
void GUIUtility::Internal_ExitGUI() { s_ExitGUI(); }
int32_t GUIUtility::Internal_GetGUIDepth() { return s_GetGUIDepth(); }

// Asks the native side for the skin of the current skinMode first. If there is none, it hands out
// one shared fallback skin, so callers get a skin object in both cases.
Ref<GUISkin> GUIUtility::GetDefaultSkin()
{
    if (Ref<GUISkin> skin = s_GetDefaultSkin(skinMode))
        return skin;
    // The fallback is tested through the engine's own conversion to bool and kept in a static.
    // While the test holds, neither the error message nor the new skin is repeated on later calls.
    if (!Object::op_Implicit(Ref<Object>(s_FallbackSkin)))
    {
        Debug::LogError(GUIText("The built-in GUI skin could not be loaded; the GUI draws with default styles"));
        s_FallbackSkin = ScriptableObject::CreateInstance<GUISkin>();
        s_FallbackSkin->Apply();
    }
    return s_FallbackSkin;
}

// Raises an argument error unless a GUI pass is open: depth 0 raises, depth 1 or more returns
// quietly.
void GUIUtility::CheckOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        ManagedRaiseArgument("You can only call GUI functions from inside OnGUI.");
}

// Leaves OnGUI early by throwing. The exception is a signal and not a failure: EndGUIFromException
// recognises it and closes the pass, so code between the two shouldn't swallow it.
void GUIUtility::ExitGUI() { ManagedThrow(ManagedNew<ExitGUIException>().Get()); }

// Opens one behaviour's pass and must be matched by EndGUI or by an EndGUIFromException that
// returns true. The mode and instance are plain statics and not a stack, so a second BeginGUI
// before the first pass has ended would overwrite what EndGUI needs.
void GUIUtility::BeginGUI(int32_t inSkinMode, int32_t instanceID, int32_t useGUILayout)
{
    // Set before the skin is reset, because GetDefaultSkin reads skinMode: a default skin looked
    // up from here on belongs to this pass.
    skinMode = inSkinMode;
    passInstanceID = instanceID;
    GUI::set_skin(nullptr);
    if (useGUILayout != 0)
    {
        // The instance's cache is selected before Begin starts its layout. Without useGUILayout
        // both steps are skipped and the pass opens no layout of its own.
        GUILayoutUtility::SelectCache(instanceID, false);
        GUILayoutUtility::Begin(instanceID);
    }
    // Clears the flag so that a change made by the behaviour drawn before isn't reported to this
    // one.
    GUI::set_changed(false);
}

// Closes the pass that BeginGUI opened. A layoutType of 1 runs Layout, 2 runs LayoutToScreen, and
// another value, such as 0, runs neither.
void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        // Sizes and positions are worked out only during the Layout event. On a repaint or an
        // input event this block is skipped and just the clean-up below runs.
        if (Event::get_current()->get_type() == int32_t(EventType::Layout))
        {
            if (layoutType == 1)
                GUILayoutUtility::Layout();
            else if (layoutType == 2)
                GUILayoutUtility::LayoutToScreen();
        }
        // Goes back to the instance's own cache, whichever one the pass left selected. This relies
        // on passInstanceID still being the value BeginGUI stored.
        GUILayoutUtility::SelectCache(passInstanceID, false);
        GUIContent::ClearStaticCache();
    }
    catch (...)
    {
        // The native pass has to be closed even when layout throws, so the exit call stands here
        // and again after the block. The normal exit is outside the try, so an exception from that
        // call can't lead to a second one.
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

// Decides whether an exception that left OnGUI was just an early exit. True means it was, and the
// native pass is now closed. False means nothing was closed and the caller still has both the
// exception and the open pass to deal with.
bool GUIUtility::EndGUIFromException(Ref<ManagedObject> exception)
{
    if (!exception)
        return false;
    ManagedObject* inner = nullptr;
    // The class is checked before the cast because m_InnerException exists only on exceptions. One
    // level is examined: an ExitGUIException wrapped once is recognised, one wrapped twice is not.
    if (ManagedObjectIsInstance(exception.Get(), ManagedClassOf<System::Exception>()))
        inner = static_cast<System::Exception*>(exception.Get())->m_InnerException.Get();
    if (!IsExitGUI(exception.Get()) && !IsExitGUI(inner))
        return false;
    Internal_ExitGUI();
    return true;
}

// GUIClip

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    s_ClipPush(&screenRect, &scrollOffset, &renderOffset, resetOffset);
}
void GUIClip::Pop() { s_ClipPop(); }
void GUIClip::SetMatrix(const Matrix4x4& matrix) { s_ClipSetMatrix(&matrix); }

// TouchScreenKeyboard

TouchScreenKeyboard::TouchScreenKeyboard(Ref<ManagedString> text, int32_t keyboardType, bool autocorrection,
                                         bool multiline, bool secure, bool alert, Ref<ManagedString> placeholder)
{
    // The cast on keyboardType is needed because list initialisation refuses a narrowing int32_t
    // to uint32_t. The four flags widen to 0 or 1 by themselves.
    const KeyboardArguments arguments{uint32_t(keyboardType), autocorrection, multiline, secure, alert};
    // The argument block is a local, so its address is good only until this call returns.
    s_KeyboardConstruct(this, &arguments, text.Get(), placeholder.Get());
}
// Runs when the collector reclaims the object and goes through the same Destroy that scripts can
// call.
void TouchScreenKeyboard::Finalize(ManagedObject* object) { static_cast<TouchScreenKeyboard*>(object)->Destroy(); }
Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<ManagedString> text, int32_t keyboardType, bool autocorrection,
                                                   bool multiline, bool secure, bool alert,
                                                   Ref<ManagedString> placeholder)
{
    return ManagedNew<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert, placeholder);
}
void TouchScreenKeyboard::Destroy() { s_KeyboardDestroy(this); }
Ref<ManagedString> TouchScreenKeyboard::get_text() { return s_KeyboardGetText(this); }
void TouchScreenKeyboard::set_text(Ref<ManagedString> value) { s_KeyboardSetText(this, value.Get()); }
bool TouchScreenKeyboard::get_active() { return s_KeyboardGetActive(this) != 0; }
void TouchScreenKeyboard::set_active(bool value) { s_KeyboardSetActive(this, value); }
bool TouchScreenKeyboard::get_done() { return s_KeyboardGetDone(this) != 0; }
bool TouchScreenKeyboard::get_wasCanceled() { return s_KeyboardGetWasCanceled(this) != 0; }
void TouchScreenKeyboard::set_hideInput(bool value) { s_KeyboardSetHideInput(value); }
bool TouchScreenKeyboard::get_isSupported() { return IsSupportedOn(int32_t(Application::get_platform())); }

// TextEditor

TextEditor::TextEditor() : content(ManagedNew<GUIContent>()), style(GUIStyle::get_none()) {}

// Counts UTF-16 units and treats missing text as length 0, but content itself must not be null.
int32_t TextEditor::TextLength()
{
    Ref<ManagedString> text = content->m_Text;
    return text ? text->m_Length : 0;
}

// Forgets what was remembered for the caret's earlier place. Call it whenever the text or
// selection changes as a whole, as SelectAll, DeleteSelection and ReplaceSelection do. The value
// -1 means there is no alternative index.
void TextEditor::ResetCursorMemory()
{
    hasRememberedX = false;
    altCursorIndex = -1;
}

// A multi-line field starts with the caret at the beginning and nothing selected. A single-line
// field selects its whole text, so that typing replaces it.
void TextEditor::GainFocus()
{
    if (multiline)
        cursorIndex = selectIndex = 0;
    else
        SelectAll();
    hasFocus = true;
}

// Returns the view to the start of the text but leaves the cursor and selection indices as they
// were.
void TextEditor::LoseFocus()
{
    hasFocus = false;
    scrollOffset = Vector2(0, 0);
}

// The caret goes to the front and the other end to the back: for "hello" the cursor is 0 and the
// selection index 5. Code that needs the range must therefore sort the two.
void TextEditor::SelectAll()
{
    cursorIndex = 0;
    selectIndex = TextLength();
    ResetCursorMemory();
}

// Cuts the selected range and joins what is left. With "abcdef", cursor 4 and selection 1, the
// range is 1 to 4, the text becomes "aef" and both indices become 1. Returns false when nothing
// was selected, though the indices may still have been pulled back to the text's length.
bool TextEditor::DeleteSelection()
{
    const int32_t length = TextLength();
    // The text may have become shorter since the indices were set. An index past the end would
    // make substr throw, while one equal to the length is fine and yields an empty tail.
    if (cursorIndex > length)
        cursorIndex = length;
    if (selectIndex > length)
        selectIndex = length;
    // Compared after the limits are applied: indices 9 and 7 in a text of 5 units both become 5,
    // which counts as no selection.
    if (cursorIndex == selectIndex)
        return false;
    const int32_t a = std::min(cursorIndex, selectIndex);
    const int32_t b = std::max(cursorIndex, selectIndex);
    // Negative indices come only from callers that skip SyncFocus; they cut from the start.
    const std::u16string text = Units(content->m_Text);
    const size_t from = size_t(std::max(a, 0));
    content->m_Text = FromUnits(text.substr(0, from) + text.substr(size_t(std::max(b, 0))));
    cursorIndex = selectIndex = a;
    ResetCursorMemory();
    return true;
}

// Puts text in place of the selection, or at the caret when there is none. With "abcdef" and 1 to
// 4 selected, "XY" gives "aXYef" and leaves the caret at 3, just after the insertion.
void TextEditor::ReplaceSelection(Ref<ManagedString> replace)
{
    // Checked before anything is deleted, so a null argument leaves the text and selection as they
    // were.
    if (!replace)
        ManagedRaiseFormat("System", "ArgumentNullException", "Value cannot be null.\nParameter name: value");
    DeleteSelection();
    std::u16string text = Units(content->m_Text);
    const size_t at = size_t(std::clamp(cursorIndex, 0, int32_t(text.size())));
    text.insert(at, Units(replace));
    content->m_Text = FromUnits(text);
    cursorIndex = selectIndex = cursorIndex + replace->m_Length;
    ResetCursorMemory();
    // The scroll is worked out at once from the current position and style. The pending flag then
    // makes the next UpdateScrollOffsetIfNeeded work it out again.
    UpdateScrollOffset();
    scrollOffsetPending = true;
}

// Moves the view by the least amount that shows the caret, judging the two axes separately. Call
// it after the text, caret, style or position has changed, since it uses their present values.
void TextEditor::UpdateScrollOffset()
{
    const float width = position.m_Width, height = position.m_Height;
    // Measured in a rectangle at the origin, so the caret position is relative to the field and
    // can be compared with scrollOffset directly.
    cursorPixelPosition = style->GetCursorPixelPosition(Rect(0, 0, width, height), content, cursorIndex);
    Ref<RectOffset> padding = style->get_padding();
    const Rect r = padding->Remove(position);
    // The width comes from CalcSize, but the height is asked for at the field's width, because
    // wrapped text grows taller as the field gets narrower.
    const Vector2 contentSize(style->CalcSize(content).x, style->CalcHeight(content, width));
    if (contentSize.x < width)
        scrollOffset.x = 0;
    else
    {
        // Too far right: with a visible width of 100, no scroll and the caret at 130, the offset
        // becomes 30. The 1 added leaves room for the caret itself.
        if (cursorPixelPosition.x + 1 > scrollOffset.x + r.m_Width)
            scrollOffset.x = cursorPixelPosition.x - r.m_Width;
        // Too far left: with a left padding of 4, an offset of 30 and the caret at 10, the offset
        // becomes 6. It tests the offset the step above may just have changed.
        if (cursorPixelPosition.x < scrollOffset.x + float(padding->get_left()))
            scrollOffset.x = cursorPixelPosition.x - float(padding->get_left());
    }
    const float lineHeight = style->get_lineHeight();
    const float top = float(padding->get_top());
    if (contentSize.y < r.m_Height)
    {
        scrollOffset.y = 0;
        return;
    }
    // Brings the bottom of the caret's line into view. With a visible height of 40, top padding 4,
    // line height 16 and the caret at 60, the line ends at 76, beyond 44, so the offset becomes
    // 32.
    if (cursorPixelPosition.y + lineHeight > scrollOffset.y + r.m_Height + top)
        scrollOffset.y = cursorPixelPosition.y - r.m_Height - top + lineHeight;
    if (cursorPixelPosition.y < scrollOffset.y + top)
        scrollOffset.y = cursorPixelPosition.y - top;
    // After text is removed the old offset can leave blank space below the last line. With content
    // 100 high, a visible height of 90, paddings of 4 and an offset of 20, only 80 remain below
    // the offset, so it drops to 2.
    if (scrollOffset.y > 0 && contentSize.y - scrollOffset.y < r.m_Height)
        scrollOffset.y = contentSize.y - r.m_Height - top - float(padding->get_bottom());
    // The step above can go below zero: content 95 high with the same sizes gives -3, which
    // becomes 0.
    scrollOffset.y = std::max(scrollOffset.y, 0.0f);
}

void TextEditor::UpdateScrollOffsetIfNeeded()
{
    if (!scrollOffsetPending)
        return;
    UpdateScrollOffset();
    scrollOffsetPending = false;
}

// Keeps a reference to the text and not a copy. That is enough, because edits here put a new
// string in content and don't change the old one. The three values belong together: the indices
// fit only the text saved with them.
void TextEditor::SaveBackup()
{
    backupText = content->m_Text;
    backupCursorIndex = cursorIndex;
    backupSelectIndex = selectIndex;
}

// Leaves the copy buffer alone when nothing is selected or the field holds a password. The limits
// apply to local copies, so unlike DeleteSelection this doesn't move the indices.
void TextEditor::Copy()
{
    if (selectIndex == cursorIndex || isPassword)
        return;
    const int32_t length = TextLength();
    const int32_t a = std::clamp(std::min(cursorIndex, selectIndex), 0, length);
    const int32_t b = std::clamp(std::max(cursorIndex, selectIndex), 0, length);
    GUIUtility::set_systemCopyBuffer(FromUnits(Units(content->m_Text).substr(size_t(a), size_t(b - a))));
}

// Makes text fit a single line: "a\r\nb\nc" becomes "a b c". Pairs are replaced first, as the loop
// over single characters would turn each half into its own space. A null argument gives an empty
// string.
Ref<ManagedString> TextEditor::FlattenLineBreaks(Ref<ManagedString> value)
{
    std::u16string text = Units(value);
    // A Windows line break becomes one space, not two.
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 1))
        text.replace(at, 2, u" ");
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    return FromUnits(text);
}

// Replaces the selection with the copy buffer. An empty or missing buffer returns false before the
// selection is touched. No length limit is applied here.
bool TextEditor::Paste()
{
    Ref<ManagedString> text = GUIUtility::get_systemCopyBuffer();
    if (!text || text->m_Length == 0)
        return false;
    if (!multiline)
        text = FlattenLineBreaks(text);
    ReplaceSelection(text);
    return true;
}

// Brings the editor into line with the keyboard control and the text it now holds. Run it before
// using the indices in a pass, after controlID and content have been set.
void TextEditor::SyncFocus()
{
    const int32_t keyboard = GUIUtility::get_keyboardControl();
    // Each call makes at most one of these changes: losing focus needs the identifiers to differ,
    // gaining it needs them to match.
    if (hasFocus && controlID != keyboard)
        LoseFocus();
    if (!hasFocus && controlID == keyboard)
        GainFocus();
    const int32_t length = TextLength();
    cursorIndex = std::clamp(cursorIndex, 0, length);
    selectIndex = std::clamp(selectIndex, 0, length);
    // Limited from above only, so that -1 keeps its meaning of no alternative index.
    if (altCursorIndex > length)
        altCursorIndex = length;
}

namespace
{
// The base class is named so that the managed class derives from System.Exception, which the
// instance test in EndGUIFromException needs. It adds no members, hence the null builder.
ManagedClassRegistration<ExitGUIException, System::Exception> s_ExitGUIExceptionRegistration(
    kManagedEngineImageName, "VeltoEngine", "ExitGUIException", nullptr);

ManagedClassRegistration<GUIStateObjects> s_GUIStateObjectsRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUIStateObjects", [](ManagedClassBuilder<GUIStateObjects>& c) {
        c.StaticField("s_StateCache", &GUIStateObjects::s_StateCache);
    });

ManagedClassRegistration<GUIUtility> s_GUIUtilityRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUIUtility", [](ManagedClassBuilder<GUIUtility>& c) {
        // Two statics are registered under names that differ from their C++ ones: skinMode as
        // s_SkinMode and passInstanceID as s_OriginalID. A search for one name won't find the
        // other.
        c.StaticField("s_SkinMode", &GUIUtility::skinMode)
            .StaticField("s_OriginalID", &GUIUtility::passInstanceID)
            .Method("get_hotControl", &GUIUtility::get_hotControl)
            .Method("set_hotControl", &GUIUtility::set_hotControl)
            .Method("get_keyboardControl", &GUIUtility::get_keyboardControl)
            .Method("set_keyboardControl", &GUIUtility::set_keyboardControl)
            .Method("get_systemCopyBuffer", &GUIUtility::get_systemCopyBuffer)
            .Method("set_systemCopyBuffer", &GUIUtility::set_systemCopyBuffer)
            .Method("GetDefaultSkin", &GUIUtility::GetDefaultSkin)
            .Method("CheckOnGUI", &GUIUtility::CheckOnGUI)
            .Method("ExitGUI", &GUIUtility::ExitGUI)
            .Method("BeginGUI", &GUIUtility::BeginGUI)
            .Method("EndGUI", &GUIUtility::EndGUI)
            .Method("EndGUIFromException", &GUIUtility::EndGUIFromException);
    });

ManagedClassRegistration<GUIClip> s_GUIClipRegistration(kManagedEngineImageName, "VeltoEngine", "GUIClip",
                                                        [](ManagedClassBuilder<GUIClip>& c) {
                                                            // SetMatrix is not registered here; of the clip
                                                            // calls, managed code gets Push and Pop by name.
                                                            c.Method("Push", &GUIClip::Push).Method("Pop", &GUIClip::Pop);
                                                        });

ManagedClassRegistration<TouchScreenKeyboard> s_TouchScreenKeyboardRegistration(
    kManagedEngineImageName, "VeltoEngine", "TouchScreenKeyboard", [](ManagedClassBuilder<TouchScreenKeyboard>& c) {
        // The pointer field is registered as private, and the finalizer is tied to the class here.
        // Without that last entry, a keyboard that is simply dropped wouldn't reach Destroy
        // through the collector.
        c.Field("m_Ptr", &TouchScreenKeyboard::m_Ptr, kManagedFieldPrivate)
            .Method("Open", &TouchScreenKeyboard::Open)
            .Method("Destroy", &TouchScreenKeyboard::Destroy)
            .Method("get_text", &TouchScreenKeyboard::get_text)
            .Method("set_text", &TouchScreenKeyboard::set_text)
            .Method("get_active", &TouchScreenKeyboard::get_active)
            .Method("set_active", &TouchScreenKeyboard::set_active)
            .Method("get_done", &TouchScreenKeyboard::get_done)
            .Method("get_wasCanceled", &TouchScreenKeyboard::get_wasCanceled)
            .Method("set_hideInput", &TouchScreenKeyboard::set_hideInput)
            .Method("get_isSupported", &TouchScreenKeyboard::get_isSupported)
            .Finalizer<&TouchScreenKeyboard::Finalize>();
    });

ManagedEnumRegistration<TouchScreenKeyboardType> s_TouchScreenKeyboardTypeRegistration(kManagedEngineImageName, "VeltoEngine",
                                                                                  "TouchScreenKeyboardType");

ManagedClassRegistration<TextEditor> s_TextEditorRegistration(
    kManagedEngineImageName, "VeltoEngine", "TextEditor", [](ManagedClassBuilder<TextEditor>& c) {
        // Every data member of the struct is listed, so a new one belongs here too. TextLength,
        // ResetCursorMemory and UpdateScrollOffsetIfNeeded are left out and stay C++ helpers.
        c.Field("touchKeyboard", &TextEditor::touchKeyboard)
            .Field("cursorIndex", &TextEditor::cursorIndex)
            .Field("selectIndex", &TextEditor::selectIndex)
            .Field("controlID", &TextEditor::controlID)
            .Field("content", &TextEditor::content)
            .Field("style", &TextEditor::style)
            .Field("position", &TextEditor::position)
            .Field("multiline", &TextEditor::multiline)
            .Field("hasRememberedX", &TextEditor::hasRememberedX)
            .Field("isPassword", &TextEditor::isPassword)
            .Field("hasFocus", &TextEditor::hasFocus)
            .Field("scrollOffset", &TextEditor::scrollOffset)
            .Field("scrollOffsetPending", &TextEditor::scrollOffsetPending)
            .Field("cursorPixelPosition", &TextEditor::cursorPixelPosition)
            .Field("altCursorIndex", &TextEditor::altCursorIndex)
            .Field("backupText", &TextEditor::backupText)
            .Field("backupCursorIndex", &TextEditor::backupCursorIndex)
            .Field("backupSelectIndex", &TextEditor::backupSelectIndex)
            .Method("GainFocus", &TextEditor::GainFocus)
            .Method("LoseFocus", &TextEditor::LoseFocus)
            .Method("SelectAll", &TextEditor::SelectAll)
            .Method("DeleteSelection", &TextEditor::DeleteSelection)
            .Method("ReplaceSelection", &TextEditor::ReplaceSelection)
            .Method("UpdateScrollOffset", &TextEditor::UpdateScrollOffset)
            .Method("SaveBackup", &TextEditor::SaveBackup)
            .Method("Copy", &TextEditor::Copy)
            .Method("FlattenLineBreaks", &TextEditor::FlattenLineBreaks)
            .Method("Paste", &TextEditor::Paste)
            .Method("SyncFocus", &TextEditor::SyncFocus);
    });
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(GUIUtility)
