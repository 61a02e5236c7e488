// Scripting bridge tests: coroutines with every kind of continuation, waiting for another
// coroutine or an asynchronous operation, stopping, and the record's reference counting.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptComponentTestSupport.h"
#include "Runtime/Mono/ScriptingRuntime.h"

// The script most tests drive. Its coroutines note their progress through RecordScriptCall, so a
// test can compare the exact order of steps and Update calls.
struct TestCoroutines : VeltoEngine::MonoBehaviour
{
    // What WaitAwaited yields: a test stores the wrapper of a coroutine or an operation here
    // before starting it.
    static inline Ref<ManagedObject> s_Awaited;

    void Update() { RecordScriptCall("Update"); }
    ManagedCoroutine YieldNull()
    {
        RecordScriptCall("null:1");
        co_yield nullptr;
        RecordScriptCall("null:2");
    }
    ManagedCoroutine WaitHalf()
    {
        co_yield ManagedNew<VeltoEngine::WaitForSeconds>(0.5f);
        RecordScriptCall("half");
    }
    ManagedCoroutine WaitFixed()
    {
        co_yield ManagedNew<VeltoEngine::WaitForFixedUpdate>();
        RecordScriptCall("fixed");
    }
    ManagedCoroutine WaitEnd()
    {
        co_yield ManagedNew<VeltoEngine::WaitForEndOfFrame>();
        RecordScriptCall("end");
    }
    ManagedCoroutine Finish()
    {
        // There is no yield, so the first MoveNext already reports the end.
        RecordScriptCall("finish");
        co_return;
    }
    ManagedCoroutine Throws()
    {
        // Moves the exception into the second step, which a delayed call runs, rather than the one
        // inside StartCoroutine.
        co_yield nullptr;
        ManagedRaiseFormat("System", "InvalidOperationException", "%s", "step failed");
    }
    ManagedCoroutine WaitAwaited()
    {
        co_yield s_Awaited;
        RecordScriptCall("after-awaited");
    }
    ManagedCoroutine Forever()
    {
        // Has no end of its own, so a test that starts it has to stop it or take its component
        // away.
        for (;;)
            co_yield nullptr;
    }
    ManagedCoroutine StopsAll()
    {
        RecordScriptCall("stops");
        // Stops the coroutine in the middle of its own step. The yield below still makes MoveNext
        // report more, but the record has lost its component by then, so nothing is queued and the
        // last line is not reached.
        NativeBehaviour(this)->StopAllCoroutines();
        co_yield nullptr;
        RecordScriptCall("never");
    }
    ManagedCoroutine Counted(int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            RecordScriptCall("counted");
            co_yield nullptr;
        }
    }
};

// The screens' pattern: a one-frame coroutine that starts a fresh copy of itself and ends; on its second step the roller named s_Stopper stops s_ToStop's.
struct TestRestarter : VeltoEngine::MonoBehaviour
{
    static inline ::MonoBehaviour* s_ToStop;
    static inline std::string s_Stopper;

    // Kept in the script rather than in the coroutine, because each restart begins a new coroutine
    // and the count has to carry on.
    int32_t m_Steps = 0;
    ManagedCoroutine Roll()
    {
        const std::string name = NativeBehaviour(this)->GetGameObject().GetName();
        RecordScriptCall(name);
        co_yield nullptr;
        // The increment stands first in the condition, so steps are counted for every roller,
        // whatever its name.
        if (++m_Steps == 2 && name == s_Stopper && s_ToStop)
            s_ToStop->StopAllCoroutines();
        // The new copy runs its first step inside this call, before the old one has ended, so for
        // a moment the component has two records.
        Again();
    }
    // As the script API's StartCoroutine does: the record comes back wrapped.
    void Again() { NativeBehaviour(this)->StartCoroutineFromEnumerator(Roll().Get()); }
};

// Start is itself a coroutine here. The test only adds the script and leaves starting it to the
// component.
struct TestStartCoroutine : VeltoEngine::MonoBehaviour
{
    ManagedCoroutine Start()
    {
        RecordScriptCall("Start");
        co_yield nullptr;
        RecordScriptCall("Start-resumed");
    }
    void Update() { RecordScriptCall("Update"); }
};

