// The input field's settings, content types and character validation, its caret and selection
// positions, the editing operations, the clipboard and the key handling.
#include "UI/Controls/InputField.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <string>
#include <wctype.h>

#include "Platform/Managed/ManagedDelegate.h"
#include "ScriptApi/Application/Application.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "ScriptApi/Input/Input.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/SetPropertyUtility.h"

namespace VeltoEngine
{
namespace UI
{
using EventSystems::Alive;

namespace
{
// Copies a managed string into a std::u16string that can be edited. The stored length is used
// instead of a terminator, so embedded zero units survive, and a null reference becomes empty
// text, which spares callers a null check.
std::u16string Units(const Ref<ManagedString>& text)
{
    if (!text)
        return std::u16string();
    return std::u16string(text->Chars(), size_t(text->m_Length));
}

// Builds a new managed string from the edited units. The editing methods therefore replace m_Text
// with a new object and never change the characters of the old one.
Ref<ManagedString> FromUnits(const std::u16string& units)
{
    return ManagedStringNewUTF16(units.data(), int32_t(units.size()));
}

// Counts UTF-16 units, the same unit in which caret positions and the character limit are
// measured. Null counts as 0.
int32_t Length(const Ref<ManagedString>& text) { return text ? text->m_Length : 0; }

// Kept apart from the locale-based tests below because the numeric, alphanumeric and email rules
// accept just the ASCII ranges.
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The Unicode character classes and case mapping of the C library's UTF-8 locale; plain ASCII
// rules where that locale is missing. Surrogate halves are never letters.
locale_t UnicodeLocale()
{
    // Created on the first call and kept for the life of the process. newlocale yields a null
    // handle when the locale is missing, so each caller tests the handle before using it.
    static locale_t s_Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return s_Locale;
}
bool IsLetter(char16_t c)
{
    // Half of a surrogate pair is no character by itself, so it is turned away before the locale
    // is asked.
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    locale_t locale = UnicodeLocale();
    return locale ? iswalpha_l(wint_t(c), locale) != 0 : IsAsciiLetter(c);
}
bool IsLower(char16_t c)
{
    locale_t locale = UnicodeLocale();
    return locale ? iswlower_l(wint_t(c), locale) != 0 : (c >= u'a' && c <= u'z');
}
bool IsUpper(char16_t c)
{
    locale_t locale = UnicodeLocale();
    return locale ? iswupper_l(wint_t(c), locale) != 0 : (c >= u'A' && c <= u'Z');
}
// A mapping outside one UTF-16 unit keeps the character as it is.
char16_t ToUpper(char16_t c)
{
    locale_t locale = UnicodeLocale();
    // Without the locale only a to z are mapped, by subtracting 32: 'a' (97) becomes 'A' (65), and
    // other characters pass through.
    const wint_t upper = locale ? towupper_l(wint_t(c), locale) : wint_t(c >= u'a' && c <= u'z' ? c - 32 : c);
    return upper <= 0xFFFF ? char16_t(upper) : c;
}
char16_t ToLower(char16_t c)
{
    locale_t locale = UnicodeLocale();
    // The reverse of the upper-case fallback: 'A' (65) plus 32 gives 'a' (97).
    const wint_t lower = locale ? towlower_l(wint_t(c), locale) : wint_t(c >= u'A' && c <= u'Z' ? c + 32 : c);
    return lower <= 0xFFFF ? char16_t(lower) : c;
}

bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }
} // namespace

// Starts with empty strings and live event objects, so text can be read and listeners added before
// anything is assigned. The event setters may later store null, which is why the Send methods
// still test for it.
InputField::InputField()
    : m_EndEdit(ManagedNew<SubmitEvent>()),
      m_OnValueChange(ManagedNew<OnChangeEvent>()),
      m_Text(ManagedStringNew("")),
      m_Vbo(ManagedNew<VertexList>()),
      m_OriginalText(ManagedStringNew("")),
      m_ProcessingEvent(ManagedNew<Event>())
{
}

// Settings

void InputField::set_textComponent(Ref<Text> value) { SetPropertyUtility::SetClass(m_TextComponent, value); }
void InputField::set_placeholder(Ref<Graphic> value) { SetPropertyUtility::SetClass(m_Placeholder, value); }

// Returns the text being edited. The editing and position methods read through here, while edits
// are written to m_Text.
Ref<ManagedString> InputField::get_text()
{
    // s_Keyboard is static and so shared by the input fields. Its text takes precedence over
    // m_Text only while it is active and the platform supports it.
    if (s_Keyboard && s_Keyboard->get_active() && KeyboardSupported())
        return s_Keyboard->get_text();
    return m_Text;
}

// Replaces the whole text from code. Neither the validation rules nor the character limit is
// applied here; those belong to the typing path through Append and Insert.
void InputField::set_text(Ref<ManagedString> value)
{
    if (!value)
        ManagedRaiseFormat("System", "ArgumentNullException", "Value cannot be null.\nParameter name: value");
    // Compares contents, not references, so assigning an equal string raises no event. This also
    // ends the recursion when a change listener writes the same text back.
    if (Units(get_text()) == Units(value))
        return;
    m_Text = value;
    if (s_Keyboard)
        s_Keyboard->set_text(m_Text);
    // Positions are pulled into range before the event goes out, so listeners see a caret that
    // fits the new text. With the anchor at 5 and a new length of 3, both ends move to 3 and the
    // selection collapses.
    const int32_t length = Length(m_Text);
    if (m_CaretPosition > length)
        m_CaretPosition = m_CaretSelectPosition = length;
    // The focus can lie beyond the end on its own (a selection ending there).
    if (m_CaretSelectPosition > length)
        m_CaretSelectPosition = length;
    // Listeners run before the label is refreshed, so a listener that changes the text again is
    // reflected in the final UpdateLabel.
    SendOnValueChanged();
    UpdateLabel();
}

// The caret is restarted only if the rate really changed and the field is accepting input;
// otherwise the new rate is just stored.
void InputField::set_caretBlinkRate(float value)
{
    if (SetPropertyUtility::SetStruct(m_CaretBlinkRate, value) && m_AllowInput)
        SetCaretActive();
}
void InputField::set_selectionColor(Color value) { SetPropertyUtility::SetColor(m_SelectionColor, value); }
void InputField::set_onEndEdit(Ref<SubmitEvent> value) { SetPropertyUtility::SetClass(m_EndEdit, value); }
void InputField::set_onValueChange(Ref<OnChangeEvent> value) { SetPropertyUtility::SetClass(m_OnValueChange, value); }
void InputField::set_onValidateInput(Ref<OnValidateInput> value) { SetPropertyUtility::SetClass(m_OnValidateInput, value); }
void InputField::set_characterLimit(int32_t value) { SetPropertyUtility::SetStruct(m_CharacterLimit, value); }

// Choosing a content type overwrites the settings that depend on it. Setting the type it already
// has leaves them untouched.
void InputField::set_contentType(ContentType value)
{
    if (SetPropertyUtility::SetStruct(m_ContentType, value))
        EnforceContentType();
}
// Standard and Autocorrected leave the line type open, so they survive this change. The other
// presets force a single line and no longer describe the field, so the content type becomes
// Custom.
void InputField::set_lineType(LineType value)
{
    if (SetPropertyUtility::SetStruct(m_LineType, value))
        SetToCustomIfContentTypeIsNot({ContentType::Standard, ContentType::Autocorrected});
}
// The input type is part of what a preset fixes, so changing it by hand turns the content type
// into Custom. The keyboard type and the character validation follow the same rule.
void InputField::set_inputType(InputType value)
{
    if (SetPropertyUtility::SetStruct(m_InputType, value))
        SetToCustom();
}
void InputField::set_keyboardType(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_KeyboardType, value))
        SetToCustom();
}
void InputField::set_characterValidation(CharacterValidation value)
{
    if (SetPropertyUtility::SetStruct(m_CharacterValidation, value))
        SetToCustom();
}
void InputField::set_asteriskChar(char16_t value) { SetPropertyUtility::SetStruct(m_AsteriskChar, value); }

