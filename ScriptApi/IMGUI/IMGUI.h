// Script API: the script half of the immediate-mode GUI: events, contents, styles and skins, the
// GUI utility with its per-control state objects and the clip stack, the text editor, the
// automatic layout (entries, groups, the layout utility and GUILayout), the GUI controls with the
// slider handler, and the mouse messages sent to game objects. The native half (state, clips,
// styles, windows, native label, button and toggle) is reached through internal calls only.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/IMGUI/IMGUINames.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Texture/Texture.h"
#include "ScriptApi/Camera/Camera.h"

namespace VeltoEngine
{
// Named ahead because the classes refer to each other: GUIStyleState and RectOffset hold or accept
// a GUIStyle, while GUIStyle holds both of them.
struct Font;
struct GUISkin;
struct GUIStyle;
struct TouchScreenKeyboard;

// Event::get_type returns a plain int32_t, so callers cast one of these before comparing, as
// GUIUtility::EndGUI does with Layout. The values are written out because they are a contract with
// the native side, and there is a gap: 9 and 10 have no name here.
enum class EventType : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
};

// One GUI input or repaint event; every read goes to the native record the wrapper owns.
struct Event : ManagedObject
{
    // Set up through Init, which the constructor runs, so an Event made in C++ doesn't start as a
    // bare wrapper.
    void* m_Ptr = nullptr;
    // The event the GUI code is handling now. It starts null, and GUIUtility::EndGUI dereferences
    // it without a test, so it has to be set before a pass ends.
    static inline Ref<Event> s_Current;
    static inline Ref<Event> s_MasterEvent;

    Event() { Init(); }
    void Init();
    void Cleanup();
    static void Finalize(ManagedObject* object);

    int32_t get_rawType();
    int32_t get_type();
    int32_t GetTypeForControl(int32_t controlID);
    Vector2 get_mousePosition();
    Vector2 get_delta();
    int32_t get_modifiers();
    char16_t get_character();
    Ref<ManagedString> get_commandName();
    int32_t get_keyCode();
    void Use();
    bool get_isKey();
    bool get_isMouse();
    static bool PopEvent(Ref<Event> outEvent);
    static void Internal_SetNativeEvent(void* record);
    // Hands out the shared object itself. Keep what you read from it and not the reference, if the
    // values are needed after the event has been handled.
    static Ref<Event> get_current() { return s_Current; }
    static void Internal_MakeMasterEventCurrent();

    // Has to agree with Equals: two events that compare equal must give the same hash, or hashed
    // collections can't find them.
    int32_t GetHashCode();
    bool Equals(Ref<ManagedObject> other);
    Ref<ManagedString> ToString();
};

// What a control shows: text, image and tooltip, each of which may be null. It is a reference
// type, so a content held in two places changes in both.
struct GUIContent : ManagedObject
{
    Ref<ManagedString> m_Text;
    Ref<Texture> m_Image;
    Ref<ManagedString> m_Tooltip;

    // Shared instances used in place of new allocations. Treat a shared content as short-lived and
    // don't store it in state that outlasts the pass.
    static inline Ref<GUIContent> s_None;
    static inline Ref<GUIContent> s_Text;
    static inline Ref<GUIContent> s_Image;
    static inline Ref<GUIContent> s_TextImage;

    GUIContent();
    explicit GUIContent(Ref<ManagedString> text);
    explicit GUIContent(Ref<GUIContent> source);

    // Returns the field as it is, null included. TextEditor reads m_Text directly and takes null
    // as length 0.
    Ref<ManagedString> get_text() { return m_Text; }
    void set_text(Ref<ManagedString> value) { m_Text = value; }
    static Ref<GUIContent> get_none();
    static Ref<GUIContent> Temp(Ref<ManagedString> text);
    static Ref<GUIContent> Temp(Ref<Texture> image);
    // GUIUtility::EndGUI calls this once the layout step is over. If layout throws, the call is
    // skipped for that pass.
    static void ClearStaticCache();
    static void StaticConstructor();
};

// A style state or offset either owns its native record (made on its own) or borrows it from
// the style it came from, which then outlives it.
struct GUIStyleState : ManagedObject
{
    void* m_Ptr = nullptr;
    // While this is set, the reference keeps the style reachable, and with it the record that
    // m_Ptr was borrowed from. Dropping it early could leave m_Ptr pointing at a freed record.
    Ref<GUIStyle> m_SourceStyle;
    Ref<Texture2D> m_Background;

    GUIStyleState();
    // Makes the borrowing kind: source belongs to the style and must not be freed through this
    // object.
    GUIStyleState(Ref<GUIStyle> style, void* source);
    static void Finalize(ManagedObject* object);
    void set_textColor(Color value);
    Ref<Texture2D> GetBackgroundInternal();
};

struct RectOffset : ManagedObject
{
    void* m_Ptr = nullptr;
    // Does the same job as in GUIStyleState, but is typed as a plain ManagedObject.
    Ref<ManagedObject> m_SourceStyle;

    RectOffset();
    RectOffset(Ref<GUIStyle> style, void* source);
    // The order is left, right, top, bottom, not clockwise. All four are integers, so a mix-up
    // compiles without a word.
    RectOffset(int32_t left, int32_t right, int32_t top, int32_t bottom);
    static void Finalize(ManagedObject* object);
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    // Takes the offsets off a rectangle. TextEditor uses it with the padding to get the part of
    // the field in which text is visible.
    Rect Remove(Rect rect);
    Ref<ManagedString> ToString();
};

