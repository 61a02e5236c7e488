/*
 * Runs events from stored call to recorded result: a test puts calls into an event the way scene
 * data would hold them, adds delegates at run time, invokes the event and compares the recorded
 * calls with the expected list. The listener classes below append to one shared list, so the order
 * across several objects can be checked as well. Binding happens at invocation, not when a call is
 * stored, so tests may still fill in a stored call's arguments before the first Invoke. The last
 * test writes data in an older layout, reads it back through a converting reader and runs the
 * loaded call.
 */
#include "ScriptApi/Events/Events.h"

#include <string>
#include <vector>

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine::Events;
using ScriptObject = VeltoEngine::Object;

namespace
{
// Global because listeners of several classes, and a static method, write to it. It outlives a
// test, so SetUp empties it, and tests that compare a second invocation on its own clear it in
// between.
std::vector<std::string> g_Calls;

// A script component that records every call it gets, in order.
struct Listener : ScriptObject
{
    void OnVoid() { g_Calls.push_back("void"); }
    // std::to_string prints six decimals, so 0.5f is recorded as "float 0.500000".
    void OnFloat(float value) { g_Calls.push_back("float " + std::to_string(value)); }
    void OnInt(int32_t value) { g_Calls.push_back("int " + std::to_string(value)); }
    void OnText(Ref<ManagedString> value) { g_Calls.push_back("text " + std::string(value ? ManagedStringToCpp(value.Get()).c_str() : "null")); }
    void OnBool(bool value) { g_Calls.push_back(value ? "bool true" : "bool false"); }
    void OnListener(Ref<Listener> value) { g_Calls.push_back(value ? "listener" : "listener null"); }
    // Takes a double so that a Float-mode call naming it finds no match: parameter classes must be
    // equal, with no widening from float.
    void OnDouble(double) { g_Calls.push_back("double"); }
    void Second() { g_Calls.push_back("second"); }
    void Fail()
    {
        // Recorded before raising, so the list shows that the listener was reached.
        g_Calls.push_back("fail");
        ManagedRaiseArgument("listener failed");
    }
    static void Static() { g_Calls.push_back("static"); }
};
// Shares only the engine object base with Listener, so an instance is a valid stored object but
// does not fit OnListener's parameter.
struct OtherListener : ScriptObject {};

// Stored calls find their method by the names given here. A method added to Listener but not
// registered would be skipped at invocation, with no message to say so.
ManagedClassRegistration<Listener, ScriptObject> s_Listener("ScriptApiTests.dll", "Course", "Listener", [](ManagedClassBuilder<Listener>& c) {
    c.Method("OnVoid", &Listener::OnVoid)
        .Method("OnFloat", &Listener::OnFloat)
        .Method("OnInt", &Listener::OnInt)
        .Method("OnText", &Listener::OnText)
        .Method("OnBool", &Listener::OnBool)
        .Method("OnListener", &Listener::OnListener)
        .Method("OnDouble", &Listener::OnDouble)
        .Method("Second", &Listener::Second)
        .Method("Fail", &Listener::Fail)
        .Method("Static", &Listener::Static);
});
ManagedClassRegistration<OtherListener, ScriptObject> s_OtherListener("ScriptApiTests.dll", "Course", "OtherListener", nullptr);
// Gets its listener methods from its parent's class.
struct DerivedListener : Listener {};
// No builder function, so the class has no methods of its own and a lookup succeeds only by going
// on to Listener.
ManagedClassRegistration<DerivedListener, Listener> s_DerivedListener("ScriptApiTests.dll", "Course", "DerivedListener", nullptr);

// The layout the same records had when they were stored under their older field names. Stored
// nested records must come from a loaded assembly: the tests' own image is not one.
namespace Legacy
{
struct ArgumentCache : ManagedObject
{
    Ref<ScriptObject> objectArgument;
    Ref<ManagedString> objectArgumentAssemblyTypeName;
    int32_t intArgument = 0;
    float floatArgument = 0;
    Ref<ManagedString> stringArgument;
    // The one field here that has the same name in both layouts; the others are found through
    // their older names.
    bool m_BoolValue = false;
};
// mode and enabled are plain integers that hold the values of PersistentListenerMode and
// VeltoEventCallState, so an enabled of 0 loads as Off.
struct PersistentCall : ManagedObject
{
    Ref<ScriptObject> instance;
    Ref<ManagedString> methodName;
    int32_t mode = 0;
    Ref<ArgumentCache> arguments;
    int32_t enabled = 0;
};
struct PersistentCallGroup : ManagedObject
{
    Ref<System::Collections::Generic::List<Ref<PersistentCall>>> m_Listeners;
};
struct FloatEvent : ManagedObject
{
    Ref<PersistentCallGroup> m_PersistentListeners;
};
// The outer field is called onChange here and in the current Holder, so it matches directly; the
// older names begin one level further down, inside the event.
struct Holder : VeltoEngine::MonoBehaviour
{
    Ref<FloatEvent> onChange;
};
// The variable part is a chain of .Field(...) calls that continues the expression after
// c.Serializable(), which is why each use starts it with a dot. The records are registered under
// the engine's image name rather than the tests' own, for the reason given above the namespace.
#define LEGACY_CLASS(Type, name, ...) \
    ManagedClassRegistration<Type> s_##Type(kManagedEngineImageName, "VeltoEngineTests.Legacy", name, [](ManagedClassBuilder<Type>& c) { c.Serializable() __VA_ARGS__; });
LEGACY_CLASS(ArgumentCache, "ArgumentCache",
             .Field("objectArgument", &ArgumentCache::objectArgument)
                 .Field("objectArgumentAssemblyTypeName", &ArgumentCache::objectArgumentAssemblyTypeName)
                 .Field("intArgument", &ArgumentCache::intArgument)
                 .Field("floatArgument", &ArgumentCache::floatArgument)
                 .Field("stringArgument", &ArgumentCache::stringArgument)
                 .Field("m_BoolValue", &ArgumentCache::m_BoolValue))
LEGACY_CLASS(PersistentCall, "PersistentCall",
             .Field("instance", &PersistentCall::instance)
                 .Field("methodName", &PersistentCall::methodName)
                 .Field("mode", &PersistentCall::mode)
                 .Field("arguments", &PersistentCall::arguments)
                 .Field("enabled", &PersistentCall::enabled))
LEGACY_CLASS(PersistentCallGroup, "PersistentCallGroup", .Field("m_Listeners", &PersistentCallGroup::m_Listeners))
LEGACY_CLASS(FloatEvent, "VeltoEvent`1[System.Single]", .Field("m_PersistentListeners", &FloatEvent::m_PersistentListeners))
#undef LEGACY_CLASS
ManagedClassRegistration<Holder, VeltoEngine::MonoBehaviour> s_Holder("ScriptApiTests.dll", "Legacy", "Holder",
                                                                      [](ManagedClassBuilder<Holder>& c) { c.Field("onChange", &Holder::onChange); });
}

// The current counterpart of Legacy::Holder, and the object the converting read fills.
struct Holder : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEventFloat> onChange;
};
ManagedClassRegistration<Holder, VeltoEngine::MonoBehaviour> s_Holder("ScriptApiTests.dll", "Current", "Holder",
                                          [](ManagedClassBuilder<Holder>& c) { c.Field("onChange", &Holder::onChange); });

