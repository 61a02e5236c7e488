// The editable text control: a selectable that edits a single- or multi-line string shown
// through a Text label. Characters come from key events while it is selected (editing in place)
// or, where the touch-screen keyboard is supported, from that keyboard, read back every frame.
// It validates by content type, limits the length, masks passwords, draws its own caret and
// selection and reports changes and the end of each edit.
#pragma once

#include <vector>

#include "ScriptApi/Events/Events.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/Text/Text.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/CanvasUpdateRegistry.h"

namespace VeltoEngine
{
namespace UI
{
struct Text;

// The visible range and line queries work on a generator's records; taken out of the generator
// once so the searches index plain arrays.
struct InputTextLayout
{
    // Records copied from one generator, indexed by position in the text that generator laid out.
    // For the label's generator that text is the visible slice, so an index into the full text
    // must first lose m_DrawStart.
    std::vector<UICharInfo> characters;
    std::vector<UILineInfo> lines;
    // Kept apart from characters.size() because the two counts may differ. Code that indexes the
    // records checks against both.
    int32_t characterCountVisible = 0;
    // Width and height of the generator's rectangle. DrawRangeForCaret spends them as a budget,
    // taking off character widths or line heights until nothing more fits.
    Vector2 extents{0, 0};

    // Takes a snapshot, so a layout must be taken again after the generator is populated anew. A
    // null generator gives an empty layout, for which the line and cursor queries answer 0.
    static InputTextLayout From(Ref<TextGenerator> generator);
    int32_t LineCount() const { return int32_t(lines.size()); }
    int32_t LineStart(int32_t line) const;
    // The end is exclusive: it is the start index of the following line, or the visible character
    // count for the last line.
    int32_t LineEnd(int32_t line) const;
    int32_t CharacterLine(int32_t index, bool multiLine) const;
    // Cursor x of a character, 0 for an index outside the records.
    float CursorX(int32_t index) const;
};

struct InputField : Selectable
{
    // The choice is kept in a stored field, so the numbers must stay as they are or saved fields
    // would load with another meaning.
    enum class ContentType : int32_t
    {
        Standard = 0,
        Autocorrected = 1,
        IntegerNumber = 2,
        DecimalNumber = 3,
        Alphanumeric = 4,
        Name = 5,
        EmailAddress = 6,
        Password = 7,
        Pin = 8,
        Custom = 9,
    };
    enum class InputType : int32_t
    {
        Standard = 0,
        AutoCorrect = 1,
        Password = 2,
    };
    enum class CharacterValidation : int32_t
    {
        None = 0,
        Integer = 1,
        Decimal = 2,
        Alphanumeric = 3,
        Name = 4,
        EmailAddress = 5,
    };
    enum class LineType : int32_t
    {
        SingleLine = 0,
        MultiLineSubmit = 1,
        MultiLineNewline = 2,
    };
    enum class EditState : int32_t
    {
        Continue = 0,
        Finish = 1,
    };

    struct SubmitEvent : Events::VeltoEvent<Ref<ManagedString>> {};
    struct OnChangeEvent : Events::VeltoEvent<Ref<ManagedString>> {};
    // (text, character index, added character) -> the character to insert, 0 to refuse.
    struct OnValidateInput : System::MulticastDelegate {};

    typedef System::Collections::Generic::List<UIVertex> VertexList;

    // Stored fields, in their stored order.
    Ref<Text> m_TextComponent;
    Ref<Graphic> m_Placeholder;
    ContentType m_ContentType = ContentType::Standard;
    InputType m_InputType = InputType::Standard;
    // UpdateLabel repeats this once per UTF-16 unit, so the masked text is as long as the real one
    // and caret indices fit both.
    char16_t m_AsteriskChar = u'*';
    int32_t m_KeyboardType = 0;
    LineType m_LineType = LineType::SingleLine;
    bool m_HideMobileInput = false;
    CharacterValidation m_CharacterValidation = CharacterValidation::None;
    int32_t m_CharacterLimit = 0;
    Ref<SubmitEvent> m_EndEdit;
    Ref<OnChangeEvent> m_OnValueChange;
    Ref<OnValidateInput> m_OnValidateInput;
    Color m_SelectionColor{168 / 255.0f, 206 / 255.0f, 255 / 255.0f, 192 / 255.0f};
    Ref<ManagedString> m_Text;
    // Blinks per second. At 0.85 the period is 1 / 0.85, about 1.18 s, with the caret lit for the
    // first 0.59 s. Zero or less keeps the caret lit without a coroutine.
    float m_CaretBlinkRate = 0.85f;

