// Tests of the GUI's script classes over the native GUI state: event equality and hashing, skins
// and styles, the OnGUI bracket, the automatic layout in its two passes, the text editor, and
// the controls that keep state between events (repeat buttons, scrollbars, scroll views, sliders).
#include "ScriptApi/IMGUI/IMGUI.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Shell/ShellKeyboard.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Physics/PhysicsStartup.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/IMGUIStyles/IMGUIStyleBindings.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/IMGUI/IMGUIText.h"
#include "ScriptApi/Texture/Texture.h"

using namespace ScriptApiTesting;

// Declared at global scope, ahead of the namespace, because the touch keyboard test passes its
// address to KeepRegistrationsLinked; a declaration inside VeltoEngine would name a different
// function.
void RegisterBindings_GUIElement();

namespace VeltoEngine
{
namespace
{
// The fake time that TestClock hands to the GUI. The scrollbar test sets it by hand, in
// milliseconds, so repeat delays can be checked without waiting.
int64_t g_Now = 0;
// Statics: the collector scans them, not the test fixture's heap.
Ref<GUIStyle> g_Left, g_Right;
// Installed by the fixture's SetUp through SetClockForTests and taken out again in TearDown. Time
// stands still until a test assigns g_Now.
int64_t TestClock() { return g_Now; }

// Copies the list into a script array in the same order, which matters because options apply in
// order. An empty list gives an array of length 0, not null, and a layout entry treats the two
// differently: see the options test, where only the empty array raises a maximum below the
// minimum.
Ref<GUILayoutOptions> Options(std::initializer_list<Ref<GUILayoutOption>> list)
{
    Ref<GUILayoutOptions> options = GUILayoutOptions::New(int64_t(list.size()));
    int32_t i = 0;
    for (const Ref<GUILayoutOption>& option : list)
        (*options)[i++] = option;
    return options;
}

// Gives a fresh style the same margin on all four sides. The setters act on the offsets object
// that get_margin returns, and the layout tests depend on those writes reaching the style itself.
Ref<GUIStyle> StyleWithMargin(int32_t margin)
{
    Ref<GUIStyle> style = ManagedNew<GUIStyle>();
    Ref<RectOffset> m = style->get_margin();
    m->set_left(margin);
    m->set_right(margin);
    m->set_top(margin);
    m->set_bottom(margin);
    return style;
}

// Runs script GUI code over the process-wide GUI state with a fixed 1024 by 768 screen, a
// hand-driven clock and no control holding the mouse or the keyboard. Tests either call the
// classes directly or go through Pass, which wraps a body in the full OnGUI bracket.
class IMGUITest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        RegisterBindings_GUI();
        // Saved before the two overrides below, so that TearDown can put back the whole table
        // rather than the single entries.
        m_SavedServices = GetBindingServices();
        GetBindingServices().getScreenWidth = [] { return 1024; };
        GetBindingServices().getScreenHeight = [] { return 768; };
        Event::Internal_MakeMasterEventCurrent();
        GUI::SetClockForTests(&TestClock);
        // The GUI state is shared by all tests in the process. A control left hot or focused by an
        // earlier test would change how the next one's presses and key events are handled.
        GetGUIState().GetIDState().hotControl = 0;
        GetGUIState().keyboardControl = 0;
    }
    void TearDown() override
    {
        // Undoes SetUp while the base fixture is still up: first the clock, then the services
        // table, and the script environment last.
        GUI::SetClockForTests(nullptr);
        GetBindingServices() = m_SavedServices;
        ScriptApiTest::TearDown();
    }
    // Returns a reference to the current event of the GUI state, not a copy, so assigning through
    // it changes what the controls see at once.
    GUIEvent& Native() { return GetGUIState().GetCurrentEvent(); }
    // Changes only the kind and the pointer position. Key code, character and modifiers keep
    // whatever an earlier step left in the record.
    void SetEvent(int32_t type, Vector2f mouse = Vector2f(0, 0))
    {
        Native().type = type;
        Native().mousePosition = mouse;
    }
    // One OnGUI pass of behaviour `id` as the dispatch runs it, with the given layout kind.
    void Pass(int32_t type, const std::function<void()>& body, int32_t id = 7, int32_t layoutKind = 1,
              Vector2f mouse = Vector2f(0, 0))
    {
        // The event has to be in place before the bracket opens, since the clip and the layout
        // both work from it. The three Begin calls nest (clip, state, utility) and are closed in
        // reverse order. If the body threw, the closing calls would be skipped, so bodies that are
        // expected to raise catch the exception inside themselves.
        SetEvent(type, mouse);
        GUIState& state = GetGUIState();
        ::GUIClip::BeginOnGUI(state.GetCurrentEvent());
        state.BeginOnGUI(m_Behaviour);
        // The id is the key of the layout cache: the default 7 is why tests later ask for
        // SelectCache(7, false). Layout kind 0 turns automatic layout off, 1 lays out a root sized
        // by its content, and 2 a root that fills the screen.
        GUIUtility::BeginGUI(0, id, layoutKind != 0);
        body();
        GUIUtility::EndGUI(layoutKind);
        state.EndOnGUI();
        ::GUIClip::EndOnGUI(state.GetCurrentEvent());
    }
    // Runs body inside a plain pass (no layout) and returns what it raised.
    std::string PassException(int32_t type, const std::function<void()>& body)
    {
        std::string text;
        // The exception is caught within the body, so the bracket is still closed and the next
        // pass starts from a clean state. The text is empty when nothing was raised.
        Pass(type, [&] { text = ScriptExceptionOf(body); }, 7, 0);
        return text;
    }

    BindingServices m_SavedServices;
    // One object serves all passes of a test, whichever id they use, so state kept for the
    // behaviour carries over from the layout event to the repaint.
    BehaviourGUIState m_Behaviour;
};

// Events

TEST_F(IMGUITest, EventsCompareByKindIgnoringTheBitOf32)
{
    // Two events are built and their native records edited directly, since equality depends on the
    // kind of event: a mouse event compares position and modifiers, a key event the key code and
    // modifiers.
    Ref<Event> a = ManagedNew<Event>();
    Ref<Event> b = ManagedNew<Event>();
    GUIEvent& na = *static_cast<GUIEvent*>(a->m_Ptr);
    GUIEvent& nb = *static_cast<GUIEvent*>(b->m_Ptr);
    na.type = nb.type = kGUIMouseDown;
    na.mousePosition = nb.mousePosition = Vector2f(3, 4);
    na.modifiers = 1;
    // Same modifiers apart from bit 32, which equality must mask out. Setting 2 instead, further
    // down, is a real difference and makes the events unequal.
    nb.modifiers = 1 | 32;
    // The types a script sees come from the GUI state's current event: compare raw records.
    GUIEvent saved = Native();
    // Makes the current event a mouse press, so both wrappers are compared as mouse events.
    Native() = na;
    EXPECT_TRUE(a->Equals(Ref<ManagedObject>(b.Get())));
    nb.modifiers = 2;
    EXPECT_FALSE(a->Equals(Ref<ManagedObject>(b.Get())));

    // Only the current event turns into a key press; the records of a and b still say mouse down.
    // From here the key code decides, and the differing characters 'a' and 'A' do not matter.
    Native().type = kGUIKeyDown;
    na.keyCode = nb.keyCode = 97;
    na.modifiers = nb.modifiers = 0;
    na.character = 'a';
    nb.character = 'A';
    EXPECT_TRUE(a->Equals(Ref<ManagedObject>(b.Get())));
    na.modifiers = 2;
    // The product is taken first and the modifiers are or-ed in: 97 * 37 = 3589, and 3589 | 2 =
    // 3591.
    EXPECT_EQ(a->GetHashCode(), 97 * 37 | 2);
    Native().type = kGUIRepaint;
    na.modifiers = 0;
    // A repaint is neither a key nor a mouse event, so the key code 97 and the position (3, 4)
    // still in the record add nothing and the hash is the bare 37.
    EXPECT_EQ(a->GetHashCode(), 37);
    // The current event is global, so the record overwritten above is put back for whatever runs
    // next.
    Native() = saved;
}

// The event gets a recognisable kind and key code first. With nothing queued, PopEvent must answer
// false and leave both as they were, so a caller looping on it does not see a half-cleared event.
TEST_F(IMGUITest, PopEventOnAnEmptyQueueLeavesTheEvent)
{
    GetGUIEventManager().Clear();
    Ref<Event> e = ManagedNew<Event>();
    static_cast<GUIEvent*>(e->m_Ptr)->type = kGUIKeyUp;
    static_cast<GUIEvent*>(e->m_Ptr)->keyCode = 5;
    EXPECT_FALSE(Event::PopEvent(e));
    EXPECT_EQ(e->get_rawType(), kGUIKeyUp);
    EXPECT_EQ(e->get_keyCode(), 5);
}