// Gives each test an empty call record and one live Listener, with helpers for the two ways a call
// gets into an event: AddStored for scene data and Callback for delegates added at run time.
class PersistentEventTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since MakeListener below already creates script
        // objects and a game object.
        ScriptApiTest::SetUp();
        g_Calls.clear();
        m_Listener = MakeListener<Listener>();
    }
    // A script object that counts as a live engine object.
    template<typename T>
    Ref<T> MakeListener()
    {
        Ref<T> listener = ManagedNew<T>();
        // Without a native pointer the object counts as destroyed and stored calls to it are
        // skipped. The test of unbindable calls relies on this by creating a Listener directly
        // with ManagedNew.
        listener->m_CachedPtr = &MakeGameObject("Listener");
        return listener;
    }
    // Null stays null, so a test can store a call that has no method name at all.
    static Ref<ManagedString> Text(const char* text) { return text ? ManagedStringNew(text) : nullptr; }
    // Puts the call straight into the stored list, as loading would, and marks the event dirty so
    // that the next Invoke binds again. The returned call can still be changed until then. Changes
    // made after that Invoke have no effect until the event is marked dirty once more.
    static Ref<PersistentCall> AddStored(VeltoEventBase& event, Ref<ScriptObject> target, const char* method,
                                         PersistentListenerMode mode)
    {
        // A new call starts as RuntimeOnly with its own argument cache, so callers set only what
        // differs.
        Ref<PersistentCall> call = ManagedNew<PersistentCall>();
        call->m_TargetObject = target;
        call->m_TargetMethodName = Text(method);
        call->m_ListenerMode = mode;
        event.m_PersistentCalls->m_CallList->Add(call);
        event.DirtyPersistentCalls();
        return call;
    }
    Ref<System::Delegate> Callback(Ref<ManagedObject> target, const char* method, ManagedClass* delegateClass)
    {
        // A parameter count of -1 accepts any count, so the same helper finds OnVoid with none and
        // OnFloat with one.
        return ManagedDelegateCreate(delegateClass, target.Get(), ManagedClassFindMethod(target->m_Class, method, -1));
    }
    static std::vector<std::string> Calls() { return g_Calls; }

    Ref<Listener> m_Listener;
};