namespace
{
// Methods are started by name through this table, so a coroutine added to the struct must be added
// here as well.
ManagedClassRegistration<TestCoroutines, VeltoEngine::MonoBehaviour> s_Coroutines(
    kMonoTestImageName, "", "TestCoroutines", [](ManagedClassBuilder<TestCoroutines>& c) {
        c.StaticField("s_Awaited", &TestCoroutines::s_Awaited)
            .Method("Update", &TestCoroutines::Update)
            .Method("YieldNull", &TestCoroutines::YieldNull)
            .Method("WaitHalf", &TestCoroutines::WaitHalf)
            .Method("WaitFixed", &TestCoroutines::WaitFixed)
            .Method("WaitEnd", &TestCoroutines::WaitEnd)
            .Method("Finish", &TestCoroutines::Finish)
            .Method("Throws", &TestCoroutines::Throws)
            .Method("WaitAwaited", &TestCoroutines::WaitAwaited)
            .Method("Forever", &TestCoroutines::Forever)
            .Method("StopsAll", &TestCoroutines::StopsAll)
            .Method("Counted", &TestCoroutines::Counted);
    });
ManagedClassRegistration<TestRestarter, VeltoEngine::MonoBehaviour> s_Restarter(
    kMonoTestImageName, "", "TestRestarter", [](ManagedClassBuilder<TestRestarter>& c) {
        c.Field("m_Steps", &TestRestarter::m_Steps).Method("Roll", &TestRestarter::Roll);
    });
ManagedClassRegistration<TestStartCoroutine, VeltoEngine::MonoBehaviour> s_StartCoroutine(
    kMonoTestImageName, "", "TestStartCoroutine", [](ManagedClassBuilder<TestStartCoroutine>& c) {
        c.Method("Start", &TestStartCoroutine::Start).Method("Update", &TestStartCoroutine::Update);
    });

typedef std::vector<std::string> Calls;

// An operation finished by the test.
class TestOperation : public AsyncOperation
{
public:
    // The flag belongs to the test, so it can still be read once the operation is gone.
    explicit TestOperation(bool* destroyed) : m_Destroyed(destroyed) {}
    ~TestOperation() override
    {
        if (m_Destroyed)
            *m_Destroyed = true;
    }
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    // Setting this resumes nobody; a test also calls InvokeCoroutine to play the completion.
    bool m_Done = false;

private:
    bool* m_Destroyed;
};

class CoroutineTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The live count covers the whole process, so tests compare with its value at their start
        // and not with zero.
        m_Before = Coroutine::GetLiveCount();
        m_Object = &MakeObject("Runner");
        m_Behaviour = &AddScript(*m_Object, "TestCoroutines");
        // Drops anything recorded while the script was added, so a test sees its own calls alone.
        ScriptCalls().clear();
    }
    void TearDown() override
    {
        // The reference is static and would otherwise keep a script object from this test into the
        // next.
        TestCoroutines::s_Awaited = nullptr;
        ScriptComponentTest::TearDown();
    }
    // No record is left once nothing refers to it (wrapped ones wait for their wrapper).
    void ExpectNoRecordsLeft() { EXPECT_EQ(Coroutine::GetLiveCount(), m_Before); }
    // Gives the bare record, or null if the coroutine could not start or ended in its first step.
    Coroutine* Start(const char* name, ScriptingObjectPtr argument = nullptr)
    {
        return m_Behaviour->StartCoroutine(name, argument);
    }

    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    int m_Before = 0;
};

TEST_F(CoroutineTest, FirstStepRunsInsideStartAndNullResumesNextFrameAfterUpdate)
{
    EXPECT_NE(Start("YieldNull"), nullptr);
    EXPECT_EQ(ScriptCalls(), (Calls{"null:1"}));
    // The pending step runs after Update in this frame and is also the last one, so the list is
    // empty and the record freed straight afterwards.
    Frame();
    EXPECT_EQ(ScriptCalls(), (Calls{"null:1", "Update", "null:2"}));
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    ExpectNoRecordsLeft();
}

TEST_F(CoroutineTest, CoroutineFinishingInItsFirstStepReturnsNull)
{
    EXPECT_EQ(Start("Finish"), nullptr);
    // The wrapped form answers null too, since there is no record left to wrap. The two recorded
    // calls show that the step did run both times.
    EXPECT_EQ(m_Behaviour->StartCoroutineWrapped("Finish", nullptr), nullptr);
    EXPECT_EQ(ScriptCalls(), (Calls{"finish", "finish"}));
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
}

