// The event system: dispatch along the hierarchy with failing and disabled handlers, nested
// hierarchy dispatch, module switching and processing, selection changes, the raycast order
// across raycasters, the move direction rule, and the touch and mouse modules' event order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Bindings/ScriptedTouches.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Physics/PhysicsStartup.h"
#include "Runtime/Player/Input/InputManager.h"
#include "UI/EventSystem/InputModules.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Tests/UITestSupport.h"

namespace
{
using VeltoEngine::KeyCode;
using VeltoEngine::Vector3;
using namespace VeltoEngine::EventSystems;
using ScriptGameObject = VeltoEngine::GameObject;
typedef System::Collections::Generic::List<RaycastResult> ResultList;
typedef System::Collections::Generic::List<Ref<ScriptGameObject>> ObjectList;

#define kEventTestImage "Assembly-CSharp.dll"

// The shared log that the recorders append to. SetUp empties it, and most checks compare it whole,
// so a missing, extra or reordered event fails a test just as a wrong one does.
std::vector<std::string> g_Events;
// The name comes from the game object, not the component, so two recorders on one object log the
// same prefix. The cast needs a component; nothing here checks that.
std::string NameOf(ManagedObject* component)
{
    return ManagedStringToCpp(static_cast<VeltoEngine::Component*>(component)->get_gameObject()->get_name().Get()).c_str();
}

// Records every event it gets as "<object>:<event>"; a thrower raises from its press handler.
struct EventRecorder : VeltoEngine::MonoBehaviour
{
    // Read by OnPointerDown alone, so a thrower still answers its other events normally.
    bool m_Throws = false;
    bool m_UsesUpdate = false;
    // When set, OnSelect asks for this object while its own selection is still under way.
    Ref<ScriptGameObject> m_SelectOnSelect;
    // When set, a press also sends a scroll up the hierarchy from this object. OnScroll only logs,
    // so the nesting ends after one level even when this is the recorder's own object.
    Ref<ScriptGameObject> m_NestedRoot;

    void Note(const char* what) { g_Events.push_back(NameOf(this) + ":" + what); }
    void OnPointerEnter(Ref<PointerEventData>) { Note("enter"); }
    void OnPointerExit(Ref<PointerEventData>) { Note("exit"); }
    // The note is written before the throw or the nested dispatch. The log therefore shows that a
    // throwing handler was reached, and "down" stands ahead of any "scroll" it causes.
    void OnPointerDown(Ref<PointerEventData> data)
    {
        Note("down");
        if (m_Throws)
            ManagedRaiseFormat("System", "InvalidOperationException", "press failed");
        if (m_NestedRoot)
            ExecuteEvents::ExecuteHierarchy(m_NestedRoot, data, ExecuteEvents::scrollHandler);
    }
    void OnPointerUp(Ref<PointerEventData>) { Note("up"); }
    // The click count becomes part of the event text, so a second quick click logs "Button:click2"
    // and a test can check the count through the log.
    void OnPointerClick(Ref<PointerEventData> data) { Note(("click" + std::to_string(data->clickCount)).c_str()); }
    void OnScroll(Ref<PointerEventData>) { Note("scroll"); }
    void OnSelect(Ref<BaseEventData> data)
    {
        Note("select");
        if (m_SelectOnSelect)
            data->m_EventSystem->SetSelectedGameObject(m_SelectOnSelect, data);
    }
    void OnDeselect(Ref<BaseEventData>) { Note("deselect"); }
    // With m_UsesUpdate set the event is marked as used, which tells the input module to send no
    // navigation events after it in that frame.
    void OnUpdateSelected(Ref<BaseEventData> data)
    {
        Note("update");
        if (m_UsesUpdate)
            data->Use();
    }
    void OnSubmit(Ref<BaseEventData>) { Note("submit"); }
    void OnCancel(Ref<BaseEventData>) { Note("cancel"); }
    void OnMove(Ref<AxisEventData>) { Note("move"); }
};

// A raycaster that hits its listed objects, with the camera and priorities a test gives it.
struct ListRaycaster : BaseRaycaster
{
    // Stays null unless a test sets it, and then only the priorities and hit fields can order this
    // raycaster's results.
    Ref<VeltoEngine::Camera> m_Camera;
    // INT32_MIN stands for having no priority of its own. Two raycasters left at it tie here, and
    // the comparison moves on to the next criterion.
    int32_t m_Sort = INT32_MIN;
    int32_t m_Render = INT32_MIN;
    int32_t m_Layer = 0;
    Ref<ObjectList> m_Hits;

    // Appends to whatever the list already holds and takes the index from its size. Two hits get 0
    // and 1 in an empty list, but 1 and 2 after one earlier hit. Fields not set here stay zero,
    // and a null m_Hits adds nothing.
    void Raycast(Ref<PointerEventData>, Ref<ResultList> results)
    {
        for (int32_t i = 0; m_Hits && i < m_Hits->get_Count(); ++i)
        {
            RaycastResult result{};
            result.m_GameObject = (*m_Hits)[i];
            result.module = this;
            result.sortingLayer = m_Layer;
            result.index = static_cast<float>(results->get_Count());
            results->Add(result);
        }
    }
    Ref<VeltoEngine::Camera> get_eventCamera() { return m_Camera; }
    int32_t get_sortOrderPriority() { return m_Sort; }
    int32_t get_renderOrderPriority() { return m_Render; }
};

// A module that counts its calls and wants to activate when told.
struct CountingModule : BaseInputModule
{
    bool m_Wants = false;
    bool m_Supported = true;
    int32_t m_Processed = 0;
    int32_t m_Activated = 0;
    int32_t m_Deactivated = 0;

