// Input fields: the character validation of every rule, the content-type cascade, the editing
// keys (word moves, selection, limits, clipboard with passwords), the visible range of a long
// text, the label a field shows, and edits through the touch-screen keyboard of this player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Shell/InputScript.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Foundation/Utilities/CopyBuffer.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Text/TextTestSupport.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/Tests/UITestSupport.h"
#include "UI/UILibrary.h"

void RegisterBindings_GUIElement();

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using ScriptGameObject = VeltoEngine::GameObject;
using ContentType = InputField::ContentType;
using LineType = InputField::LineType;
using InputType = InputField::InputType;
using Validation = InputField::CharacterValidation;

// Naming the function keeps its object file in the link. The comma expression yields true, so that
// the call can run as the initializer of a constant.
const bool g_Linked = (KeepRegistrationsLinked({&RegisterBindings_GUIElement}), true);

// A platform value without a touch-screen keyboard, where control is bit 2.
constexpr int32_t kDesktopPlatform = 2;

// Null gives "<null>" rather than an empty string, so a comparison with "" fails on a null text.
std::string Utf8(Ref<ManagedString> text) { return text ? std::string(ManagedStringToCpp(text.Get()).c_str()) : "<null>"; }
Ref<ManagedString> Str(const char* text) { return ManagedStringNew(text); }

// The log shared by all listeners, in the order the reports arrive. SetUp empties it, and tests
// empty it again after their own preparations, so that the expected list holds just the step under
// test.
std::vector<std::string> g_Events;
struct FieldListener : ManagedObject
{
    void Changed(Ref<ManagedString> text) { g_Events.push_back("change:" + Utf8(text)); }
    void Ended(Ref<ManagedString> text) { g_Events.push_back("end:" + Utf8(text)); }
    // Turns every character into upper case 'X' except '!', which it refuses.
    char16_t Check(Ref<ManagedString>, int32_t, char16_t c) { return c == u'!' ? char16_t(0) : u'X'; }
};
// The tests build their delegates by looking methods up by name, so the names registered here must
// match the strings passed to Callback and ManagedClassFindMethod.
ManagedClassRegistration<FieldListener> s_FieldListener(kUIImageName, "InputFieldTests", "FieldListener",
                                                        [](ManagedClassBuilder<FieldListener>& c) {
                                                            c.Method("Changed", &FieldListener::Changed)
                                                                .Method("Ended", &FieldListener::Ended)
                                                                .Method("Check", &FieldListener::Check);
                                                        });

// Gives each test a canvas, an event system and helpers that either drive the field through its
// handlers or write its members directly. The keyboard, copy buffer, event queue and platform
// override outlive a field, so they are reset around each test.
class InputFieldTest : public UITesting::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_Events.clear();
        SetCopyBuffer("");
        ShellKeyboardResetForTests();
        GetGUIEventManager().Clear();
        m_Canvas = MakeUIObject("Canvas", "Canvas");
        // Activation and pointer presses go through the current event system to select the field,
        // so one has to exist before a field is edited.
        m_System = MakeUIObject("EventSystem")->AddComponent<EventSystems::EventSystem>();
    }
    void TearDown() override
    {
        // A value of -1 switches the override off, and the field then sees the real player, which
        // has a touch keyboard.
        InputField::s_PlatformForTests = -1;
        InputField::ResetKeyboardForTests();
        ShellKeyboardResetForTests();
        GetGUIEventManager().Clear();
        // Runs the pending canvas updates before UITest::TearDown takes the objects away.
        Canvas::SendWillRenderCanvases();
        EventSystems::EventSystem::s_Current = nullptr;
        UITest::TearDown();
        Selectable::get_allSelectables()->Clear();
    }
    Ref<VeltoEngine::Font> BoxFont()
    {
        TextRenderingPrivate::Font* font = ::TextTest::MakeBoxFont();
        Track(*font);
        return CastObject<VeltoEngine::Font>(Ref<ManagedObject>(GetScriptingObject(font)));
    }
    // A field; with a label, one of the box font (10 wide per character) of the given size.
    Ref<InputField> MakeField(bool withLabel = true, Vector2 labelSize = Vector2(100, 20))
    {
        // At 10 units per character the default label shows ten characters in one line. Without a
        // label the field can still be typed into through Key, but ActivateInputField refuses it,
        // because there is no font.
        Ref<ScriptGameObject> object = MakeUIObject("Field", "CanvasRenderer");
        object->get_transform()->SetParent(m_Canvas->get_transform(), false);
        Ref<Text> label;
        if (withLabel)
        {
            Ref<ScriptGameObject> labelObject = MakeUIObject("Label", "CanvasRenderer");
            labelObject->get_transform()->SetParent(object->get_transform(), false);
            label = labelObject->AddComponent<Text>();
            label->get_rectTransform()->set_sizeDelta(labelSize);
            label->set_font(BoxFont());
            label->set_fontSize(20);
        }
        // Disabled while the label is set, so that enabling registers with it.
        object->SetActive(false);
        // Added to an inactive object, so OnEnable waits for the SetActive(true) below, when
        // m_TextComponent is already set.
        Ref<InputField> field = object->AddComponent<InputField>();
        field->set_textComponent(label);
        object->SetActive(true);
        return field;
    }
    // Logs both reports of a field, as "change:" and "end:" followed by the text each one carried.
    Ref<FieldListener> Listen(Ref<InputField> field)
    {
        Ref<FieldListener> listener = ManagedNew<FieldListener>();
        field->get_onValueChange()->AddListener(
            UITesting::Callback(listener.Get(), "Changed", ManagedClassOf<Events::VeltoAction1>()));
        field->get_onEndEdit()->AddListener(UITesting::Callback(listener.Get(), "Ended", ManagedClassOf<Events::VeltoAction1>()));
        return listener;
    }
    // One key-down event through the event queue into the field's key handler.
    InputField::EditState Key(Ref<InputField> field, int keyCode, char16_t character = 0, int modifiers = 0)
    {
        GUIEvent event;
        event.type = 4;
        event.keyCode = uint16_t(keyCode);
        event.character = character;
        event.modifiers = modifiers;
        GetGUIEventManager().QueueEvent(event);
        // Popping right after queueing leaves the queue empty again. KeyPressed is called
        // directly, so the field needs neither focus nor an open edit.
        EXPECT_TRUE(Event::PopEvent(field->m_ProcessingEvent));
        return field->KeyPressed(field->m_ProcessingEvent);
    }
    void Type(Ref<InputField> field, const char* text)
    {
        // Key code 0 marks these as characters without a special key. Each byte becomes one UTF-16
        // unit, which is right for ASCII text only.
        for (const char* c = text; *c; ++c)
            Key(field, 0, char16_t(*c));
    }
    // Text set without events, caret and selection placed.
    static void Place(Ref<InputField> field, const char* text, int anchor, int focus)
    {
        // Goes past validation, limit, clamping and the label update, so callers must pass
        // positions within the text. An anchor greater than the focus makes a backward selection.
        field->m_Text = Str(text);
        field->m_CaretPosition = anchor;
        field->m_CaretSelectPosition = focus;
    }

    Ref<ScriptGameObject> m_Canvas;
    Ref<EventSystems::EventSystem> m_System;
};