// The stored choice is reported only for the three platform values tested here; elsewhere the
// answer is true whatever was stored. The setter stores the value on every platform.
bool InputField::get_shouldHideMobileInput()
{
    const int32_t platform = PlatformValue();
    if (platform == 8 || platform == 11 || platform == 22)
        return m_HideMobileInput;
    return true;
}
void InputField::set_shouldHideMobileInput(bool value) { SetPropertyUtility::SetStruct(m_HideMobileInput, value); }

// Creates the generator on first use and then hands out the same one. The line-up and line-down
// searches read the text layout from it.
Ref<TextGenerator> InputField::get_cachedInputTextGenerator()
{
    if (!m_InputTextCache)
        m_InputTextCache = ManagedNew<TextGenerator>();
    return m_InputTextCache;
}

// Passes get_text(), so with an active touch keyboard listeners receive the keyboard's text and
// not m_Text.
void InputField::SendOnValueChanged()
{
    if (m_OnValueChange)
        m_OnValueChange->Invoke(get_text());
}
// Passes m_Text directly, unlike SendOnValueChanged, so text that exists only in the touch
// keyboard is not what listeners get here.
void InputField::SendOnSubmit()
{
    if (m_EndEdit)
        m_EndEdit->Invoke(m_Text);
}
void InputField::SendOnValueChangedAndUpdateLabel()
{
    SendOnValueChanged();
    UpdateLabel();
}

// Looks up the preset for the current content type and copies it into the dependent fields. Pin,
// for example, gives a single line, password input, keyboard type 4 and integer validation.
void InputField::EnforceContentType()
{
    struct Row
    {
        // True for presets that leave the line type as the user set it; false forces a single
        // line.
        bool keepLine;
        InputType input;
        int32_t keyboard;
        CharacterValidation validation;
    };
    Row row{};
    switch (m_ContentType)
    {
    case ContentType::Standard: row = {true, InputType::Standard, 0, CharacterValidation::None}; break;
    case ContentType::Autocorrected: row = {true, InputType::AutoCorrect, 0, CharacterValidation::None}; break;
    case ContentType::IntegerNumber: row = {false, InputType::Standard, 4, CharacterValidation::Integer}; break;
    case ContentType::DecimalNumber: row = {false, InputType::Standard, 2, CharacterValidation::Decimal}; break;
    case ContentType::Alphanumeric: row = {false, InputType::Standard, 1, CharacterValidation::Alphanumeric}; break;
    case ContentType::Name: row = {false, InputType::Standard, 0, CharacterValidation::Name}; break;
    case ContentType::EmailAddress: row = {false, InputType::Standard, 7, CharacterValidation::EmailAddress}; break;
    case ContentType::Password: row = {false, InputType::Password, 0, CharacterValidation::None}; break;
    case ContentType::Pin: row = {false, InputType::Password, 4, CharacterValidation::Integer}; break;
    // Returning here is what lets SetToCustom switch the type without losing the value that was
    // just set by hand.
    default: return; // Custom and unknown values keep every field
    }
    // The fields are written directly. Going through the setters would call SetToCustom and
    // replace the preset that is being applied.
    if (!row.keepLine)
        m_LineType = LineType::SingleLine;
    m_InputType = row.input;
    m_KeyboardType = row.keyboard;
    m_CharacterValidation = row.validation;
}

// Switches to Custom unless the current type is in the allowed list. The early return for Custom
// avoids a pointless second assignment.
void InputField::SetToCustomIfContentTypeIsNot(std::initializer_list<ContentType> allowed)
{
    if (m_ContentType == ContentType::Custom)
        return;
    for (ContentType type : allowed)
        if (m_ContentType == type)
            return;
    set_contentType(ContentType::Custom);
}

// Reaches EnforceContentType through set_contentType, but the Custom case there changes nothing,
// so the individual settings stay as they are.
void InputField::SetToCustom()
{
    if (m_ContentType != ContentType::Custom)
        set_contentType(ContentType::Custom);
}