// Skins, styles and contents

TEST_F(IMGUITest, CustomStyleWinsOverABuiltinKeyInAnyCase)
{
    // Three spellings meet here: the custom style is named "BUTTON", the lookup asks for "Button"
    // and the built-in key is "button". The comparisons are of object identity, so an equal copy
    // would not pass.
    Ref<GUISkin> skin = ScriptableObject::CreateInstance<GUISkin>();
    Ref<GUIStyle> custom = ManagedNew<GUIStyle>();
    custom->set_name(GUIText("BUTTON"));
    Ref<System::Array<Ref<GUIStyle>>> customs = System::Array<Ref<GUIStyle>>::New(1);
    (*customs)[0] = custom;
    skin->set_customStyles(customs);
    EXPECT_EQ(skin->GetStyle(GUIText("Button")).Get(), custom.Get());
    EXPECT_EQ(skin->FindStyle(GUIText("LABEL")).Get(), skin->get_label().Get());

    // An unknown name does not raise. It yields the shared error style, which stretches in height,
    // and logs a warning with the name as asked for.
    Pass(kGUIRepaint, [&] {
        TestConsoleCapture capture;
        Ref<GUIStyle> missing = skin->GetStyle(GUIText("nope"));
        EXPECT_EQ(missing.Get(), GUISkin::get_error().Get());
        EXPECT_TRUE(missing->get_stretchHeight());
        EXPECT_TRUE(capture.Contains("Unable to find style 'nope'"));
    }, 7, 0);
    // The skin is a script object with an engine side, so it is destroyed explicitly instead of
    // being left to the collector.
    Object::DestroyImmediate(Ref<Object>(skin.Get()));
}

// The script wrapper outlives the destroyed skin, so the call still reaches GetStyle. It must
// answer with the error style and two log texts, the second quoting an empty name because a
// destroyed object has none to read.
TEST_F(IMGUITest, StyleOfADestroyedSkinWarnsWithoutItsName)
{
    Ref<GUISkin> skin = ScriptableObject::CreateInstance<GUISkin>();
    Object::DestroyImmediate(Ref<Object>(skin.Get()));
    Pass(kGUIRepaint, [&] {
        TestConsoleCapture capture;
        Ref<GUIStyle> style;
        EXPECT_EQ(ScriptExceptionOf([&] { style = skin->GetStyle(GUIText("box")); }), "");
        EXPECT_EQ(style.Get(), GUISkin::get_error().Get());
        EXPECT_TRUE(capture.Contains("GUISkin is NULL"));
        EXPECT_TRUE(capture.Contains("in skin ''"));
    }, 7, 0);
}

TEST_F(IMGUITest, OffsetsContentsAndBorrowedStates)
{
    // The arguments are left, right, top and bottom, giving 1 + 2 = 3 across and 3 + 4 = 7 down.
    // Remove moves the corner in by left and top and shrinks by the sums: (0, 0, 10, 10) becomes
    // (1, 3, 10 - 3, 10 - 7).
    Ref<RectOffset> offset = ManagedNew<RectOffset>(1, 2, 3, 4);
    EXPECT_EQ(offset->get_horizontal(), 3);
    EXPECT_EQ(offset->get_vertical(), 7);
    EXPECT_EQ(offset->Remove(Rect(0, 0, 10, 10)), Rect(1, 3, 7, 3));

    // Temp hands out one shared content object and overwrites its text, so the first reference now
    // reads "two" as well. A result of Temp has to be used before the next call.
    Ref<GUIContent> first = GUIContent::Temp(GUIText("one"));
    Ref<GUIContent> second = GUIContent::Temp(GUIText("two"));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(GUITextToCpp(second->m_Text), "two");

    // A state taken from a style borrows its record: finalising the wrapper leaves it alone.
    Ref<GUIStyle> style = ManagedNew<GUIStyle>();
    // The wrapper is built from the style and the address of the style's own record. Its finaliser
    // is called by hand, then the record is written and read again: had the finaliser freed it,
    // the style would be left pointing at dead memory.
    Ref<GUIStyleState> borrowed = ManagedNew<GUIStyleState>(style, style->get_normal()->m_Ptr);
    GUIStyleState::Finalize(borrowed.Get());
    style->get_normal()->set_textColor(Color(0, 1, 0, 1));
    EXPECT_EQ(static_cast<::GUIStyleState*>(style->get_normal()->m_Ptr)->m_TextColor, ColorRGBA(0, 1, 0, 1));
}

// The OnGUI bracket and the state objects

TEST_F(IMGUITest, ExitGUIInsideAnotherExceptionEndsThePassQuietly)
{
    // The exit exception is wrapped in another one, as happens when it passes through code that
    // rethrows. True means that the pass ended on purpose; an ordinary exception and null both
    // give false.
    Ref<System::Exception> outer = ManagedNew<System::Exception>();
    outer->m_InnerException = ManagedNew<ExitGUIException>();
    EXPECT_TRUE(GUIUtility::EndGUIFromException(Ref<ManagedObject>(outer.Get())));
    EXPECT_FALSE(GUIUtility::EndGUIFromException(Ref<ManagedObject>(ManagedNew<System::Exception>().Get())));
    EXPECT_FALSE(GUIUtility::EndGUIFromException(nullptr));
}

// An id holds one state object at a time. Asking for another type discards the present one, so
// going from editor to slider and back gives a new editor, not the first. The locals still refer
// to the old objects, so a new one cannot turn up at the same address and spoil the comparisons.
TEST_F(IMGUITest, StateObjectsOfAnotherTypeAreReplaced)
{
    Ref<TextEditor> editor = GUIUtility::GetStateObject<TextEditor>(9001);
    EXPECT_EQ(GUIUtility::GetStateObject<TextEditor>(9001).Get(), editor.Get());
    Ref<SliderState> slider = GUIUtility::GetStateObject<SliderState>(9001);
    Ref<TextEditor> again = GUIUtility::GetStateObject<TextEditor>(9001);
    EXPECT_NE(again.Get(), editor.Get());
    EXPECT_NE(GUIUtility::GetStateObject<SliderState>(9001).Get(), slider.Get());
}

TEST_F(IMGUITest, EndGUIOutsideTheLayoutEventOnlyReselectsAndClears)
{
    Rect laidOut;
    // The layout event must come first: it records the entry whose rectangle the repaint below
    // reads.
    Pass(kGUILayout, [] { GUILayoutUtility::GetRect(80, 20, GUIStyle::get_none(), nullptr); });
    // The body leaves two things changed on purpose: a text in the shared temporary content and
    // window 99's cache as the current one. Closing the pass must clear the text and select the
    // cache of behaviour 7 again, although this is not a layout event.
    Pass(kGUIRepaint, [&] {
        laidOut = GUILayoutUtility::GetRect(80, 20, GUIStyle::get_none(), nullptr);
        GUIContent::Temp(GUIText("kept until the end"));
        GUILayoutUtility::SelectCache(99, true);
    });
    EXPECT_EQ(GUIContent::s_Text->m_Text.Get(), nullptr);
    EXPECT_EQ(GUILayoutUtility::current->topLevel.Get(), GUILayoutUtility::SelectCache(7, false)->topLevel.Get());
    // The width survives the closing of the repaint, which shows that the rectangle came from the
    // tree the layout event built and not from a placeholder, which is 1 wide.
    EXPECT_EQ(laidOut.m_Width, 80);
    // With the pass over and its single entry already handed out, asking for one more rectangle
    // raises an error instead of returning a stale one.
    EXPECT_EQ(ScriptExceptionClassOf([] { GUILayoutUtility::GetRect(GUIContent::get_none(), GUIStyle::get_none()); }),
              "System.ArgumentException");
}

// Automatic layout

TEST_F(IMGUITest, LayoutEventGetsPlaceholdersAndTheReplayItsRects)
{
    // The same body runs for both events, as a script's OnGUI does. The layout event only records
    // the request and returns a 1 by 1 placeholder; sizes are worked out when that pass closes,
    // and the repaint then reads them in the same order.
    Rect inLayout, inRepaint;
    auto body = [&](Rect& out) { out = GUILayoutUtility::GetRect(80, 20, GUIStyle::get_none(), nullptr); };
    Pass(kGUILayout, [&] { body(inLayout); });
    Pass(kGUIRepaint, [&] { body(inRepaint); });
    EXPECT_EQ(inLayout, Rect(0, 0, 1, 1));
    // The root is as wide as its widest child, not the screen.
    EXPECT_EQ(inRepaint, Rect(0, 0, 80, 20));

    // Layout kind 2 gives the root the whole fake screen. The rectangle is read after the pass,
    // since it is computed while the pass closes.
    Pass(kGUILayout, [&] { body(inLayout); }, 7, 2);
    EXPECT_EQ(GUILayoutUtility::SelectCache(7, false)->topLevel->rect, Rect(0, 0, 1024, 768));

    std::string error;
    // The layout event recorded one entry, so the second request in this repaint has nothing to
    // match. The message counts from zero: it speaks of control 1 in a group of only 1 controls,
    // and names the event.
    Pass(kGUIRepaint, [&] {
        body(inRepaint);
        error = ScriptExceptionOf([&] { body(inRepaint); });
    });
    EXPECT_NE(error.find("System.ArgumentException"), std::string::npos);
    EXPECT_NE(error.find("control 1's"), std::string::npos);
    EXPECT_NE(error.find("only 1 controls"), std::string::npos);
    EXPECT_NE(error.find("Repaint"), std::string::npos);

    // A used event records nothing and hands out placeholders.
    Pass(kGUIUsed, [&] { body(inRepaint); });
    EXPECT_EQ(inRepaint, Rect(0, 0, 1, 1));
}

