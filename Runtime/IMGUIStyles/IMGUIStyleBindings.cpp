// Script API bindings of the immediate-mode GUI: the GUI state's colours and flags, control
// identifiers and the copy buffer, the clip stack, the native styles with their states and
// offsets, the native events, and the native label, button and toggle.
#include "Runtime/IMGUIStyles/IMGUIStyleBindings.h"

#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedTypes.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CopyBuffer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUIStyles/GUIControls.h"
#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/IMGUIStyles/GUIWindows.h"
#include "Runtime/IMGUIStyles/StoredGUIStyles.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"

namespace
{
// These are the functions scripts call by name once RegisterBindings_GUI has run: thin adapters
// that unwrap managed arguments, pass them to the native GUI and hand back the result. A native
// record arrives in one of two ways, inside a wrapper object whose first field holds its pointer,
// or as the bare pointer itself. Init allocates the record behind a wrapper, property calls use
// it, and Cleanup deletes it. Colours, control identifiers, windows and clips work on the state
// from GetGUIState. Script content passes through one shared native object that is refilled on
// every conversion.
static_assert(sizeof(ColorRGBA) == 16, "a script Color crosses as four floats");

// The native record in a handle wrapper's first field.
template<class T>
T*& Slot(ScriptingObjectPtr self)
{
    // Steps over the managed object header to the first field and returns a reference to the
    // pointer stored there, so callers can replace it as well as read it. Nothing is checked: self
    // must not be null, and T must be the type the wrapper was initialised with. That is why the
    // Init and Cleanup functions test self before coming here.
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}

// Property calls go through this reference to the record; only code that sets, clears or tolerates
// an empty handle uses Slot.
GUIStyle& Style(ScriptingObjectPtr self) { return ScriptingHandleToNative<GUIStyle>(self); }

// For calls that pass the style as a bare native pointer instead of its wrapper. A null pointer
// becomes a script null exception here, before any member of the style is touched.
GUIStyle& StylePointer(void* style)
{
    if (!style)
        RaiseNullException("%s", "GetRef");
    return *static_cast<GUIStyle*>(style);
}

// Finds a reference field by name at run time, trying the second name only when the class has no
// field under the first. A null result means no class, no such field, a static field or a field
// that is itself null; callers cannot tell these apart.
ScriptingObjectPtr FieldObject(ScriptingObjectPtr object, const char* name, const char* alternative)
{
    const ManagedClass* klass = reinterpret_cast<const ManagedClass*>(GetScriptingObjectClass(object));
    const ManagedField* field = klass ? ManagedClassFindField(klass, name) : nullptr;
    if (!field && klass)
        field = ManagedClassFindField(klass, alternative);
    // A static field's value lives at its own address and not inside the object, so adding its
    // offset to the object would read unrelated memory.
    if (!field || field->m_StaticAddress)
        return nullptr;
    // The offset is counted from the start of the object, header included, so
    // kManagedObjectHeaderSize is not added here as it is in Slot.
    return *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(object) + field->m_Offset);
}

// Turns a script string into native UTF-16 text without changing encoding. A null string and an
// empty one both give empty text, so a content field that was never set needs no special case in
// the caller.
void BorrowText(Utf16Text& out, ScriptingObjectPtr string)
{
    const ManagedString* s = reinterpret_cast<const ManagedString*>(string);
    if (!s || s->m_Length <= 0)
        out.Assign(nullptr, 0);
    else
        out = Utf16Text(reinterpret_cast<const uint16_t*>(s->Chars()), s->m_Length);
}

// GUI

void GUI_GetColor(ColorRGBA* out) { *out = GetGUIState().color; }
// Copies the whole colour out of script memory. The size check at the top guards this copy: with a
// ColorRGBA of another size, the assignment would read more or less than the four floats the
// script supplies.
void GUI_SetColor(const ColorRGBA* color) { GetGUIState().color = *color; }
// Script booleans are compared with zero on the way in, so any nonzero value becomes a plain true
// in the state.
void GUI_SetChanged(ScriptingBool changed) { GetGUIState().changed = changed != 0; }
void GUI_SetEnabled(ScriptingBool enabled) { GetGUIState().enabled = enabled != 0; }

