// Scripting bridge tests: script components' life cycle, liveness after script calls that destroy
// their own objects, engine messages, argument conversion and the binding of scripts.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponentTestSupport.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

// ---------------------------------------------------------------------------------------------
// Fixture

namespace
{
// The log that script methods append to and the tests compare against, in call order. It is shared
// by all tests of the program that record calls, so the fixture's SetUp empties it; a test clears
// it again when it wants to look at one step alone.
std::vector<std::string> g_Calls;
}

std::vector<std::string>& ScriptCalls() { return g_Calls; }
void RecordScriptCall(const std::string& call) { g_Calls.push_back(call); }
// Returns copies of the entries that begin with the prefix, in call order. The match starts at the
// first character, so "Update" finds "Update" and "Update0" but not "LateUpdate", and "ik:" finds
// "ik:3".
std::vector<std::string> ScriptCallsNamed(const char* prefix)
{
    std::vector<std::string> found;
    for (const std::string& call : g_Calls)
        if (call.compare(0, strlen(prefix), prefix) == 0)
            found.push_back(call);
    return found;
}

// Raw time: Frame adds the full step here, whereas s_FrameTime gets the step times s_TimeScale.
// With a scale of 0.5, a 0.2 second frame moves this by 0.2 and s_FrameTime by 0.1.
double ScriptComponentTest::s_Time = 0.0;
double ScriptComponentTest::s_FrameTime = 0.0;
double ScriptComponentTest::s_TimeScale = 1.0;
int ScriptComponentTest::s_Frame = 0;
// The exception listener is a plain function without a user pointer, so it finds the running
// fixture through this. It is null outside SetUp and TearDown, and exceptions logged then are
// dropped.
ScriptComponentTest* ScriptComponentTest::s_Current = nullptr;

namespace
{
double CurrentTime() { return ScriptComponentTest::s_FrameTime; }
int FrameCount() { return ScriptComponentTest::s_Frame; }
// The three time sources all return s_FrameTime, so delayed calls see the scaled time and a scale
// of 0 would hold their clock still. Time moves only through Frame, which makes due times
// repeatable.
const DelayedCallClock kClock = {&CurrentTime, &CurrentTime, &CurrentTime, &FrameCount};
}

// Stores the text as "message@instanceID", so that a test can check in one search what was thrown
// and which component it was logged against. Both vectors grow together, with an empty string for
// a null trace, so the same index in each belongs to one exception.
void ScriptComponentTest::OnException(const char* message, const char* trace, uint32_t, int32_t instanceID)
{
    if (!s_Current)
        return;
    s_Current->m_Exceptions.push_back(std::string(message) + "@" + std::to_string(instanceID));
    s_Current->m_ExceptionTraces.push_back(trace ? trace : "");
}

// The base fixture comes first, since what follows produces engine objects. s_Current is set
// before the listener is installed, and the manager placed in the slot is the same one Frame
// pumps, so calls queued by components run when a test asks for a frame.
void ScriptComponentTest::SetUp()
{
    MonoManagerFixture::SetUp();
    g_Calls.clear();
    s_Time = s_FrameTime = 1.0;
    s_TimeScale = 1.0;
    s_Frame = 1;
    s_Current = this;
    SetDelayedCallClock(&kClock);
    m_Calls = Object::Produce<DelayedCallManager>();
    SetManagerPtrByIndex(kDelayedCallManagerSlot, m_Calls);
    SetScriptingExceptionLogListener(&OnException);
}

// Goes by instance ID because a test may already have destroyed some objects, and a lookup of
// those gives null. Objects go before the delayed call manager, the clock and the listener, so
// their OnDisable and OnDestroy still run in a complete setup.
void ScriptComponentTest::TearDown()
{
    for (int32_t id : m_Objects)
        if (Object* object = PPtrToObject(id))
            DestroyObjectChecked(object, 1);
    DeleteObject(m_Calls);
    SetDelayedCallClock(nullptr);
    SetScriptingExceptionLogListener(nullptr);
    s_Current = nullptr;
    MonoManagerFixture::TearDown();
}

// Deactivates before any script is added, so a script added to an inactive object stays asleep
// from the start. The ID is remembered for TearDown; objects a test produces or clones itself are
// not, and that test must destroy them.
GameObject& ScriptComponentTest::MakeObject(const char* name, bool active)
{
    GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    if (!active)
        gameObject.SetActive(false);
    m_Objects.push_back(gameObject.GetInstanceID());
    return gameObject;
}

// Returns with Awake and OnEnable already run if the object is active and the script enabled. The
// disabled flag is set before joining, otherwise OnEnable would run first. A script that destroys
// itself in Awake leaves the returned reference dead, so such a test must ignore it.
MonoBehaviour& ScriptComponentTest::AddScript(GameObject& gameObject, const char* className, bool enabled)
{
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    if (!enabled)
        behaviour->SetEnabled(false);
    // Bound first, so that joining the game object wakes it once (a script may destroy it there).
    behaviour->SetClassAndInstance(FindScriptingClass(kMonoTestImageName, "", className), nullptr);
    gameObject.AddComponentInternal(behaviour);
    return *behaviour;
}