    // None of these overrides calls its base version, so the counters show just what the event
    // system asked of the module. Tests flip m_Supported and m_Wants between updates to steer the
    // choice.
    bool IsModuleSupported() { return m_Supported; }
    bool ShouldActivateModule() { return m_Wants; }
    void Process() { ++m_Processed; }
    void ActivateModule() { ++m_Activated; }
    void DeactivateModule() { ++m_Deactivated; }
};

// Declares the handler interfaces and binds the method behind each of them. A handler added to
// EventRecorder needs both entries, so keep the two lists in step.
ManagedClassRegistration<EventRecorder, VeltoEngine::MonoBehaviour> s_Recorder(
    kEventTestImage, "", "EventRecorder", [](ManagedClassBuilder<EventRecorder>& c) {
        c.Implements<IPointerEnterHandler>()
            .Implements<IPointerExitHandler>()
            .Implements<IPointerDownHandler>()
            .Implements<IPointerUpHandler>()
            .Implements<IPointerClickHandler>()
            .Implements<IScrollHandler>()
            .Implements<ISelectHandler>()
            .Implements<IDeselectHandler>()
            .Implements<IUpdateSelectedHandler>()
            .Implements<ISubmitHandler>()
            .Implements<ICancelHandler>()
            .Implements<IMoveHandler>()
            .Method("OnPointerEnter", &EventRecorder::OnPointerEnter)
            .Method("OnPointerExit", &EventRecorder::OnPointerExit)
            .Method("OnPointerDown", &EventRecorder::OnPointerDown)
            .Method("OnPointerUp", &EventRecorder::OnPointerUp)
            .Method("OnPointerClick", &EventRecorder::OnPointerClick)
            .Method("OnScroll", &EventRecorder::OnScroll)
            .Method("OnSelect", &EventRecorder::OnSelect)
            .Method("OnDeselect", &EventRecorder::OnDeselect)
            .Method("OnUpdateSelected", &EventRecorder::OnUpdateSelected)
            .Method("OnSubmit", &EventRecorder::OnSubmit)
            .Method("OnCancel", &EventRecorder::OnCancel)
            .Method("OnMove", &EventRecorder::OnMove);
    });
// Binds the overrides by the names of the base's members, property getters included, so that calls
// made through BaseRaycaster reach the values a test has set.
ManagedClassRegistration<ListRaycaster, BaseRaycaster> s_ListRaycaster(
    kEventTestImage, "", "ListRaycaster", [](ManagedClassBuilder<ListRaycaster>& c) {
        c.Method("Raycast", &ListRaycaster::Raycast)
            .Method("get_eventCamera", &ListRaycaster::get_eventCamera)
            .Method("get_sortOrderPriority", &ListRaycaster::get_sortOrderPriority)
            .Method("get_renderOrderPriority", &ListRaycaster::get_renderOrderPriority);
    });
ManagedClassRegistration<CountingModule, BaseInputModule> s_CountingModule(
    kEventTestImage, "", "CountingModule", [](ManagedClassBuilder<CountingModule>& c) {
        c.Method("IsModuleSupported", &CountingModule::IsModuleSupported)
            .Method("ShouldActivateModule", &CountingModule::ShouldActivateModule)
            .Method("Process", &CountingModule::Process)
            .Method("ActivateModule", &CountingModule::ActivateModule)
            .Method("DeactivateModule", &CountingModule::DeactivateModule);
    });

// A reference, not a copy: assigning to it changes the very list that ScriptedTouches() hands out.
std::vector<BindingTouch>& g_Touches = ScriptedTouches();
constexpr int kCameraClassID = 20;

// The 3D physics module's slot: answers every cast with its object at distance 4.
struct FakeRaycast : IRaycast
{
    ::GameObject* answer = nullptr;
    // Keeps the layer mask of the latest cast, so a test can check how the raycaster combined its
    // own mask with the camera's.
    int lastMask = 0;
    // Puts the game object itself into the collider field, and GetHitGameObject casts it back to
    // the same type. The two must change together. Ray and range are ignored, so any cast hits as
    // long as an answer is set.
    bool Raycast(const Ray&, float, int layerMask, ::RaycastHit& hit) override
    {
        lastMask = layerMask;
        hit.collider = answer;
        hit.distance = 4;
        return answer != nullptr;
    }
    ::GameObject* GetHitGameObject(const ::RaycastHit& hit) override { return static_cast<::GameObject*>(hit.collider); }
};

// Replaces the process-wide state the event system reads: input manager, binding services, camera
// registry, current event system and raycaster list. TearDown undoes this, so the tests don't
// depend on their order.
class EventSystemTest : public UITesting::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_Events.clear();
        g_Touches.clear();
        m_Input = ::Object::Produce<InputManager>();
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);
        // The services are copied before any of them is replaced. Taken later, the copy would hold
        // the scripted versions, and TearDown would leave those in place for other tests.
        m_SavedServices = GetBindingServices();
        BindingServices& services = GetBindingServices();
        InstallScriptedTouches(services);
        services.isMousePresent = [] { return true; };
        services.getScreenWidth = [] { return 1136; };
        services.getScreenHeight = [] { return 640; };
        // No system from an earlier test may remain current, because tests expect the one they
        // make to become it.
        EventSystem::s_Current = nullptr;
        CameraRegistry::Create();
        // The window has the same size as the screen services report, so pointer positions and
        // camera rays agree. The middle is then (568, 320), which the mesh collider test relies
        // on.
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 1136, 640));
    }
    // The base goes first, while the registry, services and input manager are still there for
    // anything its cleanup reaches. The input manager is deleted last, after its slot is emptied,
    // so the slot never holds a deleted object.
    void TearDown() override
    {
        UITest::TearDown();
        CameraRegistry::Destroy();
        // The fake physics module is a local variable of its test, so its address must not stay in
        // the slot for later tests.
        SetIRaycast(nullptr);
        EventSystem::s_Current = nullptr;
        RaycasterManager::GetRaycasters()->Clear();
        GetBindingServices() = m_SavedServices;
        SetManagerPtrByIndex(kInputManagerSlot, nullptr);
        DeleteObject(m_Input);
    }
    // Creates the native object first and returns its script wrapper. The instance ID goes into
    // the fixture's m_Objects list. Without a parent the object is the root of its own hierarchy.
    Ref<ScriptGameObject> Make(const char* name, Ref<ScriptGameObject> parent = nullptr)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        Ref<ScriptGameObject> object = static_cast<ScriptGameObject*>(GetScriptingObject(&go));
        if (parent)
            object->get_transform()->SetParent(parent->get_transform());
        return object;
    }
    // Adds a new recorder on each call. Calling it twice for one object gives that object two
    // handlers for the same event, which the dispatch tests depend on.
    Ref<EventRecorder> Recorder(Ref<ScriptGameObject> object) { return object->AddComponent<EventRecorder>(); }
    Ref<EventSystem> MakeEventSystem() { return Make("EventSystem")->AddComponent<EventSystem>(); }
    // Adds the camera through its native class ID and returns the script component. A failure is
    // reported with the engine's error text and gives null, since gtest's ASSERT macros can't be
    // used in a function that returns a value.
    Ref<VeltoEngine::Camera> MakeCamera(const char* name, float depth)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        std::string error;
        ::Camera* camera = static_cast<::Camera*>(::GameObject::AddComponentByClassID(go, kCameraClassID, &error));
        EXPECT_NE(nullptr, camera) << error;
        if (!camera)
            return nullptr;
        camera->SetDepth(depth);
        return static_cast<ScriptGameObject*>(GetScriptingObject(&go))->GetComponent<VeltoEngine::Camera>();
    }
    // The raycaster is enabled as soon as it is added, so it joins the manager's list before it
    // has hits. It owns a separate hit list, which a test may edit between updates to move what
    // lies under the pointer.
    Ref<ListRaycaster> MakeRaycaster(const char* name, std::vector<Ref<ScriptGameObject>> hits)
    {
        Ref<ListRaycaster> raycaster = Make(name)->AddComponent<ListRaycaster>();
        raycaster->m_Hits = ManagedNew<ObjectList>();
        for (Ref<ScriptGameObject>& hit : hits)
            raycaster->m_Hits->Add(hit);
        return raycaster;
    }
    // Reduces the results to object names in list order. Each result must have a game object, as a
    // null one would be dereferenced here.
    static std::vector<std::string> Names(Ref<ResultList> results)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < results->get_Count(); ++i)
            names.push_back(ManagedStringToCpp((*results)[i].m_GameObject->get_name().Get()).c_str());
        return names;
    }
    // Replaces the whole list, so there is one touch at a time, and it stays until the next call.
    // The tests pass phase 0 for a press and 3 for the end of a touch.
    void Touch(int finger, int phase, float x, float y)
    {
        BindingTouch touch;
        touch.fingerId = finger;
        touch.phase = phase;
        touch.position = Vector2f(x, y);
        g_Touches = {touch};
    }
    // The new input frame starts before the key changes, so the press or release belongs to the
    // frame that the next Update reads. One call followed by one Update makes one mouse
    // transition.
    void SetMouseButton(bool down)
    {
        m_Input->NewInputFrame();
        m_Input->SetKeyState(int32_t(KeyCode::Mouse0), down);
    }

    // Owned by the fixture: produced in SetUp and deleted in TearDown. The manager slot only
    // points to it.
    InputManager* m_Input = nullptr;
    BindingServices m_SavedServices;
};