// Validate returns the character to insert, perhaps recased, or 0 for a refusal. The text and
// index are arguments, so the field's own text plays no part and no label is needed.
TEST_F(InputFieldTest, ValidationRulesAcceptRefuseAndRecaseCharacters)
{
    Ref<InputField> field = MakeField(false);
    struct Case
    {
        ContentType type;
        const char* text;
        int pos;
        char16_t typed, expected;
    } cases[] = {
        {ContentType::IntegerNumber, "12", 0, u'-', u'-'},
        {ContentType::IntegerNumber, "-12", 0, u'5', 0},  // nothing in front of a leading minus
        {ContentType::IntegerNumber, "-12", 0, u'-', 0},
        {ContentType::IntegerNumber, "12", 1, u'-', 0},
        {ContentType::IntegerNumber, "12", 2, u'.', 0},
        {ContentType::IntegerNumber, "12", 2, u'7', u'7'},
        {ContentType::DecimalNumber, "12", 2, u'.', u'.'},
        {ContentType::DecimalNumber, "1.2", 3, u'.', 0},
        {ContentType::DecimalNumber, "1", 1, u'e', 0},
        {ContentType::Alphanumeric, "a", 1, u'Z', u'Z'},
        {ContentType::Alphanumeric, "a", 1, u'_', 0},
        {ContentType::Alphanumeric, "a", 1, u'\u00e9', 0},  // ASCII ranges only
        {ContentType::Name, "", 0, u'a', u'A'},           // an empty text reads a space
        {ContentType::Name, "jo ", 2, u'a', u'A'},        // the character at the index is a space
        {ContentType::Name, "jon", 1, u'B', u'b'},
        {ContentType::Name, "o'n", 1, u'B', u'B'},        // after an apostrophe the case stays
        {ContentType::Name, "o'n", 1, u' ', 0},
        {ContentType::Name, "jon", 1, u'\'', u'\''},
        {ContentType::Name, "o'n", 2, u'\'', 0},          // a second apostrophe
        {ContentType::Name, "jon", 1, u'1', 0},
        {ContentType::Name, "jon", 1, u'\u00c9', u'\u00e9'},  // Unicode letters are recased too
        {ContentType::EmailAddress, "a@b", 3, u'@', 0},
        {ContentType::EmailAddress, "ab", 2, u'@', u'@'},
        {ContentType::EmailAddress, "ab", 2, u'+', u'+'},
        {ContentType::EmailAddress, "a.", 1, u'.', 0},      // two points in a row
        {ContentType::EmailAddress, "ab", 1, u'.', u'.'},
        {ContentType::EmailAddress, "ab", 1, u' ', 0},
    };
    for (const Case& c : cases)
    {
        // The rule is set through the content type, so the table also proves that each content
        // type selects its validation.
        field->set_contentType(c.type);
        EXPECT_EQ(c.expected, field->Validate(Str(c.text), c.pos, c.typed))
            << int(c.type) << " '" << c.text << "' at " << c.pos << " typing " << int(c.typed);
    }

    // Written to the member, since no content type leads to a value outside the named rules.
    field->m_CharacterValidation = Validation(6);
    EXPECT_EQ(0, field->Validate(Str(""), 0, u'a')) << "an unknown rule refuses everything";
    field->m_CharacterValidation = Validation::Integer;
    // The Integer rule would refuse 'x', so getting it back shows that the rule was not consulted.
    field->set_enabled(false);
    EXPECT_EQ(u'x', field->Validate(Str(""), 0, u'x')) << "a disabled field does not validate";
}

TEST_F(InputFieldTest, SettingsCascadeThroughTheContentType)
{
    Ref<InputField> field = MakeField(false);
    // Writing a single setting turns the content type into Custom and leaves the setting as
    // written.
    field->set_inputType(InputType::Password);
    EXPECT_EQ(ContentType::Custom, field->get_contentType());
    EXPECT_EQ(InputType::Password, field->get_inputType());

    // Set while the type is Custom, so that the switch to Standard has a line type to keep and an
    // input type to reset.
    field->set_lineType(LineType::MultiLineNewline);
    field->set_contentType(ContentType::Standard);
    EXPECT_EQ(InputType::Standard, field->get_inputType());
    EXPECT_EQ(LineType::MultiLineNewline, field->get_lineType()) << "Standard keeps the line type";

    // Unlike Standard, Pin overwrites all the settings, including the multi-line type left from
    // above.
    field->set_contentType(ContentType::Pin);
    EXPECT_EQ(LineType::SingleLine, field->get_lineType());
    EXPECT_EQ(InputType::Password, field->get_inputType());
    EXPECT_EQ(4, field->get_keyboardType());
    EXPECT_EQ(Validation::Integer, field->get_characterValidation());

    // Autocorrected accepts any line type and keeps its name, whereas IntegerNumber implies a
    // single line, so the same write turns it into Custom.
    field->set_contentType(ContentType::Autocorrected);
    field->set_lineType(LineType::MultiLineSubmit);
    EXPECT_EQ(ContentType::Autocorrected, field->get_contentType());
    field->set_contentType(ContentType::IntegerNumber);
    field->set_lineType(LineType::MultiLineSubmit);
    EXPECT_EQ(ContentType::Custom, field->get_contentType());
    EXPECT_EQ(Validation::Integer, field->get_characterValidation()) << "Custom keeps what was there";

    // This player has a touch keyboard: the hide flag is the field's own.
    EXPECT_FALSE(field->get_shouldHideMobileInput());
    InputField::s_PlatformForTests = kDesktopPlatform;
    EXPECT_TRUE(field->get_shouldHideMobileInput());
}