// Applies the built-in rules to one character about to be inserted at pos into textRef. The result
// is the character to insert, possibly with its case changed, or 0 to reject it.
char16_t InputField::Validate(Ref<ManagedString> textRef, int32_t pos, char16_t ch)
{
    // A disabled field skips the rules and passes the character through. The None test matters for
    // direct callers, since ValidateCharacter has already ruled that value out.
    if (m_CharacterValidation == CharacterValidation::None || !get_enabled())
        return ch;
    const std::u16string text = Units(textRef);
    const int32_t length = int32_t(text.size());
    switch (m_CharacterValidation)
    {
    case CharacterValidation::Integer:
    case CharacterValidation::Decimal:
        // Nothing may go in front of a leading minus sign. In "-5", typing 3 at position 0 is
        // rejected, while at position 1 it gives "-35".
        if (pos == 0 && length > 0 && text[0] == u'-')
            return 0;
        if (IsAsciiDigit(ch))
            return ch;
        // A minus sign is accepted only as the first character, so "5-" cannot be typed.
        if (ch == u'-' && pos == 0)
            return ch;
        // Only the Decimal rule takes a point, and only while the text does not already contain
        // kDecimalPointCheck. The Integer rule falls through to rejection.
        if (ch == u'.' && m_CharacterValidation == CharacterValidation::Decimal && !Contains(text, kDecimalPointCheck))
            return ch;
        return 0;
    case CharacterValidation::Alphanumeric:
        return IsAsciiDigit(ch) || IsAsciiLetter(ch) ? ch : 0;
    case CharacterValidation::Name:
    case CharacterValidation::EmailAddress:
    {
        // The reference character is the one at the index, not before it.
        const char16_t here = length > 0 ? text[size_t(std::clamp(pos, 0, length - 1))] : u' ';
        // Both indexes are clamped, so with the caret at the end of "Ann" (position 3) here and
        // next are both the last 'n'. Empty text acts as if a space came before and a line break
        // after, which makes the first letter count as the start of a word.
        const char16_t next = length > 0 ? text[size_t(std::clamp(pos + 1, 0, length - 1))] : u'\n';
        if (m_CharacterValidation == CharacterValidation::Name)
        {
            if (IsLetter(ch))
            {
                // A lower-case letter after a space starts a word and is raised: in empty text 'a'
                // becomes 'A', and at the end of "Ann " an 'l' becomes 'L'.
                if (IsLower(ch) && here == u' ')
                    return ToUpper(ch);
                // A capital inside a word is lowered, so 'N' typed at the end of "An" becomes 'n'.
                // After a space or an apostrophe it stays a capital.
                if (IsUpper(ch) && here != u' ' && here != u'\'')
                    return ToLower(ch);
                return ch;
            }
            // An apostrophe needs a neighbour that is neither a space nor another apostrophe, and
            // is refused once the text contains kApostropheCheck.
            if (ch == u'\'')
                return here != u' ' && here != u'\'' && next != u'\'' && !Contains(text, kApostropheCheck) ? ch : 0;
            // Keeps spaces single and away from apostrophes. At the end of "Ann " the reference
            // character is already a space, so a second one is rejected.
            if (ch == u' ')
                return here != u' ' && here != u'\'' && next != u' ' && next != u'\'' ? ch : 0;
            return 0;
        }
        if (IsAsciiDigit(ch) || IsAsciiLetter(ch))
            return ch;
        // Only one @ is allowed in the whole text, wherever the caret stands.
        if (ch == u'@' && text.find(u'@') == std::u16string::npos)
            return ch;
        if (std::u16string(kEmailSpecialCharacters).find(ch) != std::u16string::npos)
            return ch;
        // Dots may not touch each other: at the end of "a." the reference character is a dot, so
        // another one returns 0.
        if (ch == u'.')
            return here != u'.' && next != u'.' ? ch : 0;
        return 0;
    }
    // A validation value without a rule of its own rejects the character.
    default:
        return 0;
    }
}

// Chooses who judges a typed character. A delegate in m_OnValidateInput replaces the built-in
// rules completely, so Validate is not consulted after it, and the delegate runs even if the field
// is disabled.
char16_t InputField::ValidateCharacter(Ref<ManagedString> text, int32_t pos, char16_t ch)
{
    if (m_OnValidateInput)
    {
        ManagedObject* result = ManagedDelegateCall(Ref<System::Delegate>(m_OnValidateInput.Get()), text, pos, ch);
        // The managed call hands back a boxed character that has to be unboxed. A null result is
        // treated as 0, which Append takes as a rejection.
        return result ? *static_cast<const char16_t*>(ManagedUnbox(result)) : char16_t(0);
    }
    if (m_CharacterValidation != CharacterValidation::None)
        return Validate(text, pos, ch);
    return ch;
}

// A non-negative s_PlatformForTests overrides the real platform. The platform checks in this class
// go through here, so one override switches them together.
int32_t InputField::PlatformValue()
{
    return s_PlatformForTests >= 0 ? s_PlatformForTests : int32_t(Application::get_platform());
}

bool InputField::KeyboardSupported() { return TouchScreenKeyboard::IsSupportedOn(PlatformValue()); }

// Positions

int32_t InputField::CompositionLength() { return Length(Input::get_compositionString()); }

// The anchor end of the selection, moved past any text still being composed by an input method.
// With m_CaretPosition at 3 and a composition of 2 units this returns 5.
int32_t InputField::get_caretPositionInternal() { return m_CaretPosition + CompositionLength(); }
// Stores the value first and clamps it afterwards, so callers may pass a position one step outside
// the text. The composition length is not subtracted, and an ongoing composition does not block
// the write.
void InputField::set_caretPositionInternal(int32_t value)
{
    m_CaretPosition = value;
    ClampPos(m_CaretPosition);
}
int32_t InputField::get_caretSelectPositionInternal() { return m_CaretSelectPosition + CompositionLength(); }
void InputField::set_caretSelectPositionInternal(int32_t value)
{
    m_CaretSelectPosition = value;
    ClampPos(m_CaretSelectPosition);
}
// Reports the focus, the end that moves when a selection is extended, and not the anchor.
int32_t InputField::get_caretPosition() { return m_CaretSelectPosition + CompositionLength(); }
// Sets both ends to the same place and so clears a selection. Both setters ignore the call while a
// composition is in progress.
void InputField::set_caretPosition(int32_t value)
{
    set_selectionAnchorPosition(value);
    set_selectionFocusPosition(value);
}
int32_t InputField::get_selectionAnchorPosition() { return m_CaretPosition + CompositionLength(); }
void InputField::set_selectionAnchorPosition(int32_t value)
{
    // Position changes through the public properties are dropped during composition, so outside
    // code cannot move the caret under the unfinished text. The internal setters have no such
    // check.
    if (CompositionLength() > 0)
        return;
    m_CaretPosition = value;
    ClampPos(m_CaretPosition);
}
int32_t InputField::get_selectionFocusPosition() { return m_CaretSelectPosition + CompositionLength(); }
void InputField::set_selectionFocusPosition(int32_t value)
{
    if (CompositionLength() > 0)
        return;
    m_CaretSelectPosition = value;
    ClampPos(m_CaretSelectPosition);
}
// The composition length is added to both ends alike, so it cancels out and only the stored
// positions decide.
bool InputField::get_hasSelection() { return get_caretPositionInternal() != get_caretSelectPositionInternal(); }