TEST_F(CoroutineTest, YieldNullInStartResumesInTheNextFrameAfterUpdate)
{
    GameObject& other = MakeObject("Starter");
    AddScript(other, "TestStartCoroutine");
    // Start runs its first step in this frame, and the null it yields must not resume within the
    // same frame.
    Frame();
    EXPECT_TRUE(ScriptCallsNamed("Start-resumed").empty());
    Frame();
    const Calls calls = ScriptCallsNamed("Start");
    // Start itself is recorded once; the second entry is Start-resumed, which the lookup by name
    // takes in as well.
    ASSERT_EQ(calls.size(), 2u);
    // Frame one: Start, then this object's Update (the runner has one too). Frame two: the
    // updates, then the resumed step.
    Calls own;
    // Folds neighbouring Update calls into one, as two scripts record them: Start, Update, Update,
    // Update, Update, Start-resumed becomes Start, Update, Start-resumed.
    for (const std::string& call : ScriptCalls())
        if (call != "Update" || own.empty() || own.back() != "Update")
            own.push_back(call);
    EXPECT_EQ(own, (Calls{"Start", "Update", "Start-resumed"}));
}

TEST_F(CoroutineTest, WaitForSecondsFollowsScaledTimeAndNeverResumesAtScaleZero)
{
    Start("WaitHalf");
    // Sixty frames of 0.1 would be far more than the half second waited for, but at scale zero
    // none of it counts.
    SetTimeScale(0.0);
    for (int i = 0; i < 60; ++i)
        Frame(0.1);
    EXPECT_TRUE(ScriptCallsNamed("half").empty());
    SetTimeScale(1.0);
    // At scale one, 0.3 is still short of 0.5, and the second frame brings the sum to 0.6.
    Frame(0.3);
    EXPECT_TRUE(ScriptCallsNamed("half").empty());
    Frame(0.3);
    EXPECT_EQ(ScriptCallsNamed("half").size(), 1u);
}

TEST_F(CoroutineTest, FixedUpdateAndEndOfFrameResumeInTheirPasses)
{
    // Started first yet resumed last: the pass a wait belongs to sets the order, not the order of
    // starting.
    Start("WaitEnd");
    Start("WaitFixed");
    ScriptCalls().clear();
    Frame();
    // The fixed step comes before Update, the end of frame after it.
    EXPECT_EQ(ScriptCalls(), (Calls{"fixed", "Update", "end"}));
}

TEST_F(CoroutineTest, ExceptionInAStepEndsTheCoroutineWithOneLogEntry)
{
    Start("Throws");
    Frame();
    // The exception comes in the first frame. The second shows that the coroutine is not stepped
    // again and nothing more is logged.
    Frame();
    ASSERT_EQ(m_Exceptions.size(), 1u);
    // The entry carries the component's identifier, which InvokeMoveNext reads before the step.
    EXPECT_NE(m_Exceptions[0].find("step failed@" + std::to_string(m_Behaviour->GetInstanceID())), std::string::npos);
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
}

TEST_F(CoroutineTest, WaitingForAnotherCoroutineContinuesWhenItFinishes)
{
    // Started in wrapped form, because what a script yields has to be the script-side object and
    // not the bare record.
    ScriptingObjectPtr awaited = m_Behaviour->StartCoroutineWrapped("YieldNull", nullptr);
    ASSERT_NE(awaited, nullptr);
    TestCoroutines::s_Awaited = awaited;
    Start("WaitAwaited");
    EXPECT_TRUE(ScriptCallsNamed("after-awaited").empty());
    Frame();
    // The awaited one ends in its second step, and the waiter goes on in the same call.
    EXPECT_EQ(ScriptCallsNamed("null:2").size(), 1u);
    EXPECT_EQ(ScriptCallsNamed("after-awaited").size(), 1u);

    // A finished coroutine is continued at once.
    ScriptCalls().clear();
    // The wrapper now leads to the finished record, so the waiter runs to its end inside this
    // call, with no frame in between.
    Start("WaitAwaited");
    EXPECT_EQ(ScriptCalls(), (Calls{"after-awaited"}));
}