    // Run-time state.
    int32_t m_CaretPosition = 0;
    // The other end of the selection. When it equals m_CaretPosition a caret is drawn, otherwise a
    // highlight, and it may lie before or after that position. The visible range follows this end.
    int32_t m_CaretSelectPosition = 0;
    // Transform of the separate caret object, a sibling of the label. AssignPositioningIfNeeded
    // copies the label's placement to it, so vertices in label coordinates land in the right
    // place.
    Ref<RectTransform> m_CaretRectTrans;
    // Four template vertices, created the first time a caret is drawn. Colour and texture
    // coordinate are set then; positions are rewritten on each draw.
    Ref<System::Array<UIVertex>> m_CursorVerts;
    Ref<TextGenerator> m_InputTextCache;
    // Created by UpdateGeometry when first needed, and again if the caret object has been
    // destroyed.
    Ref<CanvasRenderer> m_CachedInputRenderer;
    // True while UpdateLabel populates the generator. A call of UpdateLabel arriving in that time
    // returns at once instead of nesting.
    bool m_PreventFontCallback = false;
    // Scratch list for the caret or selection mesh. UpdateGeometry fills it, hands the vertices
    // over and clears it, so it must be empty between calls.
    Ref<VertexList> m_Vbo;
    // The focus flag behind get_isFocused. While it is false no caret or highlight is generated,
    // the blink loop ends and the visible range restarts at the beginning of the text.
    bool m_AllowInput = false;
    bool m_ShouldActivateNextUpdate = false;
    bool m_UpdateDrag = false;
    bool m_DragPositionOutOfBounds = false;
    // The phase of the blink, not the focus. GenerateCursor draws nothing while it is false; the
    // selection highlight does not depend on it.
    bool m_CaretVisible = false;
    // Set while the blink runs, which keeps SetCaretActive from starting a second one. The
    // coroutine clears it as its last step.
    Ref<Coroutine> m_BlinkCoroutine;
    // Unscaled time from which the blink phase is counted, so the blink does not follow the game's
    // time scale.
    float m_BlinkStartTime = 0;
    // First character shown, as an index into the full text including any composition. With
    // m_DrawStart 5, caret position 7 is character 2 of the label.
    int32_t m_DrawStart = 0;
    // One past the last character shown. Together with m_DrawStart it is also the input for the
    // next range, which lets the view stay still while the caret moves inside it.
    int32_t m_DrawEnd = 0;
    Ref<Coroutine> m_DragCoroutine;
    Ref<ManagedString> m_OriginalText;
    bool m_WasCanceled = false;
    bool m_HasDoneFocusTransition = false;
    Ref<Event> m_ProcessingEvent;
    Ref<Events::VeltoAction> m_MarkGeometryCallback;
    Ref<Events::VeltoAction> m_UpdateLabelCallback;

    // Static, so one keyboard is shared by all input fields rather than owned by the field that
    // opened it.
    static inline Ref<TouchScreenKeyboard> s_Keyboard;
    static constexpr char16_t kSeparators[3] = {u' ', u'.', u','};
    static constexpr float kHScrollSpeed = 0.05f;
    static constexpr float kVScrollSpeed = 0.1f;
    // The texts the validation searches for and the suffix of the caret object's name.
    static constexpr const char16_t* kDecimalPointCheck = u".";
    static constexpr const char16_t* kApostropheCheck = u"'";
    static constexpr const char16_t* kEmailSpecialCharacters = u"!#$%&'*+-/=?^_`{|}~";
    static constexpr const char* kCaretSuffix = " Input Caret";

    // Tests stand in another platform value (-1: the player's own) to reach in-place editing.
    static inline int32_t s_PlatformForTests = -1;