// Packs the arguments of one draw call into a block. The flags are int32_t and not bool so that
// each has a fixed width, and the field order is part of the layout.
struct Internal_DrawArguments
{
    void* target;
    Rect position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

struct GUIStyle : ManagedObject
{
    void* m_Ptr = nullptr;
    // The wrappers for the style's parts. A borrowed wrapper also refers back to its style, so the
    // two keep each other reachable.
    Ref<GUIStyleState> m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    Ref<RectOffset> m_Border, m_Padding, m_Margin, m_Overflow;
    Ref<Font> m_FontInternal;

    static inline Ref<GUIStyle> s_None;

    GUIStyle();
    explicit GUIStyle(Ref<GUIStyle> other);
    static void Finalize(ManagedObject* object);

    Ref<ManagedString> get_name();
    void set_name(Ref<ManagedString> value);
    Ref<GUIStyleState> get_normal();
    Ref<RectOffset> get_margin();
    Ref<RectOffset> get_padding();
    int32_t get_imagePosition();
    void set_alignment(int32_t value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    float get_fixedWidth();
    float get_fixedHeight();
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    // Fixed width and height, and whether it stretches across and down (0 or 1), in one call.
    void GetLayoutSizing(float fixedSize[2], int32_t stretch[2]);
    void set_fontSize(int32_t value);
    void set_fontStyle(int32_t value);
    float get_lineHeight();
    bool get_isHeightDependantOnWidth();
    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // Draws with the on state false. It passes all arguments to the overload below, so a change in
    // drawing belongs there.
    void Draw(Rect position, Ref<GUIContent> content, int32_t controlID) { Draw(position, content, controlID, false); }
    void Draw(Rect position, Ref<GUIContent> content, int32_t controlID, bool on);
    // The index counts UTF-16 units, and the answer follows the rectangle passed in. TextEditor
    // passes one at the origin to get a position relative to the field.
    Vector2 GetCursorPixelPosition(Rect position, Ref<GUIContent> content, int32_t cursorStringIndex);
    Vector2 CalcSize(Ref<GUIContent> content);
    // Needs the width because wrapped text gets taller as it gets narrower. Layout must therefore
    // settle widths before it asks for heights.
    float CalcHeight(Ref<GUIContent> content, float width);
    // Gives two results, so they come back through the reference parameters and not as a return
    // value.
    void CalcMinMaxWidth(Ref<GUIContent> content, float& minWidth, float& maxWidth);
    static void SetDefaultFont(Ref<Font> font);
    // TextEditor starts with this style so that its style isn't null before the caller assigns
    // one. Don't change the returned style to suit one control, as others may hold it too.
    static Ref<GUIStyle> get_none();
    static Ref<GUIStyle> op_Implicit(Ref<ManagedString> styleName);
    Ref<ManagedString> ToString();
};

struct GUISettings : ManagedObject
{
    bool m_DoubleClickSelectsWord = true;
    bool m_TripleClickSelectsLine = true;
    // The components are red, green, blue and alpha from 0 to 1, so this default is opaque white.
    Color m_CursorColor = Color(1, 1, 1, 1);
    float m_CursorFlashSpeed = -1.0f;
    // By the same order this is an opaque light blue: half red, half green, full blue.
    Color m_SelectionColor = Color(0.5f, 0.5f, 1, 1);
};

// A skin: the styles of the standard controls, custom styles, and a case-insensitive table of
// all of them by name, rebuilt whenever a style or the custom styles change.
struct GUISkin : ScriptableObject
{
    Ref<Font> m_Font;
    // The declaration order here agrees with the indices the setters use: box 0, button 1, toggle
    // 2, label 3. Keep the two in step if a style is added or moved.
    Ref<GUIStyle> m_box, m_button, m_toggle, m_label, m_textField, m_textArea, m_window;
    Ref<GUIStyle> m_horizontalSlider, m_horizontalSliderThumb, m_verticalSlider, m_verticalSliderThumb;
    Ref<GUIStyle> m_horizontalScrollbar, m_horizontalScrollbarThumb, m_horizontalScrollbarLeftButton,
        m_horizontalScrollbarRightButton;
    Ref<GUIStyle> m_verticalScrollbar, m_verticalScrollbarThumb, m_verticalScrollbarUpButton,
        m_verticalScrollbarDownButton;
    Ref<GUIStyle> m_ScrollView;
    // Styles beyond the standard controls, found by name through m_Styles and not by slot index.
    Ref<System::Array<Ref<GUIStyle>>> m_CustomStyles;
    Ref<GUISettings> m_Settings;
    // Keys folded to lower case: the lookup ignores case.
    Ref<System::Collections::Generic::Dictionary<Ref<ManagedString>, Ref<GUIStyle>>> m_Styles;

    static inline Ref<GUIStyle> s_Error;
    static inline Ref<GUISkin> s_Current;

