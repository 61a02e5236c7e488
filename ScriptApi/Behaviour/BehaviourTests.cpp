/*
 * Runs the script-side Behaviour, MonoBehaviour and ScriptableObject calls against native objects,
 * together with the attribute and coroutine helpers. Small script classes are registered in a test
 * image, and their methods append words to a shared step list that the tests compare. Time comes
 * from a frame counter: the fixture installs it as the delayed-call clock, and each call of Frame
 * moves it on by one and runs the delayed calls. The fixture clears the list and resets the
 * counter before each test, so expected steps start from nothing. Failure cases are checked
 * through captured console text or the raised script exception.
 */
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace ScriptApiTesting;
using VeltoEngine::AttributeHelperEngine;
using VeltoEngine::DisallowMultipleComponent;
using VeltoEngine::ExecuteInEditMode;
using VeltoEngine::RequireComponent;
using VeltoEngine::ScriptableObject;
using VeltoEngine::SetupCoroutine;
using ScriptGameObject = VeltoEngine::GameObject;

namespace
{
#define kBehaviourTestImage "Assembly-CSharp.dll"

// Filled by the test routines in the order they run; the fixture empties it before each test.
std::vector<std::string> g_Steps;
int g_Frame = 1;
// One frame lasts one unit of time, as the time and the frame count both come from g_Frame.
double FrameTime() { return g_Frame; }
int FrameCount() { return g_Frame; }
// The same function serves all three time sources, so they can't drift apart. The object has
// static storage because the fixture hands out its address.
const DelayedCallClock kFrameClock = {&FrameTime, &FrameTime, &FrameTime, &FrameCount};

struct TestRoutines : VeltoEngine::MonoBehaviour
{
    // The coroutine that WaitForShared yields on. It has to be set before that routine runs, and
    // the test that sets it clears it again.
    static inline Ref<VeltoEngine::Coroutine> s_Shared;
    // Two steps with one yield between them: the first word is recorded while the routine is being
    // started, the second only if a later frame resumes it. That makes a stopped routine visible
    // by the missing second word.
    ManagedCoroutine Twice()
    {
        g_Steps.push_back("twice:1");
        co_yield nullptr;
        g_Steps.push_back("twice:2");
    }
    ManagedCoroutine Once()
    {
        g_Steps.push_back("once");
        // There is no yield in this body, so the co_return is what makes the function a coroutine
        // in C++.
        co_return;
    }
    ManagedCoroutine WaitForShared()
    {
        // Yielding another coroutine suspends this one until that one has ended.
        co_yield s_Shared.Get();
        g_Steps.push_back("waited");
    }
    void Tick() { g_Steps.push_back("tick"); }
    // Static, so that it serves InvokeStatic and can't be reached by an instance call.
    static Ref<ManagedString> Echo(Ref<ManagedString> text) { return text; }
    // Returns something other than its input, so a test can tell that the argument went in and the
    // result came out.
    int32_t Add(int32_t value) { return value + 1; }
};

struct TestAsset : VeltoEngine::ScriptableObject
{
    // Counts over all instances and is not reset by the fixture; a test that reads it sets it to
    // zero first.
    static inline int s_Awakes = 0;
    void Awake() { ++s_Awakes; }
};

// RequireComponent shapes: one attribute on a direct child, and attributes over two levels.
struct TestNeedsOne : VeltoEngine::MonoBehaviour {};
// Requires the light; its subclass adds its own requirements on top.
struct TestNeedsBase : VeltoEngine::MonoBehaviour {};
// Requires the helper and Transform itself and gets the light through its base, which shows the
// order in which levels are gathered.
struct TestNeedsMore : TestNeedsBase {};
struct TestSingleBase : VeltoEngine::MonoBehaviour {};
// Carries DisallowMultipleComponent just as its base does, so the lookup has two candidates and
// the test can tell which one it prefers.
struct TestSingleLeaf : TestSingleBase {};

// Looks the class up by name in the engine image, so no C++ type for it is needed here.
Ref<System::Type> EngineType(const char* name)
{
    return static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassFromName(ManagedGetEngineImage(), "VeltoEngine", name)));
}
// Stands for the engine's light, which has no script class in this program: the name finds the
// native class.
struct StandInLight : VeltoEngine::Behaviour {};
ManagedClassRegistration<StandInLight, VeltoEngine::Behaviour> s_StandInLight(kBehaviourTestImage, "StandIn", "Light", nullptr);
struct TestHelper : VeltoEngine::MonoBehaviour {};
ManagedClassRegistration<TestHelper, VeltoEngine::MonoBehaviour> s_Helper(kBehaviourTestImage, "", "TestHelper", nullptr);