void GUI_DoLabel(const Rectf* rect, ScriptingObjectPtr content, void* style)
{
    GUILabel::Do(*rect, GUIContentFromScripting(content), StylePointer(style));
}

// The result of the native button goes straight back to the script; no click is remembered here.
ScriptingBool GUI_DoButton(const Rectf* rect, ScriptingObjectPtr content, void* style)
{
    return GUIButton::Do(*rect, GUIContentFromScripting(content), StylePointer(style));
}

// The script passes the identifier before the value, while the native toggle takes it last. The
// toggle's result is returned and not stored, so the script has to keep the new value itself.
ScriptingBool GUI_DoToggle(const Rectf* rect, int32_t id, ScriptingBool value, ScriptingObjectPtr content, void* style)
{
    return GUIToggle::Do(*rect, value != 0, GUIContentFromScripting(content), StylePointer(style), id);
}

Rectf GUI_DoModalWindow(int32_t id, const Rectf* rect, ScriptingObjectPtr function, ScriptingObjectPtr content,
                        ScriptingObjectPtr style, ScriptingObjectPtr skin)
{
    // The style is optional here. The slot is read directly because a missing style must reach
    // DoWindow as a null pointer and not raise, and a wrapper whose slot is empty gives the same
    // null. The wrapper is passed along next to the native pointer.
    const GUIStyle* native = style ? Slot<GUIStyle>(style) : nullptr;
    return GUIWindows::DoWindow(GetGUIState(), id, *rect, function, GUIContentFromScripting(content), style, native,
                                skin, true, true);
}

// The window is looked up by the same identifier and in the same GUI state that GUI_DoModalWindow
// passes to DoWindow.
Rectf GUILayoutUtility_GetWindowRect(int32_t id) { return GUIWindows::GetWindowRect(GetGUIState(), id); }
void GUILayoutUtility_MoveWindow(int32_t id, const Rectf* rect) { GUIWindows::MoveWindow(GetGUIState(), id, *rect); }

ScriptingObjectPtr GUI_GetBlendMaterial() { return GetScriptingObject(GetGUIClipMaterial()); }
ScriptingObjectPtr GUI_GetBlitMaterial() { return GetScriptingObject(GetGUIBlitMaterial()); }
// A constant answer: page scrollbars are reported as on whatever the GUI state holds.
ScriptingBool GUI_GetUsePageScrollbars() { return 1; }
void GUI_InternalRepaintEditorWindow() {}

// GUIUtility

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus) { return GetGUIState().GetControlID(hint, focus); }
// Same request as GUIUtility_GetControlID, but the control's rectangle goes along with the hint
// and focus type. It crosses by pointer and is dereferenced here, so it must not be null.
int32_t GUIUtility_GetNextControlID2(int32_t hint, int32_t focus, const Rectf* rect)
{
    return GetGUIState().GetControlIDWithRect(hint, focus, *rect);
}
// The hot control is kept in the identifier state returned by GetIDState, whereas the keyboard
// control is a field of the GUI state itself. Code that saves or resets one of them does not cover
// the other.
int32_t GUIUtility_GetHotControl() { return GetGUIState().GetIDState().hotControl; }
void GUIUtility_SetHotControl(int32_t id) { GetGUIState().GetIDState().hotControl = id; }
int32_t GUIUtility_GetKeyboardControl() { return GetGUIState().keyboardControl; }
void GUIUtility_SetKeyboardControl(int32_t id) { GetGUIState().keyboardControl = id; }
// The text is handed over as a C string, so a zero character inside the buffer ends what the
// script receives.
ScriptingStringPtr GUIUtility_GetSystemCopyBuffer() { return ScriptingStringNew(GetCopyBuffer().c_str()); }
void GUIUtility_SetSystemCopyBuffer(ManagedStringArg text) { SetCopyBuffer(text.AsString()); }
void GUIUtility_ExitGUI() {}
// The one built-in skin whatever the mode; null when the data has none.
ScriptingObjectPtr GUIUtility_GetDefaultSkin(int32_t)
{
    // Without the built-in resources there is nothing to look up, so the script gets null before
    // either lookup is tried.
    if (!GetBuiltinResources().IsReady())
        return nullptr;
    // Its script first: a read does not read what it references, so the skin would have no class.
    GetBuiltinResources().GetResource<MonoScript>("GUISkin");
    // The skin is a script component, and what the script receives is its managed instance, not
    // the native object. A skin missing from the data gives null as well.
    MonoBehaviour* skin = GetBuiltinResources().GetResource<MonoBehaviour>("GameSkin/GameSkin.guiskin");
    return skin ? skin->GetInstance() : nullptr;
}
int32_t GUIUtility_GetGUIDepth() { return GetGUIState().onGUIDepth; }