// Brings a position into 0 to the text length, both included, since a caret may stand after the
// last character. It works on the current text, so an edit must store its new text before it moves
// the caret.
void InputField::ClampPos(int32_t& pos)
{
    if (pos < 0)
        pos = 0;
    else if (pos > Length(get_text()))
        pos = Length(get_text());
}

// Clipboard, through a text editor in single-line mode.

Ref<ManagedString> InputField::get_clipboard()
{
    // A fresh editor is made for each call, so no content is carried over from an earlier paste.
    Ref<TextEditor> editor = ManagedNew<TextEditor>();
    editor->Paste();
    Ref<ManagedString> text = editor->content->get_text();
    return text ? text : Ref<ManagedString>(ManagedStringNew(""));
}

void InputField::set_clipboard(Ref<ManagedString> value)
{
    // The text is put into a temporary editor, which takes focus and then copies. The field's own
    // text and selection are not touched.
    Ref<TextEditor> editor = ManagedNew<TextEditor>();
    editor->content->set_text(value);
    editor->GainFocus();
    editor->Copy();
}

// Editing

bool InputField::InPlaceEditing() { return !KeyboardSupported(); }

// Removes the selected range and collapses the selection to its lower end. It raises no event and
// refreshes no label, so callers do both as needed.
void InputField::Delete()
{
    const int32_t anchor = get_caretPositionInternal(), focus = get_caretSelectPositionInternal();
    if (anchor == focus)
        return;
    const std::u16string text = Units(get_text());
    const size_t length = text.size();
    // The ends are ordered and limited to the text, because added composition length can put them
    // past its end. In "hello" with anchor 4 and focus 1 the range is 1 up to but not including 4,
    // which leaves "ho".
    const size_t from = std::min(size_t(std::max(std::min(anchor, focus), 0)), length);
    const size_t to = std::min(size_t(std::max(std::max(anchor, focus), 0)), length);
    m_Text = FromUnits(text.substr(0, from) + text.substr(to));
    // The higher end moves onto the lower one. In the example above the anchor is the higher end,
    // so it moves from 4 to 1.
    if (anchor < focus)
        set_caretSelectPositionInternal(get_caretPositionInternal());
    else
        set_caretPositionInternal(get_caretSelectPositionInternal());
}

// With a selection, only the selection goes; otherwise the unit before the caret does. Returning
// early at the start of the text skips the event and the label refresh, because nothing changed.
void InputField::Backspace()
{
    if (get_hasSelection())
        Delete();
    else
    {
        const int32_t at = get_caretPositionInternal();
        std::u16string text = Units(get_text());
        if (at <= 0 || at > int32_t(text.size()))
            return;
        // With the caret at 2 in "abc" this erases index 1, leaving "ac" with both ends of the
        // selection moved to 1.
        text.erase(size_t(at - 1), 1);
        m_Text = FromUnits(text);
        const int32_t p = get_caretPositionInternal() - 1;
        set_caretSelectPositionInternal(p);
        set_caretPositionInternal(p);
    }
    SendOnValueChanged();
    UpdateLabel();
}

// The counterpart of Backspace: it erases the unit after the caret, so the caret keeps its
// position. At the end of the text it returns without raising an event.
void InputField::ForwardSpace()
{
    if (get_hasSelection())
        Delete();
    else
    {
        const int32_t at = get_caretPositionInternal();
        std::u16string text = Units(get_text());
        if (at < 0 || at >= int32_t(text.size()))
            return;
        text.erase(size_t(at), 1);
        m_Text = FromUnits(text);
    }
    SendOnValueChanged();
    UpdateLabel();
}

// Puts one already validated character in place of the selection. The label is not refreshed here;
// for typed keys OnUpdateSelected does that once the events are processed.
void InputField::Insert(char16_t c)
{
    // The selection goes first so that its space counts towards the limit. With a limit of 5 and
    // "ell" selected in "hello", the text shrinks to "ho" and the new character fits.
    Delete();
    std::u16string text = Units(get_text());
    // A limit of 0 or less switches the check off. The limit counts UTF-16 units.
    if (m_CharacterLimit > 0 && int32_t(text.size()) >= m_CharacterLimit)
        return;
    // Uses the stored position without the composition length, because the composed text is not
    // yet part of the string.
    text.insert(size_t(std::clamp(m_CaretPosition, 0, int32_t(text.size()))), 1, c);
    m_Text = FromUnits(text);
    // Must follow the assignment of m_Text. Typing at the end of "ab" moves the caret to 3, and
    // clamping against the old text would hold it at 2.
    const int32_t p = get_caretPositionInternal() + 1;
    set_caretPositionInternal(p);
    set_caretSelectPositionInternal(p);
    SendOnValueChanged();
}

// The entry point for one typed character. It does nothing on platforms with a touch keyboard,
// where the text is edited in that keyboard instead.
void InputField::Append(char16_t c)
{
    if (!InPlaceEditing())
        return;
    // Validation runs before Insert, so a rejected character leaves the text and the selection as
    // they were. The validator may also return a different character, and that one is inserted.
    c = ValidateCharacter(get_text(), get_caretPositionInternal(), c);
    if (c == 0)
        return;
    Insert(c);
}

// Feeds a string, such as pasted text, through the single-character path, so validation and the
// limit apply to each unit and the change event fires for each one inserted. Null input adds
// nothing.
void InputField::Append(Ref<ManagedString> input)
{
    if (!InPlaceEditing())
        return;
    const std::u16string units = Units(input);
    // Units below the space are skipped, so line breaks and tabs in pasted text are dropped. A
    // typed line break is not affected, since KeyPressed calls the single-character version.
    for (char16_t c : units)
        if (c >= u' ')
            Append(c);
}

// Puts the anchor at the end and the focus at the start, so get_caretPosition reports the start of
// the text afterwards.
void InputField::SelectAll()
{
    set_caretPositionInternal(Length(get_text()));
    set_caretSelectPositionInternal(0);
}