TEST_F(CoroutineTest, SecondWaiterForTheSameCoroutineLogsAndNeverResumes)
{
    // Never finishes, so the first waiter stays linked and the second is sure to find the place
    // taken.
    TestCoroutines::s_Awaited = m_Behaviour->StartCoroutineWrapped("Forever", nullptr);
    Start("WaitAwaited");
    TestConsoleCapture capture;
    Start("WaitAwaited");
    EXPECT_EQ(capture.CountContaining("Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                      "coroutine can wait for another coroutine!"),
              1);
    // Neither waiter may resume: the first still waits, and the second was given no continuation.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(ScriptCallsNamed("after-awaited").empty());
    // Stopping the awaited coroutine releases its waiter instead of leaving it counted.
    m_Behaviour->StopCoroutineByName("Forever");
}

TEST_F(CoroutineTest, AsyncOperationResumesItsOneWaiterAndRefusesASecond)
{
    bool destroyed = false;
    TestOperation* operation = new TestOperation(&destroyed);
    ScriptingObjectPtr wrapper = WrapAsyncOperation(operation);
    ASSERT_NE(wrapper, nullptr);
    // One reference is the test's own and one is the wrapper's.
    EXPECT_EQ(operation->GetRefCount(), 2);
    TestCoroutines::s_Awaited = wrapper;
    Start("WaitAwaited");
    EXPECT_TRUE(operation->HasCoroutineCallback());
    // The third is the waiting record's, taken so the operation outlives the wait.
    EXPECT_EQ(operation->GetRefCount(), 3);

    TestConsoleCapture capture;
    // Refused, but with a one-frame wait instead of being dropped, which is why one call is
    // recorded after the next frame.
    Start("WaitAwaited");
    EXPECT_TRUE(capture.Contains("This asynchronous operation is already being yielded from another coroutine. An "
                                 "asynchronous operation can only be yielded once."));
    Frame();
    // The refused one resumes in the next frame; the first waits for completion.
    EXPECT_EQ(ScriptCallsNamed("after-awaited").size(), 1u);
    operation->m_Done = true;
    // Resumes the first waiter, whose coroutine then ends. Its record gives up the operation,
    // taking the count from 3 back to 2.
    operation->InvokeCoroutine();
    EXPECT_EQ(ScriptCallsNamed("after-awaited").size(), 2u);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    EXPECT_EQ(operation->GetRefCount(), 2);
    // Gives up the test's reference. The wrapper still holds the operation until InternalDestroy
    // lets it go.
    operation->Release();
    EXPECT_FALSE(destroyed);
    TestCoroutines::s_Awaited = nullptr;
    static_cast<VeltoEngine::AsyncOperation*>(wrapper)->InternalDestroy();
    EXPECT_TRUE(destroyed);
}

TEST_F(CoroutineTest, StoppingByNameCancelsEveryContinuationButUnlinksTheOlderRecord)
{
    Start("Forever");
    Start("Forever");
    Start("YieldNull");
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 3);
    // The cancel compares the method name of each queued call, so both Forever coroutines match
    // while YieldNull stays queued.
    m_Behaviour->StopCoroutineByName("Forever");
    // Both continuations were cancelled, so neither record is left holding a reference.
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 1);
    Frame();
    EXPECT_EQ(ScriptCallsNamed("null:2").size(), 1u);
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    ExpectNoRecordsLeft();
}

TEST_F(CoroutineTest, StoppingByRecordAndByEnumerator)
{
    Coroutine* first = Start("Forever");
    ASSERT_NE(first, nullptr);
    // The one-frame wait was all that held this record, so stopping it also frees it, and the
    // pointer must not be used again.
    m_Behaviour->StopCoroutine(first);
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);

    Coroutine* second = Start("Forever");
    ASSERT_NE(second, nullptr);
    // The enumerator is read from the record while it still runs; stopping compares by identity.
    m_Behaviour->StopCoroutineByEnumerator(second->m_CoroutineEnumerator);
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    // Both forms must accept null and do nothing.
    m_Behaviour->StopCoroutine(nullptr);
    m_Behaviour->StopCoroutineByEnumerator(nullptr);
}