// GUIClip

void GUIClip_Push(const Rectf* rect, const Vector2f* scroll, const Vector2f* render, ScriptingBool reset)
{
    // The clip stack works against the GUI state's current event, which is passed along in
    // pushing, popping and setting the matrix alike. Each push needs its own pop while that same
    // event is being handled.
    GUIClip::Push(GetGUIState().GetCurrentEvent(), *rect, *scroll, *render, reset != 0);
}
void GUIClip_Pop() { GUIClip::Pop(GetGUIState().GetCurrentEvent()); }
void GUIClip_SetMatrix(const Matrix4x4f* matrix) { GUIClip::SetMatrix(GetGUIState().GetCurrentEvent(), *matrix); }

// GUIStyle

void GUIStyle_Init(ScriptingObjectPtr self)
{
    if (!self)
        RaiseNullException("%s", "GetRef");
    // The slot is overwritten without looking at what it held, so this belongs to a wrapper that
    // owns no record yet. From here on the wrapper owns the new style until GUIStyle_Cleanup.
    Slot<GUIStyle>(self) = new GUIStyle();
}

void GUIStyle_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // The source is resolved before anything is allocated, so an exception raised for it leaves no
    // half-made copy and does not touch the slot of self.
    const GUIStyle& source = Style(other);
    if (!self)
        RaiseNullException("%s", "GetRef");
    // The copy is a separate record with its own lifetime: each of the two wrappers needs its own
    // Cleanup.
    Slot<GUIStyle>(self) = new GUIStyle(source);
}

// Null is accepted here, unlike in Init, so cleaning up a missing wrapper does nothing.
void GUIStyle_Cleanup(ScriptingObjectPtr self)
{
    if (!self)
        return;
    delete Slot<GUIStyle>(self);
    // Clearing the slot makes a second Cleanup harmless, since deleting a null pointer does
    // nothing. Without it the second call would free the same record twice.
    Slot<GUIStyle>(self) = nullptr;
}

ScriptingStringPtr GUIStyle_GetName(ScriptingObjectPtr self) { return ScriptingStringNew(Style(self).m_Name.c_str()); }
void GUIStyle_SetName(ScriptingObjectPtr self, ManagedStringArg name) { Style(self).m_Name = name.AsString(); }

// Returns a pointer into the style, not a new object. It stays valid only as long as the style
// does, and it must never reach GUIStyleState_Cleanup, which deletes whatever its slot holds.
void* GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index)
{
    GUIStyle& s = Style(self);
    // The order is the contract with the script side, which asks by number: the four plain states
    // come first, then their On counterparts four places later. Index 1 gives m_Hover and index 5
    // gives m_OnHover.
    GUIStyleState* states[8] = {&s.m_Normal, &s.m_Hover, &s.m_Active, &s.m_Focused,
                                &s.m_OnNormal, &s.m_OnHover, &s.m_OnActive, &s.m_OnFocused};
    // An index outside the table, such as -1 or 8, gives null instead of raising.
    return index >= 0 && index < 8 ? states[index] : nullptr;
}