// Builds a RequireComponent instance for one or two types. A type left out stays null in the
// attribute and can show up as a null entry in the gathered array.
ManagedObject* Require(System::Type* a, System::Type* b = nullptr) { return ManagedNew<RequireComponent>(a, b).Get(); }

ManagedClassRegistration<TestRoutines, VeltoEngine::MonoBehaviour> s_Routines(
    kBehaviourTestImage, "", "TestRoutines", [](ManagedClassBuilder<TestRoutines>& c) {
        c.Method("Twice", &TestRoutines::Twice)
            .Method("Once", &TestRoutines::Once)
            .Method("WaitForShared", &TestRoutines::WaitForShared)
            .Method("Tick", &TestRoutines::Tick)
            .Method("Echo", &TestRoutines::Echo)
            .Method("Add", &TestRoutines::Add);
    });
// Registered in the namespace Game, unlike the other scripts, so tests can tell the full name
// Game.TestAsset from the short name TestAsset.
ManagedClassRegistration<TestAsset, VeltoEngine::ScriptableObject> s_Asset(
    kBehaviourTestImage, "Game", "TestAsset", [](ManagedClassBuilder<TestAsset>& c) { c.Method("Awake", &TestAsset::Awake); });
ManagedClassRegistration<TestNeedsOne, VeltoEngine::MonoBehaviour> s_NeedsOne(
    kBehaviourTestImage, "", "TestNeedsOne",
    [](ManagedClassBuilder<TestNeedsOne>& c) { c.Attribute(ManagedClassOf<RequireComponent>(), Require(VeltoEngine::TypeOf<StandInLight>())); });
ManagedClassRegistration<TestNeedsBase, VeltoEngine::MonoBehaviour> s_NeedsBase(
    kBehaviourTestImage, "", "TestNeedsBase",
    [](ManagedClassBuilder<TestNeedsBase>& c) { c.Attribute(ManagedClassOf<RequireComponent>(), Require(VeltoEngine::TypeOf<StandInLight>())); });
ManagedClassRegistration<TestNeedsMore, TestNeedsBase> s_NeedsMore(
    kBehaviourTestImage, "", "TestNeedsMore", [](ManagedClassBuilder<TestNeedsMore>& c) {
        // Two attributes on one class: the requirement with two types, and ExecuteInEditMode,
        // which its base lacks.
        c.Attribute(ManagedClassOf<RequireComponent>(), Require(VeltoEngine::TypeOf<TestHelper>(), EngineType("Transform").Get())).Attribute<ExecuteInEditMode>();
    });
ManagedClassRegistration<TestSingleBase, VeltoEngine::MonoBehaviour> s_SingleBase(
    kBehaviourTestImage, "", "TestSingleBase",
    [](ManagedClassBuilder<TestSingleBase>& c) { c.Attribute<DisallowMultipleComponent>(); });
ManagedClassRegistration<TestSingleLeaf, TestSingleBase> s_SingleLeaf(
    kBehaviourTestImage, "", "TestSingleLeaf",
    [](ManagedClassBuilder<TestSingleLeaf>& c) { c.Attribute<DisallowMultipleComponent>(); });

// Gives the type as a Ref<System::Type>, the form that CreateInstance and the attribute helper
// take.
template<typename T>
Ref<System::Type> TypeOfT()
{
    return VeltoEngine::TypeOf<T>();
}