// The event passes a float, yet only the EventDefined call sees it. With Invoke(9.0f) the two
// OnFloat calls record 0.5 and 9.0, in stored order; the Int, String and Bool calls use their own
// cached values and the Void call takes none.
TEST_F(PersistentEventTest, CachedArgumentsWinOverTheInvocationsAndEventDefinedCallsTakeIt)
{
    Ref<VeltoEventFloat> event = ManagedNew<VeltoEventFloat>();
    AddStored(*event, m_Listener, "OnFloat", PersistentListenerMode::Float)->m_ArgumentCache->m_FloatValue = 0.5f;
    AddStored(*event, m_Listener, "OnFloat", PersistentListenerMode::EventDefined);
    AddStored(*event, m_Listener, "OnInt", PersistentListenerMode::Int)->m_ArgumentCache->m_IntValue = -4;
    AddStored(*event, m_Listener, "OnText", PersistentListenerMode::String)->m_ArgumentCache->m_StringValue = Text("hole");
    AddStored(*event, m_Listener, "OnBool", PersistentListenerMode::Bool)->m_ArgumentCache->m_BoolValue = true;
    AddStored(*event, m_Listener, "OnVoid", PersistentListenerMode::Void);
    event->Invoke(9.0f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"float 0.500000", "float 9.000000", "int -4", "text hole", "bool true", "void"}));
    g_Calls.clear();
    // A second value shows that the cached 0.5 was not overwritten by the first invocation, while
    // the EventDefined call follows the new argument.
    event->Invoke(-1.0f);
    EXPECT_EQ(Calls()[0], "float 0.500000");
    EXPECT_EQ(Calls()[1], "float -1.000000");
}

// Stores twelve calls of which only the last, to Second, can be bound. The others fail on their
// state, method name, parameter class, mode or target, and none of them raises or stops the rest.
TEST_F(PersistentEventTest, CallsThatCannotBeBoundAreSkippedSilentlyAndTheRestRun)
{
    Ref<VeltoEvent0> event = ManagedNew<VeltoEvent0>();
    AddStored(*event, m_Listener, "OnVoid", PersistentListenerMode::Void)->m_EventCallState = VeltoEventCallState::Off;
    AddStored(*event, m_Listener, "", PersistentListenerMode::Void);
    AddStored(*event, m_Listener, nullptr, PersistentListenerMode::Void);
    AddStored(*event, m_Listener, "OnDouble", PersistentListenerMode::Float);
    // The method exists, but its int parameter is not the float that the mode asks for.
    AddStored(*event, m_Listener, "OnInt", PersistentListenerMode::Float);
    AddStored(*event, m_Listener, "Missing", PersistentListenerMode::Void);
    // The name is registered, but stored calls bind instance methods only.
    AddStored(*event, m_Listener, "Static", PersistentListenerMode::Void);
    // Modes run from 0 to 6, so 7 and the -1 below test both sides of the range.
    AddStored(*event, m_Listener, "OnVoid", PersistentListenerMode(7));
    AddStored(*event, m_Listener, "OnVoid", PersistentListenerMode(-1));
    AddStored(*event, nullptr, "OnVoid", PersistentListenerMode::Void);
    // A destroyed target counts as gone.
    Ref<Listener> destroyed = ManagedNew<Listener>();
    AddStored(*event, destroyed, "OnVoid", PersistentListenerMode::Void);
    AddStored(*event, m_Listener, "Second", PersistentListenerMode::Void);
    // The runtime call was added first, yet runs after the stored ones.
    Ref<Listener> runtime = MakeListener<Listener>();
    event->AddListener(Callback(runtime, "OnVoid", ManagedClassOf<VeltoAction>()));
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"second", "void"}));
    // A skipped call leaves no entry behind, not even a null one: twelve stored calls give a list
    // of one.
    EXPECT_EQ(event->m_Calls->m_PersistentCalls->get_Count(), 1);
}