TEST_F(EventSystemTest, HierarchyDispatchStopsAtTheFirstHandlerAndSurvivesFailures)
{
    Ref<ScriptGameObject> root = Make("Root");
    Ref<ScriptGameObject> button = Make("Button", root);
    Ref<ScriptGameObject> label = Make("Label", button);
    Recorder(root);
    Ref<EventRecorder> thrower = Recorder(button);
    thrower->m_Throws = true;
    // The button now has a thrower and a plain recorder, and a disabled one follows. That order
    // matters: the plain one comes after the thrower, so its event proves that the failure didn't
    // end the loop.
    Recorder(button);
    Ref<EventRecorder> disabled = Recorder(button);
    disabled->set_enabled(false);
    Ref<EventSystem> system = MakeEventSystem();
    Ref<PointerEventData> data = ManagedNew<PointerEventData>(system);

    TestConsoleCapture console;
    // The label has no handler, so the walk climbs one step and returns the button, the object
    // that handled the event and not the one where the dispatch began.
    EXPECT_EQ(button.Get(), ExecuteEvents::ExecuteHierarchy(label, data, ExecuteEvents::pointerDownHandler).Get());
    // The thrower is logged, the next handler on the object still runs, the disabled one does not,
    // and the parent is never reached.
    EXPECT_EQ((std::vector<std::string>{"Button:down", "Button:down"}), g_Events);
    EXPECT_TRUE(console.Contains("press failed"));
    // A failing handler doesn't change the answer: Execute reports that the object had an active
    // handler, not that every handler succeeded.
    EXPECT_TRUE(ExecuteEvents::Execute(button, data, ExecuteEvents::pointerDownHandler));

    g_Events.clear();
    // Execute looks at the given object alone. The label has no recorder, so the result is false
    // although its parent could handle the press.
    EXPECT_FALSE(ExecuteEvents::Execute(label, data, ExecuteEvents::pointerDownHandler));
    button->SetActive(false);
    // The button's recorders are still there, but its inactive state keeps them from being called.
    // A null target likewise gives false and no error.
    EXPECT_FALSE(ExecuteEvents::Execute(button, data, ExecuteEvents::pointerUpHandler));
    EXPECT_FALSE(ExecuteEvents::Execute(Ref<ScriptGameObject>(), data, ExecuteEvents::pointerUpHandler));
    EXPECT_TRUE(g_Events.empty());
}