// Window ids and behaviour ids are separate key spaces, so window 5 and behaviour 5 never share a
// tree, while asking twice for the same window finds the same cache.
TEST_F(IMGUITest, WindowAndBehaviourTreesAreSeparate)
{
    Ref<GUILayoutUtility::LayoutCache> window = GUILayoutUtility::SelectCache(5, true);
    Ref<GUILayoutUtility::LayoutCache> behaviour = GUILayoutUtility::SelectCache(5, false);
    EXPECT_NE(window.Get(), behaviour.Get());
    EXPECT_EQ(GUILayoutUtility::SelectCache(5, true).Get(), window.Get());
}

TEST_F(IMGUITest, HorizontalGroupsCollapseMarginsAndShareSpareWidth)
{
    // Neighbouring margins overlap and do not add up: the gap is max(4, 4) = 4, not 8, so the row
    // measures 30 + 4 + 30 = 64.
    Ref<GUIStyle> margined = StyleWithMargin(4);
    Rect a, b;
    auto buttons = [&] {
        GUILayout::BeginHorizontal(nullptr);
        a = GUILayoutUtility::GetRect(30, 10, margined, nullptr);
        b = GUILayoutUtility::GetRect(30, 10, margined, nullptr);
        GUILayout::EndHorizontal();
    };
    Pass(kGUILayout, buttons);
    Pass(kGUIRepaint, buttons);
    EXPECT_EQ(b.m_XMin - a.get_xMax(), 4);
    // The group without a style passes the outer margins out.
    Ref<GUILayoutGroup> group = GUILayoutUtility::SelectCache(7, false)->topLevel;
    // The cast is unchecked. It holds because the only call made directly under the root was
    // BeginHorizontal, so entry 0 is a group.
    Ref<GUILayoutGroup> row(static_cast<GUILayoutGroup*>((*group->entries)[0].Get()));
    EXPECT_EQ(row->ownMargin->get_left(), 4);
    EXPECT_EQ(row->maxWidth, 64);

    Rect fixed, space, stretching;
    auto shares = [&] {
        // The row is 300 wide and its children ask for 100 and 50, leaving 150 to share. The
        // flexible space takes all of it, even though the last entry may stretch too: that one
        // stays at 50 and starts at 100 + 150 = 250.
        GUILayout::BeginHorizontal(Options({GUILayout::Width(300)}));
        fixed = GUILayoutUtility::GetRect(100, 20, GUIStyle::get_none(), Options({GUILayout::ExpandWidth(false)}));
        GUILayout::FlexibleSpace();
        stretching = GUILayoutUtility::GetRect(50, 20, GUIStyle::get_none(), nullptr);
        GUILayout::EndHorizontal();
        // The static current is read directly below, so the class's static constructor has to have
        // run first.
        GUILayoutUtility::StaticConstructor();
        Ref<GUILayoutGroup> top = GUILayoutUtility::current->topLevel;
        // Only in the repaint do the entries have final rectangles; during the layout event the
        // row is there but not yet placed. Entry 1 of the row is the flexible space, which returns
        // no rectangle to the caller, so it is read from the tree.
        if (top->entries->get_Count() > 0 && Event::get_current()->get_type() == kGUIRepaint)
        {
            Ref<GUILayoutGroup> inner(static_cast<GUILayoutGroup*>((*top->entries)[0].Get()));
            space = (*inner->entries)[1]->rect;
        }
    };
    Pass(kGUILayout, shares);
    Pass(kGUIRepaint, shares);
    EXPECT_EQ(fixed.m_XMin, 0);
    EXPECT_EQ(fixed.m_Width, 100);
    EXPECT_EQ(space.m_XMin, 100);
    EXPECT_EQ(space.m_Width, 150);
    EXPECT_EQ(stretching.m_XMin, 250);
    EXPECT_EQ(stretching.m_Width, 50);
}

// Every side differs, so a pass that reads a side of the other axis moves a rect.
TEST_F(IMGUITest, EachAxisGapsAndPadsWithItsOwnSides)
{
    // Margins of 1, 2, 3 and 5 make each gap tell which sides were used. Side by side, the gap is
    // max(right 2, left 1) = 2; stacked, it is max(bottom 5, top 3) = 5. Reading the wrong axis
    // would swap these results.
    Ref<GUIStyle> margined = ManagedNew<GUIStyle>();
    Ref<RectOffset> m = margined->get_margin();
    m->set_left(1);
    m->set_right(2);
    m->set_top(3);
    m->set_bottom(5);
    Ref<GUIStyle> padded = ManagedNew<GUIStyle>();
    Ref<RectOffset> p = padded->get_padding();
    p->set_left(6);
    p->set_right(1);
    p->set_top(2);
    p->set_bottom(7);
    Rect a, b, c, d, inside, box;
    auto body = [&] {
        GUILayout::BeginHorizontal(nullptr);
        a = GUILayoutUtility::GetRect(30, 10, margined, nullptr);
        b = GUILayoutUtility::GetRect(30, 10, margined, nullptr);
        GUILayout::EndHorizontal();
        GUILayout::BeginVertical(nullptr);
        c = GUILayoutUtility::GetRect(30, 10, margined, nullptr);
        d = GUILayoutUtility::GetRect(30, 10, margined, nullptr);
        GUILayout::EndVertical();
        GUILayout::BeginVertical(GUIContent::get_none(), padded, nullptr);
        inside = GUILayoutUtility::GetRect(20, 20, GUIStyle::get_none(), nullptr);
        GUILayout::EndVertical();
        GUILayoutUtility::StaticConstructor();
        Ref<GUILayoutGroup> top = GUILayoutUtility::current->topLevel;
        // The root holds the row, the column and the padded group in that order, so the group is
        // there only once a third entry exists. The repaint runs last and leaves its final
        // rectangle in box.
        if (top->entries->get_Count() > 2)
            box = (*top->entries)[2]->rect;
    };
    Pass(kGUILayout, body);
    Pass(kGUIRepaint, body);
    EXPECT_EQ(b.m_XMin - a.get_xMax(), 2);
    // Here the gap lies between two groups, not two controls: the row passes out a bottom margin
    // of 5 and the column a top margin of 3, and the larger one wins.
    EXPECT_EQ(c.m_YMin - a.get_yMax(), 5);
    EXPECT_EQ(d.m_YMin - c.get_yMax(), 5);
    // The group's padding separates its edge from its child: 6 on the left, 2 on top, 7 at the
    // bottom and 1 on the right, each checked against its own side.
    EXPECT_EQ(inside.m_XMin - box.m_XMin, 6);
    EXPECT_EQ(inside.m_YMin - box.m_YMin, 2);
    EXPECT_EQ(box.get_yMax() - inside.get_yMax(), 7);
    EXPECT_EQ(box.get_xMax() - inside.get_xMax(), 1);
}

