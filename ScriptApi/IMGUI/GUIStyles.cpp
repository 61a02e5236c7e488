// Script API: GUI events, contents, styles with their states and offsets, and skins.
#include <cmath>
#include <cstdio>
#include <string>

#include "Platform/Managed/ManagedEngineClasses.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/IMGUI/IMGUIText.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/ScriptApiUnit.h"
#include "ScriptApi/Text/Text.h"

namespace VeltoEngine
{
namespace
{
using System::Collections::Generic::Dictionary;

// Every entry ties a C function signature to a managed method name given as a string. The compiler
// can't compare the two, so a changed parameter or return type has to be changed in both places.
// Instance methods take the object as their first argument.
ManagedInternalCall<void (*)(Event*)> s_EventInit("VeltoEngine.Event::Init()");
ManagedInternalCall<void (*)(Event*)> s_EventCleanup("VeltoEngine.Event::Cleanup()");
ManagedInternalCall<int32_t (*)(Event*)> s_EventRawType("VeltoEngine.Event::get_rawType()");
ManagedInternalCall<int32_t (*)(Event*)> s_EventType("VeltoEngine.Event::get_type()");
ManagedInternalCall<int32_t (*)(Event*, int32_t)> s_EventTypeForControl("VeltoEngine.Event::GetTypeForControl(System.Int32)");
// Vector results come back through a pointer argument instead of a return value; the wrappers
// below pass the address of a zeroed local.
ManagedInternalCall<void (*)(Event*, Vector2*)> s_EventMousePosition("VeltoEngine.Event::Internal_GetMousePosition");
ManagedInternalCall<void (*)(Event*, Vector2*)> s_EventDelta("VeltoEngine.Event::Internal_GetMouseDelta");
ManagedInternalCall<int32_t (*)(Event*)> s_EventModifiers("VeltoEngine.Event::get_modifiers()");
ManagedInternalCall<uint16_t (*)(Event*)> s_EventCharacter("VeltoEngine.Event::get_character()");
ManagedInternalCall<ManagedString* (*)(Event*)> s_EventCommandName("VeltoEngine.Event::get_commandName()");
ManagedInternalCall<int32_t (*)(Event*)> s_EventKeyCode("VeltoEngine.Event::get_keyCode()");
ManagedInternalCall<void (*)(Event*)> s_EventUse("VeltoEngine.Event::Use()");
ManagedInternalCall<int32_t (*)(Event*)> s_EventPop("VeltoEngine.Event::PopEvent(VeltoEngine.Event)");
// Takes the raw native record, not an Event object, so the caller passes m_Ptr.
ManagedInternalCall<void (*)(void*)> s_EventSetNative("VeltoEngine.Event::Internal_SetNativeEvent(System.IntPtr)");

ManagedInternalCall<void (*)(GUIStyle*)> s_StyleInit("VeltoEngine.GUIStyle::Init()");
ManagedInternalCall<void (*)(GUIStyle*, GUIStyle*)> s_StyleInitCopy("VeltoEngine.GUIStyle::InitCopy(VeltoEngine.GUIStyle)");
ManagedInternalCall<void (*)(GUIStyle*)> s_StyleCleanup("VeltoEngine.GUIStyle::Cleanup()");
ManagedInternalCall<ManagedString* (*)(GUIStyle*)> s_StyleGetName("VeltoEngine.GUIStyle::get_name()");
ManagedInternalCall<void (*)(GUIStyle*, ManagedString*)> s_StyleSetName("VeltoEngine.GUIStyle::set_name(System.String)");
// One call serves several sub-blocks of a style, chosen by index: get_normal asks for state 0. The
// offset call below works the same way, with 1 for the margin and 2 for the padding.
ManagedInternalCall<void* (*)(GUIStyle*, int32_t)> s_StyleStatePtr("VeltoEngine.GUIStyle::GetStyleStatePtr(System.Int32)");
ManagedInternalCall<void* (*)(GUIStyle*, int32_t)> s_StyleOffsetPtr("VeltoEngine.GUIStyle::GetRectOffsetPtr(System.Int32)");
ManagedInternalCall<int32_t (*)(GUIStyle*)> s_StyleImagePosition("VeltoEngine.GUIStyle::get_imagePosition()");
ManagedInternalCall<void (*)(GUIStyle*, int32_t)> s_StyleSetAlignment("VeltoEngine.GUIStyle::set_alignment");
ManagedInternalCall<int32_t (*)(GUIStyle*)> s_StyleWordWrap("VeltoEngine.GUIStyle::get_wordWrap()");
ManagedInternalCall<void (*)(GUIStyle*, int32_t)> s_StyleSetWordWrap("VeltoEngine.GUIStyle::set_wordWrap(System.Boolean)");
ManagedInternalCall<float (*)(GUIStyle*)> s_StyleFixedWidth("VeltoEngine.GUIStyle::get_fixedWidth()");
ManagedInternalCall<float (*)(GUIStyle*)> s_StyleFixedHeight("VeltoEngine.GUIStyle::get_fixedHeight()");
ManagedInternalCall<int32_t (*)(GUIStyle*)> s_StyleStretchWidth("VeltoEngine.GUIStyle::get_stretchWidth()");
ManagedInternalCall<void (*)(GUIStyle*, int32_t)> s_StyleSetStretchWidth("VeltoEngine.GUIStyle::set_stretchWidth(System.Boolean)");
ManagedInternalCall<int32_t (*)(GUIStyle*)> s_StyleStretchHeight("VeltoEngine.GUIStyle::get_stretchHeight()");
ManagedInternalCall<void (*)(GUIStyle*, int32_t)> s_StyleSetStretchHeight("VeltoEngine.GUIStyle::set_stretchHeight(System.Boolean)");
ManagedInternalCall<void (*)(GUIStyle*, float*, int32_t*)> s_StyleLayoutSizing("VeltoEngine.GUIStyle::Internal_GetLayoutSizing");
ManagedInternalCall<void (*)(GUIStyle*, int32_t)> s_StyleSetFontSize("VeltoEngine.GUIStyle::set_fontSize(System.Int32)");
ManagedInternalCall<void (*)(GUIStyle*, int32_t)> s_StyleSetFontStyle("VeltoEngine.GUIStyle::set_fontStyle");
// Entries whose first parameter is void* and that measure or draw a style receive GUIStyle::m_Ptr,
// while those declared with GUIStyle* receive the object itself. Passing the wrong one compiles,
// because an object pointer converts to void* without a cast.
ManagedInternalCall<float (*)(void*)> s_StyleLineHeight("VeltoEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)");
ManagedInternalCall<void (*)(GUIContent*, Internal_DrawArguments*)> s_StyleDraw("VeltoEngine.GUIStyle::Internal_Draw");
ManagedInternalCall<void (*)(void*, const Rect*, GUIContent*, int32_t, int32_t)> s_StyleDraw2(
    "VeltoEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2");
// Has no style argument: the default font is shared state, not a property of one style.
ManagedInternalCall<void (*)(Font*)> s_StyleSetDefaultFont("VeltoEngine.GUIStyle::SetDefaultFont(VeltoEngine.Font)");
ManagedInternalCall<void (*)(void*, const Rect*, GUIContent*, int32_t, Vector2*)> s_StyleCursorPixelPosition(
    "VeltoEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition");
ManagedInternalCall<void (*)(void*, GUIContent*, Vector2*)> s_StyleCalcSize("VeltoEngine.GUIStyle::Internal_CalcSize");
ManagedInternalCall<float (*)(void*, GUIContent*, float)> s_StyleCalcHeight("VeltoEngine.GUIStyle::Internal_CalcHeight");
ManagedInternalCall<void (*)(void*, GUIContent*, float*, float*)> s_StyleCalcMinMaxWidth(
    "VeltoEngine.GUIStyle::Internal_CalcMinMaxWidth");

ManagedInternalCall<void (*)(GUIStyleState*)> s_StateInit("VeltoEngine.GUIStyleState::Init()");
ManagedInternalCall<void (*)(GUIStyleState*)> s_StateCleanup("VeltoEngine.GUIStyleState::Cleanup()");
ManagedInternalCall<Texture2D* (*)(GUIStyleState*)> s_StateBackground("VeltoEngine.GUIStyleState::GetBackgroundInternal()");
ManagedInternalCall<void (*)(GUIStyleState*, const Color*)> s_StateSetTextColor(
    "VeltoEngine.GUIStyleState::INTERNAL_set_textColor");

ManagedInternalCall<void (*)(RectOffset*)> s_OffsetInit("VeltoEngine.RectOffset::Init()");
ManagedInternalCall<void (*)(RectOffset*)> s_OffsetCleanup("VeltoEngine.RectOffset::Cleanup()");
ManagedInternalCall<int32_t (*)(RectOffset*)> s_OffsetLeft("VeltoEngine.RectOffset::get_left()");
ManagedInternalCall<void (*)(RectOffset*, int32_t)> s_OffsetSetLeft("VeltoEngine.RectOffset::set_left(System.Int32)");
ManagedInternalCall<int32_t (*)(RectOffset*)> s_OffsetRight("VeltoEngine.RectOffset::get_right()");
ManagedInternalCall<void (*)(RectOffset*, int32_t)> s_OffsetSetRight("VeltoEngine.RectOffset::set_right(System.Int32)");
ManagedInternalCall<int32_t (*)(RectOffset*)> s_OffsetTop("VeltoEngine.RectOffset::get_top()");
ManagedInternalCall<void (*)(RectOffset*, int32_t)> s_OffsetSetTop("VeltoEngine.RectOffset::set_top(System.Int32)");
ManagedInternalCall<int32_t (*)(RectOffset*)> s_OffsetBottom("VeltoEngine.RectOffset::get_bottom()");
ManagedInternalCall<void (*)(RectOffset*, int32_t)> s_OffsetSetBottom("VeltoEngine.RectOffset::set_bottom(System.Int32)");
ManagedInternalCall<int32_t (*)(RectOffset*)> s_OffsetHorizontal("VeltoEngine.RectOffset::get_horizontal()");
ManagedInternalCall<int32_t (*)(RectOffset*)> s_OffsetVertical("VeltoEngine.RectOffset::get_vertical()");
// The rectangle goes in by address and the shrunken one is returned by value, so the input isn't
// used as an output.
ManagedInternalCall<Rect (*)(RectOffset*, const Rect*)> s_OffsetRemove("VeltoEngine.RectOffset::INTERNAL_CALL_Remove");

// 4 and 5 are keyDown and keyUp in the name table of Event::ToString.
bool IsKeyType(int32_t type) { return type == 4 || type == 5; }
// 0 to 3 cover mouseDown, mouseUp, mouseMove and mouseDrag. scrollWheel (6) and ContextClick (16)
// fall outside the range, so get_isMouse is false for them.
bool IsMouseType(int32_t type) { return type >= 0 && type <= 3; }

} // namespace

Ref<ManagedString> GUIText(const char* utf8) { return ManagedStringNew(utf8); }

// A null string becomes an empty one, so callers can concatenate or print the result without a
// check of their own.
std::string GUITextToCpp(Ref<ManagedString> text)
{
    if (!text)
        return std::string();
    return std::string(ManagedStringToCpp(text.Get()).c_str());
}

// Makes the lookup key for style names. Just the ASCII letters A to Z are lowered, independent of
// any locale: "MyButton" gives "mybutton", while an accented capital stays as it is. Null comes
// back as null, and the input string is left unchanged because the work is done on a copy.
// BuildStyleCache and FindStyle must both use this function, or stored and requested names would
// stop matching.
Ref<ManagedString> GUITextFolded(Ref<ManagedString> text)
{
    if (!text)
        return text;
    // Counts UTF-16 units, not bytes. It is passed on explicitly, so the result has the same
    // length as the input.
    const int32_t length = text->m_Length;
    std::u16string units(reinterpret_cast<const char16_t*>(text->Chars()), size_t(length));
    for (char16_t& c : units)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return ManagedStringNewUTF16(units.data(), length);
}

// Event

void Event::Init() { s_EventInit(this); }
void Event::Cleanup() { s_EventCleanup(this); }
// Runs when the managed object is collected, and releases what Init set up on the native side.
void Event::Finalize(ManagedObject* object) { static_cast<Event*>(object)->Cleanup(); }
int32_t Event::get_rawType() { return s_EventRawType(this); }
int32_t Event::get_type() { return s_EventType(this); }
int32_t Event::GetTypeForControl(int32_t controlID) { return s_EventTypeForControl(this, controlID); }
Vector2 Event::get_mousePosition()
{
    // Starts at zero so that the returned value is defined even if the call writes nothing.
    Vector2 v(0, 0);
    s_EventMousePosition(this, &v);
    return v;
}
Vector2 Event::get_delta()
{
    Vector2 v(0, 0);
    s_EventDelta(this, &v);
    return v;
}
int32_t Event::get_modifiers() { return s_EventModifiers(this); }
// One UTF-16 unit, so a character that needs a surrogate pair doesn't fit into a single result.
char16_t Event::get_character() { return char16_t(s_EventCharacter(this)); }
Ref<ManagedString> Event::get_commandName() { return s_EventCommandName(this); }
int32_t Event::get_keyCode() { return s_EventKeyCode(this); }
void Event::Use() { s_EventUse(this); }
// Tests get_type, not get_rawType, so the answer follows the type the event reports now.
bool Event::get_isKey() { return IsKeyType(get_type()); }
bool Event::get_isMouse() { return IsMouseType(get_type()); }
// The caller supplies the event object that receives the data; the returned flag is the call's
// integer result turned into a bool.
bool Event::PopEvent(Ref<Event> outEvent) { return s_EventPop(outEvent.Get()) != 0; }
void Event::Internal_SetNativeEvent(void* record) { s_EventSetNative(record); }

// Points both the managed and the native side at one long-lived event. The object is created on
// the first call and reused later, so references to it held elsewhere see its contents change with
// subsequent events.
void Event::Internal_MakeMasterEventCurrent()
{
    if (!s_MasterEvent)
        s_MasterEvent = ManagedNew<Event>();
    s_Current = s_MasterEvent;
    // Has to come after the creation above, since it reads m_Ptr from the master event.
    Internal_SetNativeEvent(s_MasterEvent->m_Ptr);
}

// Mixes the part of the event that matters for its kind with the modifiers. A key event with key
// code 97 and modifiers 2 gives 97 * 37 = 3589, and 3589 | 2 = 3591. An event that is neither key
// nor mouse keeps the seed 1, so with no modifiers it hashes to 37.
int32_t Event::GetHashCode()
{
    int32_t h = 1;
    if (get_isKey())
        h = get_keyCode();
    if (get_isMouse())
    {
        const Vector2 p = get_mousePosition();
        // The shift keeps the two coordinates apart: without it, points with equal x and y would
        // XOR to zero and share one hash.
        h = FloatHash(p.x) ^ (FloatHash(p.y) << 2);
    }
    // The product is formed in unsigned arithmetic, where overflow wraps; a signed overflow would
    // be undefined behaviour.
    return int32_t(uint32_t(h) * 37u) | get_modifiers();
}

// Compares from cheap to specific: null, identity, class, type and modifiers first, then the key
// code for key events or the position for mouse events.
bool Event::Equals(Ref<ManagedObject> other)
{
    if (!other)
        return false;
    if (other.Get() == this)
        return true;
    // The class must match exactly, so an object of a derived class is unequal. This test also
    // makes the static_cast below valid.
    if (ManagedObjectGetClass(other.Get()) != ManagedObjectGetClass(this))
        return false;
    Event& e = *static_cast<Event*>(other.Get());
    if (get_type() != e.get_type())
        return false;
    // XOR leaves the bits in which the two differ, and the mask drops the bit with value 32.
    // Modifiers 32 and 0 therefore count as equal (32 & ~32 = 0), while 2 and 0 don't (2 & ~32 =
    // 2).
    if (((get_modifiers() ^ e.get_modifiers()) & ~32) != 0)
        return false;
    if (get_isKey())
        return get_keyCode() == e.get_keyCode();
    if (get_isMouse())
    {
        const Vector2 a = get_mousePosition();
        const Vector2 b = e.get_mousePosition();
        const float dx = a.x - b.x, dy = a.y - b.y;
        // Compares the squared distance, which avoids a square root; the limit corresponds to a
        // distance of about 0.00001. Positions one unit apart give 1 and are unequal, and a NaN
        // coordinate makes the comparison false.
        return dx * dx + dy * dy < 9.9999994e-11f;
    }
    // For the remaining kinds, type and modifiers decide alone. Scroll deltas and command names
    // aren't compared.
    return true;
}

// Picks a text layout by event kind: key events show character and key code, mouse events the
// position, types 13 and 14 (ValidateCommand and ExecuteCommand) the quoted command name, and
// others just the type name. The table is indexed by the type number, so its order is part of the
// meaning; GetStyle holds a second copy that must stay in step.
Ref<ManagedString> Event::ToString()
{
    static const char* const kTypeNames[] = {"mouseDown", "mouseUp", "mouseMove", "mouseDrag", "keyDown",
                                             "keyUp", "scrollWheel", "repaint", "layout", "dragUpdated",
                                             "dragPerform", "ignore", "used", "ValidateCommand",
                                             "ExecuteCommand", "dragExited", "ContextClick"};
    const int32_t type = get_type();
    // The range check comes before the table access. With 17 names, 16 gives "ContextClick", while
    // 17 or a negative number gives "unknown" instead of reading outside the array.
    const char* name = type >= 0 && type < int32_t(sizeof(kTypeNames) / sizeof(kTypeNames[0])) ? kTypeNames[type]
                                                                                                 : "unknown";
    // snprintf limits the output to this buffer, so a very long command name is cut after 511
    // bytes in total and still ends with a terminator.
    char text[512];
    if (IsKeyType(type))
    {
        // Zero means that the event carries no character, and the field is then left out.
        // Otherwise it is printed as a backslash and a decimal number: character 97 shows as \97.
        const int32_t character = int32_t(get_character());
        if (character == 0)
            snprintf(text, sizeof(text), "Event:%s   Modifiers: %d   KeyCode: %d", name, get_modifiers(),
                     get_keyCode());
        else
            snprintf(text, sizeof(text), "Event:%s   Character: \\%d   Modifiers: %d   KeyCode: %d", name, character,
                     get_modifiers(), get_keyCode());
    }
    else if (IsMouseType(type))
    {
        // Coordinates are shown with one decimal, so (12.5, 40) prints as "(12.5, 40.0)".
        const Vector2 p = get_mousePosition();
        snprintf(text, sizeof(text), "Event: %s   Position: (%.1f, %.1f) Modifiers: %d", name, double(p.x),
                 double(p.y), get_modifiers());
    }
    else if (type == 13 || type == 14)
        snprintf(text, sizeof(text), "Event: %s  \"%s\"", name, GUITextToCpp(get_commandName()).c_str());
    else
        snprintf(text, sizeof(text), "%s", name);
    return GUIText(text);
}

// GUIContent

GUIContent::GUIContent() : m_Text(GUIText("")), m_Tooltip(GUIText("")) {}
// The text is stored as given, including null, while the tooltip starts as an empty string.
GUIContent::GUIContent(Ref<ManagedString> text) : m_Text(text), m_Tooltip(GUIText("")) {}
// A shallow copy: text, image and tooltip are shared by reference with the source. Assigning
// another text to the copy later leaves the source alone. The source must not be null.
GUIContent::GUIContent(Ref<GUIContent> source)
{
    m_Text = source->m_Text;
    m_Image = source->m_Image;
    m_Tooltip = source->m_Tooltip;
}

// Creates the shared contents on first use. s_None doubles as the "already done" mark, so repeated
// calls return at once. The static functions below call this before they touch a shared content,
// which is why they can use the objects without null checks.
void GUIContent::StaticConstructor()
{
    if (s_None)
        return;
    s_None = ManagedNew<GUIContent>(GUIText(""));
    s_Text = ManagedNew<GUIContent>();
    s_Image = ManagedNew<GUIContent>();
    s_TextImage = ManagedNew<GUIContent>();
}

// Hands out the shared empty content itself, not a copy. GUIStyle::Draw without content passes
// this same object, so writing to it would put something into those draws.
Ref<GUIContent> GUIContent::get_none()
{
    StaticConstructor();
    return s_None;
}

// Refills one shared content instead of allocating a new one per call. The result is valid until
// the next call with a text: after Temp("A") and then Temp("B"), both returned references read
// "B". Use it at once and don't store it.
Ref<GUIContent> GUIContent::Temp(Ref<ManagedString> text)
{
    StaticConstructor();
    s_Text->m_Text = text;
    // Clears a tooltip that an earlier user may have set through the returned reference; otherwise
    // it would show up with the new text.
    s_Text->m_Tooltip = GUIText("");
    return s_Text;
}

// Uses a different shared object from the text overload, so one temporary text and one temporary
// image can be in use together. Two temporary images can't.
Ref<GUIContent> GUIContent::Temp(Ref<Texture> image)
{
    StaticConstructor();
    s_Image->m_Image = image;
    s_Image->m_Tooltip = GUIText("");
    return s_Image;
}

// Drops the references to the last text and image, so that these statics don't keep a string or a
// texture alive after use. The objects themselves stay, and the next Temp call fills them again.
void GUIContent::ClearStaticCache()
{
    StaticConstructor();
    s_Text->m_Text = nullptr;
    s_Text->m_Tooltip = GUIText("");
    s_Image->m_Image = nullptr;
    s_Image->m_Tooltip = GUIText("");
    s_TextImage->m_Text = nullptr;
    s_TextImage->m_Image = nullptr;
}

// GUIStyleState and RectOffset

GUIStyleState::GUIStyleState() { s_StateInit(this); }
// Wraps a state block that lies inside a style instead of creating one. Holding the style keeps
// the memory behind m_Ptr from being cleaned up while this wrapper is reachable, and also marks
// the block as borrowed for Finalize.
GUIStyleState::GUIStyleState(Ref<GUIStyle> style, void* source) : m_Ptr(source), m_SourceStyle(style)
{
    // Runs after the initializer list, because the call receives this object and needs m_Ptr to be
    // set already.
    m_Background = GetBackgroundInternal();
}
void GUIStyleState::Finalize(ManagedObject* object)
{
    GUIStyleState* state = static_cast<GUIStyleState*>(object);
    // A state without a source style created its own native block and must release it. A borrowed
    // block belongs to the style, whose own finalizer handles it; releasing it here too would free
    // it twice. The reference is tested but not followed, so it doesn't matter which of the two is
    // finalized first.
    if (!state->m_SourceStyle)
        s_StateCleanup(state);
}
void GUIStyleState::set_textColor(Color value) { s_StateSetTextColor(this, &value); }
Ref<Texture2D> GUIStyleState::GetBackgroundInternal() { return s_StateBackground(this); }

// Creates an offset with its own native block, which Finalize releases.
RectOffset::RectOffset() { s_OffsetInit(this); }
// Wraps an offset block inside a style. Init isn't called, because m_Ptr already points to
// existing memory, and the style reference tells Finalize to leave that memory alone.
RectOffset::RectOffset(Ref<GUIStyle> style, void* source) : m_Ptr(source), m_SourceStyle(style) {}
// The order is left, right, top, bottom: arguments (1, 2, 3, 4) print as "RectOffset (l:1 r:2 t:3
// b:4)".
RectOffset::RectOffset(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // Must come before the setters, which write into the native block created here.
    s_OffsetInit(this);
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}
void RectOffset::Finalize(ManagedObject* object)
{
    RectOffset* offset = static_cast<RectOffset*>(object);
    // Same ownership rule as for GUIStyleState: release the block if this object created it, leave
    // it if a style owns it.
    if (!offset->m_SourceStyle)
        s_OffsetCleanup(offset);
}
int32_t RectOffset::get_left() { return s_OffsetLeft(this); }
void RectOffset::set_left(int32_t value) { s_OffsetSetLeft(this, value); }
int32_t RectOffset::get_right() { return s_OffsetRight(this); }
void RectOffset::set_right(int32_t value) { s_OffsetSetRight(this, value); }
int32_t RectOffset::get_top() { return s_OffsetTop(this); }
void RectOffset::set_top(int32_t value) { s_OffsetSetTop(this, value); }
int32_t RectOffset::get_bottom() { return s_OffsetBottom(this); }
void RectOffset::set_bottom(int32_t value) { s_OffsetSetBottom(this, value); }
int32_t RectOffset::get_horizontal() { return s_OffsetHorizontal(this); }
int32_t RectOffset::get_vertical() { return s_OffsetVertical(this); }
// Works on a by-value copy, so the caller's rectangle stays unchanged and the result has to be
// taken from the return value.
Rect RectOffset::Remove(Rect rect) { return s_OffsetRemove(this, &rect); }
Ref<ManagedString> RectOffset::ToString()
{
    char text[128];
    snprintf(text, sizeof(text), "RectOffset (l:%d r:%d t:%d b:%d)", get_left(), get_right(), get_top(),
             get_bottom());
    return GUIText(text);
}

// GUIStyle

GUIStyle::GUIStyle() { s_StyleInit(this); }
// Fills the new style from the other one on the native side. The cached wrappers for normal,
// margin and padding aren't taken over, since they point into the other style's memory; the
// getters create new ones for this style.
GUIStyle::GUIStyle(Ref<GUIStyle> other) { s_StyleInitCopy(this, other.Get()); }
// Releases the native block unconditionally: both constructors set one up for the style itself, so
// there is no borrowed case as with states and offsets.
void GUIStyle::Finalize(ManagedObject* object) { s_StyleCleanup(static_cast<GUIStyle*>(object)); }
Ref<ManagedString> GUIStyle::get_name() { return s_StyleGetName(this); }
void GUIStyle::set_name(Ref<ManagedString> value) { s_StyleSetName(this, value.Get()); }

// Creates the wrapper on first use and returns the same object afterwards. It points into this
// style's native block, so get_normal()->set_textColor(...) changes the style directly and nothing
// has to be written back.
Ref<GUIStyleState> GUIStyle::get_normal()
{
    if (!m_Normal)
        m_Normal = ManagedNew<GUIStyleState>(Ref<GUIStyle>(this), s_StyleStatePtr(this, 0));
    return m_Normal;
}
Ref<RectOffset> GUIStyle::get_margin()
{
    // Index 1 selects the margin and 2, in get_padding, the padding. Swapping them would still
    // compile and would silently edit the wrong offset.
    if (!m_Margin)
        m_Margin = ManagedNew<RectOffset>(Ref<GUIStyle>(this), s_StyleOffsetPtr(this, 1));
    return m_Margin;
}
Ref<RectOffset> GUIStyle::get_padding()
{
    if (!m_Padding)
        m_Padding = ManagedNew<RectOffset>(Ref<GUIStyle>(this), s_StyleOffsetPtr(this, 2));
    return m_Padding;
}
int32_t GUIStyle::get_imagePosition() { return s_StyleImagePosition(this); }
void GUIStyle::set_alignment(int32_t value) { s_StyleSetAlignment(this, value); }
// Booleans cross the call boundary as 32-bit integers, so the result is compared with zero here
// and a bool widens to 0 or 1 in the setters.
bool GUIStyle::get_wordWrap() { return s_StyleWordWrap(this) != 0; }
void GUIStyle::set_wordWrap(bool value) { s_StyleSetWordWrap(this, value); }
float GUIStyle::get_fixedWidth() { return s_StyleFixedWidth(this); }
float GUIStyle::get_fixedHeight() { return s_StyleFixedHeight(this); }
bool GUIStyle::get_stretchWidth() { return s_StyleStretchWidth(this) != 0; }
void GUIStyle::set_stretchWidth(bool value) { s_StyleSetStretchWidth(this, value); }
bool GUIStyle::get_stretchHeight() { return s_StyleStretchHeight(this) != 0; }
void GUIStyle::set_stretchHeight(bool value) { s_StyleSetStretchHeight(this, value); }
// Reads both fixed sizes and both stretch flags with one call instead of four. The array
// parameters are plain pointers to the compiler, so the caller has to provide two elements for
// each.
void GUIStyle::GetLayoutSizing(float fixedSize[2], int32_t stretch[2]) { s_StyleLayoutSizing(this, fixedSize, stretch); }
void GUIStyle::set_fontSize(int32_t value) { s_StyleSetFontSize(this, value); }
void GUIStyle::set_fontStyle(int32_t value) { s_StyleSetFontStyle(this, value); }
// Rounds to a whole number, with halves away from zero: 14.4 gives 14 and 15.5 gives 16.
float GUIStyle::get_lineHeight() { return std::round(s_StyleLineHeight(m_Ptr)); }
// True if the width has to be known before the height can be worked out. A fixed height, such as
// 20, rules that out, and so does text that doesn't wrap or an image position of 2. A fixed height
// of 0 counts as "not fixed".
bool GUIStyle::get_isHeightDependantOnWidth()
{
    return get_fixedHeight() == 0 && get_wordWrap() && get_imagePosition() != 2;
}

// Draws the style alone, with the shared empty content, and lets the caller state the visual flags
// directly instead of passing a control ID.
void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // The values are matched to the fields by position, so their order must follow the declaration
    // of Internal_DrawArguments. The structure lives on the stack and is gone when this method
    // returns.
    Internal_DrawArguments arguments{m_Ptr, position, isHover, isActive, on, hasKeyboardFocus};
    s_StyleDraw(GUIContent::get_none().Get(), &arguments);
}