// Returns the text between the two ends in reading order, whichever way the selection was made,
// with the same limits as Delete. Without a selection the result is an empty string, not null.
Ref<ManagedString> InputField::GetSelectedString()
{
    if (!get_hasSelection())
        return ManagedStringNew("");
    const std::u16string text = Units(get_text());
    const size_t length = text.size();
    const int32_t a = get_caretPositionInternal(), b = get_caretSelectPositionInternal();
    const size_t from = std::min(size_t(std::max(std::min(a, b), 0)), length);
    const size_t to = std::min(size_t(std::max(std::max(a, b), 0)), length);
    return FromUnits(text.substr(from, to - from));
}

// With shift only the focus moves and the selection grows towards the start; without it both ends
// move and the selection is cleared.
void InputField::MoveTextStart(bool shift)
{
    if (shift)
        set_caretSelectPositionInternal(0);
    else
    {
        set_caretPositionInternal(0);
        set_caretSelectPositionInternal(get_caretPositionInternal());
    }
    UpdateLabel();
}

// Mirrors MoveTextStart towards the end of the text. These two refresh the label themselves,
// unlike the arrow moves, which leave that to the caller.
void InputField::MoveTextEnd(bool shift)
{
    const int32_t p = Length(get_text());
    if (shift)
        set_caretSelectPositionInternal(p);
    else
    {
        set_caretPositionInternal(p);
        set_caretSelectPositionInternal(get_caretPositionInternal());
    }
    UpdateLabel();
}

void InputField::MoveRight(bool shift, bool ctrl)
{
    // Without shift, an existing selection collapses to its right edge and the caret goes no
    // further. A selection from 1 to 4 ends with the caret at 4.
    if (get_hasSelection() && !shift)
    {
        const int32_t p = std::max(get_caretPositionInternal(), get_caretSelectPositionInternal());
        set_caretPositionInternal(p);
        set_caretSelectPositionInternal(p);
        return;
    }
    // Steps from the focus, not the anchor. At the end of the text the extra step is taken back by
    // the clamp in the setter.
    const int32_t p = ctrl ? FindNextWordBegin() : get_caretSelectPositionInternal() + 1;
    if (!shift)
        set_caretPositionInternal(p);
    set_caretSelectPositionInternal(p);
}

void InputField::MoveLeft(bool shift, bool ctrl)
{
    // Collapses to the left edge instead: a selection from 1 to 4 ends with the caret at 1.
    if (get_hasSelection() && !shift)
    {
        const int32_t p = std::min(get_caretPositionInternal(), get_caretSelectPositionInternal());
        set_caretPositionInternal(p);
        set_caretSelectPositionInternal(p);
        return;
    }
    const int32_t p = ctrl ? FindPrevWordBegin() : get_caretSelectPositionInternal() - 1;
    if (!shift)
        set_caretPositionInternal(p);
    set_caretSelectPositionInternal(p);
}

void InputField::MoveUp(bool shift, bool goToFirstChar)
{
    // Unlike the sideways moves, this does not return after collapsing the selection; the caret
    // then also moves up from the lower end.
    if (get_hasSelection() && !shift)
    {
        const int32_t p = std::min(get_caretPositionInternal(), get_caretSelectPositionInternal());
        set_caretPositionInternal(p);
        set_caretSelectPositionInternal(p);
    }
    // Read after the collapse, so the line search starts from the new focus. In a single-line
    // field there is no line above, and the caret goes to the start.
    const int32_t p = get_multiLine() ? LineUpCharacterPosition(get_caretSelectPositionInternal(), goToFirstChar) : 0;
    if (!shift)
        set_caretPositionInternal(p);
    set_caretSelectPositionInternal(p);
}

void InputField::MoveDown(bool shift, bool goToLastChar)
{
    if (get_hasSelection() && !shift)
    {
        const int32_t p = std::max(get_caretPositionInternal(), get_caretSelectPositionInternal());
        set_caretPositionInternal(p);
        set_caretSelectPositionInternal(p);
    }
    // A single-line field sends the caret to the end of the text. In a multi-line field the search
    // starts from the focus, which a collapse has just moved to the higher end.
    const int32_t p = get_multiLine() ? LineDownCharacterPosition(get_caretSelectPositionInternal(), goToLastChar)
                                      : Length(get_text());
    set_caretSelectPositionInternal(p);
    if (!shift)
        set_caretPositionInternal(p);
}

// Finds the position just after the next separator, or the end of the text if there is none. The
// first three characters of kSeparators count as separators.
int32_t InputField::FindNextWordBegin()
{
    const std::u16string text = Units(get_text());
    const int32_t focus = get_caretSelectPositionInternal();
    if (focus + 1 >= int32_t(text.size()))
        return int32_t(text.size());
    // The search starts one past the focus, so a separator directly at the caret is skipped. With
    // the focus at 0 and the next separator at 3, the result is 4.
    const size_t at = text.find_first_of(std::u16string_view(kSeparators, 3), size_t(std::max(focus + 1, 0)));
    return at == std::u16string::npos ? int32_t(text.size()) : int32_t(at) + 1;
}

// Finds the start of the word before the caret, which is one past the nearest earlier separator,
// or 0 if there is none.
int32_t InputField::FindPrevWordBegin()
{
    const std::u16string text = Units(get_text());
    const int32_t focus = get_caretSelectPositionInternal();
    if (focus - 2 < 0)
        return 0;
    // Starting two back skips a separator directly before the caret. With separators at 3 and 7
    // and the focus at 8, the search runs down from 6, finds 3 and returns 4. The empty case is
    // handled here because size() - 1 would wrap around.
    const size_t from = std::min(size_t(focus - 2), text.empty() ? size_t(0) : text.size() - 1);
    if (text.empty())
        return 0;
    const size_t at = text.find_last_of(std::u16string_view(kSeparators, 3), from);
    return at == std::u16string::npos ? 0 : int32_t(at) + 1;
}