// Siblings alternate styles, with a group among them, so each gap takes the margins of the two
// entries beside it and not those of an earlier sibling.
TEST_F(IMGUITest, MixedSiblingsGapByTheirOwnMargins)
{
    // One style has 4 on each side, the other 9 on its leading sides and 1 on its trailing sides,
    // so a gap shows which neighbour it came from and in which order the two were taken.
    Ref<GUIStyle> even = StyleWithMargin(4);
    Ref<GUIStyle> uneven = ManagedNew<GUIStyle>();
    Ref<RectOffset> m = uneven->get_margin();
    m->set_left(9);
    m->set_right(1);
    m->set_top(9);
    m->set_bottom(1);
    // The same siblings are laid out in a row and in a column. Left and right equal top and bottom
    // in both styles, so one list of expected gaps fits both directions.
    for (const bool horizontal : {true, false})
    {
        SCOPED_TRACE(horizontal ? "row" : "column");
        Rect r[6];
        auto body = [&] {
            if (horizontal)
                GUILayout::BeginHorizontal(nullptr);
            else
                GUILayout::BeginVertical(nullptr);
            r[0] = GUILayoutUtility::GetRect(30, 10, even, nullptr);
            r[1] = GUILayoutUtility::GetRect(30, 10, even, nullptr);
            r[2] = GUILayoutUtility::GetRect(30, 10, uneven, nullptr);
            r[3] = GUILayoutUtility::GetRect(30, 10, even, nullptr);
            // A group in between passes its child's margins out as its own.
            GUILayout::BeginVertical(nullptr);
            r[4] = GUILayoutUtility::GetRect(30, 10, uneven, nullptr);
            GUILayout::EndVertical();
            r[5] = GUILayoutUtility::GetRect(30, 10, even, nullptr);
            if (horizontal)
                GUILayout::EndHorizontal();
            else
                GUILayout::EndVertical();
        };
        Pass(kGUILayout, body);
        Pass(kGUIRepaint, body);
        // Each gap is the larger of the trailing margin before it and the leading margin after it:
        // max(4, 4) = 4, max(4, 9) = 9, max(1, 4) = 4, then max(4, 9) = 9 and max(1, 4) = 4 around
        // the group. Carrying the 9 on from an earlier sibling would turn one of the fours into a
        // 9.
        const int expected[] = {4, 9, 4, 9, 4};
        for (int i = 0; i < 5; ++i)
        {
            const float gap = horizontal ? r[i + 1].m_XMin - r[i].get_xMax() : r[i + 1].m_YMin - r[i].get_yMax();
            EXPECT_EQ(gap, expected[i]) << "after entry " << i;
        }
    }
}

// A layout event builds its tree in the objects of the tree it replaces: nothing of the last
// tree's options, sizes or group settings may show in the new one.
TEST_F(IMGUITest, ATreeBuiltAgainKeepsNothingOfTheLastOne)
{
    // The first tree sets everything the second must not show: a row instead of a column, a width
    // option of 300, margins of 4 and an entry stretching in height.
    Ref<GUIStyle> margined = StyleWithMargin(4);
    auto wide = [&] {
        GUILayout::BeginHorizontal(Options({GUILayout::Width(300)}));
        GUILayoutUtility::GetRect(100, 20, margined, Options({GUILayout::Width(120), GUILayout::ExpandHeight(true)}));
        GUILayoutUtility::GetRect(30, 60, margined, nullptr);
        GUILayout::EndHorizontal();
    };
    Rect a, b;
    auto narrow = [&] {
        GUILayout::BeginVertical(nullptr);
        a = GUILayoutUtility::GetRect(40, 20, GUIStyle::get_none(), Options({GUILayout::ExpandWidth(false)}));
        b = GUILayoutUtility::GetRect(40, 20, GUIStyle::get_none(), Options({GUILayout::ExpandWidth(false)}));
        GUILayout::EndVertical();
    };
    // Run for two frames, so that the wide tree has itself been built over an earlier tree before
    // the narrow one takes its place.
    for (int frame = 0; frame < 2; ++frame)
    {
        Pass(kGUILayout, wide);
        Pass(kGUIRepaint, wide);
    }
    Pass(kGUILayout, narrow);
    Pass(kGUIRepaint, narrow);
    // With no margins left over, the two entries are stacked without a gap: the first spans y 0 to
    // 20 and the second starts at 20.
    EXPECT_EQ(a, Rect(0, 0, 40, 20));
    EXPECT_EQ(b, Rect(0, 20, 40, 20));
    Ref<GUILayoutGroup> top = GUILayoutUtility::SelectCache(7, false)->topLevel;
    // Stops the test here on a wrong count, since the next line indexes the list and casts its
    // first entry.
    ASSERT_EQ(top->entries->get_Count(), 1);
    Ref<GUILayoutGroup> column(static_cast<GUILayoutGroup*>((*top->entries)[0].Get()));
    // Each check has a counterpart in the wide tree: vertical after horizontal, no width option
    // after 300, a maximum of 40, margin 0 after 4, and a first entry that no longer stretches in
    // height.
    EXPECT_TRUE(column->isVertical);
    EXPECT_FALSE(column->widthOptionGiven);
    EXPECT_EQ(column->maxWidth, 40);
    EXPECT_EQ(column->ownMargin->get_left(), 0);
    EXPECT_EQ(column->entries->get_Count(), 2);
    EXPECT_EQ((*column->entries)[0]->stretchHeight, 0);
}

// A space has a size only along its group's direction. In this column it adds 10 between the
// entries, and its width of 0 leaves the column as wide as its controls, 40.
TEST_F(IMGUITest, SpacesAndEmptyGroupsMeasureAsTheirSizes)
{
    Rect before, after;
    auto column = [&] {
        GUILayout::BeginVertical(nullptr);
        before = GUILayoutUtility::GetRect(40, 20, GUIStyle::get_none(), Options({GUILayout::ExpandWidth(false)}));
        GUILayout::Space(10);
        after = GUILayoutUtility::GetRect(40, 20, GUIStyle::get_none(), Options({GUILayout::ExpandWidth(false)}));
        GUILayout::EndVertical();
    };
    Pass(kGUILayout, column);
    Pass(kGUIRepaint, column);
    EXPECT_EQ(after.m_YMin - before.get_yMax(), 10);
    Ref<GUILayoutGroup> top = GUILayoutUtility::SelectCache(7, false)->topLevel;
    Ref<GUILayoutGroup> inner(static_cast<GUILayoutGroup*>((*top->entries)[0].Get()));
    EXPECT_EQ((*inner->entries)[1]->maxWidth, 0);
    EXPECT_EQ(inner->maxWidth, 40);

    Ref<GUIStyle> padded = ManagedNew<GUIStyle>();
    Ref<RectOffset> padding = padded->get_padding();
    padding->set_left(6);
    padding->set_right(6);
    padding->set_top(6);
    padding->set_bottom(6);
    // A group without children is measured directly, with no pass around it. Only the padding is
    // left, 6 + 6 = 12, for both the minimum and the maximum on either axis.
    Ref<GUILayoutGroup> empty = ManagedNew<GUILayoutGroup>();
    empty->set_style(padded);
    empty->CalcWidth();
    empty->CalcHeight();
    EXPECT_EQ(empty->minWidth, 12);
    EXPECT_EQ(empty->maxWidth, 12);
    EXPECT_EQ(empty->minHeight, 12);
    EXPECT_EQ(empty->maxHeight, 12);
}

TEST_F(IMGUITest, OptionsApplyInOrderThenRaiseAMaximumBelowTheMinimum)
{
    // One row of the table: the size an entry starts with, a function that makes its options when
    // the entry is built, and the width limits and stretch share expected afterwards.
    struct Case
    {
        float minWidth, maxWidth;
        std::function<Ref<GUILayoutOptions>()> options;
        float wantMin, wantMax;
        int32_t wantStretch;
    };
    // A minimum of 200 over a maximum of 100 lifts the maximum to 200. A maximum of 50 under a
    // minimum of 80 pulls the minimum down to 50 and stops stretching. With null options, 10 and 5
    // stay as they are, while an empty array still runs the last step and lifts the maximum to 10.
    // ExpandWidth(false) changes only the stretch share.
    const Case cases[] = {
        {0, 100, [] { return Options({GUILayout::MinWidth(200)}); }, 200, 200, 1},
        {80, 0,
         [] {
             // The option is built from its kind and a boxed float, the form in which a script
             // passes it.
             const float fifty = 50;
             return Options({ManagedNew<GUILayoutOption>(
                 int32_t(GUILayoutOption::maxWidth), Ref<ManagedObject>(ManagedBox(ManagedClassOfValue<float>(), &fifty)))});
         },
         50, 50, 0},
        {10, 5, [] { return Ref<GUILayoutOptions>(); }, 10, 5, 1},
        {10, 5, [] { return Options({}); }, 10, 10, 1},
        {10, 20, [] { return Options({GUILayout::ExpandWidth(false)}); }, 10, 20, 0},
    };
    for (const Case& c : cases)
    {
        Ref<GUILayoutEntry> entry =
            ManagedNew<GUILayoutEntry>(c.minWidth, c.maxWidth, 0.0f, 0.0f, GUIStyle::get_none(), c.options());
        EXPECT_EQ(entry->minWidth, c.wantMin);
        EXPECT_EQ(entry->maxWidth, c.wantMax);
        EXPECT_EQ(entry->stretchWidth, c.wantStretch);
    }
    // A width given as an int is the runtime's cast error.
    const int32_t wrong = 3;
    // Unboxing needs the exact type: a boxed int is not converted to a float, so building the
    // entry raises the cast error.
    Ref<GUILayoutOptions> bad = Options({ManagedNew<GUILayoutOption>(
        int32_t(GUILayoutOption::fixedWidth), Ref<ManagedObject>(ManagedBox(ManagedClassOfValue<int32_t>(), &wrong)))});
    EXPECT_EQ(ScriptExceptionClassOf([&] { ManagedNew<GUILayoutEntry>(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none(), bad); }),
              "System.InvalidCastException");
}

