// Scripting bridge tests: messages by name, delayed invoke, plug-in messages through the
// installed hooks, and the thread-attachment registry.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PluginMessageQueue.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/ScriptComponentTestSupport.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadRegistry.h"

// Each method records its name, so a test can compare the recorded list with the calls it expects.
// The methods differ in parameters and return type to cover the ways a message can be received.
struct TestReceiver : VeltoEngine::MonoBehaviour
{
    void Ping() { RecordScriptCall("Ping"); }
    void Hello(Ref<ManagedString> text) { RecordScriptCall("Hello:" + std::string(ManagedStringToCpp(text.Get()).c_str())); }
    void Needs(int32_t) { RecordScriptCall("Needs"); }
    void Pair(int32_t, int32_t) { RecordScriptCall("Pair"); }
    void Vanish()
    {
        RecordScriptCall("Vanish");
        // Destroys the game object while one of its own scripts is still running, which is the
        // case SendMessageToGameObject guards against after each call. The record is made first,
        // while the script is certain to be intact.
        DestroyObjectChecked(NativeBehaviour(this)->GetGameObjectPtr(), 1);
    }
    ManagedCoroutine Later()
    {
        // Suspends before anything is recorded, so "Later" shows up only if the returned
        // enumerator was really started as a coroutine and then resumed.
        co_yield nullptr;
        RecordScriptCall("Later");
    }
};

// A receiver of the same message names through its base class.
struct TestDerivedReceiver : TestReceiver
{
};

// Target of the delayed invokes: Tick can be called without arguments, while Takes needs one and
// so must never run from a delayed invoke.
struct TestInvoker : VeltoEngine::MonoBehaviour
{
    // Schedule is called by name and takes no argument, so the test hands it the rate through this
    // static. It keeps its value between tests and has to be set back to 0.
    static inline float s_Rate = 0.0f;
    void Tick() { RecordScriptCall("Tick"); }
    void Takes(int32_t) { RecordScriptCall("Takes"); }
    // Calls Invoke with the rate from script code, so a raised exception reaches the script.
    void Schedule() { ::MonoBehaviour::InvokeDelayed(NativeBehaviour(this), "Tick", 0.0f, s_Rate); }
};

// Script code reaching the engine through the registered internal calls.
struct TestScriptApi : VeltoEngine::MonoBehaviour
{
    // The function type given here has to repeat the native function's parameters by hand, since
    // the binding is made by name only.
    static inline ManagedInternalCall<ManagedObject* (*)(ManagedObject*, ManagedObject*)> s_StartCoroutine{
        "VeltoEngine.MonoBehaviour::StartCoroutine_Auto"};
    static inline ManagedInternalCall<void (*)(ManagedObject*, ManagedString*, float, float)> s_InvokeRepeating{
        "VeltoEngine.MonoBehaviour::InvokeRepeating"};
    static inline ManagedInternalCall<void (*)(ManagedObject*, ManagedString*)> s_CancelInvoke{
        "VeltoEngine.MonoBehaviour::CancelInvoke"};
    static inline ManagedInternalCall<void (*)(ManagedObject*, ManagedString*, ManagedObject*, int32_t)> s_SendMessage{
        "VeltoEngine.Component::SendMessage"};
    static inline ManagedInternalCall<void (*)(ManagedObject*, ManagedObject*, void*)> s_GetComponent{
        "VeltoEngine.Component::GetComponentFastPath"};
    // Static, so the test can look at the results after Go has returned. Both are registered as
    // static fields of the class below and are cleared at the end of the test.
    static inline Ref<ManagedObject> s_Coroutine;
    static inline Ref<ManagedObject> s_Found;

    // The two records stand on either side of a yield: the first shows that the coroutine started,
    // the second that a later frame resumed it.
    ManagedCoroutine Blink()
    {
        RecordScriptCall("blink:1");
        co_yield nullptr;
        RecordScriptCall("blink:2");
    }
    void Tick() { RecordScriptCall("Tick"); }
    void Go()
    {
        // Starting runs the coroutine at once up to its first yield, which is why "blink:1" is
        // recorded before the message sent two lines further down.
        s_Coroutine = s_StartCoroutine(this, Blink().Get());
        s_InvokeRepeating(this, ManagedStringNew("Tick"), 0.0f, 0.5f);
        s_SendMessage(this, ManagedStringNew("Ping"), nullptr, 0);
        // The native side writes to the slot before the address it is given. Passing &slots[1]
        // therefore puts the component into slots[0].
        ManagedObject* slots[2] = {nullptr, nullptr};
        s_GetComponent(this, ManagedClassGetSystemType(ManagedClassOf<TestReceiver>()), &slots[1]);
        s_Found = slots[0];
    }
    // A null name cancels every pending invoke of this behaviour, here the repeating Tick.
    void Stop() { s_CancelInvoke(this, nullptr); }
};