TEST_F(EventSystemTest, ARecordOfTheWrongKindIsALoggedArgumentError)
{
    Ref<ScriptGameObject> target = Make("Target");
    Recorder(target);
    Ref<EventSystem> system = MakeEventSystem();
    TestConsoleCapture console;
    // The result is true because a click handler exists. It needs a PointerEventData, so the plain
    // record is refused before the handler's body runs: nothing reaches g_Events and the error
    // goes to the console.
    EXPECT_TRUE(ExecuteEvents::Execute(target, ManagedNew<BaseEventData>(system), ExecuteEvents::pointerClickHandler));
    EXPECT_TRUE(g_Events.empty());
    EXPECT_TRUE(console.Contains("ArgumentException"));
}

TEST_F(EventSystemTest, AHierarchyDispatchInsideAnotherKeepsTheOuterWalk)
{
    // The outer walk from the leaf must go on to the top after its first object's handler
    // dispatched up another hierarchy.
    Ref<ScriptGameObject> top = Make("Top");
    Ref<ScriptGameObject> leaf = Make("Leaf", top);
    Ref<ScriptGameObject> other = Make("Other");
    Ref<ScriptGameObject> otherChild = Make("OtherChild", other);
    Ref<EventRecorder> topRecorder = Recorder(top);
    topRecorder->m_NestedRoot = otherChild;
    Recorder(other);
    Ref<EventSystem> system = MakeEventSystem();
    Ref<PointerEventData> data = ManagedNew<PointerEventData>(system);
    // The leaf has no recorder, so the outer walk handles the press at Top. The nested walk ends
    // at Other, and returning Top shows that it didn't overwrite the outer walk's state.
    EXPECT_EQ(top.Get(), ExecuteEvents::ExecuteHierarchy(leaf, data, ExecuteEvents::pointerDownHandler).Get());
    EXPECT_EQ((std::vector<std::string>{"Top:down", "Other:scroll"}), g_Events);
}

TEST_F(EventSystemTest, AnObjectWithManyHandlersGetsEveryOneOnceAroundANestedDispatch)
{
    // Ten handlers, one disabled and one throwing; the first dispatches on the same object again
    // before the outer call goes on to the rest.
    Ref<ScriptGameObject> many = Make("Many");
    std::vector<Ref<EventRecorder>> recorders;
    for (int i = 0; i < 10; ++i)
        recorders.push_back(Recorder(many));
    // The nested dispatch targets the same object but sends a scroll, so it can't set itself off
    // again.
    recorders[0]->m_NestedRoot = many;
    recorders[3]->set_enabled(false);
    recorders[6]->m_Throws = true;
    Ref<EventSystem> system = MakeEventSystem();
    Ref<PointerEventData> data = ManagedNew<PointerEventData>(system);

    TestConsoleCapture console;
    EXPECT_TRUE(ExecuteEvents::Execute(many, data, ExecuteEvents::pointerDownHandler));
    // One press from the first recorder, then its nested scroll reaches 10 - 1 disabled = 9
    // recorders, as the thrower fails on presses only. The outer press then goes on to the other
    // nine less the disabled one, 8 in all, including the thrower, which logs before it raises.
    std::vector<std::string> expected{"Many:down"};
    expected.insert(expected.end(), 9, "Many:scroll");
    expected.insert(expected.end(), 8, "Many:down");
    EXPECT_EQ(expected, g_Events);
    EXPECT_TRUE(console.Contains("press failed"));
}