TEST_F(IMGUITest, ScrollGroupNeedingAVerticalBarCountsStretchSharesOnce)
{
    // The view gets content 400 high and only 100 to show it in, so it needs the vertical bar. The
    // four steps run in the layout's own order: widths are measured and set before heights are
    // measured and set.
    Ref<GUIStyle> bar = ManagedNew<GUIStyle>();
    Ref<GUIScrollGroup> scroll = ManagedNew<GUIScrollGroup>();
    scroll->verticalScrollbar = bar;
    scroll->horizontalScrollbar = bar;
    Ref<GUILayoutGroup> inner = ManagedNew<GUILayoutGroup>();
    inner->Add(ManagedNew<GUILayoutEntry>(50.0f, 50.0f, 400.0f, 400.0f, GUIStyle::get_none(),
                                          Options({GUILayout::ExpandHeight(true)})));
    scroll->Add(inner);
    scroll->CalcWidth();
    scroll->SetHorizontal(0, 100);
    scroll->CalcHeight();
    // Taken after the first height measurement. The group adds up its children's stretch shares,
    // so if setting the height measured it again on top of the old sum, the number would grow.
    const int32_t shares = inner->stretchHeight;
    scroll->SetVertical(0, 100);
    EXPECT_EQ(inner->stretchHeight, shares);
    EXPECT_EQ(scroll->rect.m_Height, 100);
    // The view itself keeps the 100 it was given, while the scrolled area keeps the full 400 of
    // its content.
    EXPECT_EQ(scroll->clientHeight, 400);
}

// Text editor

TEST_F(IMGUITest, TextEditorSelectionDeletePasteAndFocus)
{
    // The selection runs between the two indices in either order, here from 1 up to but not
    // including 4, so "bcd" goes and both ends collapse to 1. With both ends equal there is
    // nothing to delete and the answer is false.
    Ref<TextEditor> editor = ManagedNew<TextEditor>();
    editor->content->m_Text = GUIText("abcde");
    editor->cursorIndex = 4;
    editor->selectIndex = 1;
    EXPECT_TRUE(editor->DeleteSelection());
    EXPECT_EQ(GUITextToCpp(editor->content->m_Text), "ae");
    EXPECT_EQ(editor->cursorIndex, 1);
    EXPECT_EQ(editor->selectIndex, 1);
    EXPECT_FALSE(editor->DeleteSelection());

    editor->content->m_Text = GUIText("xyz");
    // A password field must not put its text on the clipboard, so Copy leaves "before" there. The
    // later Copy, with the flag off, yields all of "xyz": GainFocus has selected the whole text,
    // although both ends stood at 1 before.
    editor->isPassword = true;
    GUIUtility::set_systemCopyBuffer(GUIText("before"));
    editor->GainFocus();
    editor->Copy();
    EXPECT_EQ(GUITextToCpp(GUIUtility::get_systemCopyBuffer()), "before");
    editor->isPassword = false;
    editor->Copy();
    EXPECT_EQ(GUITextToCpp(GUIUtility::get_systemCopyBuffer()), "xyz");

    Pass(kGUIRepaint, [&] {
        editor->content->m_Text = GUIText("");
        editor->cursorIndex = editor->selectIndex = 0;
        // A line break cannot stay in a single-line editor, so pasting turns it into a space. An
        // empty clipboard makes Paste answer false and leaves the text alone.
        GUIUtility::set_systemCopyBuffer(GUIText("a\nb"));
        EXPECT_TRUE(editor->Paste());
        EXPECT_EQ(GUITextToCpp(editor->content->m_Text), "a b");
        GUIUtility::set_systemCopyBuffer(GUIText(""));
        EXPECT_FALSE(editor->Paste());
        EXPECT_EQ(GUITextToCpp(editor->content->m_Text), "a b");
    }, 7, 0);

    editor->content->m_Text = GUIText("abc");
    editor->hasFocus = true;
    // Control 55 is not the one with the keyboard, which SetUp set to 0, so SyncFocus drops the
    // editor's own focus flag. It also pulls both cursors, 10 and 8, back to the text's length of
    // 3, so that later edits do not index past the end.
    editor->controlID = 55;
    editor->cursorIndex = 10;
    editor->altCursorIndex = 8;
    editor->SyncFocus();
    EXPECT_FALSE(editor->hasFocus);
    EXPECT_EQ(editor->cursorIndex, 3);
    EXPECT_EQ(editor->altCursorIndex, 3);
}

TEST_F(IMGUITest, TouchScreenKeyboardSupportAndHiddenInput)
{
    // Passing the function's address makes this test refer to it, so the linker cannot leave it
    // out.
    KeepRegistrationsLinked({&RegisterBindings_GUIElement});
    // Walks all values from 0 to 29, so a platform wrongly added to the supported ones is caught
    // as well as one wrongly left out.
    for (int32_t platform = 0; platform < 30; ++platform)
    {
        const bool expected = platform == 8 || platform == 11 || platform == 21 || platform == 22 || platform == 23 ||
                              platform == 26;
        EXPECT_EQ(expected, TouchScreenKeyboard::IsSupportedOn(platform)) << platform;
    }
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported()) << "this player reports platform 8";
    // Starts from a known shell state, then checks that the script property reaches the shell both
    // ways. It ends with input shown, so nothing stays hidden for later tests.
    ShellKeyboardResetForTests();
    TouchScreenKeyboard::set_hideInput(true);
    EXPECT_TRUE(ShellKeyboardIsInputHidden());
    TouchScreenKeyboard::set_hideInput(false);
    EXPECT_FALSE(ShellKeyboardIsInputHidden());
}

// Controls

TEST_F(IMGUITest, RepeatButtonClicksOnlyOnAReleaseInside)
{
    // The button covers 10 to 30 on both axes, so (15, 15) is inside and (90, 90) outside. The
    // result starts as true so that the false from the press is known to have been written.
    const Rect button(10, 10, 20, 20);
    bool result = true;
    Ref<GUIStyle> style = ManagedNew<GUIStyle>();
    Pass(kGUIMouseDown, [&] { result = GUI::DoRepeatButton(button, GUIContent::get_none(), style, 2); }, 7, 0,
         Vector2f(15, 15));
    EXPECT_FALSE(result);
    // The press makes the button hot. As the only control in its pass, it gets the same identifier
    // on the release, which is how the release finds that the button owns the mouse.
    EXPECT_NE(GetGUIState().GetIDState().hotControl, 0);
    Pass(kGUIMouseUp, [&] { result = GUI::DoRepeatButton(button, GUIContent::get_none(), style, 2); }, 7, 0,
         Vector2f(15, 15));
    EXPECT_TRUE(result);
    EXPECT_EQ(GetGUIState().GetIDState().hotControl, 0);

    // A press followed by a release outside reports no click but must still give up the hot
    // control, or no other control could take the mouse.
    Pass(kGUIMouseDown, [&] { GUI::DoRepeatButton(button, GUIContent::get_none(), style, 2); }, 7, 0, Vector2f(15, 15));
    Pass(kGUIMouseUp, [&] { result = GUI::DoRepeatButton(button, GUIContent::get_none(), style, 2); }, 7, 0,
         Vector2f(90, 90));
    EXPECT_FALSE(result);
    EXPECT_EQ(GetGUIState().GetIDState().hotControl, 0);
}