// The stored type name picks the parameter class used to look up the method, and the cached object
// is then checked against that class. An object that does not fit still lets the call run, with
// null in its place; a method that is not found drops the call.
TEST_F(PersistentEventTest, ObjectCallsPassTheCachedObjectOnlyWhenItFitsTheParameter)
{
    Ref<VeltoEvent0> event = ManagedNew<VeltoEvent0>();
    const char* listenerType = "Course.Listener, ScriptApiTests, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null";
    Ref<PersistentCall> fits = AddStored(*event, m_Listener, "OnListener", PersistentListenerMode::Object);
    fits->m_ArgumentCache->m_ObjectValueTypeName = Text(listenerType);
    fits->m_ArgumentCache->m_ObjectValue = MakeListener<Listener>();
    Ref<PersistentCall> other = AddStored(*event, m_Listener, "OnListener", PersistentListenerMode::Object);
    other->m_ArgumentCache->m_ObjectValueTypeName = Text(listenerType);
    // OnListener is found through the type name, but this object is not a Listener, so the call
    // records "listener null".
    other->m_ArgumentCache->m_ObjectValue = MakeListener<OtherListener>();
    // A type name that does not resolve falls back to the engine object class: no such method here.
    Ref<PersistentCall> unknown = AddStored(*event, m_Listener, "OnListener", PersistentListenerMode::Object);
    unknown->m_ArgumentCache->m_ObjectValueTypeName = Text("Course.Nowhere, ScriptApiTests");
    // The names still carry their version parts here, so this also shows that such a name resolves
    // before it has been tidied.
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"listener", "listener null"}));

    // The stored name loses its version parts around serialization.
    fits->m_ArgumentCache->OnBeforeSerialize();
    EXPECT_EQ(ManagedStringToCpp(fits->m_ArgumentCache->m_ObjectValueTypeName.Get()), "Course.Listener, ScriptApiTests");
}

// Removal compares target and method, not the delegate object, so a newly made delegate for the
// same pair removes both earlier additions.
TEST_F(PersistentEventTest, RemovingACallbackRemovesEveryRuntimeCallOfItButNoStoredOne)
{
    Ref<VeltoEventFloat> event = ManagedNew<VeltoEventFloat>();
    AddStored(*event, m_Listener, "OnFloat", PersistentListenerMode::EventDefined);
    Ref<System::Delegate> callback = Callback(m_Listener, "OnFloat", ManagedClassOf<VeltoAction1>());
    event->AddListener(callback);
    event->AddListener(callback);
    // Same target but another method, so nothing matches. The next Invoke makes three calls: one
    // stored and two added at run time.
    event->RemoveListener(Callback(m_Listener, "OnVoid", ManagedClassOf<VeltoAction1>()));
    event->Invoke(1.0f);
    EXPECT_EQ(Calls().size(), 3u);
    event->RemoveListener(Callback(m_Listener, "OnFloat", ManagedClassOf<VeltoAction1>()));
    g_Calls.clear();
    event->Invoke(2.0f);
    // Both runtime calls went with one removal; the call that remains is the stored one with the
    // same target and method.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"float 2.000000"}));
}

// The exception leaves Invoke, so Second does not run. Each invocation must start again from the
// first call, with nothing left in the executing list from the one that failed.
TEST_F(PersistentEventTest, ARaisingListenerStopsTheInvocationButLeavesNoStaleCalls)
{
    Ref<VeltoEvent0> event = ManagedNew<VeltoEvent0>();
    AddStored(*event, m_Listener, "OnVoid", PersistentListenerMode::Void);
    AddStored(*event, m_Listener, "Fail", PersistentListenerMode::Void);
    AddStored(*event, m_Listener, "Second", PersistentListenerMode::Void);
    EXPECT_EQ(ScriptExceptionOf([&] { event->Invoke(); }), "System.ArgumentException: listener failed");
    EXPECT_EQ(event->m_Calls->m_ExecutingCalls->get_Count(), 0);
    g_Calls.clear();
    EXPECT_EQ(ScriptExceptionOf([&] { event->Invoke(); }), "System.ArgumentException: listener failed");
    // Calls left over from the first attempt would show up here as extra entries.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"void", "fail"}));
}