// Finds the position on the line above that lies under the same horizontal place. It works on the
// layout held by the cached generator, so its answer is as current as that layout.
int32_t InputField::LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar)
{
    const InputTextLayout layout = InputTextLayout::From(get_cachedInputTextGenerator());
    // A position outside the laid-out characters has no x coordinate to match, so the caret goes
    // to the start.
    if (originalPos >= layout.characterCountVisible || originalPos < 0)
        return 0;
    const float x = layout.CursorX(originalPos);
    const int32_t line = layout.CharacterLine(originalPos, get_multiLine());
    // On the first line the flag decides between jumping to the start and staying put. The return
    // also keeps line - 1 from becoming a negative index.
    if (line <= 0)
        return goToFirstChar ? 0 : originalPos;
    const int32_t lineStart = layout.lines[size_t(line)].startCharIdx;
    // Takes the first character at or right of the old x. With cursor positions 0, 10, 20 and 30
    // and an x of 25, that is the fourth one.
    for (int32_t i = layout.lines[size_t(line - 1)].startCharIdx; i < lineStart - 1; ++i)
        if (layout.CursorX(i) >= x)
            return i;
    // The line above is too short to reach the old x, so the caret goes to its last index, one
    // before the current line starts.
    return lineStart - 1;
}

// The downward counterpart of LineUpCharacterPosition, with the end of the text as the fallback
// where that one uses the start.
int32_t InputField::LineDownCharacterPosition(int32_t originalPos, bool goToLastChar)
{
    const InputTextLayout layout = InputTextLayout::From(get_cachedInputTextGenerator());
    // This includes a caret standing after the last laid-out character, which has nothing below it
    // to go to.
    if (originalPos >= layout.characterCountVisible || originalPos < 0)
        return Length(get_text());
    const float x = layout.CursorX(originalPos);
    const int32_t line = layout.CharacterLine(originalPos, get_multiLine());
    // On the last line the flag decides between the end of the text and staying put, and line + 1
    // is not used as an index.
    if (line + 1 >= layout.LineCount())
        return goToLastChar ? Length(get_text()) : originalPos;
    const int32_t end = layout.LineEnd(line + 1);
    for (int32_t i = layout.lines[size_t(line + 1)].startCharIdx; i < end; ++i)
        if (layout.CursorX(i) >= x)
            return i;
    return end;
}

// Keys

bool InputField::IsValidChar(char16_t c)
{
    if (c == 127)
        return false;
    // Tab and line break are layout characters, so they are accepted without asking the font for a
    // glyph.
    if (c == u'\t' || c == u'\n')
        return true;
    // Without a label font there is nothing to check the glyph against.
    if (!Alive(m_TextComponent) || !Alive(m_TextComponent->get_font()))
        return true;
    return m_TextComponent->get_font()->HasCharacter(c);
}

// Handles one key press: editing commands first, by key code, then the character as ordinary
// input. Finish tells OnUpdateSelected to end editing; Continue keeps the field active.
InputField::EditState InputField::KeyPressed(Ref<Event> e)
{
    const int32_t modifiers = e->get_modifiers();
    const int32_t platform = PlatformValue();
    // The command modifier depends on the platform: bit 8 for platform values 0, 1 and 3, bit 2
    // for the others.
    const bool ctrl = (platform == 0 || platform == 1 || platform == 3) ? (modifiers & 8) != 0 : (modifiers & 2) != 0;
    const bool shift = (modifiers & 1) != 0;
    const bool alt = (modifiers & 4) != 0;
    // The letter shortcuts require the command modifier alone. Combinations with alt or shift
    // break out of the switch and are treated as typed characters.
    const bool ctrlOnly = ctrl && !alt && !shift;

    switch (e->get_keyCode())
    {
    case 8: Backspace(); return EditState::Continue;
    case 127: ForwardSpace(); return EditState::Continue;
    case 278: MoveTextStart(shift); return EditState::Continue;
    case 279: MoveTextEnd(shift); return EditState::Continue;
    case 97:
        if (ctrlOnly)
        {
            SelectAll();
            return EditState::Continue;
        }
        break;
    case 99:
        if (ctrlOnly)
        {
            // A masked text never leaves the field through the copy buffer.
            if (m_InputType != InputType::Password)
                set_clipboard(GetSelectedString());
            return EditState::Continue;
        }
        break;
    case 118:
        if (ctrlOnly)
        {
            // Pasted text takes the same route as typing, so validation, the character limit and
            // the removal of control characters apply to it.
            Append(get_clipboard());
            return EditState::Continue;
        }
        break;
    case 120:
        if (ctrlOnly)
        {
            if (m_InputType != InputType::Password)
                set_clipboard(GetSelectedString());
            // The cut removes the text even when a password kept it from being copied. Delete
            // neither notifies nor redraws, so both follow here.
            Delete();
            SendOnValueChanged();
            UpdateLabel();
            return EditState::Continue;
        }
        break;
    case 273: MoveUp(shift, true); return EditState::Continue;
    case 274: MoveDown(shift, true); return EditState::Continue;
    case 275: MoveRight(shift, ctrl); return EditState::Continue;
    case 276: MoveLeft(shift, ctrl); return EditState::Continue;
    case 13:
    case 271:
        // Only the newline mode lets this key through, and it then reaches the character code
        // below as a line break. In the other line types it ends editing.
        if (m_LineType != LineType::MultiLineNewline)
            return EditState::Finish;
        break;
    // The flag is set before Finish is returned, so it is already in place when
    // DeactivateInputField runs.
    case 27: m_WasCanceled = true; return EditState::Finish;
    default: break;
    }

    char16_t c = e->get_character();
    // A single-line field swallows the tab character so that it is not inserted into the text.
    if (!get_multiLine() && c == u'\t')
        return EditState::Continue;
    // Codes 3 and 13 are stored as a plain line feed, so the text holds one form of line break
    // whichever key produced it.
    if (c == 3 || c == 13)
        c = u'\n';
    if (IsValidChar(c))
        Append(c);
    // An event without a character can still mean that the input method's composition changed. The
    // text stays the same, but the label has to show the composed part.
    if (c == 0 && CompositionLength() > 0)
        UpdateLabel();
    return EditState::Continue;
}

// Drains the event queue while the field is focused and passes key presses to KeyPressed. Without
// focus it leaves both the queue and eventData untouched.
void InputField::OnUpdateSelected(Ref<BaseEventData> eventData)
{
    if (!get_isFocused())
        return;
    bool consumed = false;
    // The same Event object is refilled on each pass, so it must not be kept beyond one turn of
    // the loop.
    while (Event::PopEvent(m_ProcessingEvent))
    {
        if (m_ProcessingEvent->get_rawType() != int32_t(EventType::KeyDown))
            continue;
        consumed = true;
        if (KeyPressed(m_ProcessingEvent) == EditState::Finish)
        {
            // Leaving the loop keeps later events in the queue, so keys pressed after the
            // finishing one are not typed into this field.
            DeactivateInputField();
            break;
        }
    }
    // One refresh covers the whole batch of keys, which is why Insert and the arrow moves can
    // leave the label alone.
    if (consumed)
        UpdateLabel();
    eventData->Use();
}