void GUIStyle::Draw(Rect position, Ref<GUIContent> content, int32_t controlID, bool on)
{
    // A null content is reported and nothing is drawn; the call continues normally for the caller.
    if (!content)
    {
        Debug::LogError(GUIText("Style.Draw may not be called with GUIContent that is null."));
        return;
    }
    s_StyleDraw2(m_Ptr, &position, content.Get(), controlID, on);
}

// Returns the position by value; it stays at (0, 0) if the call writes nothing.
Vector2 GUIStyle::GetCursorPixelPosition(Rect position, Ref<GUIContent> content, int32_t cursorStringIndex)
{
    Vector2 v(0, 0);
    s_StyleCursorPixelPosition(m_Ptr, &position, content.Get(), cursorStringIndex, &v);
    return v;
}

Vector2 GUIStyle::CalcSize(Ref<GUIContent> content)
{
    Vector2 v(0, 0);
    s_StyleCalcSize(m_Ptr, content.Get(), &v);
    return v;
}

// The width is an input: with word wrap on, a narrower width can give a larger height, as
// get_isHeightDependantOnWidth describes.
float GUIStyle::CalcHeight(Ref<GUIContent> content, float width) { return s_StyleCalcHeight(m_Ptr, content.Get(), width); }

// Passes the addresses of the caller's variables straight through, so both results are written in
// place and nothing is preset here.
void GUIStyle::CalcMinMaxWidth(Ref<GUIContent> content, float& minWidth, float& maxWidth)
{
    s_StyleCalcMinMaxWidth(m_Ptr, content.Get(), &minWidth, &maxWidth);
}