// Turns a type array into comparable text. A null array and an empty one both give an empty list,
// so tests that expect a null array check the pointer instead.
std::vector<std::string> TypeNames(Ref<System::Array<Ref<System::Type>>> types)
{
    std::vector<std::string> names;
    // The array is tested in the loop condition before its length is read, and null elements are
    // kept as the word "null" so that positions stay comparable.
    for (int32_t i = 0; types && i < types->get_Length(); ++i)
        names.push_back((*types)[i] ? ManagedClassGetFullName((*types)[i]->m_NativeClass).c_str() : "null");
    return names;
}

class ScriptBehaviourTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        g_Steps.clear();
        g_Frame = 1;
        // Installed after the counter is back at 1, so the clock never shows a value left by an
        // earlier test.
        SetDelayedCallClock(&kFrameClock);
    }
    void TearDown() override
    {
        // The base fixture tears down first, while the frame clock is still in place; the clock is
        // taken away only afterwards.
        ScriptApiTest::TearDown();
        SetDelayedCallClock(nullptr);
    }
    void Frame()
    {
        // The counter moves before the queue runs, so calls waiting for the next frame find that
        // it has come.
        ++g_Frame;
        RunDelayedCalls();
    }
    Ref<TestRoutines> MakeRoutines(const char* name)
    {
        ::GameObject& object = MakeGameObject(name);
        // The leading :: in this method means the native object; AddComponent exists on its script
        // wrapper, which is fetched here.
        Ref<ScriptGameObject> wrapper = static_cast<ScriptGameObject*>(GetScriptingObject(&object));
        return wrapper->AddComponent<TestRoutines>();
    }
};

TEST_F(ScriptBehaviourTest, RegistersTheCallsOfBehavioursCoroutinesAndScriptableObjects)
{
    // Names are given without signatures, so overloads count once. Debug's log call is not listed,
    // as it belongs to another class.
    ExpectInternalCallsOfClass("Behaviour", {"get_enabled", "set_enabled", "get_isActiveAndEnabled"});
    ExpectInternalCallsOfClass("MonoBehaviour", {"Invoke", "CancelInvoke", "StartCoroutine_Auto", "StartCoroutine",
                                                 "StopCoroutine", "StopCoroutineViaEnumerator_Auto", "StopCoroutine_Auto",
                                                 "StopAllCoroutines"});
    ExpectInternalCallsOfClass("Coroutine", {"ReleaseCoroutine"});
    ExpectInternalCallsOfClass("ScriptableObject", {"Internal_CreateScriptableObject", "CreateInstance", "CreateInstanceFromType"});
}

TEST_F(ScriptBehaviourTest, EnabledFollowsTheFlagAndTheManagers)
{
    Ref<TestRoutines> routines = MakeRoutines("Enabled");
    EXPECT_TRUE(routines->get_enabled());
    EXPECT_TRUE(routines->get_isActiveAndEnabled());
    // The flag alone is enough to turn both answers to false.
    routines->set_enabled(false);
    EXPECT_FALSE(routines->get_enabled());
    EXPECT_FALSE(routines->get_isActiveAndEnabled());
    routines->set_enabled(true);
    // With the flag back on and the object inactive, the two properties part: enabled is still
    // true, but active-and-enabled is false.
    routines->get_gameObject()->SetActive(false);
    EXPECT_TRUE(routines->get_enabled());
    EXPECT_FALSE(routines->get_isActiveAndEnabled());
}