// Works like GUIStyle_GetStyleStatePtr: the offsets are members of the style and are freed with
// it, so a wrapper around one of these pointers must not be passed to RectOffset_Cleanup.
void* GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index)
{
    GUIStyle& s = Style(self);
    // Numbered as border 0, margin 1, padding 2, overflow 3; reordering the table would silently
    // swap offsets for scripts. Index 4 is already out of range and gives null.
    RectOffset* offsets[4] = {&s.m_Border, &s.m_Margin, &s.m_Padding, &s.m_Overflow};
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}

int32_t GUIStyle_GetImagePosition(ScriptingObjectPtr self) { return Style(self).m_ImagePosition; }
// Enumerations such as this anchor cross as plain integers and are stored as passed; their meaning
// is left to the code that lays out the text.
void GUIStyle_SetAlignment(ScriptingObjectPtr self, int32_t anchor) { Style(self).m_Alignment = anchor; }
ScriptingBool GUIStyle_GetWordWrap(ScriptingObjectPtr self) { return Style(self).m_WordWrap; }
void GUIStyle_SetWordWrap(ScriptingObjectPtr self, ScriptingBool v) { Style(self).m_WordWrap = v != 0; }
float GUIStyle_GetFixedWidth(ScriptingObjectPtr self) { return Style(self).m_FixedWidth; }
float GUIStyle_GetFixedHeight(ScriptingObjectPtr self) { return Style(self).m_FixedHeight; }
ScriptingBool GUIStyle_GetStretchWidth(ScriptingObjectPtr self) { return Style(self).m_StretchWidth; }
void GUIStyle_SetStretchWidth(ScriptingObjectPtr self, ScriptingBool v) { Style(self).m_StretchWidth = v != 0; }
ScriptingBool GUIStyle_GetStretchHeight(ScriptingObjectPtr self) { return Style(self).m_StretchHeight; }
// The four values a layout entry takes from its style, in one call: the layout asks for every entry.
void GUIStyle_GetLayoutSizing(ScriptingObjectPtr self, float* fixedSize, int32_t* stretch)
{
    const GUIStyle& s = Style(self);
    // Both arrays are filled by position, width first and height second, so each must have room
    // for two elements. A style with fixed width 120, fixed height 0 and only width stretching
    // gives fixedSize {120, 0} and stretch {1, 0}.
    fixedSize[0] = s.m_FixedWidth;
    fixedSize[1] = s.m_FixedHeight;
    // The flags go out as full 32-bit integers because the script's array holds ints; writing
    // single bytes would leave the rest of each element unset.
    stretch[0] = s.m_StretchWidth ? 1 : 0;
    stretch[1] = s.m_StretchHeight ? 1 : 0;
}
void GUIStyle_SetStretchHeight(ScriptingObjectPtr self, ScriptingBool v) { Style(self).m_StretchHeight = v != 0; }
void GUIStyle_SetFontSize(ScriptingObjectPtr self, int32_t size) { Style(self).m_FontSize = size; }
void GUIStyle_SetFontStyle(ScriptingObjectPtr self, int32_t style) { Style(self).m_FontStyle = style; }
float GUIStyle_GetLineHeight(void* style) { return StylePointer(style).GetLineHeight(); }

// The arguments of one draw call, filled by the script and read through a pointer. Field order and
// widths must match the script's own struct: the flags are 32-bit integers, and narrowing one to a
// byte would move the flags after it. With 8-byte pointers and a Rectf of four floats, position
// starts at byte 8, isHover at 24 and hasKeyboardFocus at 36.
struct DrawArguments
{
    void* style;
    Rectf position;
    int32_t isHover, isActive, on, hasKeyboardFocus;
};