// Affects the shared default font, not one style. GUISkin calls it when a skin becomes current and
// when the current skin's font changes.
void GUIStyle::SetDefaultFont(Ref<Font> font) { s_StyleSetDefaultFont(font.Get()); }

// One shared style, created on first request. A change made through the returned reference is
// visible to everyone who uses it.
Ref<GUIStyle> GUIStyle::get_none()
{
    if (!s_None)
        s_None = ManagedNew<GUIStyle>();
    return s_None;
}

// Turns a style name into a style by asking the current skin. It returns a usable style in either
// case: without a live skin it logs an error and hands out the error style, and GetStyle falls
// back to the same style for an unknown name.
Ref<GUIStyle> GUIStyle::op_Implicit(Ref<ManagedString> styleName)
{
    // The conversion to bool also covers a skin that was destroyed while s_Current still refers to
    // it, which a plain null check on the reference would miss.
    if (!Object::op_Implicit(Ref<Object>(GUISkin::s_Current)))
    {
        Debug::LogError(GUIText("Unable to use a named GUIStyle without a current skin. Most likely you need to move "
                                "your GUIStyle initialization code to OnGUI"));
        return GUISkin::get_error();
    }
    return GUISkin::s_Current->GetStyle(styleName);
}

Ref<ManagedString> GUIStyle::ToString()
{
    return GUIText(("GUIStyle '" + GUITextToCpp(get_name()) + "'").c_str());
}