TEST_F(IMGUITest, HeldScrollbarArrowStepsAfter250ThenEvery30Milliseconds)
{
    Ref<GUIStyle> trough = ManagedNew<GUIStyle>();
    trough->set_name(GUIText("bar"));
    float value = 50;
    const Rect bar(0, 400, 200, 16);
    // Feeds one event to the bar and stores the returned value for the next call, as a script does
    // with its own field. The y of 405 lies inside the bar, which spans 400 to 416, so x alone
    // picks the part under the pointer.
    auto run = [&](int32_t type, float x) {
        Pass(type, [&] {
            Ref<GUISkin> skin = GUI::get_skin();
            value = GUI::DoScrollbar(bar, value, 10, 0, 100, trough, skin->GetStyle(GUIText("horizontalscrollbarthumb")),
                                     g_Left, g_Right, true);
        }, 7, 0, Vector2f(x, 405));
    };
    // Kept in the namespace's statics, because the styles have to stay alive over several passes.
    // With a fixed width of 16 the left arrow covers x 0 to 16, and the pointer at 5 is on it.
    g_Left = ManagedNew<GUIStyle>();
    g_Right = ManagedNew<GUIStyle>();
    // A fixed width makes the arrows pressable.
    static_cast<::GUIStyle*>(g_Left->m_Ptr)->m_FixedWidth = 16;
    static_cast<::GUIStyle*>(g_Right->m_Ptr)->m_FixedWidth = 16;
    // Forgets any arrow still held from an earlier test, so the press below starts a new repeat.
    GUI::scrollerControlID = 0;
    g_Now = 1000;
    // The press alone moves nothing; the first repaint afterwards makes the step, from 50 to 40.
    // At 1200 the delay is still running, 1250 gives 30, 1270 is too early for the 30 millisecond
    // interval, and 1280 gives 20.
    run(kGUIMouseDown, 5);
    EXPECT_EQ(value, 50);
    run(kGUIRepaint, 5);
    EXPECT_EQ(value, 40);
    g_Now = 1200;
    run(kGUIRepaint, 5);
    EXPECT_EQ(value, 40);
    g_Now = 1250;
    run(kGUIRepaint, 5);
    EXPECT_EQ(value, 30);
    g_Now = 1270;
    run(kGUIRepaint, 5);
    EXPECT_EQ(value, 30);
    g_Now = 1280;
    run(kGUIRepaint, 5);
    EXPECT_EQ(value, 20);
    // The release clears the held arrow, so a later repaint no longer scrolls.
    run(kGUIMouseUp, 5);
    EXPECT_EQ(GUI::scrollerControlID, 0);

    // Inverted: low 100, high 0 clamps to [0, 90].
    value = 95;
    // The bar covers 10 of the range, so the highest position is 100 - 10 = 90 and 95 is pulled
    // back to it. The pointer is off the bar, so the change comes from clamping alone.
    Pass(kGUIRepaint, [&] {
        value = GUI::DoScrollbar(bar, value, 10, 100, 0, trough, trough, g_Left, g_Right, true);
    }, 7, 0, Vector2f(100, 100));
    EXPECT_EQ(value, 90);
}

TEST_F(IMGUITest, ScrollViewLayoutTakesSixIdentifiers)
{
    // Identifiers are handed out in sequence. The two calls around the view measure how many it
    // uses, which must be the same in each event or the controls after it would change identity.
    int32_t before = 0, after = 0;
    Pass(kGUILayout, [&] {
        before = GUIUtility::GetControlID(0, 2);
        GUI::BeginScrollView(Rect(0, 0, 100, 100), Vector2(0, 0), Rect(0, 0, 50, 50));
        after = GUIUtility::GetControlID(0, 2);
        GUI::EndScrollView();
    }, 7, 0);
    // The view's own identifier and six placeholders.
    EXPECT_EQ(after - before, 8);

    // Content that fits under none-styled bars keeps a clamped position.
    Vector2 position(0, 0);
    // The content is 150 by 50 in a view of 100 by 100. Across, the position may run from 0 to 50,
    // so -5 becomes 0; down, there is nothing to scroll, so 30 becomes 0.
    Pass(kGUIMouseMove, [&] {
        position = GUI::BeginScrollView(Rect(0, 0, 100, 100), Vector2(-5, 30), Rect(0, 0, 150, 50), false, false,
                                        GUIStyle::get_none(), GUIStyle::get_none(), GUIStyle::get_none());
        GUI::EndScrollView();
    }, 7, 0);
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.y, 0);
    // BeginScrollView pushes the view's state and EndScrollView pops it, so an end without a begin
    // finds an empty stack and raises.
    EXPECT_EQ(PassException(kGUIMouseMove, [] { GUI::EndScrollView(); }),
              "System.InvalidOperationException: Stack empty.");
}

// A mouse move edits nothing, yet the text still comes back cut to 3 characters: the limit holds
// for the text passed in, not just for typing.
TEST_F(IMGUITest, TextAreaKeepsItsMaximumLength)
{
    Ref<ManagedString> result;
    Pass(kGUIMouseMove, [&] { result = GUI::TextArea(Rect(0, 0, 100, 40), GUIText("abcdef"), 3, GUIStyle::get_none()); },
         7, 0);
    EXPECT_EQ(GUITextToCpp(result), "abc");
}

TEST_F(IMGUITest, SliderPressesThumbsTroughsAndEmptySliders)
{
    Ref<GUIStyle> trough = ManagedNew<GUIStyle>();
    Ref<GUIStyle> thumb = ManagedNew<GUIStyle>();
    // A thumb 4 wide in a slider 104 wide leaves 100 pixels of travel for the range 0 to 100, so
    // one pixel is one unit in all the checks below.
    static_cast<::GUIStyle*>(thumb->m_Ptr)->m_FixedWidth = 4;
    const Rect slider(0, 0, 104, 20);
    float value = 0;
    // start = end: a press is ignored and takes no hot control.
    Pass(kGUIMouseDown, [&] { value = GUI::Slider(slider, 3, 0, 5, 5, trough, thumb, true, 4242); }, 7, 0,
         Vector2f(50, 10));
    EXPECT_EQ(value, 3);
    // Each part of the test uses its own identifier, so that drag state kept for one slider cannot
    // leak into the next.
    EXPECT_EQ(GetGUIState().GetIDState().hotControl, 0);

    // The thumb of value 50 spans x 50 to 54; a press at 47 is inside the centred 12 pixels and
    // starts a drag without moving the value.
    Pass(kGUIMouseDown, [&] { value = GUI::Slider(slider, 50, 0, 0, 100, trough, thumb, true, 4243); }, 7, 0,
         Vector2f(47, 10));
    EXPECT_EQ(value, 50);
    // The thumb's centre is 52, so the 12 pixels reach from 46 to 58 and take in the press at 47.
    // The drag flag lives in the state object stored under the slider's identifier.
    EXPECT_TRUE(GUIUtility::GetStateObject<SliderState>(4243)->isDragging);
    Pass(kGUIMouseDrag, [&] { value = GUI::Slider(slider, 50, 0, 0, 100, trough, thumb, true, 4243); }, 7, 0,
         Vector2f(57, 10));
    // The pointer moved from 47 to 57, and the drag adds those 10 units to the value held at the
    // press: 50 + 10 = 60.
    EXPECT_EQ(value, 60);
    Pass(kGUIMouseUp, [&] { GUI::Slider(slider, 60, 0, 0, 100, trough, thumb, true, 4243); }, 7, 0, Vector2f(57, 10));
    EXPECT_EQ(GetGUIState().GetIDState().hotControl, 0);

    // A trough press on a plain slider jumps the thumb's centre under the pointer.
    Pass(kGUIMouseDown, [&] { value = GUI::Slider(slider, 0, 0, 0, 100, trough, thumb, true, 4244); }, 7, 0,
         Vector2f(82, 10));
    // Centring a thumb 4 wide on x 82 puts its left edge at 82 - 2 = 80, which is the value at one
    // unit per pixel.
    EXPECT_EQ(value, 80);
    // This press has no matching release, so the hot control is freed by hand.
    GetGUIState().GetIDState().hotControl = 0;
}

// Mouse messages

std::vector<std::string> g_Messages;

// A script component that notes each mouse message it receives as "name:message" in one shared
// list, so a test can compare the order of messages across several objects.
struct MouseListener : MonoBehaviour
{
    void Record(const char* what) { g_Messages.push_back(GUITextToCpp(get_name()) + ":" + what); }
    void OnMouseDown() { Record("down"); }
    void OnMouseUp() { Record("up"); }
    void OnMouseClick() { Record("click"); }
    void OnMouseDrag() { Record("drag"); }
    void OnMouseEnter() { Record("enter"); }
    void OnMouseOver() { Record("over"); }
    void OnMouseExit() { Record("exit"); }
};
// Registers the component when the program's statics are set up, before any test adds it to an
// object. Messages are found by method name, so these strings must match the sender's names in
// IMGUINames.h; a misspelt one would simply not arrive.
ManagedClassRegistration<MouseListener, MonoBehaviour> s_MouseListener(
    "Assembly-CSharp.dll", "", "MouseListener", [](ManagedClassBuilder<MouseListener>& c) {
        c.Method("OnMouseDown", &MouseListener::OnMouseDown)
            .Method("OnMouseUp", &MouseListener::OnMouseUp)
            .Method("OnMouseClick", &MouseListener::OnMouseClick)
            .Method("OnMouseDrag", &MouseListener::OnMouseDrag)
            .Method("OnMouseEnter", &MouseListener::OnMouseEnter)
            .Method("OnMouseOver", &MouseListener::OnMouseOver)
            .Method("OnMouseExit", &MouseListener::OnMouseExit);
    });