    GUISkin();
    // Builds the skin's derived state as soon as the object is enabled. GetDefaultSkin also calls
    // Apply itself on the fallback skin it makes.
    void OnEnable() { Apply(); }
    Ref<Font> get_font() { return m_Font; }
    void set_font(Ref<Font> value);
    // Returns the live array and not a copy. Writing an element directly bypasses
    // set_customStyles, so the name table isn't rebuilt by that write.
    Ref<System::Array<Ref<GUIStyle>>> get_customStyles() { return m_CustomStyles; }
    void set_customStyles(Ref<System::Array<Ref<GUIStyle>>> value);
    Ref<GUISettings> get_settings() { return m_Settings; }
    // The built-in style slots in table order (box first, scroll view last).
    Ref<GUIStyle>* Slot(int index);
    Ref<GUIStyle> GetBuiltin(int index);
    void SetBuiltin(int index, Ref<GUIStyle> value);
    Ref<GUIStyle> get_box() { return m_box; }
    Ref<GUIStyle> get_button() { return m_button; }
    Ref<GUIStyle> get_toggle() { return m_toggle; }
    Ref<GUIStyle> get_label() { return m_label; }
    Ref<GUIStyle> get_textField() { return m_textField; }
    Ref<GUIStyle> get_textArea() { return m_textArea; }
    Ref<GUIStyle> get_window() { return m_window; }
    Ref<GUIStyle> get_horizontalSlider() { return m_horizontalSlider; }
    Ref<GUIStyle> get_horizontalSliderThumb() { return m_horizontalSliderThumb; }
    Ref<GUIStyle> get_horizontalScrollbar() { return m_horizontalScrollbar; }
    Ref<GUIStyle> get_verticalScrollbar() { return m_verticalScrollbar; }
    Ref<GUIStyle> get_scrollView() { return m_ScrollView; }
    // Goes through SetBuiltin and not straight to the field, because a changed style calls for a
    // rebuilt name table. The index is the label's place in the table order.
    void set_label(Ref<GUIStyle> value) { SetBuiltin(3, value); }
    void set_button(Ref<GUIStyle> value) { SetBuiltin(1, value); }

    static Ref<GUIStyle> get_error();
    void Apply();
    void BuildStyleCache();
    Ref<GUIStyle> FindStyle(Ref<ManagedString> styleName);
    Ref<GUIStyle> GetStyle(Ref<ManagedString> styleName);
    void MakeCurrent();
    static Ref<GUISkin> get_current() { return s_Current; }
};

// Carries no data: the type alone is the message. GUIUtility::ExitGUI throws it to leave OnGUI
// early, and EndGUIFromException takes it as a normal end of the pass.
struct ExitGUIException : System::Exception {};

// One managed object per control identifier, kept across passes.
struct GUIStateObjects : ManagedObject
{
    // Null until the first lookup. An entry is replaced when its control asks for state of another
    // class, so one identifier can't hold two kinds of state at once.
    static inline Ref<System::Collections::Generic::Dictionary<int32_t, Ref<ManagedObject>>> s_StateCache;
    // Unwraps the native class from the script type and calls the overload below. The type must
    // not be null.
    static Ref<ManagedObject> GetStateObject(Ref<System::Type> type, int32_t controlID);
    static Ref<ManagedObject> GetStateObject(ManagedClass* klass, int32_t controlID);
};

struct GUIUtility : ManagedObject
{
    // Written by BeginGUI and read by GetDefaultSkin, so it describes the pass that was opened
    // last.
    static inline int32_t skinMode = 0;
    // Remembers between BeginGUI and EndGUI whose layout cache to select again. There is room for
    // one value, so passes follow one another and don't nest.
    static inline int32_t passInstanceID = 0;

    // A single integer is the focus type, with a hint of 0. With two integers the hint comes
    // first, so adding a hint to a call means putting it in front.
    static int32_t GetControlID(int32_t focus) { return GetControlID(0, focus); }
    static int32_t GetControlID(int32_t hint, int32_t focus);
    // Here the integer before the Rect is the focus type and not a hint. The hint is again 0.
    static int32_t GetControlID(int32_t focus, Rect position) { return GetControlID(0, focus, position); }
    static int32_t GetControlID(int32_t hint, int32_t focus, Rect position);
    static Ref<ManagedObject> GetStateObject(Ref<System::Type> type, int32_t controlID);
    template<typename T>
    static Ref<T> GetStateObject(int32_t controlID)
    {
        // The static cast holds because GetStateObject returns an object whose class is exactly
        // the one asked for. If that comparison were loosened, this line would need a check of its
        // own.
        return Ref<T>(static_cast<T*>(GUIStateObjects::GetStateObject(ManagedClassOf<T>(), controlID).Get()));
    }
    static int32_t get_hotControl();
    static void set_hotControl(int32_t value);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t value);
    static Ref<ManagedString> get_systemCopyBuffer();
    static void set_systemCopyBuffer(Ref<ManagedString> value);
    static Ref<GUISkin> GetDefaultSkin();
    static void CheckOnGUI();
    // Inside this declaration the parameter skinMode hides the static of the same name. The
    // definition calls it inSkinMode so that it can assign the static.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    // The result tells the caller who finishes the pass: on true it is already closed, on false it
    // is still open.
    static bool EndGUIFromException(Ref<ManagedObject> exception);
    static void Internal_ExitGUI();
    static int32_t Internal_GetGUIDepth();
    static void ExitGUI();
};

// The stack itself lives on the native side, and these calls hold no state of their own. Each Push
// needs its own Pop, or later controls are drawn with a clip that should have ended.
struct GUIClip : ManagedObject
{
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
    static void SetMatrix(const Matrix4x4& matrix);
};

// The script face of the shell's single keyboard.
struct TouchScreenKeyboard : ManagedObject
{
    // The native constructor helper receives the object itself, and the C++ side here doesn't
    // assign this field.
    void* m_Ptr = nullptr;