// Brings loaded values back into the ranges the rest of the class relies on. It writes the fields
// directly, so loading raises no change events and does not apply the content type's preset.
void InputField::OnAfterDeserialize()
{
    StoredValueRepairs repairs;
    // The bounds are the first and last values of each enumeration, followed by the replacement
    // for a stored number outside them.
    repairs.Enum(m_ContentType, 0, 9, ContentType::Standard, "contentType");
    repairs.Enum(m_InputType, 0, 2, InputType::Standard, "inputType");
    repairs.Enum(m_LineType, 0, 2, LineType::SingleLine, "lineType");
    repairs.Enum(m_CharacterValidation, 0, 5, CharacterValidation::None, "characterValidation");
    // Any limit of 0 or less means none.
    if (m_CharacterLimit < 0)
    {
        m_CharacterLimit = 0;
        repairs.Add("characterLimit");
    }
    repairs.Number(m_CaretBlinkRate, 0, 0.85f, "caretBlinkRate");
    // Runs after the lower bound and the 0.85 fallback have been handled, so only a usable number
    // above the maximum gets here; a stored 10 becomes 4.
    if (m_CaretBlinkRate > 4)
    {
        m_CaretBlinkRate = 4;
        repairs.Add("caretBlinkRate");
    }
    // A missing text is replaced without being recorded as a repair. The other methods can then
    // count on m_Text being set after loading.
    if (!m_Text)
        m_Text = ManagedStringNew("");
    // Comes last so that one report covers the repairs collected above.
    repairs.Log("InputField", this);
}