TEST_F(ScriptBehaviourTest, CoroutinesStartStepAndStop)
{
    Ref<TestRoutines> routines = MakeRoutines("Runner");
    // Starting runs the first step at once, so "twice:1" is recorded before StartCoroutine
    // returns, and the routine is left waiting at its yield.
    Ref<VeltoEngine::Coroutine> running = routines->StartCoroutine(routines->Twice().Get());
    EXPECT_NE(running.Get(), nullptr);
    // Ending in the first step gives null, by enumerator and by name.
    EXPECT_EQ(routines->StartCoroutine(routines->Once().Get()).Get(), nullptr);
    // The explicit Ref selects the overload by name; a string is a ManagedObject too, which the
    // enumerator overload takes.
    EXPECT_EQ(routines->StartCoroutine(Ref<ManagedString>(ManagedStringNew("Once"))).Get(), nullptr);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"twice:1", "once", "once"}));
    routines->StopCoroutine(running);
    Frame();
    // Still the three words from before: had the stop failed, this frame would have added
    // "twice:2".
    EXPECT_EQ(g_Steps.size(), 3u);

    routines->StartCoroutine(Ref<ManagedString>(ManagedStringNew("Twice")));
    routines->StopCoroutine(Ref<ManagedString>(ManagedStringNew("Twice")));
    Frame();
    // The start by name added a fourth word, "twice:1". It is still the last one after a frame, so
    // the stop by name reached a routine that was started by name.
    EXPECT_EQ(g_Steps.back(), "twice:1");

    const char kNull[] = "System.NullReferenceException: (null)";
    // Each null is wrapped in a typed Ref to choose the overload; a bare nullptr would fit several
    // of them.
    EXPECT_EQ(ScriptExceptionOf([&] { routines->StopCoroutine(Ref<ManagedObject>()); }), kNull);
    EXPECT_EQ(ScriptExceptionOf([&] { routines->StopCoroutine(Ref<VeltoEngine::Coroutine>()); }), kNull);
    EXPECT_EQ(ScriptExceptionOf([&] { routines->StartCoroutine(Ref<ManagedObject>()); }), kNull);
    EXPECT_EQ(ScriptExceptionOf([&] { routines->StartCoroutine(Ref<ManagedString>()); }), kNull);
    // A missing method name stops nothing and raises nothing.
    EXPECT_EQ(ScriptExceptionOf([&] { routines->StopCoroutine(Ref<ManagedString>()); }), "");

    // On an inactive object nothing starts and no step runs.
    routines->get_gameObject()->SetActive(false);
    TestConsoleCapture console;
    g_Steps.clear();
    // Calling Twice only creates the routine. Its body waits for the first step, which is why the
    // step list stays empty here.
    EXPECT_EQ(routines->StartCoroutine(routines->Twice().Get()).Get(), nullptr);
    EXPECT_TRUE(console.Contains("Coroutine couldn't be started because the the game object 'Runner' is inactive!"));
    EXPECT_TRUE(g_Steps.empty());
}

TEST_F(ScriptBehaviourTest, OnlyOneCoroutineMayWaitForAnother)
{
    Ref<TestRoutines> routines = MakeRoutines("Waiters");
    // Twice is left at its yield, so there is still something to wait for when both waiters start.
    TestRoutines::s_Shared = routines->StartCoroutine(routines->Twice().Get());
    routines->StartCoroutine(routines->WaitForShared().Get());
    TestConsoleCapture console;
    routines->StartCoroutine(routines->WaitForShared().Get());
    EXPECT_TRUE(console.Contains(
        "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!"));
    // Twice has one yield and so ends in the first frame. The second frame gives the refused
    // waiter time to appear, and the count of 1 shows that it never resumes.
    Frame();
    Frame();
    EXPECT_EQ(std::count(g_Steps.begin(), g_Steps.end(), "waited"), 1);
    // The member is static and would otherwise carry this test's coroutine into later ones.
    TestRoutines::s_Shared = nullptr;
}

TEST_F(ScriptBehaviourTest, InvokeOfAMissingMethodDoesNothing)
{
    Ref<TestRoutines> routines = MakeRoutines("Invoker");
    TestConsoleCapture console;
    routines->Invoke(ManagedStringNew("Missing"), 0.0f);
    routines->Invoke(ManagedStringNew("Tick"), 0.0f);
    Frame();
    EXPECT_EQ(g_Steps, std::vector<std::string>{"tick"});
    // The missing method is passed over in silence: no exception and no console line.
    EXPECT_TRUE(console.Empty());
}