    // Four bools stand in a row: autocorrection, multiline, secure, alert. Swapping two of them
    // compiles, so check the order at each call.
    TouchScreenKeyboard(Ref<ManagedString> text, int32_t keyboardType, bool autocorrection, bool multiline,
                        bool secure, bool alert, Ref<ManagedString> placeholder);
    static void Finalize(ManagedObject* object);
    static Ref<TouchScreenKeyboard> Open(Ref<ManagedString> text, int32_t keyboardType, bool autocorrection,
                                         bool multiline, bool secure, bool alert, Ref<ManagedString> placeholder);
    void Destroy();
    Ref<ManagedString> get_text();
    void set_text(Ref<ManagedString> value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
    // Hides the keyboard's own text line (for every keyboard opened after).
    static void set_hideInput(bool value);
    // Whether the platform of that value has a touch-screen keyboard.
    static bool IsSupportedOn(int32_t platform)
    {
        // A fixed list of platform values: 8 gives true, while 9 and other unlisted values give
        // false. A new platform has to be added here by hand.
        return platform == 8 || platform == 11 || platform == 21 || platform == 22 || platform == 23 || platform == 26;
    }
    // Answers for the running platform by passing its value to IsSupportedOn, which can be asked
    // about another platform without being on it.
    static bool get_isSupported();
};

// The keyboard kinds the input field asks for.
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

// The editing state of one text field. Between calls it keeps the selection, scroll and focus,
// while the caller supplies the identifier, content, style and position. SyncFocus then makes the
// state fit, after which the editing methods can rely on indices within the text.
struct TextEditor : ManagedObject
{
    Ref<TouchScreenKeyboard> touchKeyboard;
    // Counts positions between UTF-16 units, from 0 up to the text's length. A character outside
    // the basic plane takes two units, so one such character moves the index by 2.
    int32_t cursorIndex = 0;
    // The other end of the selection. It may lie before or after the cursor, and when the two are
    // equal nothing is selected.
    int32_t selectIndex = 0;
    // Compared with the keyboard control in SyncFocus to decide whether this editor gains or loses
    // focus.
    int32_t controlID = 0;
    Ref<GUIContent> content;
    Ref<GUIStyle> style;
    // The whole field with its padding. The visible text area is worked out from it each time the
    // scroll is updated.
    Rect position{0, 0, 0, 0};
    bool multiline = false;
    bool hasRememberedX = false;
    bool isPassword = false;
    bool hasFocus = false;
    // How far the text is shifted, in the same units as cursorPixelPosition. When the content fits
    // within the field, it goes back to 0.
    Vector2 scrollOffset{0, 0};
    // Set by ReplaceSelection to ask for another scroll update later, and cleared by
    // UpdateScrollOffsetIfNeeded, which does nothing while it is false.
    bool scrollOffsetPending = false;
    // The caret's place in the text before scrolling, relative to the field's corner. Subtract
    // scrollOffset to see where it falls in the view.
    Vector2 cursorPixelPosition{0, 0};
    // Here -1 means none, and SyncFocus leaves that value alone. Index 0 is a real position, so
    // don't test this field for zero.
    int32_t altCursorIndex = -1;
    // Saved by SaveBackup together with the two indices below. Restoring the text alone could
    // leave the current indices past its end.
    Ref<ManagedString> backupText;
    int32_t backupCursorIndex = 0;
    int32_t backupSelectIndex = 0;

    TextEditor();
    int32_t TextLength();
    void ResetCursorMemory();
    void GainFocus();
    void LoseFocus();
    void SelectAll();
    bool DeleteSelection();
    void ReplaceSelection(Ref<ManagedString> replace);
    void UpdateScrollOffset();
    // Tests scrollOffsetPending first, so repeated calls with nothing pending cost very little.
    void UpdateScrollOffsetIfNeeded();
    void SaveBackup();
    void Copy();
    static Ref<ManagedString> FlattenLineBreaks(Ref<ManagedString> value);
    bool Paste();
    void SyncFocus();
};

// Layout

struct GUILayoutOption : ManagedObject
{
    enum Type : int32_t
    {
        fixedWidth = 0,
        fixedHeight = 1,
        minWidth = 2,
        maxWidth = 3,
        minHeight = 4,
        maxHeight = 5,
        stretchWidth = 6,
        stretchHeight = 7,
        alignStart = 8,
        alignMiddle = 9,
        alignEnd = 10,
        alignJustify = 11,
        equalSize = 12,
        spacing = 13,
    };
    // Holds one of the Type values as a plain integer. The default 0 equals fixedWidth and comes
    // with a null value, so a default-made option has to be filled in before use.
    int32_t type = 0;
    Ref<ManagedObject> value;