TEST_F(InputFieldTest, WritingTheTextClampsTheCaretAndReportsOnce)
{
    Ref<InputField> field = MakeField(false);
    Listen(field);
    // Both positions lie at 7, beyond the new length of 3, and are pulled back to it.
    Place(field, "abcdefgh", 7, 7);
    field->set_text(Str("abc"));
    EXPECT_EQ(3, field->m_CaretPosition);
    EXPECT_EQ(3, field->m_CaretSelectPosition);
    // Writing an equal text is no change, which is why the log still holds one entry.
    field->set_text(Str("abc"));
    EXPECT_EQ(std::vector<std::string>{"change:abc"}, g_Events);
    // A selection from the start to beyond the new end keeps its anchor and ends at the end.
    Place(field, "abcdefgh", 1, 7);
    field->set_text(Str("ab"));
    EXPECT_EQ(1, field->m_CaretPosition);
    EXPECT_EQ(2, field->m_CaretSelectPosition);
}

TEST_F(InputFieldTest, ArrowsMoveByCharacterAndByWord)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    Ref<InputField> field = MakeField(false);
    Place(field, "ab cd,ef", 0, 0);
    const int kCtrl = 2, kShift = 1;
    // Words start after a space or a comma: from 0 the caret goes to "cd" at 3, to "ef" at 6, then
    // to the end at 8, where it stays.
    for (int expected : {3, 6, 8, 8})
    {
        Key(field, 275, 0, kCtrl);
        EXPECT_EQ(expected, field->get_caretPosition());
    }
    // The way back stops at the same word starts, 6 and 3, and then stays at 0.
    for (int expected : {6, 3, 0, 0})
    {
        Key(field, 276, 0, kCtrl);
        EXPECT_EQ(expected, field->get_caretPosition());
    }

    // A selection collapses to its end without moving further.
    Place(field, "ab cd,ef", 2, 5);
    // Right goes to the later end and Left to the earlier one, whichever of the two is the anchor.
    // The pairs 2 to 5 and 5 to 2 cover both directions.
    Key(field, 275);
    EXPECT_EQ(5, field->m_CaretPosition);
    EXPECT_EQ(5, field->m_CaretSelectPosition);
    Place(field, "ab cd,ef", 5, 2);
    Key(field, 276);
    EXPECT_EQ(2, field->m_CaretPosition);
    EXPECT_EQ(2, field->m_CaretSelectPosition);

    // Shift extends; Home and End; up and down in a single line go to the ends.
    Place(field, "ab cd,ef", 4, 4);
    // From 4 the focus moves to 5, which selects "d". Home then takes the focus to 0 while the
    // anchor stays at 4, so the selection flips to "ab c".
    Key(field, 275, 0, kShift);
    EXPECT_EQ("d", Utf8(field->GetSelectedString()));
    Key(field, 278, 0, kShift);
    EXPECT_EQ("ab c", Utf8(field->GetSelectedString()));
    // Without shift, Down drops the selection and goes to the end at 8; Up then goes to 0, and
    // both positions follow.
    Key(field, 274);
    EXPECT_EQ(8, field->m_CaretPosition);
    Key(field, 273);
    EXPECT_EQ(0, field->m_CaretSelectPosition);
    EXPECT_EQ(0, field->m_CaretPosition);
}

TEST_F(InputFieldTest, TypingDeletingAndTheEndKeys)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    Ref<InputField> field = MakeField(false);
    Listen(field);

    // Limit 3: a whole selection is replaced, a fourth character refused.
    field->set_characterLimit(3);
    // A backward selection over a full text. The three selected characters go first, so "x" fits
    // within the limit; "y" and "z" fill it again and "w" is refused.
    Place(field, "abc", 3, 0);
    Type(field, "x");
    EXPECT_EQ("x", Utf8(field->get_text()));
    Type(field, "yzw");
    EXPECT_EQ("xyz", Utf8(field->get_text()));
    EXPECT_EQ(3, field->get_caretPosition());

    // Backspace at the start and Delete at the end change nothing and report nothing.
    g_Events.clear();
    Place(field, "xyz", 0, 0);
    Key(field, 8);
    // Placed anew at the other end, because Delete needs the caret behind the last character to
    // have nothing to remove. The Backspace that follows from the same place takes the "z" and
    // logs the one report.
    Place(field, "xyz", 3, 3);
    Key(field, 127);
    EXPECT_TRUE(g_Events.empty());
    Key(field, 8);
    EXPECT_EQ("xy", Utf8(field->get_text()));
    EXPECT_EQ(std::vector<std::string>{"change:xy"}, g_Events);

    // Control characters other than line breaks are not typed; tabs only in multi-line.
    field->set_characterLimit(0);
    Place(field, "", 0, 0);
    Key(field, 0, u'\t');
    // The key carries character 127 as well, which must not end up in the empty text.
    Key(field, 127, 127);
    EXPECT_EQ("", Utf8(field->get_text()));
    // The same Return key ends the edit in a single line and in MultiLineSubmit, but adds a line
    // break in MultiLineNewline, where a carriage return is stored as a line feed.
    EXPECT_EQ(InputField::EditState::Finish, Key(field, 13, u'\n'));
    field->set_lineType(LineType::MultiLineSubmit);
    EXPECT_EQ(InputField::EditState::Finish, Key(field, 271));
    field->set_lineType(LineType::MultiLineNewline);
    EXPECT_EQ(InputField::EditState::Continue, Key(field, 13, u'\r'));
    Key(field, 0, u'\t');
    EXPECT_EQ("\n\t", Utf8(field->get_text()));
    // Ending with Return is no cancel; Escape also returns Finish but sets the flag as well.
    EXPECT_FALSE(field->get_wasCanceled());
    EXPECT_EQ(InputField::EditState::Finish, Key(field, 27));
    EXPECT_TRUE(field->get_wasCanceled());

    // A validation delegate has the last word.
    Ref<FieldListener> checker = ManagedNew<FieldListener>();
    // OnValidateInput takes three arguments, the text, the index and the character, so Check is
    // looked up with 3. Here "a" and "b" become "X" and "!" is refused, leaving "XX".
    field->set_onValidateInput(Ref<InputField::OnValidateInput>(static_cast<InputField::OnValidateInput*>(ManagedDelegateCreate(
        ManagedClassOf<InputField::OnValidateInput>(), checker.Get(), ManagedClassFindMethod(checker->m_Class, "Check", 3)))));
    Place(field, "", 0, 0);
    Type(field, "a!b");
    EXPECT_EQ("XX", Utf8(field->get_text()));
}