    InputField();

    // Settings (InputField.cpp).
    Ref<Text> get_textComponent() const { return m_TextComponent; }
    void set_textComponent(Ref<Text> value);
    Ref<Graphic> get_placeholder() const { return m_Placeholder; }
    void set_placeholder(Ref<Graphic> value);
    Ref<ManagedString> get_text();
    void set_text(Ref<ManagedString> value);
    float get_caretBlinkRate() const { return m_CaretBlinkRate; }
    void set_caretBlinkRate(float value);
    Color get_selectionColor() const { return m_SelectionColor; }
    void set_selectionColor(Color value);
    Ref<SubmitEvent> get_onEndEdit() const { return m_EndEdit; }
    void set_onEndEdit(Ref<SubmitEvent> value);
    Ref<OnChangeEvent> get_onValueChange() const { return m_OnValueChange; }
    void set_onValueChange(Ref<OnChangeEvent> value);
    Ref<OnValidateInput> get_onValidateInput() const { return m_OnValidateInput; }
    void set_onValidateInput(Ref<OnValidateInput> value);
    int32_t get_characterLimit() const { return m_CharacterLimit; }
    void set_characterLimit(int32_t value);
    ContentType get_contentType() const { return m_ContentType; }
    void set_contentType(ContentType value);
    LineType get_lineType() const { return m_LineType; }
    void set_lineType(LineType value);
    InputType get_inputType() const { return m_InputType; }
    void set_inputType(InputType value);
    int32_t get_keyboardType() const { return m_KeyboardType; }
    void set_keyboardType(int32_t value);
    CharacterValidation get_characterValidation() const { return m_CharacterValidation; }
    void set_characterValidation(CharacterValidation value);
    char16_t get_asteriskChar() const { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    bool get_shouldHideMobileInput();
    void set_shouldHideMobileInput(bool value);
    // Decides how the visible range moves: sideways by character widths when false, by whole lines
    // when true. The display treats both multi-line types alike.
    bool get_multiLine() const { return m_LineType == LineType::MultiLineSubmit || m_LineType == LineType::MultiLineNewline; }
    bool get_wasCanceled() const { return m_WasCanceled; }
    bool get_isFocused() const { return m_AllowInput; }
    Ref<TextGenerator> get_cachedInputTextGenerator();

    void SendOnValueChanged();
    void SendOnSubmit();
    void SendOnValueChangedAndUpdateLabel();
    void EnforceContentType();
    void SetToCustomIfContentTypeIsNot(std::initializer_list<ContentType> allowed);
    void SetToCustom();
    char16_t Validate(Ref<ManagedString> text, int32_t pos, char16_t ch);
    // The delegate's answer when one is set, else the validation's.
    char16_t ValidateCharacter(Ref<ManagedString> text, int32_t pos, char16_t ch);
    static int32_t PlatformValue();
    static bool KeyboardSupported();
    static void ResetKeyboardForTests() { s_Keyboard = nullptr; }

    // Positions and editing (InputField.cpp).
    static int32_t CompositionLength();
    int32_t get_caretPositionInternal();
    void set_caretPositionInternal(int32_t value);
    int32_t get_caretSelectPositionInternal();
    void set_caretSelectPositionInternal(int32_t value);
    int32_t get_caretPosition();
    void set_caretPosition(int32_t value);
    int32_t get_selectionAnchorPosition();
    void set_selectionAnchorPosition(int32_t value);
    int32_t get_selectionFocusPosition();
    void set_selectionFocusPosition(int32_t value);
    bool get_hasSelection();
    void ClampPos(int32_t& pos);
    static Ref<ManagedString> get_clipboard();
    static void set_clipboard(Ref<ManagedString> value);
    bool InPlaceEditing();
    void Delete();
    void Backspace();
    void ForwardSpace();
    void Insert(char16_t c);
    void Append(char16_t c);
    void Append(Ref<ManagedString> input);
    void SelectAll();
    void OnFocus() { SelectAll(); }
    Ref<ManagedString> GetSelectedString();
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    void MoveRight(bool shift, bool ctrl);
    void MoveLeft(bool shift, bool ctrl);
    void MoveUp(bool shift) { MoveUp(shift, true); }
    void MoveUp(bool shift, bool goToFirstChar);
    void MoveDown(bool shift) { MoveDown(shift, true); }
    void MoveDown(bool shift, bool goToLastChar);
    int32_t FindNextWordBegin();
    int32_t FindPrevWordBegin();
    int32_t LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar);
    int32_t LineDownCharacterPosition(int32_t originalPos, bool goToLastChar);
    bool IsValidChar(char16_t c);
    // Drops the EditState that KeyPressed returns, so the caller does not learn whether the event
    // ended the edit.
    void ProcessEvent(Ref<Event> e) { KeyPressed(e); }
    EditState KeyPressed(Ref<Event> e);
    void OnUpdateSelected(Ref<BaseEventData> eventData);