// GUISkin

GUISkin::GUISkin()
{
    m_Settings = ManagedNew<GUISettings>();
    // The single element starts out null, and BuildStyleCache skips it. The built-in slots aren't
    // filled here either; that happens when the cache is built.
    m_CustomStyles = System::Array<Ref<GUIStyle>>::New(1);
}

// Maps an index to the member that holds that built-in style, for example 3 to m_label. The order
// has to match GUINames::kBuiltinStyleKeys, because BuildStyleCache uses one index for both. The
// index isn't checked and must lie between 0 and kBuiltinStyleCount - 1.
Ref<GUIStyle>* GUISkin::Slot(int index)
{
    Ref<GUIStyle>* slots[GUINames::kBuiltinStyleCount] = {
        &m_box, &m_button, &m_toggle, &m_label, &m_textField, &m_textArea, &m_window,
        &m_horizontalSlider, &m_horizontalSliderThumb, &m_verticalSlider, &m_verticalSliderThumb,
        &m_horizontalScrollbar, &m_horizontalScrollbarThumb, &m_horizontalScrollbarLeftButton,
        &m_horizontalScrollbarRightButton, &m_verticalScrollbar, &m_verticalScrollbarThumb,
        &m_verticalScrollbarUpButton, &m_verticalScrollbarDownButton, &m_ScrollView};
    // The array is local, but the pointer taken from it leads to a member of this skin, so it
    // stays valid as long as the skin does.
    return slots[index];
}