TEST_F(EventSystemTest, TheFrameThatSwitchesModulesProcessesNothing)
{
    Ref<EventSystem> system = MakeEventSystem();
    Ref<ScriptGameObject> host = system->get_gameObject();
    Ref<CountingModule> first = host->AddComponent<CountingModule>();
    Ref<CountingModule> second = host->AddComponent<CountingModule>();
    // Adding the component was enough to make the system current, and both modules joined its list
    // without an explicit call. The updates below depend on both.
    ASSERT_EQ(system.Get(), EventSystem::get_current().Get());
    ASSERT_EQ(2, system->m_SystemInputModules->get_Count());

    // Nobody wants to run: the first supported module is taken, without processing.
    system->Update();
    EXPECT_EQ(first.Get(), system->get_currentInputModule().Get());
    EXPECT_EQ(0, first->m_Processed);
    system->Update();
    EXPECT_EQ(1, first->m_Processed);

    second->m_Wants = true;
    // The switch uses up this update: the first module is deactivated, and the second becomes
    // current but is not processed until the next one.
    system->Update();
    EXPECT_EQ(second.Get(), system->get_currentInputModule().Get());
    EXPECT_EQ(1, first->m_Deactivated);
    EXPECT_EQ(0, second->m_Processed);
    // A current module doesn't have to keep asking. With no other module wanting to run, the
    // second stays and is processed by the next update.
    second->m_Wants = false;
    system->Update();
    EXPECT_EQ(1, second->m_Processed);

    // Disabling the system deactivates its current module and gives up its place as the current
    // system. With no module left, the pointer query answers false.
    system->set_enabled(false);
    EXPECT_EQ(1, second->m_Deactivated);
    EXPECT_EQ(nullptr, EventSystem::get_current().Get());
    EXPECT_FALSE(system->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, UnsupportedModulesAreNeverActivated)
{
    Ref<EventSystem> system = MakeEventSystem();
    Ref<CountingModule> module = system->get_gameObject()->AddComponent<CountingModule>();
    module->m_Supported = false;
    module->m_Wants = true;
    // Two updates are needed, because a switch takes one and processing starts in the next. A
    // single update couldn't show that Process is never called.
    system->Update();
    system->Update();
    EXPECT_EQ(nullptr, system->get_currentInputModule().Get());
    // The counters only grow from zero, so a sum of zero means that both are zero.
    EXPECT_EQ(0, module->m_Activated + module->m_Processed);
}

TEST_F(EventSystemTest, SelectionChangesSendDeselectThenSelectAndRefuseNesting)
{
    Ref<EventSystem> system = MakeEventSystem();
    Ref<ScriptGameObject> a = Make("A");
    Ref<ScriptGameObject> b = Make("B");
    Ref<ScriptGameObject> c = Make("C");
    Recorder(a);
    Ref<EventRecorder> bRecorder = Recorder(b);
    Recorder(c);

    system->SetSelectedGameObject(a);
    // Selecting the object that is already selected sends nothing, so the log holds one select and
    // no deselect.
    system->SetSelectedGameObject(a);
    EXPECT_EQ((std::vector<std::string>{"A:select"}), g_Events);

    bRecorder->m_SelectOnSelect = c;
    TestConsoleCapture console;
    // While B handles its select event it asks for C. That request is refused and logged, C gets
    // no event, and B stays selected. The log still begins with A:select from the earlier step.
    system->SetSelectedGameObject(b);
    EXPECT_EQ((std::vector<std::string>{"A:select", "A:deselect", "B:select"}), g_Events);
    EXPECT_EQ(b.Get(), system->get_currentSelectedGameObject().Get());
    EXPECT_TRUE(console.Contains("Attempting to select C"));
    // The guard against nested selection must be lifted afterwards, or the change to null below
    // would be refused as well.
    EXPECT_FALSE(system->get_alreadySelecting());

    system->SetSelectedGameObject(nullptr);
    EXPECT_EQ("B:deselect", g_Events.back());
    EXPECT_EQ(nullptr, system->get_currentSelectedGameObject().Get());
    // Null is expected here even though B was selected a moment ago, so don't count on this
    // property to find the previous selection.
    EXPECT_EQ(nullptr, system->get_lastSelectedGameObject().Get());
    // Both calls must return the same record: it is cached and shared, not created for each use.
    EXPECT_EQ(system->get_baseEventDataCache().Get(), system->get_baseEventDataCache().Get());
}

TEST_F(EventSystemTest, RaycastsSortByPrioritiesThenHitFields)
{
    Ref<EventSystem> system = MakeEventSystem();
    Ref<ScriptGameObject> near1 = Make("Near1");
    Ref<ScriptGameObject> near2 = Make("Near2");
    Ref<ScriptGameObject> far1 = Make("Far1");
    Ref<ScriptGameObject> loose = Make("Loose");
    // Back is made before Front, so the order of creation would put Far1 first. Near1 leading the
    // first result therefore comes from Front's sort priority, 1 against INT32_MIN.
    Ref<ListRaycaster> back = MakeRaycaster("Back", {far1});
    back->m_Layer = 10;
    Ref<ListRaycaster> front = MakeRaycaster("Front", {near1, near2});
    front->m_Sort = 1;
    Ref<ListRaycaster> inactive = MakeRaycaster("Inactive", {loose});
    inactive->set_enabled(false);
    // Disabling the third raycaster took it off the list, which is why "Loose" appears in none of
    // the results.
    EXPECT_EQ(2, RaycasterManager::GetRaycasters()->get_Count());

    Ref<ResultList> results = ManagedNew<ResultList>();
    Ref<PointerEventData> data = ManagedNew<PointerEventData>(system);
    system->RaycastAll(data, results);
    // The greater sort priority first whatever the sorting layers; within a raycaster by index.
    EXPECT_EQ((std::vector<std::string>{"Near1", "Near2", "Far1"}), Names(results));
    front->m_Sort = INT32_MIN;
    back->m_Render = 5;
    // The same list is passed again and three names are expected, not six, so RaycastAll has to
    // empty it first. Back now leads by render priority, 5 against INT32_MIN.
    system->RaycastAll(data, results);
    EXPECT_EQ((std::vector<std::string>{"Far1", "Near1", "Near2"}), Names(results));
    // Without priorities of their own the hits' own fields decide: the greater sorting layer.
    back->m_Render = INT32_MIN;
    system->RaycastAll(data, results);
    EXPECT_EQ((std::vector<std::string>{"Far1", "Near1", "Near2"}), Names(results));

    // One raycaster: sorting layer, order and depth greatest first, then distance and index.
    RaycastResult a{};
    // Both results name the same raycaster, so camera and priorities tie and only the hit fields
    // are compared. A negative value puts a first, a positive one b.
    a.module = front;
    RaycastResult b = a;
    // Depth 3 beats depth 0, so b comes first. Each field is set back to zero before the next one
    // is tried, so that a single difference decides.
    b.depth = 3;
    EXPECT_GT(EventSystem::RaycastComparer(a, b), 0);
    b.depth = 0;
    b.distance = 2;
    EXPECT_LT(EventSystem::RaycastComparer(a, b), 0);
    b.distance = 0;
    b.index = 1;
    EXPECT_LT(EventSystem::RaycastComparer(a, b), 0);
    // The fields are ranked, not added up: a's sorting layer of 1 wins before b's sorting order of
    // 7 is looked at.
    a.sortingLayer = 1;
    b.sortingOrder = 7;
    EXPECT_LT(EventSystem::RaycastComparer(a, b), 0);
}

TEST_F(EventSystemTest, CameraDepthOrdersRaycastersBeforeEverythingElse)
{
    Ref<EventSystem> system = MakeEventSystem();
    Ref<ScriptGameObject> near1 = Make("Near1");
    Ref<ScriptGameObject> far1 = Make("Far1");
    Ref<ListRaycaster> back = MakeRaycaster("Back", {far1});
    back->m_Camera = MakeCamera("BackCamera", 0);
    // A layer of 10 and a sort priority of 9 would both put Back first. Front still wins, because
    // its camera's depth of 1 is greater than 0 and is compared before them.
    back->m_Layer = 10;
    back->m_Sort = 9;
    Ref<ListRaycaster> front = MakeRaycaster("Front", {near1});
    front->m_Camera = MakeCamera("FrontCamera", 1);
    Ref<ResultList> results = ManagedNew<ResultList>();
    system->RaycastAll(ManagedNew<PointerEventData>(system), results);
    EXPECT_EQ((std::vector<std::string>{"Near1", "Far1"}), Names(results));
}

TEST_F(EventSystemTest, ThePhysicsRaycasterAsksTheModuleSlotThroughItsCamera)
{
    Ref<VeltoEngine::Camera> camera = MakeCamera("Eye", 0);
    Ref<PhysicsRaycaster> raycaster = camera->get_gameObject()->AddComponent<PhysicsRaycaster>();
    raycaster->set_eventMask(0x0F);
    Ref<ResultList> results = ManagedNew<ResultList>();
    // A result already in the list shows that Raycast appends and doesn't clear. The hit added
    // later must get index 1, the size of the list at that moment.
    results->Add(RaycastResult{});
    Ref<PointerEventData> data = ManagedNew<PointerEventData>(Ref<EventSystem>());
    raycaster->Raycast(data, results);
    EXPECT_EQ(1, results->get_Count()) << "no module, no hits";

    FakeRaycast physics;
    Ref<ScriptGameObject> ball = Make("Ball");
    // m_CachedPtr is the native object behind the script wrapper. The raycaster has to map the
    // native hit back to the same wrapper for the comparison below to hold.
    physics.answer = static_cast<::GameObject*>(ball->m_CachedPtr);
    SetIRaycast(&physics);
    raycaster->Raycast(data, results);
    ASSERT_EQ(2, results->get_Count());
    EXPECT_EQ(ball.Get(), (*results)[1].m_GameObject.Get());
    EXPECT_EQ(4.0f, (*results)[1].distance);
    EXPECT_EQ(1.0f, (*results)[1].index);
    // The cast must use only layers allowed by both the camera's culling mask and the event mask
    // of 0x0F.
    EXPECT_EQ(camera->get_cullingMask() & 0x0F, physics.lastMask);
    EXPECT_EQ(raycaster.Get(), (*results)[1].module.Get());

    // Without any camera: nothing, and the fallback depth and mask.
    Ref<PhysicsRaycaster> blind = Make("Blind")->AddComponent<PhysicsRaycaster>();
    EXPECT_EQ(16777215, blind->get_depth());
    // A mask of -1 has all its bits set, so without a camera no layer is filtered out.
    EXPECT_EQ(-1, blind->get_finalEventMask());
}

TEST_F(EventSystemTest, ThePhysicsRaycasterFindsAMeshColliderOfTheRealScene)
{
    LinkPhysicsClasses();
    ASSERT_NE(nullptr, GetPhysicsScene());
    // The raycast slot and the physics module may already be in use by other tests. The slot's
    // value is saved, and the module is destroyed at the end only if this test created it.
    IRaycast* const savedRaycast = GetIRaycast();
    const bool ownModule = GetIPhysics() == nullptr;
    CreatePhysicsModule();
    PhysicsManager::CreateRaycastInterface();
    ::PhysicsManager* manager = ::Object::Produce<::PhysicsManager>();
    manager->Reset();
    SetManagerPtrByIndex(kPhysicsManagerSlot, manager);
    manager->Awake(0);
    ::Mesh* cube = ::Object::Produce<::Mesh>();
    // A cube with sides of 2 around the origin. The first four corners form the face at z = -1,
    // the one nearest to the camera.
    const Vector3f points[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                                Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1)};
    cube->SetVertices(points, 8);
    // Twelve triangles, two for each of the six faces, as indices into the corners above.
    const uint16_t indices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                  2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    cube->SetSubMeshCount(1, false);
    cube->SetTrianglesU16(indices, 36, 0, kPrimitiveTriangles);
    {
        // This block ends the script references before the mesh and the physics manager are
        // deleted below.
        Ref<VeltoEngine::Camera> camera = MakeCamera("Eye", 0);
        camera->get_transform()->set_position(VeltoEngine::Vector3(0, 0, -10));
        Ref<PhysicsRaycaster> raycaster = camera->get_gameObject()->AddComponent<PhysicsRaycaster>();
        Ref<ScriptGameObject> crate = Make("Crate");
        ::GameObject& native = *static_cast<::GameObject*>(crate->m_CachedPtr);
        native.GetTransform().SetPosition(Vector3f(0, 0, 0));
        auto* collider = static_cast<::MeshCollider*>(
            ::GameObject::AddComponentByClassID(native, ::MeshCollider::kClassID, nullptr));
        ASSERT_NE(nullptr, collider);
        collider->SetConvex(true);
        collider->SetSharedMesh(cube);

        // The pointer in the screen's middle meets the crate's near face, 9 in front of the camera.
        Ref<ResultList> results = ManagedNew<ResultList>();
        Ref<PointerEventData> data = ManagedNew<PointerEventData>(Ref<EventSystem>());
        data->position = VeltoEngine::Vector2(568, 320);
        raycaster->Raycast(data, results);
        ASSERT_EQ(1, results->get_Count());
        EXPECT_EQ(crate.Get(), (*results)[0].m_GameObject.Get());
        // From the camera at z = -10 to the face at z = -1 is 9. The tolerance accepts 8.35 to
        // 9.05, so both 8.7 and the full 9 pass.
        EXPECT_NEAR(9.0f - 0.3f, (*results)[0].distance, 0.35f);
        // The normal points out of the near face and back towards the camera, along negative z.
        EXPECT_NEAR(-1.0f, (*results)[0].worldNormal.z, 1e-3f);
        // At the screen's corner the ray passes it.
        data->position = VeltoEngine::Vector2(4, 4);
        // The list isn't cleared, so a count that stays at 1 means the second cast added nothing.
        raycaster->Raycast(data, results);
        EXPECT_EQ(1, results->get_Count());
        // The collider lives on after this block, so it must let go of the mesh before the mesh is
        // deleted.
        collider->SetSharedMesh(PPtr<::Mesh>());
    }
    DeleteObject(cube);
    SetManagerPtrByIndex(kPhysicsManagerSlot, nullptr);
    DeleteObject(manager);
    if (ownModule)
        DestroyPhysicsModule();
    SetIRaycast(savedRaycast);
}