TEST_F(ScriptBehaviourTest, ScriptableObjectsFromTypeNameAndNew)
{
    TestAsset::s_Awakes = 0;
    Ref<ScriptableObject> byType = ScriptableObject::CreateInstance(TypeOfT<TestAsset>());
    ASSERT_NE(byType.Get(), nullptr);
    EXPECT_EQ(byType->m_Class, ManagedClassOf<TestAsset>());
    EXPECT_NE(byType->m_InstanceID, 0);
    // Awake has already run by the time CreateInstance returns.
    EXPECT_EQ(TestAsset::s_Awakes, 1);
    Ref<ScriptableObject> byTemplate = ScriptableObject::CreateInstance<TestAsset>();
    EXPECT_EQ(byTemplate->m_Class, ManagedClassOf<TestAsset>());

    // Script assets of the classes, as a loaded assembly's would be.
    for (ManagedClass* klass : {ManagedClassOf<TestAsset>(), ManagedClassOf<TestRoutines>()})
        CreateMonoScriptForClass(klass)->Rebuild(klass);
    // The lookup uses the class name without its namespace: the class is Game.TestAsset, yet
    // "TestAsset" finds it. It needs the script assets made just above.
    Ref<ScriptableObject> byName = ScriptableObject::CreateInstance(ManagedStringNew("TestAsset"));
    EXPECT_EQ(byName->m_Class, ManagedClassOf<TestAsset>());
    {
        TestConsoleCapture console;
        EXPECT_EQ(ScriptableObject::CreateInstance(ManagedStringNew("Missing")).Get(), nullptr);
        EXPECT_TRUE(console.Contains("Instance of Missing couldn't be created because there is no script with that name."));
        EXPECT_EQ(ScriptableObject::CreateInstance(ManagedStringNew("TestRoutines")).Get(), nullptr);
        EXPECT_EQ(ScriptableObject::CreateInstance(TypeOfT<TestRoutines>()).Get(), nullptr);
        // The count of 2 covers the request by name and the one by type, which fail with the same
        // message.
        EXPECT_EQ(console.CountContaining(
                      "Instance of TestRoutines couldn't be created. The the script class needs to derive from ScriptableObject."),
                  2);
        EXPECT_EQ(ScriptableObject::CreateInstance(Ref<System::Type>()).Get(), nullptr);
    }

    // new works, warns once and binds a native object to the very wrapper.
    TestConsoleCapture console;
    Ref<TestAsset> made = ManagedNew<TestAsset>();
    EXPECT_EQ(console.CountContaining(
                  "Game.TestAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new TestAsset."),
              1);
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_NE(made->m_CachedPtr, nullptr);
    EXPECT_EQ(static_cast<::MonoBehaviour*>(made->m_CachedPtr)->GetInstance(), made.Get());
    // The native objects were made by the test and not by the fixture's helpers, so they are
    // destroyed here.
    for (Ref<ScriptableObject> each : {byType, byTemplate, byName, Ref<ScriptableObject>(made)})
        DestroyObjectWithRules(static_cast<::Object*>(each->m_CachedPtr), true);
}