// Plays one player loop step: delayed calls for startup, one fixed update whatever the length of
// the step, then update and late update, each followed by the delayed calls due at that point. The
// startup pass has to come first, because the queued Start calls run there ahead of the first
// FixedUpdate.
void ScriptComponentTest::Frame(double seconds)
{
    ++s_Frame;
    s_Time += seconds;
    s_FrameTime += seconds * s_TimeScale;
    m_Calls->Update(kRunStartupFrame);
    GetFixedBehaviourManager().Update();
    m_Calls->Update(kRunFixedFrameRate);
    GetBehaviourManager().Update();
    m_Calls->Update(kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    m_Calls->Update(kRunDynamicFrameRate);
    m_Calls->Update(kEndOfFrame);
}

// ---------------------------------------------------------------------------------------------
// Scripts

namespace
{
// Selects what TestLifeCycle does besides recording. The two Awake modes must be set before
// AddScript, because Awake runs inside it; kDestroyObjectInUpdate takes effect at the next frame.
enum LifeCycleMode
{
    kPlain,
    kThrowInAwake,
    kDestroySelfInAwake,
    kDestroyObjectInUpdate,
};
}

// Records each life cycle call under its method name. Recording comes before the throw or the
// destroy, so the log shows that the method was entered even when it does not finish normally.
struct TestLifeCycle : VeltoEngine::MonoBehaviour
{
    // Static, so it applies to all instances at once; the test fixture sets it back to kPlain
    // before and after each test.
    static inline int s_Mode = kPlain;
    int32_t constructed = 0;
    // The constructor body turns the 0 into 1, so a test that reads 1 knows that making the
    // instance ran the script's constructor and did not merely allocate it.
    TestLifeCycle() { constructed = 1; }

    void Awake()
    {
        RecordScriptCall("Awake");
        if (s_Mode == kThrowInAwake)
            ManagedRaiseFormat("System", "InvalidOperationException", "%s", "awake failed");
        // Destroys the native component while its own Awake is still on the stack, so the caller
        // must check that the component lives before it goes on to OnEnable.
        if (s_Mode == kDestroySelfInAwake)
            DestroyObjectChecked(NativeBehaviour(this), 1);
    }
    void OnEnable() { RecordScriptCall("OnEnable"); }
    void Start() { RecordScriptCall("Start"); }
    void Update()
    {
        RecordScriptCall("Update");
        // Takes the whole game object away in the middle of the update walk, including other
        // scripts on it that are still waiting for their turn.
        if (s_Mode == kDestroyObjectInUpdate)
            DestroyObjectChecked(NativeBehaviour(this)->GetGameObjectPtr(), 1);
    }
    void LateUpdate() { RecordScriptCall("LateUpdate"); }
    void FixedUpdate() { RecordScriptCall("FixedUpdate"); }
    void OnDisable() { RecordScriptCall("OnDisable"); }
    void OnDestroy()
    {
        RecordScriptCall("OnDestroy");
    }
};

// Has one method per parameter kind, to show which value arrived after conversion. The On...
// methods carry the names of engine messages, so that sending the message has to find them by
// name.
struct TestArguments : VeltoEngine::MonoBehaviour
{
    void TakesInt(int32_t value) { RecordScriptCall("int:" + std::to_string(value)); }
    // Logs whole tenths to keep float formatting out of the comparison: 3.0 becomes "float:30" and
    // 0.5 becomes "float:5".
    void TakesFloat(float value) { RecordScriptCall("float:" + std::to_string(int(value * 10))); }
    void TakesString(Ref<ManagedString> text) { RecordScriptCall("string:" + std::string(ManagedStringToCpp(text.Get()).c_str())); }
    // A null argument gets its own text, so a call that lost its transform on the way cannot pass
    // for a good one.
    void TakesTransform(Ref<VeltoEngine::Transform> transform) { RecordScriptCall(transform ? "transform" : "transform:null"); }
    // Takes two parameters so that a call with a single argument has to be refused; "two" in the
    // log would mean it went through.
    void TakesTwo(int32_t, int32_t) { RecordScriptCall("two"); }
    void OnTransformChildrenChanged() { RecordScriptCall("children-changed"); }
    void OnControllerColliderHit(Ref<VeltoEngine::Transform>) { RecordScriptCall("hit"); }
    void OnAnimatorIK(int32_t layer) { RecordScriptCall("ik:" + std::to_string(layer)); }
};

// The counterpart without a game object: it is hosted by a MonoBehaviour that never joins one, so
// its calls depend on creation and destruction alone.
struct TestScriptable : VeltoEngine::ScriptableObject
{
    void Awake() { RecordScriptCall("Awake"); }
    void OnEnable() { RecordScriptCall("OnEnable"); }
    void OnDisable() { RecordScriptCall("OnDisable"); }
    void OnDestroy() { RecordScriptCall("OnDestroy"); }
};

namespace
{
// Registers the class during static initialization, before any test looks it up. C++ has no
// reflection, so a method added to the struct must be listed here too or the engine cannot find it
// by name. The namespace is empty, so the full name is plain "TestLifeCycle".
ManagedClassRegistration<TestLifeCycle, VeltoEngine::MonoBehaviour> s_LifeCycle(
    kMonoTestImageName, "", "TestLifeCycle", [](ManagedClassBuilder<TestLifeCycle>& c) {
        c.Field("constructed", &TestLifeCycle::constructed)
            .Method("Awake", &TestLifeCycle::Awake)
            .Method("OnEnable", &TestLifeCycle::OnEnable)
            .Method("Start", &TestLifeCycle::Start)
            .Method("Update", &TestLifeCycle::Update)
            .Method("LateUpdate", &TestLifeCycle::LateUpdate)
            .Method("FixedUpdate", &TestLifeCycle::FixedUpdate)
            .Method("OnDisable", &TestLifeCycle::OnDisable)
            .Method("OnDestroy", &TestLifeCycle::OnDestroy);
    });
ManagedClassRegistration<TestArguments, VeltoEngine::MonoBehaviour> s_Arguments(
    kMonoTestImageName, "", "TestArguments", [](ManagedClassBuilder<TestArguments>& c) {
        c.Method("TakesInt", &TestArguments::TakesInt)
            .Method("TakesFloat", &TestArguments::TakesFloat)
            .Method("TakesString", &TestArguments::TakesString)
            .Method("TakesTransform", &TestArguments::TakesTransform)
            .Method("TakesTwo", &TestArguments::TakesTwo)
            .Method("OnTransformChildrenChanged", &TestArguments::OnTransformChildrenChanged)
            .Method("OnControllerColliderHit", &TestArguments::OnControllerColliderHit)
            .Method("OnAnimatorIK", &TestArguments::OnAnimatorIK);
    });
ManagedClassRegistration<TestScriptable, VeltoEngine::ScriptableObject> s_Scriptable(
    kMonoTestImageName, "", "TestScriptable", [](ManagedClassBuilder<TestScriptable>& c) {
        c.Method("Awake", &TestScriptable::Awake)
            .Method("OnEnable", &TestScriptable::OnEnable)
            .Method("OnDisable", &TestScriptable::OnDisable)
            .Method("OnDestroy", &TestScriptable::OnDestroy);
    });

// Components whose updates run once their walk is steady: the first one acts on the third, and
// the second may throw.
struct TestSteadyUpdate : VeltoEngine::MonoBehaviour
{
    // The component with tag 0 carries out the first three actions on s_Target, and the one with
    // tag 1 the two that throw. The target is updated last, so a change made by tag 0 must stop a
    // call that is still ahead in the same walk.
    enum Action
    {
        kNone,
        kDisable,
        kDeactivate,
        kDestroy,
        kThrow,
        kDestroySelfThenThrow
    };
    // Shared by the three components and left at kNone while the walk warms up, so that the chosen
    // action happens in the measured frame and not earlier.
    static inline int s_Action = kNone;
    static inline ::MonoBehaviour* s_Target = nullptr;
    int32_t tag = 0;

    void Update()
    {
        RecordScriptCall("Update" + std::to_string(tag));
        if (tag == 0 && s_Action == kDisable)
            s_Target->SetEnabled(false);
        else if (tag == 0 && s_Action == kDeactivate)
            s_Target->GetGameObject().SetActive(false);
        else if (tag == 0 && s_Action == kDestroy)
            DestroyObjectChecked(s_Target, 1);
        else if (tag == 1 && (s_Action == kThrow || s_Action == kDestroySelfThenThrow))
        {
            // Destroys first and raises afterwards, so the exception leaves a method whose
            // component no longer exists and the logging must not depend on that object.
            if (s_Action == kDestroySelfThenThrow)
                DestroyObjectChecked(NativeBehaviour(this), 1);
            ManagedRaiseFormat("System", "InvalidOperationException", "%s", "update failed");
        }
    }
};
ManagedClassRegistration<TestSteadyUpdate, VeltoEngine::MonoBehaviour> s_SteadyUpdate(
    kMonoTestImageName, "", "TestSteadyUpdate", [](ManagedClassBuilder<TestSteadyUpdate>& c) {
        c.Field("tag", &TestSteadyUpdate::tag).Method("Update", &TestSteadyUpdate::Update);
    });

typedef std::vector<std::string> Calls;

// Resets the script mode around each test, since it is static and would otherwise carry a throwing
// or destroying Awake into the next test that uses TestLifeCycle.
class MonoBehaviourTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        TestLifeCycle::s_Mode = kPlain;
    }
    void TearDown() override
    {
        TestLifeCycle::s_Mode = kPlain;
        ScriptComponentTest::TearDown();
    }
};