TEST_F(EventSystemTest, RaycasterListHoldsEachEnabledRaycasterOnce)
{
    Ref<ListRaycaster> raycaster = MakeRaycaster("Once", {});
    // Enabling again adds the raycaster once more, and the explicit call then finds it already
    // listed. Without the duplicate check, each of its hits would be reported twice.
    raycaster->set_enabled(false);
    raycaster->set_enabled(true);
    RaycasterManager::AddRaycaster(raycaster);
    EXPECT_EQ(1, RaycasterManager::GetRaycasters()->get_Count());
}

TEST_F(EventSystemTest, MoveDirectionFollowsTheLargerAxisAndTheDeadZone)
{
    struct Case
    {
        float x, y, deadZone;
        MoveDirection expected;
    };
    // The dead zone applies to the vector's length: (0.5, 0.5) is about 0.71 long and passes 0.6,
    // while (0.3, 0.4) is 0.5 long and gives None. Equal axes count as vertical, hence Up. With a
    // zero dead zone even (0, 0) isn't None, and a y that isn't positive gives Down.
    const Case cases[] = {{0.5f, 0.5f, 0.6f, MoveDirection::Up},    {0.3f, 0.4f, 0.6f, MoveDirection::None},
                          {-1, 0.2f, 0.6f, MoveDirection::Left},    {0, 0, 0, MoveDirection::Down},
                          {0.9f, -0.1f, 0.6f, MoveDirection::Right}, {0.1f, -0.9f, 0.6f, MoveDirection::Down}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, BaseInputModule::DetermineMoveDirection(c.x, c.y, c.deadZone)) << c.x << ", " << c.y;
    // Without the third argument a vector of length 0.5 still gives None, so the default dead zone
    // must be above 0.5.
    EXPECT_EQ(MoveDirection::None, BaseInputModule::DetermineMoveDirection(0.3f, 0.4f));
    Ref<ResultList> empty = ManagedNew<ResultList>();
    const RaycastResult first = BaseInputModule::FindFirstRaycast(empty);
    EXPECT_EQ(nullptr, first.m_GameObject.Get());
    EXPECT_EQ(0.0f, first.worldNormal.y);
    RaycastResult cleared{};
    cleared.Clear();
    // A cleared result is not the same as a zero one: Clear sets the normal to point up, while the
    // result for an empty list keeps a normal of zero. Don't compare one with the other to test
    // for emptiness.
    EXPECT_EQ(1.0f, cleared.worldNormal.y);
}