// Invokes the event it listens to once, from inside its own call.
struct Reentrant : ScriptObject
{
    Ref<VeltoEvent0> event;
    int32_t depth = 0;
    void Again()
    {
        g_Calls.push_back("again");
        // Only the first call invokes again; later ones find depth at 1 or more and just record,
        // which ends the recursion.
        if (depth++ == 0)
            event->Invoke();
    }
};
ManagedClassRegistration<Reentrant, ScriptObject> s_Reentrant("ScriptApiTests.dll", "Course", "Reentrant",
                                                              [](ManagedClassBuilder<Reentrant>& c) { c.Method("Again", &Reentrant::Again); });

// The first "again" comes from the outer invocation. The nested one copies the outer's two calls
// into the executing list, adds its own two and runs all four: again, second, again, second. It
// then empties the list, so the outer invocation finds nothing left to run and Second is not
// called a sixth time over.
TEST_F(PersistentEventTest, AnInvocationFromInsideAListenerRunsTheWholeListAndEndsTheOuterOne)
{
    Ref<VeltoEvent0> event = ManagedNew<VeltoEvent0>();
    Ref<Reentrant> reentrant = MakeListener<Reentrant>();
    reentrant->event = event;
    AddStored(*event, reentrant, "Again", PersistentListenerMode::Void);
    AddStored(*event, m_Listener, "Second", PersistentListenerMode::Void);
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"again", "again", "second", "again", "second"}));
    EXPECT_EQ(event->m_Calls->m_ExecutingCalls->get_Count(), 0);
}

// Removes one runtime callback of the event it listens to and adds another, from inside its call.
struct Editor : ScriptObject
{
    Ref<VeltoEvent0> event;
    Ref<System::Delegate> removed;
    Ref<System::Delegate> added;
    void Edit()
    {
        g_Calls.push_back("edit");
        // This is the first change during the invocation, so it makes the list copy the running
        // calls before it removes one. The addition below then alters only the list for later
        // invocations.
        event->RemoveListener(removed);
        event->AddListener(added);
    }
};
ManagedClassRegistration<Editor, ScriptObject> s_Editor("ScriptApiTests.dll", "Course", "Editor",
                                                        [](ManagedClassBuilder<Editor>& c) { c.Method("Edit", &Editor::Edit); });

// In the first run OnVoid is removed before its turn but still runs, and Second is added but does
// not.
TEST_F(PersistentEventTest, ListenersChangedDuringAnInvocationTakeEffectAtTheNextOne)
{
    Ref<VeltoEvent0> event = ManagedNew<VeltoEvent0>();
    Ref<Editor> editor = MakeListener<Editor>();
    editor->event = event;
    editor->removed = Callback(m_Listener, "OnVoid", ManagedClassOf<VeltoAction>());
    editor->added = Callback(m_Listener, "Second", ManagedClassOf<VeltoAction>());
    AddStored(*event, editor, "Edit", PersistentListenerMode::Void);
    event->AddListener(editor->removed);
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"edit", "void"}));
    EXPECT_EQ(event->m_Calls->m_ExecutingCalls->get_Count(), 0);
    g_Calls.clear();
    event->Invoke();
    // Edit runs again here and adds Second once more, yet "second" is recorded once, because that
    // addition also waits for the next invocation.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"edit", "second"}));
    EXPECT_EQ(event->m_Calls->m_ExecutingCalls->get_Count(), 0);
}

// The target's own class has no methods, so both the stored lookup by name and the delegate lookup
// must reach the parent class.
TEST_F(PersistentEventTest, MethodsOfTheTargetsParentClassRunAsStoredAndRuntimeCalls)
{
    Ref<VeltoEvent0> event = ManagedNew<VeltoEvent0>();
    Ref<DerivedListener> derived = MakeListener<DerivedListener>();
    AddStored(*event, derived, "OnVoid", PersistentListenerMode::Void);
    event->AddListener(Callback(derived, "Second", ManagedClassOf<VeltoAction>()));
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"void", "second"}));
}