TEST_F(InputFieldTest, ClipboardKeysAndPasswords)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    Ref<InputField> field = MakeField(false);
    const int kCtrl = 2;
    // A marker in the copy buffer: if it is still there after a key, nothing was copied.
    SetCopyBuffer("kept");
    Place(field, "secret", 2, 2);
    Key(field, 99, 0, kCtrl);
    EXPECT_EQ("kept", std::string(GetCopyBuffer().c_str())) << "no selection copies nothing";

    Key(field, 97, 0, kCtrl);
    EXPECT_EQ("secret", Utf8(field->GetSelectedString()));
    // Changing the content type leaves text and selection alone, so the copy and cut below act on
    // the whole of "secret".
    field->set_contentType(ContentType::Password);
    Key(field, 99, 0, kCtrl);
    EXPECT_EQ("kept", std::string(GetCopyBuffer().c_str())) << "a password is never copied";
    Key(field, 120, 0, kCtrl);
    EXPECT_EQ("kept", std::string(GetCopyBuffer().c_str()));
    EXPECT_EQ("", Utf8(field->get_text())) << "cutting a password still removes it";

    field->set_contentType(ContentType::Standard);
    // The selection from 1 to 4 covers "b c". Cutting it leaves "ad" with the caret at 1, which is
    // where the paste goes in.
    Place(field, "ab cd", 1, 4);
    Key(field, 120, 0, kCtrl);
    EXPECT_EQ("b c", std::string(GetCopyBuffer().c_str()));
    EXPECT_EQ("ad", Utf8(field->get_text()));
    // A lone line feed and a carriage return with line feed each become one space, so "x y z"
    // lands between "a" and "d".
    SetCopyBuffer("x\ny\r\nz");
    Key(field, 118, 0, kCtrl);
    EXPECT_EQ("ax y zd", Utf8(field->get_text())) << "a paste comes back on one line";
    // The paste left the caret at 6, behind "z", so the "v" goes in there.
    Key(field, 118, u'v', 1 | kCtrl);
    EXPECT_EQ("ax y zvd", Utf8(field->get_text())) << "with shift it is a plain character";

    // On this player typed and pasted text only comes through the keyboard.
    InputField::s_PlatformForTests = -1;
    Type(field, "q");
    Key(field, 118, 0, kCtrl);
    EXPECT_EQ("ax y zvd", Utf8(field->get_text()));
    // The caret is still at 7 after the two ignored inputs, so Backspace takes the "v" typed
    // before.
    Key(field, 8);
    EXPECT_EQ("ax y zd", Utf8(field->get_text())) << "deleting still acts";
}

TEST_F(InputFieldTest, VisibleRangeFollowsTheCaret)
{
    // 30 characters 10 wide in a single line 100 wide.
    InputTextLayout layout;
    // One entry more than there are characters: entry 30 has no width and holds the caret position
    // behind the last character, at 300.
    layout.characters.assign(31, VeltoEngine::UICharInfo{Vector2(0, 0), 10});
    for (int i = 0; i <= 30; ++i)
        layout.characters[size_t(i)].cursorPos.x = float(i * 10);
    layout.characters[30].charWidth = 0;
    layout.lines = {VeltoEngine::UILineInfo{0, 20}};
    layout.characterCountVisible = 30;
    layout.extents = Vector2(100, 20);
    int32_t start = 0, end = 10;
    // Caret 25 lies past the shown 0 to 10, so the range moves just far enough to end at it: 100 /
    // 10 = 10 characters, 15 to 25. Caret 10 then lies before 15, and the range starts at it
    // instead.
    InputField::DrawRangeForCaret(layout, false, 25, start, end);
    EXPECT_EQ(15, start);
    EXPECT_EQ(25, end);
    InputField::DrawRangeForCaret(layout, false, 10, start, end);
    EXPECT_EQ(10, start);
    EXPECT_EQ(20, end);

    // Six lines of 5 characters, 20 high, in a view 60 high: the caret's line and those around.
    layout.lines.clear();
    for (int line = 0; line < 6; ++line)
        layout.lines.push_back(VeltoEngine::UILineInfo{line * 5, 20});
    layout.extents = Vector2(50, 60);
    start = 0;
    end = 15;
    InputField::DrawRangeForCaret(layout, true, 22, start, end);
    EXPECT_EQ(10, start) << "lines 2 to 4";
    EXPECT_EQ(25, end);
    InputField::DrawRangeForCaret(layout, true, 3, start, end);
    EXPECT_EQ(0, start);
    EXPECT_EQ(15, end);
    EXPECT_EQ(5, layout.CharacterLine(29, true));
    EXPECT_EQ(0, layout.CharacterLine(29, false));
    EXPECT_EQ(30, layout.LineEnd(5));
}