// The caller states hover, active, on and focus itself here, whereas GUIStyle_Draw2 passes only a
// control identifier and the on flag.
void GUIStyle_Draw(ScriptingObjectPtr content, const DrawArguments* a)
{
    StylePointer(a->style).Draw(a->position, GUIContentFromScripting(content), a->isHover != 0, a->isActive != 0,
                                a->on != 0, a->hasKeyboardFocus != 0);
}

void GUIStyle_Draw2(void* style, const Rectf* rect, ScriptingObjectPtr content, int32_t id, ScriptingBool on)
{
    StylePointer(style).DrawWithControlID(*rect, GUIContentFromScripting(content), id, on != 0);
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // A null font is passed on as a null pointer, so a script can call this without having a font.
    GUIStyle::SetDefaultFont(ScriptingObjectToNativeOrNull<TextRenderingPrivate::Font>(font));
}

void GUIStyle_GetCursorPixelPosition(void* style, const Rectf* rect, ScriptingObjectPtr content, int32_t index,
                                     Vector2f* out)
{
    *out = StylePointer(style).GetCursorPixelPosition(*rect, GUIContentFromScripting(content), index);
}

void GUIStyle_CalcSize(void* style, ScriptingObjectPtr content, Vector2f* out)
{
    *out = StylePointer(style).CalcSize(GUIContentFromScripting(content));
}

float GUIStyle_CalcHeight(void* style, ScriptingObjectPtr content, float width)
{
    return StylePointer(style).CalcHeight(GUIContentFromScripting(content), width);
}

void GUIStyle_CalcMinMaxWidth(void* style, ScriptingObjectPtr content, float* minimum, float* maximum)
{
    // The two widths come back packed in one vector, the minimum in x and the maximum in y, and
    // are split into the script's two out parameters.
    const Vector2f m = StylePointer(style).CalcMinMaxWidth(GUIContentFromScripting(content));
    *minimum = m.x;
    *maximum = m.y;
}

// GUIStyleState

void GUIStyleState_Init(ScriptingObjectPtr self)
{
    if (!self)
        RaiseNullException("%s", "GetRef");
    // A state made this way stands alone and is owned by its wrapper, unlike the states inside a
    // style that GUIStyle_GetStyleStatePtr points to.
    Slot<GUIStyleState>(self) = new GUIStyleState();
}

void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    if (!self)
        return;
    delete Slot<GUIStyleState>(self);
    Slot<GUIStyleState>(self) = nullptr;
}

ScriptingObjectPtr GUIStyleState_GetBackground(ScriptingObjectPtr self)
{
    // The member is a reference by instance ID, and this conversion resolves it to an object. A
    // state without a background, or one whose texture cannot be found, gives null to the script.
    Texture2D* background = ScriptingHandleToNative<GUIStyleState>(self).m_Background;
    return background ? GetScriptingObject(background) : nullptr;
}

void GUIStyleState_SetTextColor(ScriptingObjectPtr self, const ColorRGBA* color)
{
    ScriptingHandleToNative<GUIStyleState>(self).m_TextColor = *color;
}

// RectOffset

RectOffset& Offset(ScriptingObjectPtr self) { return ScriptingHandleToNative<RectOffset>(self); }

void RectOffset_Init(ScriptingObjectPtr self)
{
    if (!self)
        RaiseNullException("%s", "GetRef");
    // Like a standalone style state, this offset belongs to its wrapper and is not part of any
    // style.
    Slot<RectOffset>(self) = new RectOffset();
}

void RectOffset_Cleanup(ScriptingObjectPtr self)
{
    if (!self)
        return;
    delete Slot<RectOffset>(self);
    // Emptied for the same reason as in GUIStyle_Cleanup: a repeated call then deletes nothing.
    Slot<RectOffset>(self) = nullptr;
}