TEST_F(MonoBehaviourTest, ActiveComponentGetsAwakeOnEnableStartThenUpdates)
{
    GameObject& gameObject = MakeObject("Hero");
    MonoBehaviour& behaviour = AddScript(gameObject, "TestLifeCycle");
    // Both calls are already there without a frame: joining an active game object wakes the script
    // at once, while Start waits.
    EXPECT_EQ(g_Calls, (Calls{"Awake", "OnEnable"}));
    ASSERT_NE(behaviour.GetInstance(), nullptr);
    EXPECT_EQ(static_cast<TestLifeCycle*>(behaviour.GetInstance())->constructed, 1);
    g_Calls.clear();
    Frame();
    // Start runs from the delayed call of the first pass, before any update.
    EXPECT_EQ(g_Calls, (Calls{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    g_Calls.clear();
    Frame();
    EXPECT_EQ(g_Calls, (Calls{"FixedUpdate", "Update", "LateUpdate"}));
}

// Calls Update on the component itself, so the delayed pass that normally runs Start has not
// happened. The first update must run Start on its own, and the second must not repeat it.
TEST_F(MonoBehaviourTest, StartRunsBeforeTheFirstUpdateWithoutADelayedPass)
{
    GameObject& gameObject = MakeObject("Hero");
    MonoBehaviour& behaviour = AddScript(gameObject, "TestLifeCycle");
    g_Calls.clear();
    behaviour.Update();
    behaviour.Update();
    EXPECT_EQ(g_Calls, (Calls{"Start", "Update", "Update"}));
    // The queued start call finds it started.
    g_Calls.clear();
    Frame();
    EXPECT_EQ(ScriptCallsNamed("Start").size(), 0u);
}

TEST_F(MonoBehaviourTest, DisabledComponentGetsAwakeOnlyUntilEnabled)
{
    GameObject& gameObject = MakeObject("Hero");
    MonoBehaviour& behaviour = AddScript(gameObject, "TestLifeCycle", false);
    Frame();
    EXPECT_EQ(g_Calls, (Calls{"Awake"}));
    g_Calls.clear();
    behaviour.SetEnabled(true);
    Frame();
    // OnEnable comes straight from SetEnabled and the rest from the frame. Awake is absent because
    // it already ran while the component was disabled, and it runs once per component.
    EXPECT_EQ(g_Calls, (Calls{"OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}));
    g_Calls.clear();
    behaviour.SetEnabled(false);
    Frame();
    EXPECT_EQ(g_Calls, (Calls{"OnDisable"}));
}

// Inactivity of the game object holds back even Awake, unlike a disabled component, which still
// gets it. Activation then catches up on the whole sequence, and deactivation gives OnDisable
// without OnDestroy.
TEST_F(MonoBehaviourTest, InactiveGameObjectGetsNothingUntilActivated)
{
    GameObject& gameObject = MakeObject("Hidden", false);
    AddScript(gameObject, "TestLifeCycle");
    Frame();
    EXPECT_TRUE(g_Calls.empty());
    gameObject.SetActive(true);
    Frame();
    EXPECT_EQ(g_Calls, (Calls{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}));
    g_Calls.clear();
    gameObject.SetActive(false);
    EXPECT_EQ(g_Calls, (Calls{"OnDisable"}));
}

// OnDestroy pairs with Awake: a script that was never woken hears nothing of its end.
TEST_F(MonoBehaviourTest, DestroyingAComponentThatNeverWokeCallsNoOnDestroy)
{
    GameObject& gameObject = MakeObject("Hidden", false);
    MonoBehaviour& behaviour = AddScript(gameObject, "TestLifeCycle");
    DestroyObjectChecked(&behaviour, 1);
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(MonoBehaviourTest, AwakeThatThrowsLeavesTheComponentDisabledWithOneException)
{
    TestLifeCycle::s_Mode = kThrowInAwake;
    GameObject& gameObject = MakeObject("Hero");
    MonoBehaviour& behaviour = AddScript(gameObject, "TestLifeCycle");
    // The ID is taken now to compare it with the logged text, where it proves that the exception
    // was reported against this component.
    const int32_t id = behaviour.GetInstanceID();
    Frame();
    EXPECT_EQ(g_Calls, (Calls{"Awake"}));
    // The failed Awake switches the component off, which is why the frame above added no OnEnable,
    // Start or update, and no second exception.
    EXPECT_FALSE(behaviour.GetEnabled());
    ASSERT_EQ(m_Exceptions.size(), 1u);
    EXPECT_NE(m_Exceptions[0].find("awake failed@" + std::to_string(id)), std::string::npos);
    g_Calls.clear();
    DestroyObjectChecked(&behaviour, 1);
    // After an Awake that threw, destruction is silent as well: neither OnDisable nor OnDestroy
    // runs on the half-prepared script.
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(MonoBehaviourTest, ComponentDestroyedInsideItsAwakeGetsNothingMore)
{
    TestLifeCycle::s_Mode = kDestroySelfInAwake;
    GameObject& gameObject = MakeObject("Hero");
    AddScript(gameObject, "TestLifeCycle");
    Frame();
    // The destroy inside Awake runs OnDisable and OnDestroy of the already-awake component, but
    // no OnEnable and no Start follow.
    EXPECT_EQ(ScriptCallsNamed("OnEnable").size(), 0u);
    EXPECT_EQ(ScriptCallsNamed("Start").size(), 0u);
    EXPECT_EQ(ScriptCallsNamed("Update").size(), 0u);
    // What is left is the Transform, so the script really left the game object and did not just
    // fall silent.
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
}

TEST_F(MonoBehaviourTest, DestroyingItsGameObjectInUpdateSkipsLateUpdate)
{
    TestLifeCycle::s_Mode = kDestroyObjectInUpdate;
    GameObject& gameObject = MakeObject("Hero");
    // The reference is dead after the frame, so the ID is what can still be asked about the
    // object.
    const int32_t id = gameObject.GetInstanceID();
    AddScript(gameObject, "TestLifeCycle");
    // A second script on the same object is destroyed with it mid-walk.
    AddScript(gameObject, "TestLifeCycle");
    g_Calls.clear();
    Frame();
    EXPECT_EQ(PPtrToObject(id), nullptr);
    EXPECT_EQ(ScriptCallsNamed("LateUpdate").size(), 0u);
    // Whichever script is updated first destroys the object with both of them, so exactly one
    // Update may appear, while both scripts still get their OnDestroy.
    EXPECT_EQ(ScriptCallsNamed("Update").size(), 1u);
    EXPECT_EQ(ScriptCallsNamed("OnDestroy").size(), 2u);
    Frame();
    EXPECT_EQ(ScriptCallsNamed("Update").size(), 1u);
}

// After a few frames the walk calls the components from what it kept of them; what a call
// changes must still reach the rest of the same walk.
TEST_F(MonoBehaviourTest, SteadyUpdatesSeeChangesMadeDuringTheWalk)
{
    struct Case
    {
        // calls is what the frame with the action must record, nextCalls what the frame after it
        // records with no action. They differ where the component that acted is itself gone: it
        // still logged "Update1" before destroying itself.
        int action;
        Calls calls;
        Calls nextCalls;
        bool throws;
        // The component the frame destroys, or -1.
        int destroyed;
    };
    const Calls all = {"Update0", "Update1", "Update2"};
    const Case cases[] = {
        {TestSteadyUpdate::kNone, all, all, false, -1},
        {TestSteadyUpdate::kDisable, {"Update0", "Update1"}, {"Update0", "Update1"}, false, -1},
        {TestSteadyUpdate::kDeactivate, {"Update0", "Update1"}, {"Update0", "Update1"}, false, -1},
        {TestSteadyUpdate::kDestroy, {"Update0", "Update1"}, {"Update0", "Update1"}, false, 2},
        {TestSteadyUpdate::kThrow, all, all, true, -1},
        // The exception is logged against the component that was called, gone by then.
        {TestSteadyUpdate::kDestroySelfThenThrow, all, {"Update0", "Update2"}, true, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.action);
        MonoBehaviour* behaviours[3];
        int32_t ids[3];
        for (int i = 0; i < 3; ++i)
        {
            // Each component gets its own game object, so deactivating the object of the third
            // does not silence the other two.
            behaviours[i] = &AddScript(MakeObject("Steady"), "TestSteadyUpdate");
            static_cast<TestSteadyUpdate*>(behaviours[i]->GetInstance())->tag = i;
            ids[i] = behaviours[i]->GetInstanceID();
        }
        // Two frames without an action let the walk settle on its kept calls before the measured
        // frame.
        Frame();
        Frame();
        TestSteadyUpdate::s_Target = behaviours[2];
        TestSteadyUpdate::s_Action = test.action;
        m_Exceptions.clear();
        m_ExceptionTraces.clear();
        g_Calls.clear();
        Frame();
        EXPECT_EQ(g_Calls, test.calls);
        // Asserted and not merely expected, because the checks below index the first entry. The
        // case table also shows that a throw in the second component does not keep "Update2" from
        // running.
        ASSERT_EQ(m_Exceptions.size(), test.throws ? 1u : 0u);
        if (test.throws)
        {
            // Uses the ID saved earlier, since in the last case the component can no longer be
            // asked for it.
            EXPECT_NE(m_Exceptions[0].find("update failed@" + std::to_string(ids[1])), std::string::npos);
            EXPECT_NE(m_ExceptionTraces[0].find("TestSteadyUpdate:Update ()"), std::string::npos) << m_ExceptionTraces[0];
        }
        // The walk logs what an update called on its own logs.
        if (test.action == TestSteadyUpdate::kThrow)
        {
            // The same failing update, now outside the walk. Text and trace must match, so the
            // fast path of the walk and the single call cannot drift apart in what they report.
            behaviours[1]->Update();
            ASSERT_EQ(m_Exceptions.size(), 2u);
            EXPECT_EQ(m_Exceptions[1], m_Exceptions[0]);
            EXPECT_EQ(m_ExceptionTraces[1], m_ExceptionTraces[0]);
        }
        // The next frame, from a walk made again, agrees.
        TestSteadyUpdate::s_Action = TestSteadyUpdate::kNone;
        g_Calls.clear();
        Frame();
        EXPECT_EQ(g_Calls, test.nextCalls);
        // Removes the scripts of this case, which would otherwise add their calls to the frames of
        // the next. The pointer of the destroyed component must not be touched; its empty game
        // object records nothing and is left to TearDown.
        for (int i = 0; i < 3; ++i)
            if (i != test.destroyed)
                DestroyObjectChecked(behaviours[i]->GetGameObjectPtr(), 1);
    }
    TestSteadyUpdate::s_Action = TestSteadyUpdate::kNone;
}

TEST_F(MonoBehaviourTest, SecondRemovalLogsOnceAndCallsNothing)
{
    GameObject& gameObject = MakeObject("Hero");
    MonoBehaviour& behaviour = AddScript(gameObject, "TestLifeCycle");
    TestConsoleCapture capture;
    // Calls the destroy notification directly, twice, without destroying the component. The first
    // runs OnDestroy and marks the component; the second must stop at that mark with one log
    // entry.
    behaviour.WillRemove();
    behaviour.WillRemove();
    EXPECT_EQ(capture.CountContaining(
                  "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour"),
              1);
    EXPECT_EQ(ScriptCallsNamed("OnDestroy").size(), 1u);
}

TEST_F(MonoBehaviourTest, ScriptableObjectWakesAndIsDestroyedWithoutGameObject)
{
    MonoBehaviour* settings = Object::Produce<MonoBehaviour>();
    settings->SetClassAndInstance(FindScriptingClass(kMonoTestImageName, "", "TestScriptable"), nullptr);
    // Without a game object there is no join to wake it, so this call does what
    // AddComponentInternal does for a component. The test also destroys the object itself, as the
    // fixture does not know of it.
    ResetAndAwakeCreatedObject(*settings);
    EXPECT_EQ(g_Calls, (Calls{"Awake", "OnEnable"}));
    settings->SetName("Config");
    EXPECT_STREQ(settings->GetName(), "Config");
    g_Calls.clear();
    DestroyObjectChecked(settings, 1);
    EXPECT_EQ(g_Calls, (Calls{"OnDisable", "OnDestroy"}));
}

TEST_F(MonoBehaviourTest, InvokeMethodConvertsOneArgumentToTheParameter)
{
    GameObject& gameObject = MakeObject("Args");
    MonoBehaviour& behaviour = AddScript(gameObject, "TestArguments");
    // Takes the route of a call by name: finds the method, then hands over one boxed argument that
    // must be converted to the parameter's type.
    auto call = [&](const char* name, ScriptingObjectPtr argument) {
        behaviour.InvokeMethodOrCoroutine(behaviour.FindMethod(name), argument);
    };
    float positive = 2.9f, negative = -2.9f;
    int32_t three = 3;
    double half = 0.5;
    call("TakesInt", ScriptingBox(ManagedCorlib().single, &positive));
    call("TakesInt", ScriptingBox(ManagedCorlib().single, &negative));
    call("TakesFloat", ScriptingBox(ManagedCorlib().int32, &three));
    call("TakesFloat", ScriptingBox(ManagedCorlib().doubleClass, &half));
    call("TakesString", ScriptingStringNew("hi"));
    call("TakesTransform", GetScriptingObject(gameObject.FindTransform()));
    // Float to int cuts toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would give
    // -3. Int 3 widens to 3.0 and the double 0.5 narrows to a float.
    EXPECT_EQ(g_Calls, (Calls{"int:2", "int:-2", "float:30", "float:5", "string:hi", "transform"}));

    TestConsoleCapture capture;
    call("TakesTwo", ScriptingBox(ManagedCorlib().int32, &three));
    // A null argument counts as no argument at all, so a method with one parameter is refused
    // instead of being called with 0.
    call("TakesInt", nullptr);
    EXPECT_TRUE(capture.Contains("Failed to call function TakesTwo of class TestArguments\nCalling function TakesTwo "
                                 "with 1 parameter but the function requires 2."));
    EXPECT_TRUE(capture.Contains("Calling function TakesInt with no parameters but the function requires 1."));
    // Still the six calls from above: both refused calls logged an error and did not enter the
    // script.
    EXPECT_EQ(g_Calls.size(), 6u);
}

TEST_F(MonoBehaviourTest, EngineMessagesReachScriptMethodsOfTheirName)
{
    GameObject& parent = MakeObject("Parent");
    AddScript(parent, "TestArguments");
    GameObject& child = MakeObject("Child");
    g_Calls.clear();
    // Reparenting notifies the new parent, where the script sits; the child itself has none.
    child.FindTransform()->SetParent(parent.FindTransform());
    EXPECT_EQ(ScriptCallsNamed("children-changed").size(), 1u);

    // An int travels boxed; a message for enabled receivers skips a disabled one.
    MonoBehaviour& receiver = *parent.QueryComponent<MonoBehaviour>();
    EXPECT_EQ(receiver.GetSupportedMessagesMask() & 0x80, 0x80u);
    MessageData layer;
    layer.SetData(int32_t(3));
    parent.SendEngineMessage(kOnAnimatorIK, layer);
    receiver.SetEnabled(false);
    parent.SendEngineMessage(kOnAnimatorIK, layer);
    // One entry for two sends: the first arrives with its layer 3, the second finds the receiver
    // disabled.
    EXPECT_EQ(ScriptCallsNamed("ik:"), (Calls{"ik:3"}));

    // A script object of the wrong class is refused with an error.
    TestConsoleCapture capture;
    MessageData hit;
    hit.SetScriptObject(ScriptingStringNew("not a transform"));
    // The receiver is still disabled here, yet the message reaches the argument check, so this one
    // is not limited to enabled receivers as the one above is.
    parent.SendEngineMessage(kOnControllerColliderHit, hit);
    EXPECT_TRUE(capture.Contains("OnControllerColliderHit couldn't be called because the expected parameter Transform "
                                 "doesn't match String."));
    hit.SetScriptObject(GetScriptingObject(child.FindTransform()));
    parent.SendEngineMessage(kOnControllerColliderHit, hit);
    EXPECT_EQ(ScriptCallsNamed("hit").size(), 1u);
}

TEST_F(MonoBehaviourTest, MissingScriptLeavesNoInstanceAndWarns)
{
    GameObject& gameObject = MakeObject("Broken");
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    // Joins the game object before it has a script, so there is nothing to wake yet; the missing
    // class comes in with SetScript below.
    gameObject.AddComponentInternal(behaviour);
    MonoScript* script = Object::Produce<MonoScript>();
    // Names a class that does not exist, so the script asset itself is valid but leads to no
    // class, and the component reports kScriptTypeClassNotFound.
    script->Init(EngineString(), "Gone", "", "Assembly-CSharp.dll", false);
    script->Awake(0);
    TestConsoleCapture capture;
    behaviour->SetScript(PPtr<MonoScript>(script));
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeClassNotFound);
    EXPECT_TRUE(capture.Contains("The referenced script on this Behaviour is missing!"));
    // Waking and updating a component without an instance must pass quietly, with no call and no
    // crash on the null instance.
    behaviour->Awake(kInstantiateOrCreateFromCodeAwake);
    Frame();
    EXPECT_TRUE(g_Calls.empty());
    DestroyObjectChecked(behaviour, 1);
    DeleteObject(script);
}

TEST_F(MonoBehaviourTest, SetClassWithoutScriptAssetBindsTheClassDirectly)
{
    GameObject& gameObject = MakeObject("Direct");
    MonoBehaviour& behaviour = AddScript(gameObject, "TestLifeCycle");
    // ID 0 means no script asset is referenced; class and names come from the bound class alone.
    EXPECT_EQ(behaviour.GetScript().GetInstanceID(), 0);
    EXPECT_EQ(behaviour.GetClass(), FindScriptingClass(kMonoTestImageName, "", "TestLifeCycle"));
    EXPECT_EQ(behaviour.GetScriptClassName(), "TestLifeCycle");
    EXPECT_EQ(behaviour.GetScriptFullName(), "TestLifeCycle");
}

TEST_F(MonoBehaviourTest, SettingAScriptAssetRebuildsTheInstanceAndKeepsItForTheSameScript)
{
    GameObject& gameObject = MakeObject("Scripted");
    MonoScript* script = CreateMonoScriptForClass(FindScriptingClass(kMonoTestImageName, "Game", "TestOwnUpdate"));
    MonoBehaviour& behaviour = AddScript(gameObject, "TestLifeCycle");
    ScriptingObjectPtr first = behaviour.GetInstance();
    behaviour.SetScript(PPtr<MonoScript>(script));
    ScriptingObjectPtr second = behaviour.GetInstance();
    EXPECT_NE(first, second);
    // The replaced instance is cut off from the component, so script code that still holds it sees
    // a destroyed object instead of sharing the component with the new instance.
    EXPECT_EQ(GetCachedNativePointer(first), nullptr);
    EXPECT_EQ(GetScriptingObjectClass(second), FindScriptingClass(kMonoTestImageName, "Game", "TestOwnUpdate"));
    EXPECT_EQ(behaviour.GetScriptFullName(), "Game.TestOwnUpdate");
    // Setting the script it already has must not rebuild, or the field values in the instance
    // would be lost.
    behaviour.SetScript(PPtr<MonoScript>(script));
    EXPECT_EQ(behaviour.GetInstance(), second);
    DestroyObjectChecked(&behaviour, 1);
    DeleteObject(script);
}

TEST_F(MonoBehaviourTest, EnabledCurveValuesMapToTheEnabledFlag)
{
    GameObject& gameObject = MakeObject("Animated");
    MonoBehaviour& behaviour = AddScript(gameObject, "TestLifeCycle");
    const struct
    {
        float value;
        // The sign does not matter, only the distance from zero: -1 enables, while 0.0005 and
        // -0.0005 count as zero. Reading back gives exactly 1 or 0, not the value written.
        bool enabled;
    } cases[] = {{-1.0f, true}, {0.0005f, false}, {0.5f, true}, {0.0f, false}, {-0.0005f, false}};
    for (const auto& entry : cases)
    {
        SetMonoBehaviourEnabledCurveValue(behaviour, entry.value);
        EXPECT_EQ(behaviour.GetEnabled(), entry.enabled) << entry.value;
        EXPECT_EQ(GetMonoBehaviourEnabledCurveValue(behaviour), entry.enabled ? 1.0f : 0.0f);
    }
    EXPECT_TRUE(GenerateMonoBehaviourEnabledBinding("m_Enabled", false));
    EXPECT_FALSE(GenerateMonoBehaviourEnabledBinding("m_Enabled", true));
    EXPECT_FALSE(GenerateMonoBehaviourEnabledBinding("m_Name", false));
}

TEST_F(MonoBehaviourTest, CloneCopiesTheScriptAndAddComponentByTypeAddsAScript)
{
    GameObject& gameObject = MakeObject("Source");
    AddScript(gameObject, "TestLifeCycle");
    g_Calls.clear();
    Object* copy = CloneObject(gameObject);
    ASSERT_NE(copy, nullptr);
    GameObject& clone = *static_cast<GameObject*>(copy);
    MonoBehaviour* cloned = clone.QueryComponent<MonoBehaviour>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetClass(), FindScriptingClass(kMonoTestImageName, "", "TestLifeCycle"));
    EXPECT_NE(cloned->GetInstance(), nullptr);
    // The clone was not made by MakeObject, so the fixture would not remove it.
    DestroyObjectChecked(&clone, 1);

    g_Calls.clear();
    ScriptingObjectPtr type = GetScriptingClassSystemType(FindScriptingClass(kMonoTestImageName, "", "TestLifeCycle"));
    // Adding by type wakes the script before it returns, as AddScript does, so Awake and OnEnable
    // can be checked without a frame.
    ScriptingObjectPtr added = static_cast<ScriptingObjectPtr>(AddComponentByType(gameObject, type));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(added), FindScriptingClass(kMonoTestImageName, "", "TestLifeCycle"));
    EXPECT_EQ(g_Calls, (Calls{"Awake", "OnEnable"}));
}

TEST_F(MonoBehaviourTest, StoredFormRoundTripsTheScriptReferenceAndName)
{
    MonoBehaviour* source = Object::Produce<MonoBehaviour>();
    source->SetName("Settings");
    MonoBehaviour* target = Object::Produce<MonoBehaviour>();
    Bytes bytes = WriteToBytes(*source);
    ReadFromBytes<StreamRead>(bytes, *target);
    // With no script bound there is no instance to store, so the name and the null script
    // reference are what has to survive the round trip.
    EXPECT_STREQ(target->GetName(), "Settings");
    EXPECT_EQ(target->GetScript().GetInstanceID(), 0);
    DeleteObject(source);
    DeleteObject(target);
}

TEST_F(MonoBehaviourTest, ReadingAStoredScriptRebuildsOrKeepsTheInstanceBeforeItsFields)
{
    MonoScript* script = CreateMonoScriptForClass(FindScriptingClass(kMonoTestImageName, "Game", "TestOwnUpdate"));
    MonoBehaviour* source = Object::Produce<MonoBehaviour>();
    source->SetScript(PPtr<MonoScript>(script));
    ASSERT_NE(source->GetInstance(), nullptr);
    static_cast<TestOwnUpdate*>(source->GetInstance())->own = 41;
    Bytes bytes = WriteToBytes(*source);

    // A different stored script: a fresh instance, then the stored fields.
    MonoBehaviour* target = Object::Produce<MonoBehaviour>();
    // The target has no script yet, so the read must bind it and make the instance before it
    // reaches the script fields; made later, the instance would not hold the 41.
    ReadFromBytes<StreamRead>(bytes, *target);
    EXPECT_EQ(target->GetScript(), PPtr<MonoScript>(script));
    ASSERT_NE(target->GetInstance(), nullptr);
    EXPECT_EQ(GetScriptingObjectClass(target->GetInstance()), script->GetClass());
    EXPECT_EQ(static_cast<TestOwnUpdate*>(target->GetInstance())->own, 41);

    // The same stored script keeps the instance and reads into it.
    ScriptingObjectPtr kept = target->GetInstance();
    static_cast<TestOwnUpdate*>(source->GetInstance())->own = 42;
    bytes = WriteToBytes(*source);
    ReadFromBytes<StreamRead>(bytes, *target);
    EXPECT_EQ(target->GetInstance(), kept);
    EXPECT_EQ(static_cast<TestOwnUpdate*>(kept)->own, 42);

    // The loader binds a component to its loaded script before the read.
    MonoBehaviour* loaded = Object::Produce<MonoBehaviour>();
    // Gives the component its instance ahead of the data. The read then meets the script it
    // already has and must fill that instance, not replace it.
    loaded->BindLoadedScript(script->GetInstanceID(), script);
    ScriptingObjectPtr early = loaded->GetInstance();
    ASSERT_NE(early, nullptr);
    ReadFromBytes<StreamRead>(bytes, *loaded);
    EXPECT_EQ(loaded->GetInstance(), early);
    // The three components go before the script asset they were bound to.
    DeleteObject(source);
    DeleteObject(target);
    DeleteObject(loaded);
    DeleteObject(script);
}

// Maps one ID to another, passes other IDs through unchanged and counts the questions, so a test
// can tell "was asked" from "was applied".
struct SwapScript : GenerateIDFunctor
{
    int32_t from = 0;
    int32_t to = 0;
    int calls = 0;
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        ++calls;
        return instanceID == from ? to : instanceID;
    }
};

TEST_F(MonoBehaviourTest, RemappingTheScriptRebindsOnlyWhenWrittenBack)
{
    MonoScript* first = CreateMonoScriptForClass(FindScriptingClass(kMonoTestImageName, "", "TestMover"));
    MonoScript* second = CreateMonoScriptForClass(FindScriptingClass(kMonoTestImageName, "Game", "TestOwnUpdate"));
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(first));
    SwapScript swap;
    swap.from = first->GetInstanceID();
    swap.to = second->GetInstanceID();

    // With false the remapper shows the references to the functor but does not store its answers,
    // so the component must keep its first script and must not rebind.
    RemapPPtr look(0, false);
    look.SetGenerateIDFunctor(&swap);
    behaviour->Transfer(look);
    // At least one and not exactly one, because the component may hold other references that are
    // visited too.
    EXPECT_GE(swap.calls, 1);
    EXPECT_EQ(behaviour->GetScript(), PPtr<MonoScript>(first));

    RemapPPtr rewrite(0, true);
    rewrite.SetGenerateIDFunctor(&swap);
    behaviour->Transfer(rewrite);
    // Reference, class and instance must all change together; a new ID with the old TestMover
    // instance behind it would read fields of the wrong class.
    EXPECT_EQ(behaviour->GetScript(), PPtr<MonoScript>(second));
    EXPECT_EQ(behaviour->GetClass(), second->GetClass());
    EXPECT_EQ(GetScriptingObjectClass(behaviour->GetInstance()), second->GetClass());
    DeleteObject(behaviour);
    DeleteObject(first);
    DeleteObject(second);
}
}

namespace
{
// Offsets into a script instance carry bit 31; the object's own fields stay below its size.
bool HasScriptOffsets(const TypeTree& tree)
{
    // The value -1 is ruled out first: as an unsigned number it is 0xFFFFFFFF, with bit 31 set,
    // and would pass for a script offset. An offset such as 0x80000010 counts, 16 does not.
    for (uint32_t node = 0; node < tree.GetNodeCount(); ++node)
        if (tree.GetByteOffset(node) != -1 && (uint32_t(tree.GetByteOffset(node)) & 0x80000000u))
            return true;
    return false;
}
} // namespace

TEST_F(MonoBehaviourTest, TypeTreesTakeScriptOffsetsOnlyFromABehavioursOwnInstance)
{
    // Only a behaviour describes a script instance.
    GameObject& gameObject = MakeObject("Twin");
    TypeTree tree;
    GenerateTypeTreeOfObject(gameObject, tree, 0);
    EXPECT_FALSE(HasScriptOffsets(tree));

    // A behaviour whose script is missing has no instance: its own fields keep their offsets.
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    gameObject.AddComponentInternal(behaviour);
    ASSERT_EQ(behaviour->GetInstance(), nullptr);
    GenerateTypeTreeOfObject(*behaviour, tree, 0);
    EXPECT_FALSE(HasScriptOffsets(tree));
    bool ownOffset = false;
    // Starts below the root and wants at least one offset above 0, so the check before it cannot
    // pass merely because the tree holds no offsets at all.
    for (uint32_t node = 1; node < tree.GetNodeCount(); ++node)
        ownOffset |= tree.GetByteOffset(node) > 0;
    EXPECT_TRUE(ownOffset);
    DestroyObjectChecked(behaviour, 1);
}