TEST_F(ScriptBehaviourTest, AttributeHelperReadsOwnAttributesBelowMonoBehaviour)
{
    // A single attribute gives its three slots as they are, including the empty ones.
    EXPECT_EQ(TypeNames(AttributeHelperEngine::GetRequiredComponents(TypeOfT<TestNeedsOne>())),
              (std::vector<std::string>{"StandIn.Light", "null", "null"}));
    // The class's own types come first, then those of its base, and the unused slots are dropped:
    // helper and Transform, then the light.
    EXPECT_EQ(TypeNames(AttributeHelperEngine::GetRequiredComponents(TypeOfT<TestNeedsMore>())),
              (std::vector<std::string>{"TestHelper", "VeltoEngine.Transform", "StandIn.Light"}));
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(TypeOfT<TestRoutines>()).Get(), nullptr);
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(nullptr).Get(), nullptr);

    // Both classes carry the attribute and the base is the answer, so the highest class that has
    // it wins over the nearest.
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOfT<TestSingleLeaf>()), TypeOfT<TestSingleBase>());
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOfT<TestRoutines>()).Get(), nullptr);
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(TypeOfT<TestNeedsMore>()));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(TypeOfT<TestNeedsBase>()));
    // The attribute types it asks for are built once and kept.
    Ref<System::Array<Ref<System::Type>>> kept[] = {AttributeHelperEngine::s_DisallowMultipleComponentArray,
                                                    AttributeHelperEngine::s_ExecuteInEditModeArray,
                                                    AttributeHelperEngine::s_RequireComponentArray};
    const char* keptNames[] = {"DisallowMultipleComponent", "ExecuteInEditMode", "RequireComponent"};
    // Asks again after the arrays were noted above, so that the check at the end can compare
    // identities.
    AttributeHelperEngine::GetRequiredComponents(TypeOfT<TestNeedsMore>());
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(kept[i].Get(), nullptr);
        ASSERT_EQ(kept[i]->get_Length(), 1);
        EXPECT_EQ(TypeNames(kept[i]), std::vector<std::string>{std::string("VeltoEngine.") + keptNames[i]});
    }
    // Compares pointers, not contents: a rebuilt array with equal entries would fail.
    EXPECT_EQ(AttributeHelperEngine::s_RequireComponentArray.Get(), kept[2].Get());

    // Adding the two-level class brings the helper script and the light first.
    ::GameObject& object = MakeGameObject("Needs");
    Ref<ScriptGameObject> wrapper = static_cast<ScriptGameObject*>(GetScriptingObject(&object));
    ASSERT_NE(wrapper->AddComponent(TypeOfT<TestNeedsMore>()).Get(), nullptr);
    std::vector<std::string> classes;
    for (int i = 0; i < object.GetComponentCount(); ++i)
        classes.push_back(object.GetComponentAtIndex(i).GetClassName());
    // Transform is there from the start and is not added again. The helper comes next, then the
    // light, and the requested script last, after what it requires.
    EXPECT_EQ(classes, (std::vector<std::string>{"Transform", "MonoBehaviour", "Light", "MonoBehaviour"}));
    EXPECT_EQ(static_cast<::MonoBehaviour&>(object.GetComponentAtIndex(1)).GetClass(), ManagedClassOf<TestHelper>());
}

TEST_F(ScriptBehaviourTest, SetupCoroutineInvokesByNameWithOneArgumentOrNone)
{
    Ref<TestRoutines> routines = MakeRoutines("Setup");
    int32_t one = 1;
    // The argument travels as an object, so the integer is boxed on the way in and the result is
    // unboxed below: 1 goes in, 2 comes out.
    Ref<ManagedObject> result = SetupCoroutine::InvokeMember(routines, ManagedStringNew("Add"), ManagedBox(ManagedCorlib().int32, &one));
    EXPECT_EQ(*static_cast<int32_t*>(ManagedUnbox(result.Get())), 2);
    // A null value means no argument, which fits Tick's empty parameter list.
    SetupCoroutine::InvokeMember(routines, ManagedStringNew("Tick"), nullptr);
    EXPECT_EQ(g_Steps, std::vector<std::string>{"tick"});
    Ref<ManagedObject> echoed = SetupCoroutine::InvokeStatic(TypeOfT<TestRoutines>(), ManagedStringNew("Echo"), ManagedStringNew("hi"));
    EXPECT_EQ(ManagedStringToCpp(static_cast<ManagedString*>(echoed.Get())), "hi");
    EXPECT_EQ(ScriptExceptionClassOf([] { SetupCoroutine::InvokeMember(nullptr, ManagedStringNew("Tick"), nullptr); }),
              "System.NullReferenceException");
    EXPECT_EQ(ScriptExceptionClassOf([] { SetupCoroutine::InvokeStatic(nullptr, ManagedStringNew("Echo"), nullptr); }),
              "System.NullReferenceException");
    // Echo is static and takes a parameter, so an instance call without an argument finds no
    // match.
    EXPECT_EQ(ScriptExceptionClassOf([&] { SetupCoroutine::InvokeMember(routines, ManagedStringNew("Echo"), nullptr); }),
              "System.MissingMethodException");
}
}
