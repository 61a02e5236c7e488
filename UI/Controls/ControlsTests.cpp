// The selectable controls: state colours and their fades, the left-button rule, navigation
// search, button clicks and submits, and toggle groups' callback order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/CanvasScaler.h"
#include "UI/Tests/UITestSupport.h"

void RegisterBindings_UI();

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using EventSystems::PointerEventData;
using ScriptGameObject = VeltoEngine::GameObject;

#define kControlsTestImage "Assembly-CSharp.dll"

// Runs its call during static initialisation, so the listed classes and bindings are linked in
// before a test needs them.
const bool g_Linked = (KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasRenderer,
                                                &RegisterClass_RectTransform, &RegisterBindings_UI}),
                       true);

// Adds nothing to Graphic; it gives the controls something to tint.
struct PlainGraphic : Graphic {};
ManagedClassRegistration<PlainGraphic, Graphic> s_PlainGraphic(kControlsTestImage, "", "PlainGraphic", nullptr);

// One log shared by all listeners, so a test can check the order of calls across several controls.
// SetUp empties it.
std::vector<std::string> g_Calls;
// A registered managed class, because the delegates bind to its methods by name.
struct Listener : ManagedObject
{
    Ref<ManagedString> m_Name;
    // When set, Clicked disables this button from inside the button's own click event.
    Ref<Button> m_DisableOnClick;
    void Clicked()
    {
        // Logged before the button is disabled, so the call is counted whatever the disabling
        // does.
        g_Calls.push_back("click");
        if (m_DisableOnClick)
            m_DisableOnClick->set_enabled(false);
    }
    // Writes entries such as "first:off", which name both the toggle and its new state.
    void Changed(bool on) { g_Calls.push_back(std::string(ManagedStringToCpp(m_Name.Get()).c_str()) + (on ? ":on" : ":off")); }
};
ManagedClassRegistration<Listener> s_Listener(kControlsTestImage, "", "ControlsListener", [](ManagedClassBuilder<Listener>& c) {
    c.Method("Clicked", &Listener::Clicked).Method("Changed", &Listener::Changed);
});

// Sums the differences of all four channels, so the limit of 1e-4 covers the whole colour rather
// than each channel.
bool Near(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a) < 1e-4f; }

class ControlsTest : public UITesting::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_Calls.clear();
        // A fixed step makes fades repeatable: Frames(3) covers 0.15 of unscaled time.
        SetUnscaledDeltaTime(0.05f);
        m_Canvas = MakeUIObject("Canvas", "Canvas");
        // Kept in a member because Pointer builds its events with it and some tests read the
        // selection from it.
        m_System = MakeUIObject("EventSystem")->AddComponent<EventSystems::EventSystem>();
    }
    // The current event system and the list of selectables are static and outlive a test. Without
    // these resets, navigation in a later test could find controls left by an earlier one.
    void TearDown() override
    {
        EventSystems::EventSystem::s_Current = nullptr;
        UITest::TearDown();
        Selectable::get_allSelectables()->Clear();
    }
    // Builds an object under the canvas with a renderer, a graphic and the control, in that order.
    // The control exists before it gets its target graphic, which matters to tests that look at
    // the first tint.
    template<typename T>
    Ref<T> MakeControl(const char* name, Ref<PlainGraphic>* graphicOut = nullptr)
    {
        Ref<ScriptGameObject> object = MakeUIObject(name, "CanvasRenderer");
        object->get_transform()->SetParent(m_Canvas->get_transform());
        Ref<PlainGraphic> graphic = object->AddComponent<PlainGraphic>();
        if (graphicOut)
            *graphicOut = graphic;
        Ref<T> control = object->AddComponent<T>();
        control->set_targetGraphic(graphic);
        return control;
    }
    // Makes a fresh event on each call, so one step's event state does not leak into the next.
    Ref<PointerEventData> Pointer(PointerEventData::InputButton button = PointerEventData::InputButton::Left)
    {
        Ref<PointerEventData> data = ManagedNew<PointerEventData>(m_System);
        data->button = button;
        return data;
    }
    // Reads the renderer's colour, which is where the state tint shows up, rather than the
    // graphic's own colour.
    static Color Tint(Ref<Graphic> graphic) { return graphic->get_canvasRenderer()->GetColor(); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Listeners hear only changes made after this call, so a test can set up its starting state
    // first and keep it out of the log.
    Ref<Listener> ListenTo(Ref<Toggle> toggle, const char* name)
    {
        Ref<Listener> listener = ManagedNew<Listener>();
        listener->m_Name = ManagedStringNew(name);
        toggle->onValueChanged->AddListener(UITesting::Callback(listener.Get(), "Changed", ManagedClassOf<Events::VeltoAction1>()));
        return listener;
    }

    Ref<ScriptGameObject> m_Canvas;
    Ref<EventSystems::EventSystem> m_System;
};