namespace
{
// The registrations run as static initialisers, before any test. The class and method names given
// here are the strings that AddScript, messages and invokes look up, so a method left out cannot
// be found by name.
ManagedClassRegistration<TestScriptApi, VeltoEngine::MonoBehaviour> s_ScriptApi(
    kMonoTestImageName, "", "TestScriptApi", [](ManagedClassBuilder<TestScriptApi>& c) {
        c.StaticField("s_Coroutine", &TestScriptApi::s_Coroutine)
            .StaticField("s_Found", &TestScriptApi::s_Found)
            .Method("Blink", &TestScriptApi::Blink)
            .Method("Tick", &TestScriptApi::Tick)
            .Method("Go", &TestScriptApi::Go)
            .Method("Stop", &TestScriptApi::Stop);
    });
ManagedClassRegistration<TestReceiver, VeltoEngine::MonoBehaviour> s_Receiver(
    kMonoTestImageName, "", "TestReceiver", [](ManagedClassBuilder<TestReceiver>& c) {
        c.Method("Ping", &TestReceiver::Ping)
            .Method("Hello", &TestReceiver::Hello)
            .Method("Needs", &TestReceiver::Needs)
            .Method("Pair", &TestReceiver::Pair)
            .Method("Vanish", &TestReceiver::Vanish)
            .Method("Later", &TestReceiver::Later);
    });
// Registers no methods of its own; a message has to find them through the base class TestReceiver.
ManagedClassRegistration<TestDerivedReceiver, TestReceiver> s_DerivedReceiver(kMonoTestImageName, "", "TestDerivedReceiver",
                                                                              nullptr);
ManagedClassRegistration<TestInvoker, VeltoEngine::MonoBehaviour> s_Invoker(
    kMonoTestImageName, "", "TestInvoker", [](ManagedClassBuilder<TestInvoker>& c) {
        c.Method("Tick", &TestInvoker::Tick).Method("Takes", &TestInvoker::Takes).Method("Schedule", &TestInvoker::Schedule);
    });

typedef std::vector<std::string> Calls;

// Two of the three scripts have Ping and Hello, one directly and one by inheritance. TestInvoker
// has neither and is passed over without stopping the send.
TEST_F(ScriptComponentTest, SendMessageCallsEveryScriptOfTheGameObjectByName)
{
    GameObject& gameObject = MakeObject("Target");
    AddScript(gameObject, "TestReceiver");
    AddScript(gameObject, "TestDerivedReceiver");
    AddScript(gameObject, "TestInvoker");
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "Ping", nullptr));
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "Hello", ScriptingStringNew("there")));
    // No script has this method, so the result is false and nothing is recorded.
    EXPECT_FALSE(SendMessageToGameObject(gameObject, "Nobody", nullptr));
    EXPECT_EQ(ScriptCalls(), (Calls{"Ping", "Ping", "Hello:there", "Hello:there"}));

    // A method returning an enumerator starts a coroutine.
    ScriptCalls().clear();
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "Later", nullptr));
    Frame();
    // One coroutine for TestReceiver and one for TestDerivedReceiver, both resumed by the single
    // frame.
    EXPECT_EQ(ScriptCallsNamed("Later").size(), 2u);

    // The scripts are still attached, so only the inactive state can account for the false result
    // and the empty list.
    gameObject.SetActive(false);
    ScriptCalls().clear();
    EXPECT_FALSE(SendMessageToGameObject(gameObject, "Ping", nullptr));
    EXPECT_TRUE(ScriptCalls().empty());
}

// The game object carries two receivers and the first destroys it. The send must stop there, so
// "Vanish" is recorded once, and the result is still true because one call was made.
TEST_F(ScriptComponentTest, ReceiverThatDestroysItsGameObjectEndsTheSend)
{
    GameObject& gameObject = MakeObject("Target");
    const int32_t id = gameObject.GetInstanceID();
    AddScript(gameObject, "TestReceiver");
    AddScript(gameObject, "TestReceiver");
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "Vanish", nullptr));
    EXPECT_EQ(ScriptCalls(), (Calls{"Vanish"}));
    // Looked up by the ID saved earlier, because the gameObject reference must not be used after
    // the object is destroyed.
    EXPECT_EQ(PPtrToObject(id), nullptr);
}