TEST_F(EventSystemTest, EnterAndExitFollowTheHierarchy)
{
    Ref<EventSystem> system = MakeEventSystem();
    Ref<BaseInputModule> module = system->get_gameObject()->AddComponent<CountingModule>();
    Ref<ScriptGameObject> parent = Make("P");
    Ref<ScriptGameObject> a = Make("A", parent);
    Ref<ScriptGameObject> b = Make("B", a);
    Ref<ScriptGameObject> c = Make("C", parent);
    for (auto& object : {parent, a, b, c})
        Recorder(object);
    Ref<PointerEventData> data = ManagedNew<PointerEventData>(system);
    module->HandlePointerExitAndEnter(data, a);
    // B lies below A, so moving there leaves nothing: A and P stay hovered and only B is entered.
    module->HandlePointerExitAndEnter(data, b);
    EXPECT_EQ((std::vector<std::string>{"A:enter", "P:enter", "B:enter"}), g_Events);
    g_Events.clear();
    // P is the common parent of B and C and gets no event. The exits climb from B to A before C is
    // entered.
    module->HandlePointerExitAndEnter(data, c);
    EXPECT_EQ((std::vector<std::string>{"B:exit", "A:exit", "C:enter"}), g_Events);
    g_Events.clear();
    // Leaving for nothing exits the hovered objects in the order they were entered, P before C,
    // and not from the child upwards as in the move above. The list must end up empty.
    module->HandlePointerExitAndEnter(data, nullptr);
    EXPECT_EQ((std::vector<std::string>{"P:exit", "C:exit"}), g_Events);
    EXPECT_EQ(0, data->hovered->get_Count());
}