namespace
{
ManagedClass* FormerClass() { return ManagedClassOf<FormerlySerializedAsAttribute>(); }

// These static objects do their registration while the program starts up. The slash in each name
// marks a type nested inside InputField on the managed side.
ManagedEnumRegistration<InputField::ContentType> s_ContentType(kUIImageName, kUINamespace, "InputField/ContentType");
ManagedEnumRegistration<InputField::InputType> s_InputType(kUIImageName, kUINamespace, "InputField/InputType");
ManagedEnumRegistration<InputField::CharacterValidation> s_CharacterValidation(kUIImageName, kUINamespace,
                                                                               "InputField/CharacterValidation");
ManagedEnumRegistration<InputField::LineType> s_LineType(kUIImageName, kUINamespace, "InputField/LineType");
ManagedEnumRegistration<InputField::EditState> s_EditState(kUIImageName, kUINamespace, "InputField/EditState");
// The two event types carry a single string argument and are marked serializable so that listeners
// can be stored with the field.
ManagedClassRegistration<InputField::SubmitEvent, Events::VeltoEvent<Ref<ManagedString>>> s_SubmitEvent(
    kUIImageName, kUINamespace, "InputField/SubmitEvent",
    [](ManagedClassBuilder<InputField::SubmitEvent>& c) { c.Serializable(); });
ManagedClassRegistration<InputField::OnChangeEvent, Events::VeltoEvent<Ref<ManagedString>>> s_OnChangeEvent(
    kUIImageName, kUINamespace, "InputField/OnChangeEvent",
    [](ManagedClassBuilder<InputField::OnChangeEvent>& c) { c.Serializable(); });
ManagedClassRegistration<InputField::OnValidateInput, System::MulticastDelegate> s_OnValidateInput(
    kUIImageName, kUINamespace, "InputField/OnValidateInput", nullptr);

// Describes the class to the managed runtime: interfaces, fields, methods and virtual methods. The
// names are strings that managed code and stored data look up, so renaming a C++ member must not
// change them by accident.
ManagedClassRegistration<InputField, Selectable> s_InputField(
    kUIImageName, kUINamespace, "InputField", [](ManagedClassBuilder<InputField>& c) {
        // In this chain an Attribute call belongs to the Field before it, so the two must stay
        // together. FormerName keeps data saved under an older field name loadable. Fields without
        // SerializeField, such as the caret positions, are registered as runtime state only. The
        // two Append overloads need the casts because the name alone is ambiguous.
        c.Implements<EventSystems::IPointerClickHandler>()
            .Implements<EventSystems::IBeginDragHandler>()
            .Implements<EventSystems::IDragHandler>()
            .Implements<EventSystems::IEndDragHandler>()
            .Implements<EventSystems::IUpdateSelectedHandler>()
            .Implements<EventSystems::ISubmitHandler>()
            .Implements<ICanvasElement>()
            .Implements<ISerializationCallbackReceiver>()
            .Field("m_TextComponent", &InputField::m_TextComponent, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("text"))
            .Field("m_Placeholder", &InputField::m_Placeholder, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_ContentType", &InputField::m_ContentType, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_InputType", &InputField::m_InputType, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("inputType"))
            .Field("m_AsteriskChar", &InputField::m_AsteriskChar, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("asteriskChar"))
            .Field("m_KeyboardType", &InputField::m_KeyboardType, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("keyboardType"))
            .Field("m_LineType", &InputField::m_LineType, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_HideMobileInput", &InputField::m_HideMobileInput, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("hideMobileInput"))
            .Field("m_CharacterValidation", &InputField::m_CharacterValidation, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("validation"))
            .Field("m_CharacterLimit", &InputField::m_CharacterLimit, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("characterLimit"))
            .Field("m_EndEdit", &InputField::m_EndEdit, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("onSubmit"))
            .Attribute(FormerClass(), UI::FormerName("m_OnSubmit"))
            .Field("m_OnValueChange", &InputField::m_OnValueChange, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("onValueChange"))
            .Field("m_OnValidateInput", &InputField::m_OnValidateInput, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("onValidateInput"))
            .Field("m_SelectionColor", &InputField::m_SelectionColor, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("selectionColor"))
            .Field("m_Text", &InputField::m_Text, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("mValue"))
            .Field("m_CaretBlinkRate", &InputField::m_CaretBlinkRate, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_CaretPosition", &InputField::m_CaretPosition, kManagedFieldPrivate)
            .Field("m_CaretSelectPosition", &InputField::m_CaretSelectPosition, kManagedFieldPrivate)
            .Field("m_AllowInput", &InputField::m_AllowInput, kManagedFieldPrivate)
            .Field("m_DrawStart", &InputField::m_DrawStart, kManagedFieldPrivate)
            .Field("m_DrawEnd", &InputField::m_DrawEnd, kManagedFieldPrivate)
            .Field("m_OriginalText", &InputField::m_OriginalText, kManagedFieldPrivate)
            .StaticField("s_Keyboard", &InputField::s_Keyboard, kManagedFieldPrivate)
            .Method("get_textComponent", &InputField::get_textComponent)
            .Method("set_textComponent", &InputField::set_textComponent)
            .Method("get_placeholder", &InputField::get_placeholder)
            .Method("set_placeholder", &InputField::set_placeholder)
            .Method("get_text", &InputField::get_text)
            .Method("set_text", &InputField::set_text)
            .Method("get_caretBlinkRate", &InputField::get_caretBlinkRate)
            .Method("set_caretBlinkRate", &InputField::set_caretBlinkRate)
            .Method("get_selectionColor", &InputField::get_selectionColor)
            .Method("set_selectionColor", &InputField::set_selectionColor)
            .Method("get_onEndEdit", &InputField::get_onEndEdit)
            .Method("set_onEndEdit", &InputField::set_onEndEdit)
            .Method("get_onValueChange", &InputField::get_onValueChange)
            .Method("set_onValueChange", &InputField::set_onValueChange)
            .Method("get_onValidateInput", &InputField::get_onValidateInput)
            .Method("set_onValidateInput", &InputField::set_onValidateInput)
            .Method("get_characterLimit", &InputField::get_characterLimit)
            .Method("set_characterLimit", &InputField::set_characterLimit)
            .Method("get_contentType", &InputField::get_contentType)
            .Method("set_contentType", &InputField::set_contentType)
            .Method("get_lineType", &InputField::get_lineType)
            .Method("set_lineType", &InputField::set_lineType)
            .Method("get_inputType", &InputField::get_inputType)
            .Method("set_inputType", &InputField::set_inputType)
            .Method("get_keyboardType", &InputField::get_keyboardType)
            .Method("set_keyboardType", &InputField::set_keyboardType)
            .Method("get_characterValidation", &InputField::get_characterValidation)
            .Method("set_characterValidation", &InputField::set_characterValidation)
            .Method("get_asteriskChar", &InputField::get_asteriskChar)
            .Method("set_asteriskChar", &InputField::set_asteriskChar)
            .Method("get_shouldHideMobileInput", &InputField::get_shouldHideMobileInput)
            .Method("set_shouldHideMobileInput", &InputField::set_shouldHideMobileInput)
            .Method("get_multiLine", &InputField::get_multiLine)
            .Method("get_wasCanceled", &InputField::get_wasCanceled)
            .Method("get_isFocused", &InputField::get_isFocused)
            .Method("get_cachedInputTextGenerator", &InputField::get_cachedInputTextGenerator)
            .Method("get_caretPosition", &InputField::get_caretPosition)
            .Method("set_caretPosition", &InputField::set_caretPosition)
            .Method("get_selectionAnchorPosition", &InputField::get_selectionAnchorPosition)
            .Method("set_selectionAnchorPosition", &InputField::set_selectionAnchorPosition)
            .Method("get_selectionFocusPosition", &InputField::get_selectionFocusPosition)
            .Method("set_selectionFocusPosition", &InputField::set_selectionFocusPosition)
            .Method("get_clipboard", &InputField::get_clipboard)
            .Method("set_clipboard", &InputField::set_clipboard)
            .Method("Validate", &InputField::Validate)
            .Method("SendOnValueChanged", &InputField::SendOnValueChanged)
            .Method("SendOnSubmit", &InputField::SendOnSubmit)
            .Method("SelectAll", &InputField::SelectAll)
            .Method("MoveTextStart", &InputField::MoveTextStart)
            .Method("MoveTextEnd", &InputField::MoveTextEnd)
            .Method("ProcessEvent", &InputField::ProcessEvent)
            .Method("ActivateInputField", &InputField::ActivateInputField)
            .Method("DeactivateInputField", &InputField::DeactivateInputField)
            .Method("UpdateLabel", &InputField::UpdateLabel)
            .Method("MarkGeometryAsDirty", &InputField::MarkGeometryAsDirty)
            .Method("CaretBlink", &InputField::CaretBlink)
            .Method("MouseDragOutsideRect", &InputField::MouseDragOutsideRect)
            .VirtualMethod(UI_VIRTUAL(InputField, OnBeforeSerialize))
            .VirtualMethod(UI_VIRTUAL(InputField, OnAfterDeserialize))
            .VirtualMethod(UI_VIRTUAL(InputField, OnEnable))
            .VirtualMethod(UI_VIRTUAL(InputField, OnDisable))
            .VirtualMethod(UI_VIRTUAL(InputField, OnPointerDown))
            .VirtualMethod(UI_VIRTUAL(InputField, OnSelect))
            .VirtualMethod(UI_VIRTUAL(InputField, OnDeselect))
            .VirtualMethod(UI_VIRTUAL(InputField, DoStateTransition))
            .VirtualMethod(UI_VIRTUAL(InputField, LateUpdate))
            .VirtualMethod(UI_VIRTUAL(InputField, OnBeginDrag))
            .VirtualMethod(UI_VIRTUAL(InputField, OnDrag))
            .VirtualMethod(UI_VIRTUAL(InputField, OnEndDrag))
            .VirtualMethod(UI_VIRTUAL(InputField, OnUpdateSelected))
            .VirtualMethod("Append", static_cast<void (InputField::*)(Ref<ManagedString>)>(&InputField::Append))
            .VirtualMethod("Append", static_cast<void (InputField::*)(char16_t)>(&InputField::Append))
            .VirtualMethod(UI_VIRTUAL(InputField, Rebuild))
            .VirtualMethod(UI_VIRTUAL(InputField, LayoutComplete))
            .VirtualMethod(UI_VIRTUAL(InputField, GraphicUpdateComplete))
            .VirtualMethod(UI_VIRTUAL(InputField, OnPointerClick))
            .VirtualMethod(UI_VIRTUAL(InputField, OnSubmit));
    });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(InputField)