// Can return null for a slot that is empty and hasn't yet been filled by BuildStyleCache.
Ref<GUIStyle> GUISkin::GetBuiltin(int index) { return *Slot(index); }

void GUISkin::SetBuiltin(int index, Ref<GUIStyle> value)
{
    *Slot(index) = value;
    // Rebuilds the name table, so that a lookup by name finds the new style as well. If the value
    // was null, the rebuild puts a new default style into the slot.
    Apply();
}

void GUISkin::set_font(Ref<Font> value)
{
    m_Font = value;
    // Only the current skin decides the default font. For another skin the font is just stored,
    // and MakeCurrent applies it later.
    if (s_Current.Get() == this)
        GUIStyle::SetDefaultFont(m_Font);
    Apply();
}

// Replacing the array rebuilds the name table. Changing an element inside the array doesn't, so
// Apply has to be called after that.
void GUISkin::set_customStyles(Ref<System::Array<Ref<GUIStyle>>> value)
{
    m_CustomStyles = value;
    Apply();
}

// One error style is shared by all skins. Its red text and vertical stretch are set in
// BuildStyleCache; before the first build it is a plain style.
Ref<GUIStyle> GUISkin::get_error()
{
    if (!s_Error)
        s_Error = ManagedNew<GUIStyle>();
    return s_Error;
}