// A call remembers which delegate it last found callable directly. Replacing m_Delegate must make
// that memory useless, or the old checks would be applied to a delegate of another kind.
TEST_F(PersistentEventTest, ACallGivenANewDelegateRunsTheNewOneWithItsOwnChecks)
{
    const ManagedMethod* onVoid = ManagedClassFindMethod(m_Listener->m_Class, "OnVoid", 0);
    Ref<InvokableCall> call = ManagedNew<InvokableCall>(m_Listener.Get(), onVoid);
    call->Invoke(nullptr);
    // The second run can use the delegate remembered by the first; both must give the same result.
    // Null arguments are fine because this kind of call ignores them.
    call->Invoke(nullptr);
    // A static method and then a combined delegate go past the direct path the first one took.
    call->m_Delegate = ManagedDelegateCreate(ManagedClassOf<VeltoAction>(), nullptr,
                                             ManagedClassFindMethod(m_Listener->m_Class, "Static", 0));
    call->Invoke(nullptr);
    Ref<System::Delegate> second = Callback(m_Listener, "Second", ManagedClassOf<VeltoAction>());
    call->m_Delegate = ManagedDelegateCombine(Callback(m_Listener, "OnVoid", ManagedClassOf<VeltoAction>()).Get(), second.Get());
    // One Invoke of the combined delegate runs both parts in order, adding "void" and "second".
    call->Invoke(nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"void", "void", "static", "void", "second"}));
}

TEST_F(PersistentEventTest, CallsCheckTheirArgumentsAndTheirConstruction)
{
    const ManagedMethod* onFloat = ManagedClassFindMethod(m_Listener->m_Class, "OnFloat", 1);
    ManagedClass* single = ManagedCorlib().single;
    Ref<InvokableCallWithArguments> call = ManagedNew<InvokableCallWithArguments>(m_Listener.Get(), onFloat, &single, 1);
    Ref<ArgumentArray> two = ArgumentArray::New(2);
    // The argument count must match exactly: two elements for a method of one parameter raise
    // before the listener is reached.
    EXPECT_EQ(ScriptExceptionClassOf([&] { call->Invoke(two); }), "System.ArgumentException");
    Ref<ArgumentArray> wrong = ArgumentArray::New(1);
    (*wrong)[0] = ManagedStringNew("1.5");
    // The text looks like a number, but the check is on the class and nothing is converted.
    EXPECT_EQ(ScriptExceptionClassOf([&] { call->Invoke(wrong); }), "System.ArgumentException");
    // Null passes the check, but a value parameter cannot take it.
    EXPECT_EQ(ScriptExceptionClassOf([&] { call->Invoke(ArgumentArray::New(1)); }), "System.NullReferenceException");
    EXPECT_TRUE(g_Calls.empty());
    // The null target is refused in the constructor, so a call without one is never made; the next
    // check does the same for a null method.
    EXPECT_EQ(ScriptExceptionClassOf([&] { ManagedNew<InvokableCall>(nullptr, onFloat); }), "System.ArgumentNullException");
    EXPECT_EQ(ScriptExceptionClassOf([&] { ManagedNew<InvokableCall>(m_Listener.Get(), nullptr); }),
              "System.ArgumentNullException");
}

// Changing a stored call does not by itself mark the event dirty. The second Invoke therefore
// still runs OnVoid, and only OnAfterDeserialize makes the third one look up Second.
TEST_F(PersistentEventTest, ARefilledEventBindsItsStoredCallsAgain)
{
    Ref<VeltoEvent0> event = ManagedNew<VeltoEvent0>();
    Ref<PersistentCall> call = AddStored(*event, m_Listener, "OnVoid", PersistentListenerMode::Void);
    event->Invoke();
    // Bound calls are kept until the serializer fills the event again.
    call->m_TargetMethodName = Text("Second");
    event->Invoke();
    event->OnAfterDeserialize();
    event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"void", "void", "second"}));
    EXPECT_EQ(ManagedStringToCpp(event->m_TypeName.Get()), "VeltoEngine.Events.VeltoEvent, VeltoEngine");
}

// Writes an object's script fields with their type tree, as a stored file holds them.
template<typename T>
Bytes WriteStored(T* object, TypeTree& tree)
{
    // The object is passed over twice: first to describe its fields in the tree, then to write
    // their values. Both passes must see the same object unchanged, since the bytes can only be
    // read with the tree that matches them.
    GenerateTypeTree generate(tree, 0);
    generate.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptObject(generate, object, object->m_Class, nullptr);
    generate.EndTransfer();
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite write(0);
    write.GetCachedWriter().InitWrite(blocks);
    TransferScriptObject(write, object, object->m_Class, nullptr);
    // Writing is completed before the length and the blocks are read below.
    write.GetCachedWriter().CompleteWriting();
    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.resize_uninitialized(blocks.GetFileLength());
    // The written data lies in separate blocks of fixed size and is joined here. The last copy is
    // cut to what remains: with a length of one block plus 10 bytes, the second pass copies 10.
    for (uint64_t at = 0; at < bytes.size(); at += BlockMemoryCacheWriter::kBlockSize)
        memcpy(bytes.data() + at, blocks.GetCacheBlocks()[at / BlockMemoryCacheWriter::kBlockSize],
               std::min<uint64_t>(bytes.size() - at, BlockMemoryCacheWriter::kBlockSize));
    return bytes;
}