TEST_F(ScriptComponentTest, BroadcastReachesChildrenDepthFirst)
{
    GameObject& root = MakeObject("Root");
    GameObject& child = MakeObject("Child");
    GameObject& grandchild = MakeObject("Grandchild");
    child.FindTransform()->SetParent(root.FindTransform());
    grandchild.FindTransform()->SetParent(child.FindTransform());
    // Only the root and the grandchild have scripts. The child in between has none, so the
    // broadcast has to pass through an object that receives nothing.
    AddScript(grandchild, "TestReceiver");
    AddScript(root, "TestReceiver");
    EXPECT_TRUE(BroadcastMessageToGameObject(root, "Hello", ScriptingStringNew("all")));
    EXPECT_EQ(ScriptCalls(), (Calls{"Hello:all", "Hello:all"}));
    // Starts at the child, below the root. The grandchild's script is reached but has no such
    // method, so nothing counts as received.
    EXPECT_FALSE(BroadcastMessageToGameObject(child, "Missing", nullptr));
}

TEST_F(ScriptComponentTest, InvokeRunsOnceRepeatsAndCancelsOnlyItsOwnName)
{
    GameObject& gameObject = MakeObject("Timer");
    MonoBehaviour& first = AddScript(gameObject, "TestInvoker");
    MonoBehaviour& second = AddScript(gameObject, "TestInvoker");
    // Ten frames of 0.05 seconds make 0.5 seconds, well past the 0.1 second delay. A repeat rate
    // of 0 has to give one Tick and no more.
    MonoBehaviour::InvokeDelayed(&first, "Tick", 0.1f, 0.0f);
    MonoBehaviour::InvokeDelayed(&first, "Takes", 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        Frame(0.05);
    // Once, and a method needing a parameter never.
    EXPECT_EQ(ScriptCalls(), (Calls{"Tick"}));

    ScriptCalls().clear();
    // Both behaviours use the same method name, so the cancel further down has to tell them apart
    // by object as well as by name.
    MonoBehaviour::InvokeDelayed(&first, "Tick", 0.0f, 0.5f);
    MonoBehaviour::InvokeDelayed(&second, "Tick", 0.0f, 0.5f);
    // Twenty-one frames of 0.05 seconds cover 1.05 seconds, just past the third call at 1.0. Three
    // calls from each of two behaviours make six.
    for (int i = 0; i < 21; ++i)
        Frame(0.05);
    // Both at once, then every half second: at 0, 0.5 and 1.0 seconds.
    EXPECT_EQ(ScriptCalls().size(), 6u);
    MonoBehaviour::CancelInvoke(&first, "Tick");
    ScriptCalls().clear();
    // Another second, in which only the second behaviour still repeats: two calls at half-second
    // steps.
    for (int i = 0; i < 20; ++i)
        Frame(0.05);
    EXPECT_EQ(ScriptCalls().size(), 2u);
    // Cancels without a name. One long frame of a second then has to stay silent, though a
    // remaining half-second repeat would fall due in it.
    MonoBehaviour::CancelInvoke(&second, nullptr);
    ScriptCalls().clear();
    Frame(1.0);
    EXPECT_TRUE(ScriptCalls().empty());
}

TEST_F(ScriptComponentTest, InvokeRejectsRepeatRatesAtOrBelowTheMinimum)
{
    GameObject& gameObject = MakeObject("Timer");
    MonoBehaviour& behaviour = AddScript(gameObject, "TestInvoker");
    const int calls = GetDelayedCallManager().GetCallCount();
    // One negative rate and one positive rate below the limit of 0.00001. Zero is absent because
    // it is the valid value for a single call.
    for (float rate : {-1.0f, 0.000001f})
    {
        TestInvoker::s_Rate = rate;
        m_Exceptions.clear();
        // The call goes through script code so that the raised exception ends up in the fixture's
        // list of logged exceptions, where the test can read it.
        behaviour.CallMethodByName("Schedule");
        ASSERT_EQ(m_Exceptions.size(), 1u) << rate;
        EXPECT_NE(m_Exceptions[0].find("Invoke repeat rate has to be larger than 0.00001F)"), std::string::npos);
        // The count is unchanged, so the refused invoke left nothing in the manager's queue.
        EXPECT_EQ(GetDelayedCallManager().GetCallCount(), calls);
    }
    // Puts the shared static back, so that a later Schedule starts from the valid rate 0.
    TestInvoker::s_Rate = 0.0f;
}

TEST_F(ScriptComponentTest, PluginMessagesReachScriptsThroughTheInstalledHooks)
{
    GameObject& gameObject = MakeObject("NativeBridge");
    AddScript(gameObject, "TestReceiver");
    // The messages wait in the plug-in queue until DeliverAll is called below; nothing is recorded
    // at this point.
    SendMessage("NativeBridge", "Hello", "from plug-in");
    SendMessage("NativeBridge", "Pair", "2");
    // Created before the delivery, since the report about the missing receiver is logged while the
    // messages are being delivered.
    TestConsoleCapture capture;
    GetPluginMessageQueue().DeliverAll();
    EXPECT_EQ(ScriptCalls(), (Calls{"Hello:from plug-in"}));
    // A method of two parameters is out of the plug-ins' reach.
    EXPECT_TRUE(capture.Contains("SendMessage: object NativeBridge does not have receiver for function Pair!"));
}

TEST_F(ScriptComponentTest, ScriptCodeReachesComponentsThroughTheInternalCalls)
{
    GameObject& gameObject = MakeObject("Api");
    MonoBehaviour& api = AddScript(gameObject, "TestScriptApi");
    MonoBehaviour& receiver = AddScript(gameObject, "TestReceiver");
    // Go makes all its internal calls in one run. An exception from any of them would be found in
    // m_Exceptions, which the next line expects to be empty.
    EXPECT_TRUE(api.CallMethodByName("Go"));
    EXPECT_TRUE(m_Exceptions.empty());
    EXPECT_NE(TestScriptApi::s_Coroutine.Get(), nullptr);
    // The search began at TestScriptApi's component and found the other script on the same game
    // object, which shows that the result arrived in the right slot.
    EXPECT_EQ(TestScriptApi::s_Found.Get(), receiver.GetInstance());
    // Two frames of 0.3 seconds reach 0.6 seconds: enough for Tick at 0 and again at 0.5, and for
    // the coroutine to resume once. "blink:1" and "Ping" come first because Go produces them
    // directly.
    Frame(0.3);
    Frame(0.3);
    EXPECT_EQ(ScriptCalls(), (Calls{"blink:1", "Ping", "Tick", "blink:2", "Tick"}));
    api.CallMethodByName("Stop");
    ScriptCalls().clear();
    Frame(1.0);
    EXPECT_TRUE(ScriptCalls().empty());
    // The statics would otherwise keep references to the script objects after the test has ended.
    TestScriptApi::s_Coroutine = nullptr;
    TestScriptApi::s_Found = nullptr;
}

// Four threads hold their slots at the same time while a fifth tries to attach. The atomics keep
// the steps in order: ready says that all four are attached, release lets them go.
TEST(ScriptingThreadRegistryTest, FourThreadsAttachNestedAndAFifthIsRefused)
{
    EXPECT_EQ(ScriptingThreadRegistry::GetAttachedCount(), 0);
    std::atomic<int> ready{0};
    std::atomic<bool> release{false};
    std::atomic<int> nestedOk{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            ScriptingThreadAttachScope outer;
            {
                ScriptingThreadAttachScope inner;
                // Adds 1 when both scopes report an attachment, so an attach on an already
                // attached thread has to succeed too.
                nestedOk += outer.IsAttached() && inner.IsAttached();
            }
            // Still attached after the inner scope: the thread needs both detaches.
            nestedOk += ScriptingThreadRegistry::GetAttachedCount() > 0;
            // Counted only after the inner scope has closed, so the main thread's check below sees
            // each thread held by its outer scope alone.
            ++ready;
            while (!release)
                std::this_thread::yield();
        });
    while (ready < 4)
        std::this_thread::yield();
    // Four and not more: the count goes by threads, and nested scopes on one thread do not add to
    // it.
    EXPECT_EQ(ScriptingThreadRegistry::GetAttachedCount(), 4);
    // Starts as true, so the false expected below can only have been written by the fifth thread.
    bool fifthAttached = true;
    std::thread fifth([&] {
        ScriptingThreadAttachScope scope;
        fifthAttached = scope.IsAttached();
        // The refused thread owns no slot, so there is nothing to detach and the call has to
        // report false.
        EXPECT_FALSE(ScriptingThreadRegistry::Detach());
    });
    // The fifth thread must finish before release is set; otherwise one of the four could free its
    // slot and let it in.
    fifth.join();
    EXPECT_FALSE(fifthAttached);
    release = true;
    for (std::thread& thread : threads)
        thread.join();
    // Each of the four threads adds 1 inside the inner scope and 1 after it, which makes eight.
    EXPECT_EQ(nestedOk, 8);
    EXPECT_EQ(ScriptingThreadRegistry::GetAttachedCount(), 0);
    // The main thread never takes a slot.
    ScriptingThreadAttachScope main;
    // The scope reports the main thread as attached although the count stays at 0, so a caller can
    // use the same scope on any thread.
    EXPECT_TRUE(main.IsAttached());
    EXPECT_EQ(ScriptingThreadRegistry::GetAttachedCount(), 0);
}
}