TEST_F(ControlsTest, DisablingInteractionFadesToTheDisabledColour)
{
    Ref<PlainGraphic> graphic;
    Ref<Selectable> selectable = MakeControl<Selectable>("Selectable", &graphic);
    // The control was added before it had a graphic. Switching it off and on repeats the enable
    // step with the graphic in place, so the normal tint is applied.
    selectable->set_enabled(false);
    selectable->set_enabled(true);
    Frames(1);
    EXPECT_TRUE(Near(Color(1, 1, 1, 1), Tint(graphic)));

    selectable->set_interactable(false);
    // About 0.784 in each colour channel with an alpha of 0.502.
    const Color disabled(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f);
    // The tint must not jump straight to the disabled colour; three frames later the fade has to
    // be complete.
    EXPECT_FALSE(Near(disabled, Tint(graphic)));
    Frames(3);
    EXPECT_TRUE(Near(disabled, Tint(graphic)));
    // Repeating the same value changes nothing. The selection state stays Normal because it
    // follows pointer and selection, not whether the control is interactable.
    selectable->set_interactable(false);
    EXPECT_EQ(Selectable::SelectionState::Normal, selectable->get_currentSelectionState());
}

TEST_F(ControlsTest, OnlyTheLeftButtonPressesAndSelects)
{
    Ref<Selectable> selectable = MakeControl<Selectable>("Selectable");
    // A right press must leave both the press flag and the event system's selection untouched.
    selectable->OnPointerDown(Pointer(PointerEventData::InputButton::Right));
    EXPECT_FALSE(selectable->get_isPointerDown());
    EXPECT_EQ(nullptr, m_System->get_currentSelectedGameObject().Get());

    // The pointer enters before it presses, as it would in real use; a left press then also
    // selects the object.
    selectable->OnPointerEnter(Pointer());
    selectable->OnPointerDown(Pointer());
    EXPECT_EQ(Selectable::SelectionState::Pressed, selectable->get_currentSelectionState());
    EXPECT_EQ(selectable->get_gameObject().Get(), m_System->get_currentSelectedGameObject().Get());
    // Dragged out with the button held: still highlighted while it holds the press.
    Ref<PointerEventData> pressed = Pointer();
    // Marks this object as the one being pressed, which is what the exit handler has to take into
    // account.
    pressed->set_pointerPress(selectable->get_gameObject());
    selectable->OnPointerExit(pressed);
    EXPECT_EQ(Selectable::SelectionState::Highlighted, selectable->get_currentSelectionState());
}

// The centre keeps its starting position, two controls lie to its right at 100 and 300, and one
// lies 100 above. Each later step removes a candidate or changes the mode and searches again.
TEST_F(ControlsTest, NavigationSearchesTheRegistryByDirection)
{
    Ref<Selectable> centre = MakeControl<Selectable>("Centre");
    Ref<Selectable> right = MakeControl<Selectable>("Right");
    Ref<Selectable> farRight = MakeControl<Selectable>("FarRight");
    Ref<Selectable> above = MakeControl<Selectable>("Above");
    right->get_transform()->set_localPosition(Vector3(100, 0, 0));
    farRight->get_transform()->set_localPosition(Vector3(300, 0, 0));
    above->get_transform()->set_localPosition(Vector3(0, 100, 0));
    // Both right-hand controls lie in the same direction, so the nearer one wins. Nothing lies to
    // the left, so that search returns null.
    EXPECT_EQ(right.Get(), centre->FindSelectableOnRight().Get());
    EXPECT_EQ(above.Get(), centre->FindSelectableOnUp().Get());
    EXPECT_EQ(nullptr, centre->FindSelectableOnLeft().Get());

    // A control that is not interactable is passed over, which leaves the one at 300.
    right->set_interactable(false);
    EXPECT_EQ(farRight.Get(), centre->FindSelectableOnRight().Get());
    // Navigation is held here as a local value, so the edit counts only once it is passed to
    // set_navigation. A candidate in mode None is passed over too, so no target remains.
    Navigation none = farRight->get_navigation();
    none.m_Mode = Navigation::Mode::None;
    farRight->set_navigation(none);
    EXPECT_EQ(nullptr, centre->FindSelectableOnRight().Get());

    // With vertical navigation the centre does not search sideways at all.
    Navigation vertical = centre->get_navigation();
    vertical.m_Mode = Navigation::Mode::Vertical;
    centre->set_navigation(vertical);
    EXPECT_EQ(nullptr, centre->FindSelectableOnRight().Get());
    Navigation explicitLinks = centre->get_navigation();
    explicitLinks.m_Mode = Navigation::Mode::Explicit;
    // Explicit mode follows the stored link and ignores geometry: up leads to the control on the
    // right, although another lies directly above and the linked one is not interactable.
    explicitLinks.m_SelectOnUp = right;
    centre->set_navigation(explicitLinks);
    EXPECT_EQ(right.Get(), centre->FindSelectableOnUp().Get());
    // No link was stored for left, and Explicit mode does not fall back to a search.
    EXPECT_EQ(nullptr, centre->FindSelectableOnLeft().Get());
}