TEST_F(InputFieldTest, TheLabelShowsTheVisiblePartMaskedAndThePlaceholder)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    Ref<InputField> field = MakeField(true, Vector2(100, 20));
    Ref<ScriptGameObject> placeholderObject = MakeUIObject("Placeholder", "CanvasRenderer");
    placeholderObject->get_transform()->SetParent(field->get_transform(), false);
    Ref<Text> placeholder = placeholderObject->AddComponent<Text>();
    field->set_placeholder(placeholder);
    Ref<Text> label = field->get_textComponent();

    // Called directly, since the test writes members and does not wait for a canvas update to
    // refresh the label.
    field->UpdateLabel();
    EXPECT_TRUE(placeholder->get_enabled());
    EXPECT_EQ("", Utf8(label->get_text()));

    const char* thirty = "abcdefghijklmnopqrstuvwxyz0123";
    field->set_text(Str(thirty));
    EXPECT_FALSE(placeholder->get_enabled());
    EXPECT_EQ("abcdefghij", Utf8(label->get_text())) << "not editing: what fits from the start";
    EXPECT_EQ(30, field->get_text()->m_Length);

    // Puts the field into its edit without the activation, which would select all and move the
    // caret. The range 0 to 10 is the one that caret 25 must push to 15 to 25, that is "p" to "y".
    field->m_AllowInput = true;
    field->m_DrawStart = 0;
    field->m_DrawEnd = 10;
    field->m_CaretPosition = field->m_CaretSelectPosition = 25;
    field->UpdateLabel();
    EXPECT_EQ(15, field->m_DrawStart);
    EXPECT_EQ(25, field->m_DrawEnd);
    EXPECT_EQ("pqrstuvwxy", Utf8(label->get_text()));

    // The mask replaces characters one for one, so the range of ten stays ten.
    field->set_asteriskChar(u'#');
    field->set_inputType(InputType::Password);
    field->UpdateLabel();
    EXPECT_EQ("##########", Utf8(label->get_text()));

    // A composition of two at caret 3 of four characters: six masks, positions read past it.
    InputManager* input = ::Object::Produce<InputManager>();
    SetManagerPtrByIndex(kInputManagerSlot, input);
    input->compositionString = "xy";
    // Four characters and a composition of two give six masks. The caret, stored as 3, reads as 3
    // + 2 = 5.
    Place(field, "abcd", 3, 3);
    field->m_DrawStart = 0;
    field->UpdateLabel();
    EXPECT_EQ("######", Utf8(label->get_text()));
    EXPECT_EQ(5, field->get_caretPosition());
    field->set_caretPosition(0);
    EXPECT_EQ(3, field->m_CaretPosition) << "public writes wait for the composition to end";
    // The slot is emptied before the manager is deleted, so nothing can reach it through the slot
    // afterwards.
    SetManagerPtrByIndex(kInputManagerSlot, nullptr);
    DeleteObject(input);
    field->set_inputType(InputType::Standard);

    // Points on the label: the middle of a character already counts as the next one.
    Canvas::SendWillRenderCanvases();
    const float left = label->get_rectTransform()->get_rect().m_XMin;
    // The character at index 2 spans 20 to 30, with its middle at 25. So 24 still gives 2, and 25
    // gives 3.
    EXPECT_EQ(2, field->GetCharacterIndexFromPosition(Vector2(left + 24, 0)));
    EXPECT_EQ(3, field->GetCharacterIndexFromPosition(Vector2(left + 25, 0)));
    EXPECT_EQ(6, field->GetCharacterIndexFromPosition(Vector2(left + 500, 0))) << "past the end of the six shown";
}

TEST_F(InputFieldTest, ActivationWaitsForTheLateUpdateAndNeedsALabelFont)
{
    // This field has no label and so no font; the next has both but is not interactable. Neither
    // may even record the request.
    Ref<InputField> bare = MakeField(false);
    bare->ActivateInputField();
    EXPECT_FALSE(bare->m_ShouldActivateNextUpdate);
    Ref<InputField> off = MakeField();
    off->set_interactable(false);
    off->ActivateInputField();
    EXPECT_FALSE(off->m_ShouldActivateNextUpdate);

    Ref<InputField> field = MakeField();
    field->set_contentType(ContentType::Password);
    // Selecting reaches the field's OnSelect, which only sets the request. The keyboard opens in
    // the LateUpdate that follows.
    m_System->SetSelectedGameObject(field->get_gameObject());
    EXPECT_FALSE(field->get_isFocused()) << "selection alone does not start the edit";
    field->LateUpdate();
    EXPECT_TRUE(field->get_isFocused());
    EXPECT_TRUE(ShellKeyboardIsActive());
    EXPECT_TRUE(ShellKeyboardGetParams().secure);
    EXPECT_FALSE(ShellKeyboardGetParams().autocorrection);
    EXPECT_FALSE(ShellKeyboardIsInputHidden()) << "the field's own hide flag, false";
}

TEST_F(InputFieldTest, TextTypedThroughAnInputScriptReachesTheField)
{
    // Each line names its frame, a command and its text. The two typed pieces arrive in different
    // frames and have to join to "par 3!".
    const std::string text = "0 keyboardtext  par 3\n"
                             "1 keyboardtext !\n"
                             "2 keyboarddone\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text.data(), text.size(), error)) << error;
    Ref<InputField> field = MakeField();
    Listen(field);
    field->OnSelect(nullptr);
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    for (int frame = 0; frame < 3; ++frame)
    {
        std::vector<const InputScriptEvent*> events;
        script.GetEventsForFrame(frame, events);
        // Events are replayed before LateUpdate, as the field reads the keyboard there and would
        // otherwise see them a frame late.
        for (const InputScriptEvent* e : events)
            EXPECT_TRUE(ShellKeyboardReplayScriptEvent(*e));
        field->LateUpdate();
    }
    // The done of the last frame closes the edit. The text typed before it must survive, so field
    // and keyboard are compared afterwards.
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ(Utf8(field->get_text()), ShellKeyboardGetText());
    // Searched for rather than compared as a whole, so spaces in front of the text do not matter.
    EXPECT_NE(Utf8(field->get_text()).find("par 3!"), std::string::npos) << Utf8(field->get_text());
    ASSERT_FALSE(g_Events.empty());
    EXPECT_EQ(g_Events.back(), "end:" + Utf8(field->get_text()));
}