int32_t RectOffset_GetLeft(ScriptingObjectPtr self) { return Offset(self).m_Left; }
void RectOffset_SetLeft(ScriptingObjectPtr self, int32_t v) { Offset(self).m_Left = v; }
int32_t RectOffset_GetRight(ScriptingObjectPtr self) { return Offset(self).m_Right; }
void RectOffset_SetRight(ScriptingObjectPtr self, int32_t v) { Offset(self).m_Right = v; }
int32_t RectOffset_GetTop(ScriptingObjectPtr self) { return Offset(self).m_Top; }
void RectOffset_SetTop(ScriptingObjectPtr self, int32_t v) { Offset(self).m_Top = v; }
int32_t RectOffset_GetBottom(ScriptingObjectPtr self) { return Offset(self).m_Bottom; }
void RectOffset_SetBottom(ScriptingObjectPtr self, int32_t v) { Offset(self).m_Bottom = v; }
int32_t RectOffset_GetHorizontal(ScriptingObjectPtr self) { return Offset(self).Horizontal(); }
int32_t RectOffset_GetVertical(ScriptingObjectPtr self) { return Offset(self).Vertical(); }
// The shrunken rectangle is returned by value; the script's own rectangle is only read.
Rectf RectOffset_Remove(ScriptingObjectPtr self, const Rectf* rect) { return Offset(self).Remove(*rect); }

// Event

GUIEvent& Event(ScriptingObjectPtr self) { return ScriptingHandleToNative<GUIEvent>(self); }

void Event_Init(ScriptingObjectPtr self)
{
    if (!self)
        RaiseNullException("%s", "GetRef");
    // Allocates an event record owned by this wrapper. It is separate from the GUI state's current
    // event, which scripts set through Event_SetNativeEvent.
    Slot<GUIEvent>(self) = new GUIEvent();
}

void Event_Cleanup(ScriptingObjectPtr self)
{
    if (!self)
        return;
    delete Slot<GUIEvent>(self);
    Slot<GUIEvent>(self) = nullptr;
}

// Reads the type stored in this wrapper's record, with no regard to the GUI state. After Event_Use
// it reads kGUIUsed.
int32_t Event_GetRawType(ScriptingObjectPtr self) { return Event(self).type; }
int32_t Event_GetType(ScriptingObjectPtr self)
{
    // Only resolves the handle; the reference is dropped. The answer comes from the GUI state, so
    // it describes the state's event and not the record behind self.
    Event(self);
    return GetGUIState().GetEventType();
}
int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t id)
{
    // As in Event_GetType, the handle is resolved but not used. The identifier matters because the
    // GUI state decides what type this particular control sees.
    Event(self);
    return GetGUIState().GetEventTypeForControl(id);
}
void Event_GetMousePosition(ScriptingObjectPtr self, Vector2f* out) { *out = Event(self).mousePosition; }
void Event_GetMouseDelta(ScriptingObjectPtr self, Vector2f* out) { *out = Event(self).delta; }
int32_t Event_GetModifiers(ScriptingObjectPtr self) { return Event(self).modifiers; }
// Sixteen bits is the width of a script char, so the character crosses as one UTF-16 unit.
uint16_t Event_GetCharacter(ScriptingObjectPtr self) { return Event(self).character; }
int32_t Event_GetKeyCode(ScriptingObjectPtr self) { return Event(self).keyCode; }
ScriptingStringPtr Event_GetCommandName(ScriptingObjectPtr self)
{
    const char* name = Event(self).GetCommandName();
    // An event without a command gives the script an empty string, never a null one, so scripts
    // can compare the name directly.
    return ScriptingStringNew(name ? name : "");
}
// Takes the bare record pointer, not an Event wrapper, and hands it to the GUI state as it is.
void Event_SetNativeEvent(void* record) { GetGUIState().SetNativeEvent(static_cast<GUIEvent*>(record)); }
// Marks the event as consumed by overwriting its type. The other fields, such as the mouse
// position and key code, keep their values, but the former type is gone from the record.
void Event_Use(ScriptingObjectPtr self) { Event(self).type = kGUIUsed; }
ScriptingBool Event_PopEvent(ScriptingObjectPtr target)
{
    // The target is resolved before the queue is touched, so an exception raised for it cannot
    // cost a queued event.
    GUIEvent& out = Event(target);
    GUIEventManager& queue = GetGUIEventManager();
    // On an empty queue the target keeps its former contents, so a script must look at the result
    // before reading the event.
    if (!queue.HasEvents())
        return 0;
    // The event is assigned into the existing record, so the wrapper keeps the same pointer and
    // the same ownership.
    out = queue.PopEvent();
    return 1;
}
} // namespace