// Gives the mouse message code an input manager whose button state the tests write directly.
// SendMouseEvents keeps its hits in statics, so SetUp empties them before each test.
class MouseEventsTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_Input = ::Object::Produce<InputManager>();
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);
        // Creates the static hit arrays that the loop below fills. All three slots of both are
        // reset, since a hit left by an earlier test would refer to destroyed objects and send an
        // unexpected exit or release.
        SendMouseEvents::StaticConstructor();
        for (int32_t i = 0; i < 3; ++i)
            (*SendMouseEvents::m_LastHit)[i] = (*SendMouseEvents::m_MouseDownHit)[i] = SendMouseEvents::HitInfo();
        g_Messages.clear();
    }
    void TearDown() override
    {
        // The slot is emptied before the manager is deleted, so nothing can look up a freed one.
        SetManagerPtrByIndex(kInputManagerSlot, nullptr);
        DeleteObject(m_Input);
        ScriptApiTest::TearDown();
    }
    // The two flags differ: down is true only in the frame of the press, held for as long as the
    // button stays pressed. A press frame is (true, true), a drag frame (false, true) and a
    // release (false, false).
    void Button(bool down, bool held)
    {
        m_Input->keyDownThisFrame[323] = down;
        m_Input->currentKeyState[323] = held;
    }
    InputManager* m_Input = nullptr;
};

// Drives SendEvents directly with made-up hits, one call per frame, so the order of messages is
// checked without any picking.
TEST_F(MouseEventsTest, PressDragOffAndReleaseElsewhereGivesNoClick)
{
    Ref<GameObject> a = ManagedNew<GameObject>(GUIText("A"));
    Ref<GameObject> b = ManagedNew<GameObject>(GUIText("B"));
    Ref<GameObject> eye = ManagedNew<GameObject>(GUIText("Eye"));
    a->AddComponent<MouseListener>();
    b->AddComponent<MouseListener>();
    Ref<Camera> camera = eye->AddComponent<Camera>();
    const SendMouseEvents::HitInfo overA{a, camera}, overB{b, camera};

    // Frame by frame: the press over A gives down, enter and over; holding gives drag and over;
    // moving to B still drags A, then exits A and enters B; the release sends up to A, where the
    // press began. There is no click, as the pointer is no longer over A.
    Button(true, true);
    SendMouseEvents::SendEvents(2, overA);
    Button(false, true);
    SendMouseEvents::SendEvents(2, overA);
    SendMouseEvents::SendEvents(2, overB);
    Button(false, false);
    SendMouseEvents::SendEvents(2, overB);
    EXPECT_EQ(g_Messages, (std::vector<std::string>{"A:down", "A:enter", "A:over", "A:drag", "A:over", "A:drag",
                                                    "A:exit", "B:enter", "B:over", "A:up", "B:over"}));

    g_Messages.clear();
    // B is hovered already, so there is no second enter. Press and release on the same object add
    // the click, and it comes before the up.
    Button(true, true);
    SendMouseEvents::SendEvents(2, overB);
    Button(false, false);
    SendMouseEvents::SendEvents(2, overB);
    EXPECT_EQ(g_Messages, (std::vector<std::string>{"B:down", "B:over", "B:click", "B:up", "B:over"}));

    // Over a GUI element every hovered object gets exit once, and nothing after.
    g_Messages.clear();
    // The first argument of 1 marks the pointer as over the GUI. The first call sends the exit and
    // forgets the hit, so the second has nobody left to tell.
    SendMouseEvents::DoSendMouseEvents(1, 1);
    SendMouseEvents::DoSendMouseEvents(1, 1);
    EXPECT_EQ(g_Messages, (std::vector<std::string>{"B:exit"}));

    for (Ref<GameObject> o : {a, b, eye})
        Object::DestroyImmediate(Ref<Object>(o.Get()));
}

// Hits found through the cameras: the GUI layers of a 200 x 100 window's cameras, seen in the
// camera list's order, with elements each camera's culling mask picks out.
class MouseEventsCameraTest : public MouseEventsTest
{
protected:
    void SetUp() override
    {
        MouseEventsTest::SetUp();
        // The window size goes in before any camera is made, since picking turns a pointer
        // position into a place in a camera's view through it. Elements left by other tests are
        // dropped.
        CameraRegistry::Create();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 200, 100));
        GetGUIElementRegistry().Clear();
    }
    void TearDown() override
    {
        // Objects go in reverse order of creation, and before the registries they are listed in.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyGameObjectHierarchy(**it);
        GetGUIElementRegistry().Clear();
        CameraRegistry::Destroy();
        MouseEventsTest::TearDown();
    }
    ::Camera& NewCamera(const char* name, float depth, uint32_t cullingMask, bool withLayer)
    {
        ::GameObject& go = withLayer ? CreateGameObjectWithComponents(name, "Transform", "Camera", "GUILayer", nullptr)
                                     : CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        // Listed for TearDown to destroy; the vector holds plain pointers and does not free them
        // itself.
        m_Objects.push_back(&go);
        ::Camera& camera = *go.QueryComponent<::Camera>();
        camera.SetDepth(depth);
        camera.SetCullingMask(cullingMask);
        camera.SetEventMask(0); // no collider picks here
        // The camera was listed before it had its depth. Taking it out and adding it again gives
        // it the place in the list that the new depth calls for.
        GetCameraRegistry().RemoveCamera(&camera);
        GetCameraRegistry().AddCamera(&camera);
        return camera;
    }
    // A listening element on a layer, covering an inset of the camera's pixels, at depth z.
    void NewElement(const char* name, int layer, Rectf inset, float z)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", "GUITexture", nullptr);
        m_Objects.push_back(&go);
        go.SetLayer(layer);
        // Position (0, 0) is the window's corner, and z decides which of two overlapping elements
        // is on top. The zero scale below adds no size of its own, so the element covers exactly
        // the pixel inset.
        go.GetTransform().SetPosition(Vector3f(0, 0, z));
        go.GetTransform().SetLocalScale(Vector3f(0, 0, 1));
        go.QueryComponent<::GUITexture>()->SetPixelInset(inset);
        // The listener is a script component, so it is added through the script-side object that
        // stands for the native one.
        Ref<GameObject> script(static_cast<GameObject*>(GetScriptingObject(&go)));
        script->AddComponent<MouseListener>();
    }
    // Plays one frame and returns only that frame's messages. Hits are remembered between calls,
    // so the result also depends on the frames before it: an object already hovered gets no second
    // enter.
    std::vector<std::string> Frame(float x, float y, bool down, bool held, int32_t skipTextureCameras = 1)
    {
        g_Messages.clear();
        // New elements join the registry when a layer next draws, as in a frame.
        GetGUIElementRegistry().ApplyPending();
        m_Input->mousePosition = Vector2f(x, y);
        Button(down, held);
        SendMouseEvents::DoSendMouseEvents(0, skipTextureCameras);
        return g_Messages;
    }
    std::vector<::GameObject*> m_Objects;
};

TEST_F(MouseEventsCameraTest, LaterCamerasDecideTheGUIHit)
{
    ::Camera& first = NewCamera("First", 0, 1u << 8, true);
    ::Camera& second = NewCamera("Second", 1, 1u << 9, true);
    // This camera's mask takes in all layers, but it has no GUI layer to test, so it must neither
    // add a hit nor clear one.
    NewCamera("NoLayer", 2, ~0u, false);
    ::Camera& offscreen = NewCamera("Offscreen", 3, ~0u, true);
    (void)first;
    // The masks split the elements: First sees only layer 8 with "Wide", Second only layer 9 with
    // "Left". Layer 10 with "Hidden" is seen by the two cameras that take all layers, and of those
    // only the offscreen one has a GUI layer.
    NewElement("Wide", 8, Rectf(0, 0, 200, 100), 1);
    NewElement("Left", 9, Rectf(0, 0, 100, 100), 1);
    // What the texture camera sees on top of everything, were it not skipped.
    NewElement("Hidden", 10, Rectf(0, 0, 200, 100), 9);
    Ref<RenderTexture> target = RenderTexture::GetTemporary(256, 256);
    // The render texture makes this a texture camera. As the last in the list its hit would win,
    // so the results show clearly whether it was skipped.
    Ref<Camera>(static_cast<Camera*>(GetScriptingObject(&offscreen)))->set_targetTexture(target);

    // Both layered cameras hit: the later one wins; the camera without a layer keeps it.
    EXPECT_EQ(Frame(50, 50, false, false), (std::vector<std::string>{"Left:enter", "Left:over"}));
    // The later camera's layer misses: its empty hit replaces the earlier camera's.
    EXPECT_EQ(Frame(150, 50, false, false), (std::vector<std::string>{"Left:exit"}));
    // A camera whose rectangle leaves the pointer out is skipped: the earlier hit stands.
    second.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    // Second now covers only x 0 to 100, so at 150 it is passed over, where one frame earlier its
    // empty hit had cleared "Wide".
    EXPECT_EQ(Frame(150, 50, false, false), (std::vector<std::string>{"Wide:enter", "Wide:over"}));
    // Without the skip flag the texture camera takes part and its top element wins.
    EXPECT_EQ(Frame(150, 50, false, false, 0), (std::vector<std::string>{"Wide:exit", "Hidden:enter", "Hidden:over"}));
    // With the flag set again, the hit goes back to "Wide", and the change of object sends the
    // exit and the enter.
    EXPECT_EQ(Frame(150, 50, false, false), (std::vector<std::string>{"Hidden:exit", "Wide:enter", "Wide:over"}));
    // Gives back the texture taken with GetTemporary.
    RenderTexture::ReleaseTemporary(target);
}