TEST_F(InputFieldTest, KeyboardTextIsValidatedSubmittedAndCancelled)
{
    Ref<InputField> field = MakeField();
    Listen(field);
    field->set_contentType(ContentType::IntegerNumber);
    field->set_text(Str("12"));
    // Drops the report of setting "12", which becomes the original text once the edit opens.
    g_Events.clear();
    field->OnSelect(nullptr);
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    // The keyboard then holds "12x", which differs from the field's "12". The rebuilt text is
    // again "12", is written back to the keyboard, and is still reported as a change.
    ShellKeyboardTypeForTests("x");
    field->LateUpdate();
    EXPECT_EQ("12", Utf8(field->m_Text));
    EXPECT_EQ("12", ShellKeyboardGetText()) << "the keyboard shows the validated text";
    EXPECT_EQ(std::vector<std::string>{"change:12"}, g_Events);

    // Cancelling restores the text held at activation and still ends the edit.
    ShellKeyboardTypeForTests("3");
    field->LateUpdate();
    EXPECT_EQ("123", Utf8(field->m_Text));
    // DeactivateInputField first restores "12", which is a change from "123", and then reports the
    // end. That gives the two entries in this order.
    ShellKeyboardCancelForTests();
    g_Events.clear();
    field->LateUpdate();
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ("12", Utf8(field->get_text()));
    EXPECT_EQ((std::vector<std::string>{"change:12", "end:12"}), g_Events);

    // A line feed from the keyboard submits a MultiLineSubmit field.
    field->set_contentType(ContentType::Standard);
    field->set_lineType(LineType::MultiLineSubmit);
    // Emptied before the edit opens, because the keyboard is opened with the field's text and "12"
    // would precede what is typed.
    field->set_text(Str(""));
    field->OnSelect(nullptr);
    field->LateUpdate();
    g_Events.clear();
    // All three characters arrive between two updates. The submit path stores "ab" without a
    // change report, so only the end is logged.
    ShellKeyboardTypeForTests("ab\n");
    field->LateUpdate();
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ("ab", Utf8(field->get_text()));
    EXPECT_EQ(std::vector<std::string>{"end:ab"}, g_Events);
    EXPECT_EQ("ab", Utf8(field->get_textComponent()->get_text())) << "the label shows what was submitted";
    EXPECT_FALSE(InputField::s_Keyboard);
}

TEST_F(InputFieldTest, EndingAnEditOfANonInteractableFieldReportsNothing)
{
    Ref<InputField> field = MakeField();
    Listen(field);
    field->OnSelect(nullptr);
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    // Done while the edit is open: DeactivateInputField still clears the focus, but skips the part
    // that reports the end and closes the keyboard.
    field->set_interactable(false);
    g_Events.clear();
    field->DeactivateInputField();
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_TRUE(g_Events.empty());
    EXPECT_TRUE(ShellKeyboardIsActive()) << "the keyboard stays open";
}

TEST_F(InputFieldTest, InPlaceEditingReadsQueuedKeysWhileFocused)
{
    InputField::s_PlatformForTests = kDesktopPlatform;
    Ref<InputField> field = MakeField();
    Listen(field);
    field->set_text(Str("ab"));
    g_Events.clear();
    // This request leads to the activation in LateUpdate, which selects the field and so asks once
    // more. LateUpdate must drop that second request, and the last check of this test depends on
    // it.
    field->OnSelect(nullptr);
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    EXPECT_EQ("ab", Utf8(field->GetSelectedString())) << "activation selects all";

    auto queue = [](int type, int keyCode, char16_t character) {
        GUIEvent event;
        event.type = type;
        event.keyCode = uint16_t(keyCode);
        event.character = character;
        GetGUIEventManager().QueueEvent(event);
    };
    queue(4, 0, u'z');
    queue(0, 0, 0); // a mouse event is skipped
    queue(4, 13, u'\n');
    queue(4, 0, u'q'); // after the edit ended: left queued
    Ref<EventSystems::BaseEventData> data = ManagedNew<EventSystems::BaseEventData>(m_System);
    // Takes the queue in order: "z" replaces the selected "ab", the mouse event is passed over,
    // and Return ends the edit. Reading stops there, so the one event left is the "q".
    field->OnUpdateSelected(data);
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ("z", Utf8(field->get_text()));
    EXPECT_EQ((std::vector<std::string>{"change:z", "end:z"}), g_Events);
    EXPECT_EQ(1u, GetGUIEventManager().GetEventCount());
    field->LateUpdate();
    EXPECT_FALSE(field->get_isFocused()) << "the selection made by the activation asks for no second edit";
}
} // namespace