TEST_F(CoroutineTest, StopAllFromInsideAStepEndsThatCoroutine)
{
    // A second coroutine with a queued step, so the stop made inside StopsAll has both another
    // record and its own to deal with.
    Start("Forever");
    // The stop happens within this call, during the first step. The frames that follow show that
    // neither coroutine goes on.
    Start("StopsAll");
    Frame();
    Frame();
    EXPECT_TRUE(ScriptCallsNamed("never").empty());
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    ExpectNoRecordsLeft();
}

TEST_F(CoroutineTest, DestroyingTheComponentDropsWaitingCoroutines)
{
    Start("Forever");
    Start("WaitHalf");
    DestroyObjectChecked(m_Behaviour, 1);
    // The frames run on after the destruction, so a continuation left behind would have its chance
    // to show.
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_TRUE(ScriptCallsNamed("half").empty());
    ExpectNoRecordsLeft();
}

TEST_F(CoroutineTest, DeactivatingTheGameObjectStopsItsCoroutinesButDisablingDoesNot)
{
    // More steps than the test has frames, so the coroutine cannot end by itself and hide a
    // missing stop.
    int32_t steps = 5;
    m_Behaviour->StartCoroutine("Counted", ScriptingBox(ManagedCorlib().int32, &steps));
    m_Behaviour->SetEnabled(false);
    Frame();
    // One step came from the start and one from the frame, although the component was disabled in
    // between.
    EXPECT_EQ(ScriptCallsNamed("counted").size(), 2u);
    m_Object->SetActive(false);
    Frame();
    // Still two: deactivating the object cancelled the queued third step.
    EXPECT_EQ(ScriptCallsNamed("counted").size(), 2u);
    EXPECT_EQ(m_Behaviour->GetCoroutineCount(), 0);
    ExpectNoRecordsLeft();
}

TEST_F(CoroutineTest, CoroutinesCannotStartOnAnInactiveObjectOrWithoutTheMethod)
{
    TestConsoleCapture capture;
    // The object is still active here, so the failure comes from the method lookup.
    EXPECT_EQ(Start("Missing"), nullptr);
    EXPECT_TRUE(capture.Contains("Coroutine 'Missing' couldn't be started!"));
    m_Object->SetActive(false);
    // YieldNull exists, so this time the inactive object alone is the reason.
    EXPECT_EQ(Start("YieldNull"), nullptr);
    EXPECT_TRUE(capture.Contains("Coroutine 'YieldNull' couldn't be started because the the game object 'Runner' is inactive!"));
    EXPECT_TRUE(ScriptCalls().empty());
}