GUIContent& GUIContentFromScripting(ScriptingObjectPtr content)
{
    // One object serves every conversion, and it is never deleted, so no destructor runs on it at
    // exit. Each call overwrites what the previous one returned: the reference must be used before
    // the next conversion, and two contents cannot be held at once.
    static GUIContent* s_Content = new GUIContent();
    GUIContent& c = *s_Content;
    // Everything is reset first, so a null content, a missing field or an absent image cannot show
    // what the previous content left behind.
    c.m_Text.Assign(nullptr, 0);
    c.m_Tooltip.Assign(nullptr, 0);
    c.m_Image = 0;
    if (!content)
    {
        LogString("GUIContent is null. Use GUIContent.none.");
        // A null content is logged, not raised, and the caller carries on with empty text and no
        // image.
        return c;
    }
    // The fields are looked up by name on every call, each under two possible spellings.
    BorrowText(c.m_Text, FieldObject(content, "m_Text", "text"));
    BorrowText(c.m_Tooltip, FieldObject(content, "m_Tooltip", "tooltip"));
    // The image is kept as an instance ID, not as a pointer; 0 from the reset above means no
    // image.
    if (Texture* image = ScriptingObjectToNativeOrNull<Texture>(FieldObject(content, "m_Image", "image")))
        c.m_Image = image->GetInstanceID();
    return c;
}