// Reads by the stored tree rather than the object's present layout, which is what lets fields with
// older names find their place.
template<typename T>
void ReadConverting(const TypeTree& tree, const Bytes& bytes, T* object)
{
    BlockedByteStream stream(bytes, 16);
    ConvertingRead read(tree.Root(), 0, int32_t(bytes.size()), 0);
    read.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    // Opens the same root that WriteStored put around the fields in the tree.
    read.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
    TransferScriptObject(read, object, object->m_Class, nullptr);
    read.EndTransfer();
    read.GetCachedReader().End();
}

// The values are chosen to differ from the defaults of a new call, so a field that was not read
// would show: Float instead of EventDefined, Off instead of RuntimeOnly. No target is stored; one
// is set after loading.
TEST_F(PersistentEventTest, DataStoredUnderTheOlderFieldNamesLoadsIntoTheCurrentFields)
{
    Ref<Legacy::Holder> stored = ManagedNew<Legacy::Holder>();
    stored->onChange = ManagedNew<Legacy::FloatEvent>();
    stored->onChange->m_PersistentListeners = ManagedNew<Legacy::PersistentCallGroup>();
    stored->onChange->m_PersistentListeners->m_Listeners = ManagedNew<System::Collections::Generic::List<Ref<Legacy::PersistentCall>>>();
    Ref<Legacy::PersistentCall> call = ManagedNew<Legacy::PersistentCall>();
    call->methodName = Text("OnFloat");
    call->mode = int32_t(PersistentListenerMode::Float);
    call->enabled = 0;
    call->arguments = ManagedNew<Legacy::ArgumentCache>();
    call->arguments->floatArgument = 0.25f;
    call->arguments->intArgument = 3;
    call->arguments->stringArgument = Text("par");
    call->arguments->objectArgumentAssemblyTypeName = Text("Course.Listener, ScriptApiTests");
    stored->onChange->m_PersistentListeners->m_Listeners->Add(call);
    TypeTree tree;
    const Bytes bytes = WriteStored(stored.Get(), tree);

    Ref<Holder> holder = ManagedNew<Holder>();
    ReadConverting(tree, bytes, holder.Get());
    // Asserts rather than expects, because the lines after it go through the event and its first
    // call.
    ASSERT_TRUE(holder->onChange);
    ASSERT_EQ(holder->onChange->m_PersistentCalls->m_CallList->get_Count(), 1);
    Ref<PersistentCall> loaded = (*holder->onChange->m_PersistentCalls->m_CallList)[0];
    EXPECT_EQ(ManagedStringToCpp(loaded->m_TargetMethodName.Get()), "OnFloat");
    EXPECT_EQ(loaded->m_ListenerMode, PersistentListenerMode::Float);
    EXPECT_EQ(loaded->m_EventCallState, VeltoEventCallState::Off);
    EXPECT_EQ(loaded->m_ArgumentCache->m_FloatValue, 0.25f);
    EXPECT_EQ(loaded->m_ArgumentCache->m_IntValue, 3);
    EXPECT_EQ(ManagedStringToCpp(loaded->m_ArgumentCache->m_StringValue.Get()), "par");
    EXPECT_EQ(ManagedStringToCpp(loaded->m_ArgumentCache->m_ObjectValueTypeName.Get()), "Course.Listener, ScriptApiTests");

    // Switched on and pointed at a listener, the loaded call runs with its stored value.
    loaded->m_EventCallState = VeltoEventCallState::RuntimeOnly;
    loaded->m_TargetObject = m_Listener;
    // Marks the event dirty so that the state and target set above are used when it binds.
    holder->onChange->OnAfterDeserialize();
    // The call has mode Float, so it passes the loaded 0.25 and ignores the 7.
    holder->onChange->Invoke(7.0f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"float 0.250000"}));
}
}