    GUILayoutOption() = default;
    GUILayoutOption(int32_t inType, Ref<ManagedObject> inValue) : type(inType), value(inValue) {}
    // Takes the number out of the boxed value, with IntValue as its counterpart. Which of them
    // fits depends on the option's type.
    float FloatValue();
    int32_t IntValue();
};

using GUILayoutOptions = System::Array<Ref<GUILayoutOption>>;

// A rectangle to be placed: it carries a range of sizes going in and a final rect coming out.
// Widths are settled before heights, because a word-wrapped entry knows its height only once its
// width is fixed.
struct GUILayoutEntry : ManagedObject
{
    // The bounds within which layout may choose. Equal minimum and maximum values ask for a fixed
    // size, which is how GetRect with a plain width and height states it.
    float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    // Empty at first and filled in by layout. It isn't meaningful until both the horizontal and
    // the vertical step have run.
    Rect rect{0, 0, 0, 0};
    int32_t stretchWidth = 0;
    int32_t stretchHeight = 0;
    Ref<GUIStyle> m_Style;

    static inline int32_t indent = 0;

    GUILayoutEntry() = default;
    GUILayoutEntry(float inMinWidth, float inMaxWidth, float inMinHeight, float inMaxHeight, Ref<GUIStyle> style);
    GUILayoutEntry(float inMinWidth, float inMaxWidth, float inMinHeight, float inMaxHeight, Ref<GUIStyle> style,
                   Ref<GUILayoutOptions> options);

    Ref<GUIStyle> get_style() { return m_Style; }
    void set_style(Ref<GUIStyle> value);
    // Dispatch to the entry's own class (groups, scroll groups and word-wrap sizers override).
    Ref<RectOffset> get_margin();
    void CalcWidth();
    void CalcHeight();
    void SetHorizontal(float x, float width);
    void SetVertical(float y, float height);
    void ApplyStyleSettings(Ref<GUIStyle> style);
    void ApplyOptions(Ref<GUILayoutOptions> options);
    Ref<ManagedString> ToString();

    // The entry's own versions of the dispatched methods above. None of these is declared virtual,
    // so calling one by this name gives the plain behaviour even on a group. Call the unprefixed
    // name when the object's real class should decide.
    void EntryApplyStyleSettings(Ref<GUIStyle> style);
    void EntryApplyOptions(Ref<GUILayoutOptions> options);
    void EntrySetHorizontal(float x, float width);
    void EntrySetVertical(float y, float height);
};

// A group is itself an entry, so groups nest: a parent sizes and places a child group as it does a
// single control.
struct GUILayoutGroup : GUILayoutEntry
{
    Ref<System::Collections::Generic::List<Ref<GUILayoutEntry>>> entries;
    // Gives the direction in which the children follow one another. New groups are vertical unless
    // told otherwise.
    bool isVertical = true;
    bool resetCoords = false;
    float spacing = 0;
    // Starts at -1, which leaves 0 free as a usable window identifier.
    int32_t windowId = -1;
    // The reading position in entries. It is kept apart from the list so that the same entries can
    // be walked again after ResetCursor, without rebuilding them.
    int32_t cursor = 0;
    int32_t stretchableCountX = 100;
    int32_t stretchableCountY = 100;
    bool heightOptionGiven = false;
    bool widthOptionGiven = false;
    float childMinWidth = 100;
    float childMaxWidth = 100;
    float childMinHeight = 100;
    float childMaxHeight = 100;
    Ref<RectOffset> ownMargin;

    GUILayoutGroup();
    // A group built again in the collector object of one a layout replaced, keeping its two parts.
    GUILayoutGroup(Ref<System::Collections::Generic::List<Ref<GUILayoutEntry>>> keptEntries, Ref<RectOffset> keptMargin,
                   Ref<GUIStyle> style);
    void Add(Ref<GUILayoutEntry> entry);
    Ref<GUILayoutEntry> GetNext();
    void ResetCursor() { cursor = 0; }
    // Kept under a Group name because it doesn't override the entry's method in C++. A call to
    // ApplyStyleSettings on the base reaches it through the dispatch by class.
    void GroupApplyStyleSettings(Ref<GUIStyle> style);
    void GroupApplyOptions(Ref<GUILayoutOptions> options);
    Ref<ManagedString> GroupToString();
};

// A group whose content may be larger than the space it is given. It therefore keeps two sets of
// sizes, those of the content and those of the visible area.
struct GUIScrollGroup : GUILayoutGroup
{
    // Held apart from the inherited minimum and maximum sizes, so that what the content needs
    // isn't lost when the visible size is set.
    float calcMinWidth = 0, calcMaxWidth = 0, calcMinHeight = 0, calcMaxHeight = 0;
    float clientWidth = 0, clientHeight = 0;
    bool allowHorizontalScroll = true;
    bool allowVerticalScroll = true;
    bool needsHorizontalScrollbar = false;
    bool needsVerticalScrollbar = false;
    Ref<GUIStyle> horizontalScrollbar;
    Ref<GUIStyle> verticalScrollbar;

    // Replaces the group's horizontal placement through the dispatch by class. Like the base
    // methods, it runs before its vertical counterpart.
    void ScrollSetHorizontal(float x, float width);
    void ScrollSetVertical(float y, float height);
};

// An entry for wrapped text, whose height can't be stated when it is created. It keeps the content
// so that it can be measured again once the width is known.
struct GUIWordWrapSizer : GUILayoutEntry
{
    Ref<GUIContent> content;
    float forcedMinHeight = 0;
    float forcedMaxHeight = 0;