void RegisterBindings_GUI()
{
    // Each name is the key by which a script method finds its function, so class and method must
    // match the script declaration exactly. The entries prefixed INTERNAL_ in capitals take at
    // least one struct by pointer, but so do some others, such as Internal_CalcSize.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::INTERNAL_get_color", &GUI_GetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::INTERNAL_set_color", &GUI_SetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::set_changed", &GUI_SetChanged),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::set_enabled", &GUI_SetEnabled),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::INTERNAL_CALL_DoLabel", &GUI_DoLabel),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::INTERNAL_CALL_DoButton", &GUI_DoButton),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::INTERNAL_CALL_DoToggle", &GUI_DoToggle),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::INTERNAL_CALL_DoModalWindow", &GUI_DoModalWindow),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::get_blendMaterial", &GUI_GetBlendMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::get_blitMaterial", &GUI_GetBlitMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::get_usePageScrollbars", &GUI_GetUsePageScrollbars),
        VELTO_INTERNAL_CALL("VeltoEngine.GUI::InternalRepaintEditorWindow", &GUI_InternalRepaintEditorWindow),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::GetControlID", &GUIUtility_GetControlID),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2",
                            &GUIUtility_GetNextControlID2),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::Internal_GetHotControl", &GUIUtility_GetHotControl),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::Internal_SetHotControl", &GUIUtility_SetHotControl),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::get_keyboardControl", &GUIUtility_GetKeyboardControl),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::set_keyboardControl", &GUIUtility_SetKeyboardControl),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_GetSystemCopyBuffer),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_SetSystemCopyBuffer),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::Internal_ExitGUI", &GUIUtility_ExitGUI),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::Internal_GetDefaultSkin", &GUIUtility_GetDefaultSkin),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIUtility::Internal_GetGUIDepth", &GUIUtility_GetGUIDepth),
        VELTO_INTERNAL_CALL("VeltoEngine.GUILayoutUtility::Internal_GetWindowRect", &GUILayoutUtility_GetWindowRect),
        VELTO_INTERNAL_CALL("VeltoEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                            &GUILayoutUtility_MoveWindow),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIClip::INTERNAL_CALL_Push", &GUIClip_Push),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIClip::Pop", &GUIClip_Pop),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIClip::INTERNAL_CALL_SetMatrix", &GUIClip_SetMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::Init", &GUIStyle_Init),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::InitCopy", &GUIStyle_InitCopy),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::get_name", &GUIStyle_GetName),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::set_name", &GUIStyle_SetName),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::GetStyleStatePtr", &GUIStyle_GetStyleStatePtr),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::GetRectOffsetPtr", &GUIStyle_GetRectOffsetPtr),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::get_imagePosition", &GUIStyle_GetImagePosition),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::set_alignment", &GUIStyle_SetAlignment),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::get_wordWrap", &GUIStyle_GetWordWrap),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::set_wordWrap", &GUIStyle_SetWordWrap),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::get_fixedWidth", &GUIStyle_GetFixedWidth),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::get_fixedHeight", &GUIStyle_GetFixedHeight),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::get_stretchWidth", &GUIStyle_GetStretchWidth),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::set_stretchWidth", &GUIStyle_SetStretchWidth),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::get_stretchHeight", &GUIStyle_GetStretchHeight),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::set_stretchHeight", &GUIStyle_SetStretchHeight),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::Internal_GetLayoutSizing", &GUIStyle_GetLayoutSizing),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::set_fontSize", &GUIStyle_SetFontSize),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::set_fontStyle", &GUIStyle_SetFontStyle),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::Internal_GetLineHeight", &GUIStyle_GetLineHeight),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::Internal_Draw", &GUIStyle_Draw),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &GUIStyle_Draw2),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::SetDefaultFont", &GUIStyle_SetDefaultFont),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
                            &GUIStyle_GetCursorPixelPosition),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::Internal_CalcSize", &GUIStyle_CalcSize),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::Internal_CalcHeight", &GUIStyle_CalcHeight),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyle::Internal_CalcMinMaxWidth", &GUIStyle_CalcMinMaxWidth),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyleState::Init", &GUIStyleState_Init),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyleState::Cleanup", &GUIStyleState_Cleanup),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyleState::GetBackgroundInternal", &GUIStyleState_GetBackground),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIStyleState::INTERNAL_set_textColor", &GUIStyleState_SetTextColor),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::Init", &RectOffset_Init),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::Cleanup", &RectOffset_Cleanup),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::get_left", &RectOffset_GetLeft),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::set_left", &RectOffset_SetLeft),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::get_right", &RectOffset_GetRight),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::set_right", &RectOffset_SetRight),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::get_top", &RectOffset_GetTop),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::set_top", &RectOffset_SetTop),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::get_bottom", &RectOffset_GetBottom),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::set_bottom", &RectOffset_SetBottom),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::get_horizontal", &RectOffset_GetHorizontal),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::get_vertical", &RectOffset_GetVertical),
        VELTO_INTERNAL_CALL("VeltoEngine.RectOffset::INTERNAL_CALL_Remove", &RectOffset_Remove),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::Init", &Event_Init),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::Cleanup", &Event_Cleanup),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::get_rawType", &Event_GetRawType),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::get_type", &Event_GetType),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::GetTypeForControl", &Event_GetTypeForControl),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::Internal_GetMousePosition", &Event_GetMousePosition),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::Internal_GetMouseDelta", &Event_GetMouseDelta),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::get_modifiers", &Event_GetModifiers),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::get_character", &Event_GetCharacter),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::get_keyCode", &Event_GetKeyCode),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::get_commandName", &Event_GetCommandName),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::Internal_SetNativeEvent", &Event_SetNativeEvent),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::Use", &Event_Use),
        VELTO_INTERNAL_CALL("VeltoEngine.Event::PopEvent", &Event_PopEvent),
    };
    RegisterInternalCallList(kCalls);
    // Only scripts declare windows: they join the dispatch with the GUI's internal calls.
    InstallGUIWindows();
    // Gives the script-field serializer its way into the native styles and offsets, so skins read
    // after this point can fill their records.
    InstallStoredGUIStyleHooks();
}