void GUISkin::Apply()
{
    // A missing array is logged but doesn't stop the build: the built-in styles still have to be
    // findable.
    if (!m_CustomStyles)
        Debug::Log(GUIText("custom styles is null"));
    BuildStyleCache();
}

// Rebuilds the lookup from names to styles in a fixed order: fill empty built-in slots, enter the
// built-ins, enter the custom styles, then prepare the error style.
void GUISkin::BuildStyleCache()
{
    // Has to finish before the loop below, which calls set_name on each slot's style without a
    // null check.
    for (int i = 0; i < GUINames::kBuiltinStyleCount; ++i)
        if (!*Slot(i))
            *Slot(i) = ManagedNew<GUIStyle>();
    // Starts with a new dictionary, so styles that were replaced or removed since the last build
    // can't be found any more.
    m_Styles = ManagedNew<Dictionary<Ref<ManagedString>, Ref<GUIStyle>>>();
    for (int i = 0; i < GUINames::kBuiltinStyleCount; ++i)
    {
        // The key serves as the lookup name and also overwrites the style's own name. Because
        // FindStyle lowers the requested name, a built-in key with a capital letter could not be
        // found.
        Ref<ManagedString> key = GUIText(GUINames::kBuiltinStyleKeys[i]);
        m_Styles->set_Item(key, *Slot(i));
        (*Slot(i))->set_name(key);
    }
    if (m_CustomStyles)
    {
        // Custom styles come second, and set_Item replaces an existing entry. A custom style whose
        // lowered name equals a built-in key therefore wins lookups by name, while GetBuiltin
        // still returns the style in the slot. Of two custom styles whose names differ just in
        // case, the later one wins.
        for (int32_t i = 0; i < m_CustomStyles->get_Length(); ++i)
        {
            Ref<GUIStyle> custom = (*m_CustomStyles)[i];
            if (!custom)
                continue;
            // The name is read at this moment. Renaming a custom style afterwards leaves the old
            // key in place until the next Apply.
            m_Styles->set_Item(GUITextFolded(custom->get_name()), custom);
        }
    }
    Ref<GUIStyle> error = get_error();
    error->set_stretchHeight(true);
    // Opaque red makes text drawn with the fallback style stand out. Setting it again on each
    // build has no further effect.
    error->get_normal()->set_textColor(Color(1, 0, 0, 1));
}

// Looks up a style without regard to ASCII case and returns null if there is none. Callers that
// need a style in any case use GetStyle.
Ref<GUIStyle> GUISkin::FindStyle(Ref<ManagedString> styleName)
{
    // Catches a skin whose native side was destroyed while a managed reference to it remained.
    if (!Object::op_Implicit(Ref<Object>(this)))
    {
        Debug::LogError(GUIText("GUISkin is NULL"));
        return nullptr;
    }
    // Builds the table on demand, so a lookup works even if Apply hasn't run yet.
    if (!m_Styles)
        BuildStyleCache();
    Ref<GUIStyle> found;
    // A null name skips the lookup, since a dictionary doesn't accept a null key, and ends in the
    // null result below.
    if (styleName && m_Styles->TryGetValue(GUITextFolded(styleName), found))
        return found;
    return nullptr;
}