TEST_F(EventSystemTest, ATapOnAHandlerSendsEnterDownUpClickExitInOneFrame)
{
    Ref<EventSystem> system = MakeEventSystem();
    Ref<TouchInputModule> touch = system->get_gameObject()->AddComponent<TouchInputModule>();
    Ref<ScriptGameObject> button = Make("Button");
    Ref<ScriptGameObject> label = Make("Label", button);
    Recorder(button);
    // The hit is the label, which has no recorder, so the events below reach the button only by
    // climbing to the parent.
    MakeRaycaster("Screen", {label});

    system->Update();  // picks the touch module
    EXPECT_EQ(touch.Get(), system->get_currentInputModule().Get());
    Touch(3, 0, 100, 100);
    system->Update();
    // The finger ID serves as the pointer ID. Without an argument the question is about another
    // pointer, which this touch never moved, so the answer is false.
    EXPECT_TRUE(system->IsPointerOverGameObject(3));
    EXPECT_FALSE(system->IsPointerOverGameObject());
    Touch(3, 3, 100, 100);
    system->Update();
    EXPECT_EQ((std::vector<std::string>{"Button:enter", "Button:down", "Button:up", "Button:click1", "Button:exit"}),
              g_Events);
    // Once the touch has ended its pointer record is gone, so the finger no longer counts as over
    // an object.
    EXPECT_FALSE(system->IsPointerOverGameObject(3));

    // A touch seen first already ended is pressed and released in the same frame; the next
    // touch starts a new record, so the count never climbs.
    g_Events.clear();
    Touch(3, 3, 100, 100);
    system->Update();
    EXPECT_EQ((std::vector<std::string>{"Button:enter", "Button:down", "Button:up", "Button:click1", "Button:exit"}),
              g_Events);
}

TEST_F(EventSystemTest, ReleasingOverAnotherObjectSendsUpButNoClick)
{
    Ref<EventSystem> system = MakeEventSystem();
    system->get_gameObject()->AddComponent<TouchInputModule>();
    Ref<ScriptGameObject> button = Make("Button");
    Ref<ScriptGameObject> other = Make("Other");
    Recorder(button);
    Ref<ListRaycaster> raycaster = MakeRaycaster("Screen", {button});
    system->Update();
    Touch(0, 0, 10, 10);
    system->Update();
    (*raycaster->m_Hits)[0] = other;
    // The raycaster now hits Other. The up event still goes to the button that took the press, but
    // the click needs press and release on the same handler and is left out. The exit follows
    // because the touch has ended.
    Touch(0, 3, 50, 10);
    system->Update();
    EXPECT_EQ((std::vector<std::string>{"Button:enter", "Button:down", "Button:up", "Button:exit"}), g_Events);
}

TEST_F(EventSystemTest, MousePressesCountClicksWithinAThirdOfASecond)
{
    Ref<EventSystem> system = MakeEventSystem();
    Ref<StandaloneInputModule> mouse = system->get_gameObject()->AddComponent<StandaloneInputModule>();
    // Turned on so that the module can be chosen whatever platform the test reports.
    mouse->set_allowActivationOnMobileDevice(true);
    Ref<ScriptGameObject> button = Make("Button");
    Recorder(button);
    MakeRaycaster("Screen", {button});
    system->Update();
    ASSERT_EQ(mouse.Get(), system->get_currentInputModule().Get());

    // Exactly representable times: 0.25 s apart counts on, 0.3125 s apart starts again.
    const double pressTimes[] = {1.0, 1.25, 1.5625};
    for (double time : pressTimes)
    {
        // The time is set before the press, and the release happens at the same time, so the gap
        // between two presses is exactly the difference of the listed values.
        m_Time->unscaledTime = time;
        SetMouseButton(true);
        system->Update();
        SetMouseButton(false);
        system->Update();
    }
    std::vector<std::string> clicks;
    // Enter, down and up events are logged as well; only the clicks matter here.
    for (const std::string& event : g_Events)
        if (event.find("click") != std::string::npos)
            clicks.push_back(event);
    EXPECT_EQ((std::vector<std::string>{"Button:click1", "Button:click2", "Button:click1"}), clicks);
}

TEST_F(EventSystemTest, NavigationSendsUpdateSelectedFirstAndHonoursItsUse)
{
    Ref<EventSystem> system = MakeEventSystem();
    system->get_gameObject()->AddComponent<StandaloneInputModule>()->set_allowActivationOnMobileDevice(true);
    Ref<ScriptGameObject> selected = Make("Selected");
    Ref<EventRecorder> recorder = Recorder(selected);
    // This first update only picks the module. Without it, the update under test would be spent on
    // the switch and send nothing.
    system->Update();
    system->SetSelectedGameObject(selected);
    // Drops the select event just logged, so the checks below see only what the updates send.
    g_Events.clear();
    system->set_sendNavigationEvents(false);
    // The update event is sent even with navigation turned off, because the setting covers only
    // move, submit and cancel.
    system->Update();
    EXPECT_EQ((std::vector<std::string>{"Selected:update"}), g_Events);
    recorder->m_UsesUpdate = true;
    system->set_sendNavigationEvents(true);
    g_Events.clear();
    // Navigation is on again, but the handler uses the update event, so nothing may follow it in
    // this frame.
    system->Update();
    EXPECT_EQ((std::vector<std::string>{"Selected:update"}), g_Events);
}
}