namespace
{
// Runs the pointer tests as a desktop player. With a touch keyboard held, MayDrag would refuse the
// presses and drags that these tests send.
class InputFieldPointerTest : public InputFieldTest
{
protected:
    void SetUp() override
    {
        InputFieldTest::SetUp();
        InputField::s_PlatformForTests = kDesktopPlatform;
        // Screen-space overlay: screen points are canvas points.
        static_cast<::UI::Canvas*>(m_Canvas->GetComponent<VeltoEngine::Canvas>()->m_CachedPtr)->SetRenderMode(0);
    }
    // A press or drag record at a point on the label, given in the label's own space.
    Ref<EventSystems::PointerEventData> PointerAt(Ref<InputField> field, float x, float y)
    {
        Ref<EventSystems::PointerEventData> data = ManagedNew<EventSystems::PointerEventData>(m_System);
        // Taken through the label's transform, so the tests can give points in label space
        // wherever the field lies on the canvas.
        const Vector3 world = field->get_textComponent()->get_transform()->TransformPoint(Vector3(x, y, 0));
        data->position = Vector2(world.x, world.y);
        return data;
    }
    Ref<InputField> EditedField(const char* text, Vector2 labelSize = Vector2(100, 20))
    {
        Ref<InputField> field = MakeField(true, labelSize);
        field->set_text(Str(text));
        field->OnSelect(nullptr);
        // The edit opens here, as OnSelect only asks for it. The canvas update after it lays the
        // label out, so that points can be turned into characters.
        field->LateUpdate();
        Canvas::SendWillRenderCanvases();
        return field;
    }
};

TEST_F(InputFieldPointerTest, OnlyASecondPressPlacesTheCaret)
{
    Ref<InputField> field = MakeField();
    field->set_text(Str("abcdef"));
    Canvas::SendWillRenderCanvases();
    // The label is 100 wide about its centre, so its left edge is at -50 and the point lies 31 to
    // the right of it. That is before the middle, at 35, of the character at index 3.
    field->OnPointerDown(PointerAt(field, -50 + 31, 0));
    EXPECT_EQ(field->get_gameObject().Get(), m_System->get_currentSelectedGameObject().Get());
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    EXPECT_EQ("abcdef", Utf8(field->GetSelectedString())) << "the first press keeps the select-all";

    // Lays out the label anew after the activation, before the next point is turned into an index.
    Canvas::SendWillRenderCanvases();
    // The second press arrives as the event system sends it.
    Ref<EventSystems::PointerEventData> second = PointerAt(field, -50 + 31, 0);
    EXPECT_TRUE(EventSystems::ExecuteEvents::Execute(field->get_gameObject(), Ref<EventSystems::BaseEventData>(second.Get()),
                                                     EventSystems::ExecuteEvents::pointerDownHandler));
    EXPECT_EQ(3, field->m_CaretPosition);
    EXPECT_EQ(3, field->m_CaretSelectPosition);
    EXPECT_TRUE(second->get_used());

    // A right press does nothing at all.
    Ref<EventSystems::PointerEventData> right = PointerAt(field, -50 + 1, 0);
    // The point would give index 0, so a caret still at 3 shows that the press was ignored.
    right->button = EventSystems::PointerEventData::InputButton::Right;
    field->OnPointerDown(right);
    EXPECT_EQ(3, field->m_CaretPosition);
}

TEST_F(InputFieldPointerTest, ADragPastTheRightEdgeGrowsTheSelectionEachStep)
{
    Ref<InputField> field = EditedField("abcdefghijklmnopqrstuvwxyz0123");
    // Moves both ends to 2 and so drops the select-all; 2 becomes the anchor of the drag.
    field->set_caretPosition(2);
    // The right edge of the label is at 50, so 80 is outside and starts the coroutine.
    Ref<EventSystems::PointerEventData> drag = PointerAt(field, 80, 0);
    field->OnBeginDrag(drag);
    field->OnDrag(drag);
    EXPECT_TRUE(field->m_DragPositionOutOfBounds);
    // Read after OnDrag, so that any step taken while the coroutine starts is already counted.
    const int32_t start = field->m_CaretSelectPosition;
    EXPECT_GE(start, 10) << "the end of the visible part";
    EXPECT_EQ(2, field->m_CaretPosition) << "the anchor stays";
    Frame();
    EXPECT_EQ(start + 1, field->m_CaretSelectPosition);
    Frame();
    EXPECT_EQ(start + 2, field->m_CaretSelectPosition);
    // Clears m_UpdateDrag. The coroutine sees that at its next resume, leaves its loop and clears
    // m_DragCoroutine.
    field->OnEndDrag(drag);
    const int32_t ended = field->m_CaretSelectPosition;
    Frame();
    Frame();
    EXPECT_EQ(ended, field->m_CaretSelectPosition) << "the steps stop with the drag";
    EXPECT_FALSE(field->m_DragCoroutine);
}

TEST_F(InputFieldPointerTest, TheCaretBlinksFromTheLastMove)
{
    Ref<InputField> field = EditedField("abc");
    // Two blinks a second make a period of 0.5, shown for the first 0.25 and hidden for the rest.
    field->set_caretBlinkRate(2);
    m_Time->unscaledTime = 10.0;
    // Sets the start of the period to 10.0. At 10.6 one full period has passed, and 0.1 into the
    // next the caret shows again; at 10.8 it is 0.3 in and hidden.
    field->SetCaretVisible();
    Frame();
    struct Step
    {
        double time;
        bool visible;
    } steps[] = {{10.1, true}, {10.3, false}, {10.45, false}, {10.6, true}, {10.8, false}};
    for (const Step& step : steps)
    {
        m_Time->unscaledTime = step.time;
        Frame();
        EXPECT_EQ(step.visible, field->m_CaretVisible) << step.time;
    }
    field->set_caretBlinkRate(0);
    // The running coroutine needs frames to notice the new rate and end.
    Frame();
    Frame();
    EXPECT_FALSE(field->m_BlinkCoroutine) << "a rate of 0 ends the blink";
    field->SetCaretVisible();
    EXPECT_TRUE(field->m_CaretVisible);
    EXPECT_FALSE(field->m_BlinkCoroutine) << "and the caret stays";
}

TEST_F(InputFieldPointerTest, TheCaretObjectDrawsBehindTheLabel)
{
    Ref<InputField> field = EditedField("abcdef");
    field->set_caretPosition(2);
    // Set by hand, so the result does not depend on where the blink stands.
    field->m_CaretVisible = true;
    field->UpdateGeometry();
    ASSERT_TRUE(field->m_CachedInputRenderer);
    Ref<VeltoEngine::Transform> caret = field->m_CaretRectTrans->get_transform();
    EXPECT_EQ("Field Input Caret", Utf8(caret->get_gameObject()->get_name()));
    // Siblings are drawn in order, so index 0 puts the caret and the highlight under the text.
    EXPECT_EQ(0, caret->GetSiblingIndex());
    EXPECT_EQ(field->get_transform().Get(), caret->get_parent().Get());

    Ref<InputField::VertexList> vbo = ManagedNew<InputField::VertexList>();
    field->OnFillVBO(vbo);
    ASSERT_EQ(4, vbo->get_Count()) << "one caret quad";
    const float left = field->get_textComponent()->get_rectTransform()->get_rect().m_XMin;
    // Caret 2 stands behind two characters of 10, at 20 from the left edge. The tolerance leaves
    // room for about half a unit.
    EXPECT_NEAR(left + 20, (*vbo)[0].position.x, 0.51f);
    EXPECT_NEAR(20, (*vbo)[3].position.y - (*vbo)[0].position.y, 1e-3f) << "as high as the font";

    // Emptied so that the next count of 4 belongs to the highlight alone.
    vbo->Clear();
    field->m_CaretPosition = 1;
    field->m_CaretSelectPosition = 4;
    field->OnFillVBO(vbo);
    ASSERT_EQ(4, vbo->get_Count()) << "one highlight quad for one line";
    // From 1 to 4 are three characters, 30 wide. Vertices 0 and 1 are the two ends of one
    // horizontal edge.
    EXPECT_NEAR(30, (*vbo)[1].position.x - (*vbo)[0].position.x, 1e-3f);
    EXPECT_EQ(192, (*vbo)[0].color.a);

    // On this player with the field's hide flag false, the keyboard shows the text: no caret.
    InputField::s_PlatformForTests = -1;
    // Opened after the override is switched off, so this edit runs through the touch keyboard.
    Ref<InputField> mobile = EditedField("abc");
    mobile->UpdateGeometry();
    EXPECT_FALSE(mobile->m_CachedInputRenderer);
}

TEST_F(InputFieldPointerTest, LinesOfAMultiLineField)
{
    // Three lines of five boxes in a label 50 wide.
    Ref<InputField> field = MakeField(true, Vector2(50, 100));
    field->set_lineType(LineType::MultiLineNewline);
    field->get_textComponent()->set_horizontalOverflow(HorizontalWrapMode::Wrap);
    field->set_text(Str("aaaaabbbbbccccc"));
    field->OnSelect(nullptr);
    field->LateUpdate();
    Canvas::SendWillRenderCanvases();
    ASSERT_EQ(3, field->get_cachedInputTextGenerator()->get_lineCount());

    // Index 7 is column 2 of the middle line, 5 to 9. Up leads to 2 in the first line, and Down,
    // from 7 again, to 12 in the last.
    field->set_caretPosition(7);
    Key(field, 273);
    EXPECT_EQ(2, field->get_caretPosition()) << "up keeps the column";
    Key(field, 273);
    EXPECT_EQ(0, field->get_caretPosition()) << "up on the first line goes to the start";
    field->set_caretPosition(7);
    Key(field, 274);
    EXPECT_EQ(12, field->get_caretPosition());
    Key(field, 274);
    EXPECT_EQ(15, field->get_caretPosition()) << "down on the last line goes to the end";
    Key(field, 273);
    EXPECT_EQ(0, field->get_caretPosition()) << "up from the very end goes to the start";

    const Rect rect = field->get_textComponent()->get_rectTransform()->get_rect();
    const float top = rect.m_YMin + rect.m_Height;
    EXPECT_EQ(0, field->GetCharacterIndexFromPosition(Vector2(rect.m_XMin + 30, top + 5))) << "above the first line";
    // Three lines of 20 reach 60 below the top, so 90 is under the last of them, though still
    // inside the label's 100.
    EXPECT_EQ(15, field->GetCharacterIndexFromPosition(Vector2(rect.m_XMin + 30, top - 90))) << "below the last line";
    // 30 below the top is the second line, which starts at 5. At 26 the middle of its third
    // character, 25, is passed, so the result is 5 + 3 = 8.
    EXPECT_EQ(8, field->GetCharacterIndexFromPosition(Vector2(rect.m_XMin + 26, top - 30)));
}
} // namespace