    GUIWordWrapSizer() = default;
    GUIWordWrapSizer(Ref<GUIStyle> style, Ref<GUIContent> content, Ref<GUILayoutOptions> options);
    void SizerCalcWidth();
    void SizerCalcHeight();
};

// Builds, stores and reads back the layout trees behind GUILayout. BeginGUI selects an instance's
// cache and begins its layout, controls then ask for rectangles, and EndGUI runs the layout on the
// Layout event. The selected cache is shared static state, so code that switches it has to switch
// it back.
struct GUILayoutUtility : ManagedObject
{
    struct LayoutCache : ManagedObject
    {
        Ref<GUILayoutGroup> topLevel;
        // The open groups, innermost last; used as a stack.
        Ref<System::Collections::Generic::List<Ref<GUILayoutGroup>>> layoutGroups;
        Ref<GUILayoutGroup> windows;
        LayoutCache();
        // Push, Pop and Peek work on the end of layoutGroups, where the innermost open group is. A
        // group pushed and not popped would take in the controls that follow.
        void Push(Ref<GUILayoutGroup> group);
        Ref<GUILayoutGroup> Pop();
        Ref<GUILayoutGroup> Peek();
    };

    // Two tables keep window identifiers and script instance identifiers apart, so the same number
    // in both doesn't mix their layouts.
    static inline Ref<System::Collections::Generic::Dictionary<int32_t, Ref<LayoutCache>>> storedLayouts;
    static inline Ref<System::Collections::Generic::Dictionary<int32_t, Ref<LayoutCache>>> storedWindows;
    static inline Ref<LayoutCache> current;
    // One unit wide and high at the origin, and so not an empty rectangle.
    static inline Rect placeholderRect{0, 0, 1, 1};
    static inline Ref<GUIStyle> s_SpaceStyle;
    // Plain entries and groups of the trees layout events replaced, handed out again for the next trees.
    static inline Ref<System::Collections::Generic::List<Ref<GUILayoutEntry>>> s_SpareEntries;
    static inline Ref<System::Collections::Generic::List<Ref<GUILayoutGroup>>> s_SpareGroups;