TEST_F(ControlsTest, ButtonsInvokeOnLeftClicksAndSubmitsWhileInteractable)
{
    Ref<Button> button = MakeControl<Button>("Button");
    Ref<Listener> listener = ManagedNew<Listener>();
    // The handler is looked up by name and by its parameter count of 0.
    button->get_onClick()->AddListener(ManagedDelegateCreate(ManagedClassOf<Events::VeltoAction>(), listener.Get(),
                                                             ManagedClassFindMethod(listener->m_Class, "Clicked", 0)));
    button->OnPointerClick(Pointer());
    button->OnPointerClick(Pointer(PointerEventData::InputButton::Right));
    // Two clicks but one call: the right click is ignored.
    EXPECT_EQ(1u, g_Calls.size());
    // Submitting runs the same onClick event as a left click.
    button->OnSubmit(Pointer());
    EXPECT_EQ(2u, g_Calls.size());
    // Turning interaction off blocks clicks and submits alike, so the count stays at 2.
    button->set_interactable(false);
    button->OnPointerClick(Pointer());
    button->OnSubmit(Pointer());
    EXPECT_EQ(2u, g_Calls.size());

    // A listener that disables the button: it runs, and nothing follows it.
    button->set_interactable(true);
    listener->m_DisableOnClick = button;
    // Capturing starts before the submit, so errors logged during the callback or in the frames
    // after it are both seen.
    TestConsoleCapture console;
    button->OnSubmit(Pointer());
    EXPECT_EQ(3u, g_Calls.size());
    // These frames give any work left over from the submit time to run on the disabled button; it
    // must log nothing.
    Frames(4);
    EXPECT_TRUE(console.Empty()) << console.Text();
}

TEST_F(ControlsTest, ToggleGroupsTurnTheOthersOffFirst)
{
    Ref<ScriptGameObject> groupObject = MakeUIObject("Group");
    Ref<ToggleGroup> group = groupObject->AddComponent<ToggleGroup>();
    Ref<Toggle> first = MakeControl<Toggle>("First");
    Ref<Toggle> second = MakeControl<Toggle>("Second");
    Ref<Toggle> third = MakeControl<Toggle>("Third");
    // Turned on before it joins the group and before it has a listener, so the log starts empty.
    first->set_isOn(true);
    for (auto& toggle : {first, second, third})
        toggle->set_group(group);
    ListenTo(first, "first");
    ListenTo(second, "second");
    ListenTo(third, "third");

    second->OnPointerClick(Pointer());
    // The old toggle reports off before the new one reports on, so a listener hearing "on" can
    // count on the others being off already.
    EXPECT_EQ((std::vector<std::string>{"first:off", "second:on"}), g_Calls);
    g_Calls.clear();
    // Clicking the toggle that is already on cannot turn it off while switching off is disallowed.
    // It stays on, yet its event still fires.
    second->OnPointerClick(Pointer());
    EXPECT_EQ((std::vector<std::string>{"second:on"}), g_Calls);
    EXPECT_TRUE(second->get_isOn());
    g_Calls.clear();
    // Assigning the value it already holds raises no event, unlike the click above.
    second->set_isOn(true);
    EXPECT_TRUE(g_Calls.empty());

    // Turns off even the last toggle although switching off is disallowed, and leaves that flag as
    // it was.
    group->SetAllTogglesOff();
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_FALSE(group->get_allowSwitchOff());

    // With switching off allowed, the click turns the only active toggle off and the group ends
    // with none on.
    group->set_allowSwitchOff(true);
    third->set_isOn(true);
    third->OnPointerClick(Pointer());
    EXPECT_FALSE(group->AnyTogglesOn());

    // A disabled toggle leaves the list; an unregistered toggle is an argument error.
    third->set_enabled(false);
    // Three toggles joined and one was disabled, which leaves two.
    EXPECT_EQ(2, group->m_Toggles->get_Count());
    TestConsoleCapture console;
    EXPECT_NE("", ScriptApiTesting::ScriptExceptionOf([&] { group->NotifyToggleOn(third); }));
}