// Like FindStyle, but a miss logs a warning with the style, the skin and the current event type,
// and returns the shared error style instead of null. A misspelt name thus shows up as red text
// and doesn't break the caller.
Ref<GUIStyle> GUISkin::GetStyle(Ref<ManagedString> styleName)
{
    if (Ref<GUIStyle> found = FindStyle(styleName))
        return found;
    // A destroyed skin has no name to read: the warning then names no skin.
    std::string skinName;
    if (Object::op_Implicit(Ref<Object>(this)))
        skinName = GUITextToCpp(get_name());
    std::string text = "Unable to find style '" + GUITextToCpp(styleName) + "' in skin '" + skinName + "' ";
    Ref<Event> current = Event::get_current();
    // The same names in the same order as in Event::ToString; a change to the event types must be
    // made in both tables.
    static const char* const kTypeNames[] = {"mouseDown", "mouseUp", "mouseMove", "mouseDrag", "keyDown",
                                             "keyUp", "scrollWheel", "repaint", "layout", "dragUpdated",
                                             "dragPerform", "ignore", "used", "ValidateCommand",
                                             "ExecuteCommand", "dragExited", "ContextClick"};
    const int32_t type = current->get_type();
    // The bound equals the table length. Type 7 adds "repaint", and a number outside the table,
    // such as 20, is added as digits, unlike in ToString, which says "unknown".
    text += type >= 0 && type < 17 ? kTypeNames[type] : std::to_string(type);
    Debug::LogWarning(GUIText(text.c_str()));
    return get_error();
}

// Named style lookups through GUIStyle::op_Implicit use this skin from now on. The default font is
// set in the same step, so that styles and font come from the same skin.
void GUISkin::MakeCurrent()
{
    s_Current = this;
    GUIStyle::SetDefaultFont(m_Font);
}

namespace
{
// The registrations below connect managed names with C++ members. The quoted names are what the
// managed side sees, so they have to stay fixed even if a C++ member is renamed.
ManagedClassRegistration<Event> s_EventRegistration(kManagedEngineImageName, "VeltoEngine", "Event",
                                                    [](ManagedClassBuilder<Event>& c) {
                                                        // Registering Finalize matters: it is what calls
                                                        // Cleanup for an event object that is no longer
                                                        // referenced.
                                                        c.Field("m_Ptr", &Event::m_Ptr, kManagedFieldPrivate)
                                                            .StaticField("s_Current", &Event::s_Current)
                                                            .StaticField("s_MasterEvent", &Event::s_MasterEvent)
                                                            .Method("get_rawType", &Event::get_rawType)
                                                            .Method("get_type", &Event::get_type)
                                                            .Method("GetTypeForControl", &Event::GetTypeForControl)
                                                            .Method("get_mousePosition", &Event::get_mousePosition)
                                                            .Method("get_delta", &Event::get_delta)
                                                            .Method("get_modifiers", &Event::get_modifiers)
                                                            .Method("get_character", &Event::get_character)
                                                            .Method("get_commandName", &Event::get_commandName)
                                                            .Method("get_keyCode", &Event::get_keyCode)
                                                            .Method("Use", &Event::Use)
                                                            .Method("get_isKey", &Event::get_isKey)
                                                            .Method("get_isMouse", &Event::get_isMouse)
                                                            .Method("PopEvent", &Event::PopEvent)
                                                            .Method("get_current", &Event::get_current)
                                                            .Method("Internal_MakeMasterEventCurrent",
                                                                    &Event::Internal_MakeMasterEventCurrent)
                                                            .Method("GetHashCode", &Event::GetHashCode)
                                                            .Method("Equals", &Event::Equals)
                                                            .Method("ToString", &Event::ToString)
                                                            .Finalizer<&Event::Finalize>();
                                                    });

ManagedClassRegistration<GUIContent> s_GUIContentRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUIContent", [](ManagedClassBuilder<GUIContent>& c) {
        // An attribute applies to the field named just before it, so the pairs must stay together.
        // The three content fields are private and need SerializeField to be saved.
        c.Serializable()
            .Field("m_Text", &GUIContent::m_Text, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Image", &GUIContent::m_Image, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Tooltip", &GUIContent::m_Tooltip, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .StaticField("s_None", &GUIContent::s_None)
            .Method("get_text", &GUIContent::get_text)
            .Method("set_text", &GUIContent::set_text)
            .Method("get_none", &GUIContent::get_none)
            .Method("ClearStaticCache", &GUIContent::ClearStaticCache);
    });

ManagedClassRegistration<GUIStyleState> s_GUIStyleStateRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUIStyleState", [](ManagedClassBuilder<GUIStyleState>& c) {
        // The fields carry no SerializeField. A raw pointer such as m_Ptr has meaning just inside
        // the running process and would be useless in saved data.
        c.Serializable()
            .Field("m_Ptr", &GUIStyleState::m_Ptr, kManagedFieldPrivate)
            .Field("m_SourceStyle", &GUIStyleState::m_SourceStyle, kManagedFieldPrivate)
            .Field("m_Background", &GUIStyleState::m_Background, kManagedFieldPrivate)
            .Method("set_textColor", &GUIStyleState::set_textColor)
            .Finalizer<&GUIStyleState::Finalize>();
    });

ManagedClassRegistration<RectOffset> s_RectOffsetRegistration(
    kManagedEngineImageName, "VeltoEngine", "RectOffset", [](ManagedClassBuilder<RectOffset>& c) {
        // m_SourceStyle is registered next to m_Ptr because the two belong together: the reference
        // keeps the style, and with it the memory behind the pointer, alive.
        c.Serializable()
            .Field("m_Ptr", &RectOffset::m_Ptr, kManagedFieldPrivate)
            .Field("m_SourceStyle", &RectOffset::m_SourceStyle, kManagedFieldPrivate)
            .Method("get_left", &RectOffset::get_left)
            .Method("set_left", &RectOffset::set_left)
            .Method("get_right", &RectOffset::get_right)
            .Method("set_right", &RectOffset::set_right)
            .Method("get_top", &RectOffset::get_top)
            .Method("set_top", &RectOffset::set_top)
            .Method("get_bottom", &RectOffset::get_bottom)
            .Method("set_bottom", &RectOffset::set_bottom)
            .Method("get_horizontal", &RectOffset::get_horizontal)
            .Method("get_vertical", &RectOffset::get_vertical)
            .Method("Remove", &RectOffset::Remove)
            .Method("ToString", &RectOffset::ToString)
            .Finalizer<&RectOffset::Finalize>();
    });