    static void StaticConstructor();
    // With isWindow false the number is a script instance's identifier, which is how BeginGUI and
    // EndGUI call it.
    static Ref<LayoutCache> SelectCache(int32_t instanceID, bool isWindow);
    static void Begin(int32_t instanceID);
    static void BeginWindow(int32_t windowID, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    // EndGUI runs this for a layout type of 1 and LayoutToScreen for 2, and in both cases only
    // during the Layout event.
    static void Layout();
    static void LayoutToScreen();
    static void LayoutWindowGroups(Ref<GUILayoutGroup> windows);
    static void LayoutGroup(Ref<GUILayoutGroup> group);
    // The class passed in decides which kind of group is made, so scroll groups can use the same
    // path. Pair each call with EndLayoutGroup.
    static Ref<GUILayoutGroup> BeginLayoutGroup(Ref<GUIStyle> style, Ref<GUILayoutOptions> options, ManagedClass* layoutType);
    static void EndLayoutGroup();
    static Ref<GUILayoutGroup> CreateGroup(ManagedClass* layoutType, Ref<GUIStyle> style);
    // Passes null for the options, so DoGetRect has to accept a missing list and not just an empty
    // one.
    static Rect GetRect(Ref<GUIContent> content, Ref<GUIStyle> style) { return DoGetRect(content, style, nullptr); }
    static Rect GetRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
    {
        return DoGetRect(content, style, options);
    }
    static Rect GetRect(float width, float height, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
    {
        // Uses each size as both minimum and maximum: 100 by 20 goes on as 100, 100, 20, 20, which
        // leaves layout no range to choose from.
        return DoGetRect(width, width, height, height, style, options);
    }
    static Rect DoGetRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static Rect DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
                          Ref<GUILayoutOptions> options);
    static Ref<GUIStyle> get_spaceStyle();
    // Collects reusable parts from a tree that has been replaced. Pass only a tree no longer in
    // use, since its entries will be handed out again.
    static void KeepSpareEntries(GUILayoutGroup* replaced);
    static Ref<GUILayoutEntry> NewEntry(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                        Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static Ref<GUILayoutGroup> NewGroup(Ref<GUIStyle> style);
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect r);
};

// The controls without a position: each takes its rectangle from the layout and leaves the drawing
// to the control itself. Begin and End calls have to pair up, because a group left open would take
// in whatever comes next.
struct GUILayout : ManagedObject
{
    static void Label(Ref<Texture> image, Ref<GUILayoutOptions> options);
    static void Label(Ref<ManagedString> text, Ref<GUILayoutOptions> options);
    static void DoLabel(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static bool Button(Ref<Texture> image, Ref<GUILayoutOptions> options);
    static bool Button(Ref<ManagedString> text, Ref<GUILayoutOptions> options);
    static bool DoButton(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static Ref<ManagedString> TextField(Ref<ManagedString> text, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static Ref<ManagedString> TextArea(Ref<ManagedString> text, Ref<GUILayoutOptions> options);
    static Ref<ManagedString> DoTextField(Ref<ManagedString> text, int32_t maxLength, bool multiline,
                                          Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static bool Toggle(bool value, Ref<ManagedString> text, Ref<GUILayoutOptions> options);
    static bool DoToggle(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static float HorizontalSlider(float value, float leftValue, float rightValue, Ref<GUILayoutOptions> options);
    static float DoHorizontalSlider(float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                                    Ref<GUIStyle> thumb, Ref<GUILayoutOptions> options);
    static void Space(float pixels);
    static void FlexibleSpace();
    static void BeginHorizontal(Ref<GUILayoutOptions> options);
    static void BeginHorizontal(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static void EndHorizontal();
    static void BeginVertical(Ref<GUILayoutOptions> options);
    static void BeginVertical(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static void EndVertical();
    // These helpers only describe a request. Nothing changes until the returned option is passed
    // in the options of a control or group.
    static Ref<GUILayoutOption> Width(float width);
    static Ref<GUILayoutOption> Height(float height);
    static Ref<GUILayoutOption> MinWidth(float minWidth);
    static Ref<GUILayoutOption> ExpandWidth(bool expand);
    static Ref<GUILayoutOption> ExpandHeight(bool expand);
};

// Keeps a scroll view's geometry from its Begin call until the matching End, which receives no
// rectangles of its own.
struct ScrollViewState : ManagedObject
{
    Rect position{0, 0, 0, 0};
    Rect visibleRect{0, 0, 0, 0};
    Rect viewRect{0, 0, 0, 0};
    Vector2 scrollPosition{0, 0};
    bool apply = false;
};

// What a drag has to remember from one event to the next. It is a managed object apart from the
// handler, which is a plain struct and keeps nothing once it goes out of scope.
struct SliderState : ManagedObject
{
    // The mouse position and the value at the start of the drag belong together: a later value is
    // meaningful only when measured from both.
    float dragStartPos = 0;
    float dragStartValue = 0;
    bool isDragging = false;
};

// One slider call with its arguments gathered in fields, so that the steps needn't pass them
// around. The mouse and repaint handlers each return a value, and the caller must keep it, as
// currentValue is just a copy. State that has to last goes in SliderState.
struct SliderHandler
{
    Rect position;
    float currentValue;
    float size;
    float start;
    float end;
    Ref<GUIStyle> slider;
    Ref<GUIStyle> thumb;
    bool horiz;
    int32_t id;

    float Handle();
    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();
    int32_t CurrentEventType();
    int32_t CurrentScrollTroughSide();
    // An exact comparison on purpose of range: equal ends leave no distance to spread the values
    // over, for instance start 5 and end 5.
    bool IsEmptySlider() { return start == end; }
    bool SupportsPageMovements();
    float PageMovementValue();
    float PageUpMovementBound();
    Ref<Event> CurrentEvent();
    float ValueForCurrentMousePosition();
    float Clamp(float value);
    Rect ThumbSelectionRect();
    void StartDraggingWithValue(float dragStartValue);
    Ref<SliderState> SliderStateFor();
    Rect ThumbRect();
    Rect VerticalThumbRect();
    Rect HorizontalThumbRect();
    // Brings the incoming value into range for a calculation without changing currentValue.
    float ClampedCurrentValue() { return Clamp(currentValue); }
    float MousePosition();
    float ValuesPerPixel();
    float ThumbSize();
    // The size of the thumb is taken off the upper end: from 0 to 100 with size 10 the value stops
    // at 90, where the thumb covers 90 to 100.
    float MaxValue() { return std::max(start, end) - size; }
    // Uses the smaller end and not start, so a slider running from 100 down to 0 has the same
    // lowest value, 0, as one running upwards.
    float MinValue() { return std::min(start, end); }
};

// The controls that take an explicit position, together with the static state they share. That
// state is global and not per window or per behaviour, so a pass has to reset what it depends on,
// as BeginGUI does with the skin and the changed flag.
struct GUI : ManagedObject
{
    struct WindowFunction : System::MulticastDelegate {};

    static inline float scrollButtonStep = 10.0f;
    static inline int32_t scrollerControlID = 0;
    // Starts at -1, so before a touch field is recorded it can't be confused with identifier 0.
    static inline int32_t touchTextFieldID = -1;
    static inline Ref<GUISkin> s_Skin;
    static inline int32_t boxHint = 0;
    static inline int32_t repeatButtonHint = 0;
    static inline int32_t toggleHint = 0;
    static inline int32_t sliderHint = 0;
    static inline int32_t scrollViewHint = 0;
    // Used as a stack: innermost last.
    static inline Ref<System::Collections::Generic::List<Ref<ScrollViewState>>> scrollViewStates;
    // Milliseconds of the local clock.
    static inline int64_t scrollRepeatDeadline = 0;
    static inline int32_t sliderTroughSide = 0;

    static void StaticConstructor();
    // Milliseconds of the class library's local clock; tests replace it.
    static int64_t NowMilliseconds();
    // Takes a plain function pointer, so a replacement clock can't be a lambda that captures
    // anything.
    static void SetClockForTests(int64_t (*clock)());

    static Ref<GUISkin> get_skin();
    // Null is a valid argument: BeginGUI passes it at the start of a pass to drop the skin set by
    // the behaviour before.
    static void set_skin(Ref<GUISkin> value);
    static void DoSetSkin(Ref<GUISkin> newSkin);
    static Color get_color();
    static void set_color(Color value);
    static void set_changed(bool value);
    static void set_enabled(bool value);
    static void set_matrix(Matrix4x4 value);
    static Ref<Object> get_blendMaterial();
    static Ref<Object> get_blitMaterial();
    static bool get_usePageScrollbars();

    static void Label(Rect position, Ref<ManagedString> text);
    static void Label(Rect position, Ref<ManagedString> text, Ref<GUIStyle> style);
    static void Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    // Takes the native style pointer and not a GUIStyle, so the caller must keep the owning style
    // alive during the call. DoButton and DoToggle do the same.
    static void DoLabel(Rect position, Ref<GUIContent> content, void* style);
    static void Box(Rect position, Ref<ManagedString> text);
    static void Box(Rect position, Ref<ManagedString> text, Ref<GUIStyle> style);
    static void Box(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    static bool Button(Rect position, Ref<ManagedString> text);
    static bool Button(Rect position, Ref<GUIContent> content);
    static bool Button(Rect position, Ref<ManagedString> text, Ref<GUIStyle> style);
    static bool Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    static bool DoButton(Rect position, Ref<GUIContent> content, void* style);
    static bool DoRepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, int32_t focusType);
    static bool Toggle(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style);
    static bool DoToggle(Rect position, int32_t id, bool value, Ref<GUIContent> content, void* style);
    static Ref<ManagedString> TextField(Rect position, Ref<ManagedString> text);
    static Ref<ManagedString> TextArea(Rect position, Ref<ManagedString> text, int32_t maxLength, Ref<GUIStyle> style);
    // Returns nothing: an edit comes back through the content object. The caller should read the
    // text from there and not reuse the string it passed in.
    static void DoTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                            Ref<GUIStyle> style, Ref<ManagedString> secureText, char16_t maskChar);
    static void HandleTouchTextField(Ref<TextEditor> editor, int32_t id, Rect position, Ref<GUIContent> content,
                                     bool multiline, int32_t maxLength, Ref<GUIStyle> style,
                                     Ref<ManagedString> secureText, char16_t maskChar);
    static Ref<ManagedString> MaskPasswordText(Ref<ManagedString> text, char16_t maskChar);
    static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                                  Ref<GUIStyle> thumb);
    // The common form behind both directions, with horiz choosing the axis. The size is in value
    // units, not pixels, as SliderHandler subtracts it from the end of the range.
    static float Slider(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider,
                        Ref<GUIStyle> thumb, bool horiz, int32_t id);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                     Ref<GUIStyle> style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                   Ref<GUIStyle> style);
    static float DoScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                          Ref<GUIStyle> slider, Ref<GUIStyle> thumb, Ref<GUIStyle> leftButton,
                          Ref<GUIStyle> rightButton, bool horiz);
    static bool ScrollArrowButton(int32_t scrollerID, Rect rect, Ref<GUIStyle> style);
    // Returns the scroll position to use next time. The argument is a copy, so a caller that
    // ignores the result loses the user's scrolling.
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, Ref<GUIStyle> horizontalScrollbar,
                                   Ref<GUIStyle> verticalScrollbar, Ref<GUIStyle> background);
    // Handles the scroll wheel unless told otherwise. Each BeginScrollView needs exactly one call
    // to either overload.
    static void EndScrollView() { EndScrollView(true); }
    static void EndScrollView(bool handleScrollWheel);
    // The rectangle is passed by value, so a new position for the window reaches the caller only
    // through the return value.
    static Rect ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<ManagedString> text);
    static Rect DoModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content,
                              Ref<GUIStyle> style, Ref<GUISkin> skin);
    static void CallWindowDelegate(Ref<WindowFunction> func, int32_t id, Ref<GUISkin> skin, int32_t forceRect,
                                   float width, float height, Ref<GUIStyle> style);
    // Fills in a scale mode of 0, alpha blending on and an image aspect of 0.
    static void DrawTexture(Rect position, Ref<Texture> image) { DrawTexture(position, image, 0, true, 0); }
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect);
    static void DrawTextureWithTexCoords(Rect position, Ref<Texture> image, Rect texCoords, bool alphaBlend);
};

// Works out which object is under the mouse and sends it messages. It keeps results between calls,
// because entering, leaving and clicking can be seen only by comparing the present hit with
// earlier ones.
struct SendMouseEvents : ManagedObject
{
    // A target paired with the camera it was seen through. It is a plain value held directly in
    // the arrays, so copying an element copies both references and not the objects.
    struct HitInfo
    {
        Ref<GameObject> target;
        Ref<Camera> camera;

        void SendMessage(Ref<ManagedString> name);
        static bool Compare(const HitInfo& lhs, const HitInfo& rhs);
        bool IsValid() const;
    };

    // The three hit arrays are parallel: the same index means the same kind of hit in each. Give
    // them equal lengths, or one index won't be valid in all of them.
    static inline Ref<System::Array<HitInfo>> m_LastHit;
    static inline Ref<System::Array<HitInfo>> m_MouseDownHit;
    static inline Ref<System::Array<HitInfo>> m_CurrentHit;
    static inline Ref<System::Array<Ref<Camera>>> m_Cameras;

    static void StaticConstructor();
    // The two flags come as int32_t, like other booleans that cross from the native side.
    static void DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras);
    // Handles one index of the hit arrays. The hit is passed by value, so changes to the arrays
    // during the call don't alter it.
    static void SendEvents(int32_t i, HitInfo hit);
};
}