namespace
{
TEST_F(InputFieldTest, AfterTheFirstPressEveryStateShowsAsHighlightedUntilTheEditEnds)
{
    Ref<InputField> field = MakeField();
    // The label serves as the target graphic, so the tint of a state can be read back from its
    // canvas renderer.
    Ref<Graphic> target = field->get_textComponent();
    field->set_targetGraphic(target);
    field->OnSelect(nullptr);
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    auto shown = [&](Selectable::SelectionState state) {
        // Instant, so the colour is there at once and no frames have to pass for a fade. The red
        // channel alone tells the states apart.
        Selectable::CallDoStateTransition(field.Get(), state, true);
        return target->get_canvasRenderer()->GetColor().r;
    };
    const float highlighted = 245 / 255.0f, pressed = 200 / 255.0f;
    EXPECT_NEAR(highlighted, shown(Selectable::SelectionState::Highlighted), 1e-4f);
    EXPECT_NEAR(1.0f, shown(Selectable::SelectionState::Normal), 1e-4f) << "before a press states show as asked";
    // The first press shows its own colour and sets the flag after that. Normal, Disabled and even
    // a second Pressed then come out as Highlighted.
    EXPECT_NEAR(pressed, shown(Selectable::SelectionState::Pressed), 1e-4f);
    EXPECT_NEAR(highlighted, shown(Selectable::SelectionState::Normal), 1e-4f);
    EXPECT_NEAR(highlighted, shown(Selectable::SelectionState::Disabled), 1e-4f);
    EXPECT_NEAR(highlighted, shown(Selectable::SelectionState::Pressed), 1e-4f);
    // Ending the edit clears the flag, so Normal shows as Normal again.
    field->DeactivateInputField();
    EXPECT_NEAR(1.0f, shown(Selectable::SelectionState::Normal), 1e-4f);
}
} // namespace