TEST_F(MouseEventsCameraTest, PressDragAndReleaseThroughACamera)
{
    // The same sequence as in the test with made-up hits, now found by a real camera over two
    // elements that split the window at x = 100.
    NewCamera("Eye", 0, ~0u, true);
    NewElement("A", 0, Rectf(0, 0, 100, 100), 1);
    NewElement("B", 0, Rectf(100, 0, 100, 100), 1);
    using Messages = std::vector<std::string>;
    // The frame of the press sends no drag; that starts with the next frame in which the button is
    // held.
    EXPECT_EQ(Frame(50, 50, true, true), (Messages{"A:down", "A:enter", "A:over"}));
    EXPECT_EQ(Frame(60, 50, false, true), (Messages{"A:drag", "A:over"}));
    EXPECT_EQ(Frame(150, 50, false, true), (Messages{"A:drag", "A:exit", "B:enter", "B:over"}));
    // Released over B: A gets its release but no click.
    EXPECT_EQ(Frame(150, 50, false, false), (Messages{"A:up", "B:over"}));
    // A press and release over B clicks it, the click before the release.
    EXPECT_EQ(Frame(150, 50, true, true), (Messages{"B:down", "B:over"}));
    // A click needs the release over the object that was pressed. The frame above pressed B, so
    // here it gets the click, then the up.
    EXPECT_EQ(Frame(150, 50, false, false), (Messages{"B:click", "B:up", "B:over"}));
    // Off every element: exit once, then nothing.
    EXPECT_EQ(Frame(250, 50, false, false), (Messages{"B:exit"}));
    // After the exit no object counts as hovered, so a frame that again finds nothing sends
    // nothing.
    EXPECT_EQ(Frame(250, 50, false, false), (Messages{}));
}

// The 2D slot: a later camera that misses clears the earlier camera's hit only when it clears
// its colour (skybox or solid colour); one clearing depth only or nothing lets it stand.
TEST_F(MouseEventsCameraTest, ACameraMissingAColliderClearsTheHitOnlyWhenItClearsItsColour)
{
    // Makes the 2D physics classes available before the settings object and the collider are
    // created by class.
    LinkPhysics2DClasses();
    ASSERT_NE(GetBox2DWorld(), nullptr);
    ::Physics2DSettings* settings = ::Object::Produce<::Physics2DSettings>();
    settings->Reset();
    SetManagerPtrByIndex(kPhysics2DSettingsSlot, settings);
    // Noted before the module is created, so that the test later destroys it only if it was not
    // there at the start.
    const bool ownModule = ::GetIPhysics2D() == nullptr;
    CreatePhysics2DModule();
    {
        ::Camera& seeing = NewCamera("Seeing", 0, 1u << 8, false);
        ::Camera& blind = NewCamera("Blind", 1, 1u << 9, false);
        for (::Camera* c : {&seeing, &blind})
        {
            // NewCamera switches collider picks off; this test needs them on. Both cameras stand
            // at z = -10 and look towards the box at the origin, which lies in the middle of the
            // window.
            c->SetEventMask(~0u);
            c->GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -10));
        }
        ::GameObject& target = CreateGameObjectWithComponents("Box", "Transform", nullptr);
        m_Objects.push_back(&target);
        // Layer 8 is in Seeing's mask and not in Blind's. Blind comes later in the list, so it is
        // the one that may clear the earlier hit.
        target.SetLayer(8);
        ::GameObject::AddComponentByClassID(target, ::BoxCollider2D::kClassID, nullptr);
        Ref<GameObject>(static_cast<GameObject*>(GetScriptingObject(&target)))->AddComponent<MouseListener>();

        using Messages = std::vector<std::string>;
        // Clear flags 3 (depth only) and 4 (nothing) leave the first camera's picture visible, so
        // the box is still hit; 2 (solid colour) and 1 (skybox) paint over it and no message is
        // sent.
        const struct
        {
            int clearFlags;
            Messages expected;
        } cases[] = {{3, {"Box:enter", "Box:over"}}, {4, {"Box:enter", "Box:over"}}, {2, {}}, {1, {}}};
        for (const auto& c : cases)
        {
            blind.SetClearFlags(c.clearFlags);
            EXPECT_EQ(Frame(100, 50, false, false), c.expected) << c.clearFlags;
            // Without this frame the box would still count as hovered, and the next case would get
            // no enter.
            Frame(-1, -1, false, false); // off every camera: the box is left
        }
    }
    // The box has to go while the physics module still exists, which is earlier than TearDown
    // would destroy it. Clearing the list afterwards keeps TearDown from destroying the same
    // objects twice.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyGameObjectHierarchy(**it);
    m_Objects.clear();
    if (ownModule)
        DestroyPhysics2DModule();
    // The settings leave their slot before they are deleted, so no lookup can find a freed object.
    SetManagerPtrByIndex(kPhysics2DSettingsSlot, nullptr);
    DeleteObject(settings);
}

TEST_F(MouseEventsCameraTest, ACameraPicksAMeshColliderOfTheRealSceneForMouseEvents)
{
    LinkPhysicsClasses();
    ASSERT_NE(nullptr, GetPhysicsScene());
    // Both interfaces are noted first, because the test installs its own and has to leave the
    // process as it found it.
    IRaycast* const savedRaycast = ::GetIRaycast();
    ::IPhysics* const savedPhysics = ::GetIPhysics();
    CreatePhysicsModule();
    PhysicsManager::CreateRaycastInterface();
    ::PhysicsManager* manager = ::Object::Produce<::PhysicsManager>();
    manager->Reset();
    SetManagerPtrByIndex(kPhysicsManagerSlot, manager);
    // Woken only after its defaults are set and it sits in its slot, where other code can look it
    // up.
    manager->Awake(0);
    ::Mesh* cube = ::Object::Produce<::Mesh>();
    // The eight corners of a cube from -1 to 1 on each axis. The 36 indices below form 12
    // triangles, two for each of its six faces.
    const Vector3f points[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                                Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1)};
    cube->SetVertices(points, 8);
    const uint16_t indices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                  2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    cube->SetSubMeshCount(1, false);
    cube->SetTrianglesU16(indices, 36, 0, kPrimitiveTriangles);
    {
        ::Camera& eye = NewCamera("Eye", 0, ~0u, false);
        // NewCamera sets the event mask to 0; picking a collider needs the layers back in it.
        eye.SetEventMask(~0u);
        eye.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, -10));
        ::GameObject& target = CreateGameObjectWithComponents("Crate", "Transform", nullptr);
        m_Objects.push_back(&target);
        auto* collider = static_cast<::MeshCollider*>(
            ::GameObject::AddComponentByClassID(target, ::MeshCollider::kClassID, nullptr));
        ASSERT_NE(nullptr, collider);
        collider->SetConvex(true);
        // The collider only refers to the mesh, so the cube has to outlive it: it is deleted
        // below, after the crate is gone.
        collider->SetSharedMesh(cube);
        Ref<GameObject>(static_cast<GameObject*>(GetScriptingObject(&target)))->AddComponent<MouseListener>();
        // Over the crate in the window's middle, then pressed there, then off to the side.
        EXPECT_EQ(Frame(100, 50, false, false), (std::vector<std::string>{"Crate:enter", "Crate:over"}));
        EXPECT_EQ(Frame(100, 50, true, true), (std::vector<std::string>{"Crate:down", "Crate:over"}));
        // The button was pressed over the crate, and is released with the pointer in the corner,
        // off it. The crate gets the up without a click, then the exit.
        EXPECT_EQ(Frame(2, 2, false, false), (std::vector<std::string>{"Crate:up", "Crate:exit"}));
    }
    // As in the 2D test, the crate and its collider are destroyed before the mesh, the manager and
    // the module they depend on, and the list is emptied for TearDown.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyGameObjectHierarchy(**it);
    m_Objects.clear();
    DeleteObject(cube);
    SetManagerPtrByIndex(kPhysicsManagerSlot, nullptr);
    DeleteObject(manager);
    DestroyPhysicsModule();
    // DestroyPhysicsModule has removed the module, so one is created again if there was one before
    // the test. The saved raycast interface goes back last, over whatever was installed in
    // between.
    if (savedPhysics)
        CreatePhysicsModule();
    ::SetIRaycast(savedRaycast);
}

} // namespace
} // namespace VeltoEngine