// Both toggles start on, which is allowed while they sit in different groups. Joining while on
// counts as being turned on in the new group, so the newcomer stays in and the resident goes off.
TEST_F(ControlsTest, MovingAnOnToggleToAnotherGroupTurnsThatGroupsTogglesOff)
{
    Ref<ToggleGroup> a = MakeUIObject("A")->AddComponent<ToggleGroup>();
    Ref<ToggleGroup> b = MakeUIObject("B")->AddComponent<ToggleGroup>();
    Ref<Toggle> moving = MakeControl<Toggle>("Moving");
    Ref<Toggle> resident = MakeControl<Toggle>("Resident");
    moving->set_group(a);
    moving->set_isOn(true);
    resident->set_group(b);
    resident->set_isOn(true);
    moving->set_group(b);
    // Changing group must also remove the toggle from the old group's list, not just add it to the
    // new one.
    EXPECT_FALSE(a->m_Toggles->Contains(moving));
    EXPECT_TRUE(b->m_Toggles->Contains(moving));
    EXPECT_FALSE(resident->get_isOn());
}
}

namespace
{
// The casts plant numbers that no enumerator has, as bad stored data would.
TEST_F(ControlsTest, StoredModesOutOfRangeLoadAsTheDefaultsWithAWarning)
{
    Ref<Toggle> toggle = MakeControl<Toggle>("Stored");
    toggle->m_Transition = Selectable::Transition(9);
    toggle->m_Navigation.m_Mode = Navigation::Mode(-3);
    toggle->toggleTransition = Toggle::ToggleTransition(5);
    TestConsoleCapture console;
    // Called directly to run the check again on the planted values.
    toggle->Awake();
    EXPECT_EQ(Selectable::Transition::ColorTint, toggle->get_transition());
    EXPECT_EQ(Navigation::Mode::Automatic, toggle->get_navigation().m_Mode);
    EXPECT_EQ(Toggle::ToggleTransition::Fade, toggle->toggleTransition);
    EXPECT_TRUE(console.Contains("m_Transition holds 9"));
    // One warning for each of the three bad fields.
    EXPECT_EQ(3, console.CountContaining("is used"));

    Ref<CanvasScaler> scaler = m_Canvas->AddComponent<CanvasScaler>();
    // The scaler checks its modes in OnEnable, so it is switched off while the bad values are
    // planted and then on again.
    scaler->set_enabled(false);
    scaler->m_UiScaleMode = CanvasScaler::ScaleMode(4);
    // The pair covers both ends of the range: 4 is above the highest mode and -1 is below the
    // lowest.
    scaler->m_ScreenMatchMode = CanvasScaler::ScreenMatchMode(-1);
    scaler->set_enabled(true);
    EXPECT_EQ(CanvasScaler::ScaleMode::ConstantPixelSize, scaler->get_uiScaleMode());
    EXPECT_EQ(CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, scaler->get_screenMatchMode());
    EXPECT_TRUE(console.Contains("m_UiScaleMode holds 4"));
}
}

namespace
{
TEST_F(ControlsTest, NullTriggersAndAMissingEventSystemAreLoggedScriptErrors)
{
    Ref<Selectable> selectable = MakeControl<Selectable>("Fragile");
    // Without triggers the pointer-enter handler hits a null reference.
    selectable->m_AnimationTriggers = nullptr;
    TestConsoleCapture console;
    // Execute still returns true: the handler was found and called, and its exception goes to the
    // console instead of reaching the caller.
    EXPECT_TRUE(EventSystems::ExecuteEvents::Execute(selectable->get_gameObject(), Pointer(),
                                                     EventSystems::ExecuteEvents::pointerEnterHandler));
    EXPECT_TRUE(console.Contains("NullReferenceException"));

    Ref<Selectable> other = MakeControl<Selectable>("Lonely");
    m_System->set_enabled(false);
    // An assert, not an expect, because the rest of the test means nothing while an event system
    // is still current.
    ASSERT_EQ(nullptr, EventSystems::EventSystem::get_current().Get());
    // The first half has already logged this exception, so the second half checks for exactly one
    // more.
    const int before = console.CountContaining("NullReferenceException");
    EXPECT_TRUE(EventSystems::ExecuteEvents::Execute(other->get_gameObject(), Pointer(),
                                                     EventSystems::ExecuteEvents::pointerDownHandler));
    EXPECT_EQ(before + 1, console.CountContaining("NullReferenceException"));
}
}