ManagedClassRegistration<GUIStyle> s_GUIStyleRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUIStyle", [](ManagedClassBuilder<GUIStyle>& c) {
        // The state and offset wrappers are registered as fields, which makes the references held
        // by a style visible to the managed side. They may be null, since the getters fill them on
        // first use.
        c.Serializable()
            .Field("m_Ptr", &GUIStyle::m_Ptr, kManagedFieldPrivate)
            .Field("m_Normal", &GUIStyle::m_Normal, kManagedFieldPrivate)
            .Field("m_Hover", &GUIStyle::m_Hover, kManagedFieldPrivate)
            .Field("m_Active", &GUIStyle::m_Active, kManagedFieldPrivate)
            .Field("m_Focused", &GUIStyle::m_Focused, kManagedFieldPrivate)
            .Field("m_OnNormal", &GUIStyle::m_OnNormal, kManagedFieldPrivate)
            .Field("m_OnHover", &GUIStyle::m_OnHover, kManagedFieldPrivate)
            .Field("m_OnActive", &GUIStyle::m_OnActive, kManagedFieldPrivate)
            .Field("m_OnFocused", &GUIStyle::m_OnFocused, kManagedFieldPrivate)
            .Field("m_Border", &GUIStyle::m_Border, kManagedFieldPrivate)
            .Field("m_Padding", &GUIStyle::m_Padding, kManagedFieldPrivate)
            .Field("m_Margin", &GUIStyle::m_Margin, kManagedFieldPrivate)
            .Field("m_Overflow", &GUIStyle::m_Overflow, kManagedFieldPrivate)
            .Field("m_FontInternal", &GUIStyle::m_FontInternal, kManagedFieldPrivate)
            .StaticField("s_None", &GUIStyle::s_None)
            .Method("get_name", &GUIStyle::get_name)
            .Method("set_name", &GUIStyle::set_name)
            .Method("get_normal", &GUIStyle::get_normal)
            .Method("get_margin", &GUIStyle::get_margin)
            .Method("get_padding", &GUIStyle::get_padding)
            .Method("get_lineHeight", &GUIStyle::get_lineHeight)
            .Method("CalcSize", &GUIStyle::CalcSize)
            .Method("CalcHeight", &GUIStyle::CalcHeight)
            .Method("get_none", &GUIStyle::get_none)
            .Method("op_Implicit", &GUIStyle::op_Implicit)
            .Method("ToString", &GUIStyle::ToString)
            .Finalizer<&GUIStyle::Finalize>();
    });

// Plain values without a native block, hence no finalizer.
ManagedClassRegistration<GUISettings> s_GUISettingsRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUISettings", [](ManagedClassBuilder<GUISettings>& c) {
        c.Serializable()
            .Field("m_DoubleClickSelectsWord", &GUISettings::m_DoubleClickSelectsWord, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_TripleClickSelectsLine", &GUISettings::m_TripleClickSelectsLine, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_CursorColor", &GUISettings::m_CursorColor, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_CursorFlashSpeed", &GUISettings::m_CursorFlashSpeed, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_SelectionColor", &GUISettings::m_SelectionColor, kManagedFieldPrivate)
            .Attribute<SerializeField>();
    });

ManagedClassRegistration<GUISkin, ScriptableObject> s_GUISkinRegistration(
    kManagedEngineImageName, "VeltoEngine", "GUISkin", [](ManagedClassBuilder<GUISkin>& c) {
        // Style lists saved under the old field name "customStyles" are to be read into
        // m_CustomStyles. The FormerlySerializedAs attribute on the field below states the same
        // old name, so the two have to agree.
        RegisterRenamedField("GUISkin", "customStyles", "m_CustomStyles");
        // The field names here differ from the C++ members, for example "box" for m_box and
        // "scrollView" for m_ScrollView. Saved skins are keyed by the quoted names, so changing
        // one would lose that style on load. m_Styles has no SerializeField, as BuildStyleCache
        // can recreate it from the slots and the custom styles.
        c.Serializable()
            .Field("font", &GUISkin::m_Font, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("box", &GUISkin::m_box, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("button", &GUISkin::m_button, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("toggle", &GUISkin::m_toggle, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("label", &GUISkin::m_label, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("textField", &GUISkin::m_textField, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("textArea", &GUISkin::m_textArea, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("window", &GUISkin::m_window, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("horizontalSlider", &GUISkin::m_horizontalSlider, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("horizontalSliderThumb", &GUISkin::m_horizontalSliderThumb, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("verticalSlider", &GUISkin::m_verticalSlider, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("verticalSliderThumb", &GUISkin::m_verticalSliderThumb, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("horizontalScrollbar", &GUISkin::m_horizontalScrollbar, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("horizontalScrollbarThumb", &GUISkin::m_horizontalScrollbarThumb, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("horizontalScrollbarLeftButton", &GUISkin::m_horizontalScrollbarLeftButton, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("horizontalScrollbarRightButton", &GUISkin::m_horizontalScrollbarRightButton,
                   kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("verticalScrollbar", &GUISkin::m_verticalScrollbar, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("verticalScrollbarThumb", &GUISkin::m_verticalScrollbarThumb, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("verticalScrollbarUpButton", &GUISkin::m_verticalScrollbarUpButton, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("verticalScrollbarDownButton", &GUISkin::m_verticalScrollbarDownButton, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("scrollView", &GUISkin::m_ScrollView, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_CustomStyles", &GUISkin::m_CustomStyles, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(ManagedClassOf<FormerlySerializedAsAttribute>(),
                       ManagedNew<FormerlySerializedAsAttribute>(Ref<ManagedString>(ManagedStringNew("customStyles")))
                           .Get())
            .Field("settings", &GUISkin::m_Settings, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Styles", &GUISkin::m_Styles, kManagedFieldPrivate)
            .StaticField("s_Error", &GUISkin::s_Error)
            .StaticField("s_Current", &GUISkin::s_Current)
            .Method("OnEnable", &GUISkin::OnEnable)
            .Method("Apply", &GUISkin::Apply)
            .Method("FindStyle", &GUISkin::FindStyle)
            .Method("GetStyle", &GUISkin::GetStyle)
            .Method("MakeCurrent", &GUISkin::MakeCurrent);
    });
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(GUIStyles)