TEST_F(CoroutineTest, SelfRestartingCoroutinesKeepTheirOrderAndOneMayStopAnotherMidPass)
{
    // A stops B on its own second step, which falls in the second frame.
    TestRestarter::s_Stopper = "A";
    MonoBehaviour* rollers[3];
    const char* names[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
    {
        rollers[i] = &AddScript(MakeObject(names[i]), "TestRestarter");
        auto* script = static_cast<TestRestarter*>(rollers[i]->GetInstance());
        // Each roller records its name at once, which gives the first A, B, C.
        rollers[i]->StartCoroutineFromEnumerator(script->Roll().Get());
    }
    // B is due after A in the same pass when A stops it.
    TestRestarter::s_ToStop = rollers[1];
    Frame();
    Frame();
    Frame();
    // Static as well, so it is cleared before these components are gone.
    TestRestarter::s_ToStop = nullptr;
    Calls steps;
    // The fixture's Runner records Update every frame; the rollers have no such method.
    for (const std::string& call : ScriptCalls())
        if (call != "Update")
            steps.push_back(call);
    // The starts give A, B, C and so does the first frame. In the second A stops B before its
    // turn, leaving A, C, and the third repeats that.
    EXPECT_EQ(steps, (Calls{"A", "B", "C", "A", "B", "C", "A", "C", "A", "C"}));
    EXPECT_EQ(rollers[0]->GetCoroutineCount(), 1);
    EXPECT_EQ(rollers[1]->GetCoroutineCount(), 0);
    EXPECT_EQ(rollers[2]->GetCoroutineCount(), 1);
    for (MonoBehaviour* roller : rollers)
        roller->StopAllCoroutines();
}

TEST_F(CoroutineTest, WrapperOfAnEndedCoroutineReadsAsFinishedAndItsRecordIsFreed)
{
    const int before = Coroutine::GetLiveCount();
    ScriptingObjectPtr wrapper = m_Behaviour->StartCoroutineWrapped("YieldNull", nullptr);
    ASSERT_NE(wrapper, nullptr);
    auto* script = static_cast<VeltoEngine::Coroutine*>(wrapper);
    Coroutine* record = static_cast<Coroutine*>(script->m_Ptr);
    // Wrapping the same record again must give the same object, not a second wrapper.
    EXPECT_EQ(WrapCoroutine(record), wrapper);
    EXPECT_EQ(Coroutine::GetLiveCount(), before + 1);
    Frame();
    EXPECT_EQ(Coroutine::GetLiveCount(), before);
    // Release redirected the pointer before freeing the record, so record above is stale now and
    // is not used again.
    ASSERT_EQ(script->m_Ptr, Coroutine::Finished());
    EXPECT_TRUE(Coroutine::Finished()->m_DoneRunning);
    // Stopping or releasing it afterwards touches nothing.
    m_Behaviour->StopCoroutine(static_cast<Coroutine*>(script->m_Ptr));
    script->Finalize();
    EXPECT_EQ(script->m_Ptr, nullptr);

    // Released while it runs: the record runs on and is freed when it ends.
    ScriptingObjectPtr released = m_Behaviour->StartCoroutineWrapped("YieldNull", nullptr);
    ASSERT_NE(released, nullptr);
    // The wrapper lets go early, which cuts the link but drops no reference of the record.
    static_cast<VeltoEngine::Coroutine*>(released)->Finalize();
    ScriptCalls().clear();
    Frame();
    EXPECT_EQ(ScriptCallsNamed("null:2").size(), 1u);
    EXPECT_EQ(Coroutine::GetLiveCount(), before);
}
}

// ---------------------------------------------------------------------------------------------
// Asynchronous operations alone

namespace
{
// Count how often the operation calls its resume function and its clean-up, here without any
// coroutine behind them.
int g_Resumed;
int g_Cleaned;
void Resume(Object*, void*) { ++g_Resumed; }
void Clean(void*) { ++g_Cleaned; }

TEST_F(ScriptComponentTest, AsyncOperationCountsAndItsCoroutineSlot)
{
    bool destroyed = false;
    TestOperation* operation = new TestOperation(&destroyed);
    EXPECT_EQ(operation->GetPriority(), 0);
    operation->SetPriority(5);
    // The base operation ignores the setter, and scene activation below behaves alike: the values
    // stay 0 and true.
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->SetAllowSceneActivation(false);
    EXPECT_TRUE(operation->GetAllowSceneActivation());

    g_Resumed = g_Cleaned = 0;
    // With no callback set, both calls must do nothing.
    operation->InvokeCoroutine();
    operation->CancelCoroutine();
    EXPECT_EQ(g_Resumed + g_Cleaned, 0);

    GameObject& owner = MakeObject("Owner");
    operation->SetCoroutineCallback(&Resume, &owner, nullptr, &Clean);
    operation->InvokeCoroutine();
    // The first call empties the slot, so this one changes neither counter.
    operation->InvokeCoroutine();
    EXPECT_EQ(g_Resumed, 1);
    EXPECT_EQ(g_Cleaned, 1);

    // A gone behaviour gets only the clean-up.
    GameObject& gone = MakeObject("Gone");
    operation->SetCoroutineCallback(&Resume, &gone, nullptr, &Clean);
    DestroyObjectChecked(&gone, 1);
    operation->InvokeCoroutine();
    EXPECT_EQ(g_Resumed, 1);
    EXPECT_EQ(g_Cleaned, 2);

    operation->SetCoroutineCallback(&Resume, &owner, nullptr, &Clean);
    // Cancelling runs the clean-up without resuming, so the reference a waiter took can still be
    // given back.
    operation->CancelCoroutine();
    EXPECT_EQ(g_Resumed, 1);
    EXPECT_EQ(g_Cleaned, 3);

    // A new operation starts with one reference: this pair goes to 2 and back to 1, and the
    // release after it destroys the operation.
    operation->Retain();
    operation->Release();
    EXPECT_FALSE(destroyed);
    operation->Release();
    EXPECT_TRUE(destroyed);
}
}