    // Label and caret (InputFieldDisplay.cpp).
    void UpdateLabel();
    // drawStart and drawEnd are read as well as written: they must hold the previous range on
    // entry.
    void SetDrawRangeToContainCaretPosition(Ref<TextGenerator> gen, int32_t caretPos, int32_t& drawStart, int32_t& drawEnd);
    // Works on a plain layout without touching the field or a generator, so the scrolling rules
    // can be run on hand-made records.
    static void DrawRangeForCaret(const InputTextLayout& layout, bool multiLine, int32_t caretPos, int32_t& drawStart,
                                  int32_t& drawEnd);
    static int32_t GetLineStartPosition(Ref<TextGenerator> gen, int32_t line);
    static int32_t GetLineEndPosition(Ref<TextGenerator> gen, int32_t line);
    // charPos must count in the same text that the generator laid out, whether the full text or
    // the label's slice.
    int32_t DetermineCharacterLine(int32_t charPos, Ref<TextGenerator> generator);
    void MarkGeometryAsDirty();
    void Rebuild(CanvasUpdate update);
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    void UpdateGeometry();
    void AssignPositioningIfNeeded();
    // Only appends to the list; emptying it is left to the caller.
    void OnFillVBO(Ref<VertexList> vbo);
    void GenerateCursor(Ref<VertexList> vbo, Vector2 roundingOffset);
    void CreateCursorVerts();
    void GenerateHighlight(Ref<VertexList> vbo, Vector2 roundingOffset);
    // Restarts the blink in its lit phase and then calls SetCaretActive, which merely makes sure
    // that the blink is running.
    void SetCaretVisible();
    void SetCaretActive();
    ManagedCoroutine CaretBlink();
    Vector2 ScreenToLocal(Vector2 screen);
    // Unclamped means that -1 stands for a point above the text and the line count for one below
    // it, so the result must be checked before it is used as an index.
    int32_t GetUnclampedCharacterLineFromPosition(Vector2 pos, Ref<TextGenerator> generator);
    int32_t GetCharacterIndexFromPosition(Vector2 pos);
    bool IsSelectionVisible();
    static float SumLineHeights(int32_t endLine, Ref<TextGenerator> generator);
    bool LabelHasFont();

    // Focus, keyboard and pointer (InputFieldFocus.cpp).
    void OnEnable();
    void OnDisable();
    void ActivateInputField();
    void ActivateInputFieldInternal();
    void DeactivateInputField();
    void LateUpdate();
    void OnSelect(Ref<BaseEventData> eventData);
    void OnDeselect(Ref<BaseEventData> eventData);
    void OnPointerClick(Ref<PointerEventData> eventData);
    void OnSubmit(Ref<BaseEventData> eventData);
    void DoStateTransition(SelectionState state, bool instant);
    bool MayDrag(Ref<PointerEventData> eventData);
    void OnPointerDown(Ref<PointerEventData> eventData);
    void OnBeginDrag(Ref<PointerEventData> eventData);
    void OnDrag(Ref<PointerEventData> eventData);
    void OnEndDrag(Ref<PointerEventData> eventData);
    ManagedCoroutine MouseDragOutsideRect(Ref<PointerEventData> eventData);

    // Stored values from outside are brought back into range after loading.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
};
} // namespace UI
} // namespace VeltoEngine
