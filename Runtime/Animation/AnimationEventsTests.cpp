// Tests of animation events: the animator's walk between two clip times (forward, reverse, wraps,
// inclusive start), the dispatch by parameter kind and its refusals, and the legacy state's walk
// with a handler that re-times the state and a re-seek that finds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationTestClasses.h"
#include "Runtime/Animation/AnimationTestLog.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Checks which events fire, in what order and with what argument, by letting a script class
// written in C++ append a short word per call to a shared list. The fixture builds one game object
// and one clip and captures the log. Two tests drive the clip's walk directly with chosen start
// and end times; the other two advance a legacy state and let it find its own events. Expectations
// compare the whole list, so an extra, missing or misplaced call fails.
enum class TestEventKind : int32_t
{
    Small = 0,
    Large = 7,
};

// The list of calls and the re-time request are static, so a test can reach them without holding
// the script instance that was called. The fixture empties the list before a test runs.
struct TestEventReceiver : VeltoEngine::MonoBehaviour
{
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    // A one-shot request: the next OnFloat call moves this state to s_RetimeTo and clears the
    // pointer, so later events do not move it again.
    static inline AnimationState* s_Retime = nullptr;
    static inline double s_RetimeTo = 0.0;

    void OnHit() { Heard().push_back("hit"); }
    void OnFloat(float v)
    {
        // std::to_string prints six decimals and the first four characters are kept, so 0.2 is
        // heard as "f0.20" and 0.95 as "f0.95".
        Heard().push_back("f" + std::to_string(v).substr(0, 4));
        if (s_Retime)
        {
            s_Retime->SetTime(s_RetimeTo);
            s_Retime = nullptr;
        }
    }
    void OnInt(int32_t v) { Heard().push_back("i" + std::to_string(v)); }
    void OnText(Ref<ManagedString> text) { Heard().push_back("s" + ScriptingStringToCpp(text.Get())); }
    void OnKind(TestEventKind kind) { Heard().push_back("k" + std::to_string(int(kind))); }
    // Writes a different word for a null reference, so an object lost on the way shows up in the
    // list.
    void OnObject(Ref<VeltoEngine::Object> object) { Heard().push_back(object ? "object" : "null"); }
    // Records its call although none is expected; a dispatcher that accepted two parameters would
    // leave "pair" in the list.
    void OnPair(int32_t, int32_t) { Heard().push_back("pair"); }
};

// Registers the enum with the runtime, which lets the dispatcher recognize the parameter of OnKind
// as an enum.
ManagedEnumRegistration<TestEventKind> s_Kind(kAnimationTestImageName, "", "TestEventKind");
ManagedClassRegistration<TestEventReceiver, VeltoEngine::MonoBehaviour> s_Receiver(
    kAnimationTestImageName, "", "TestEventReceiver", [](ManagedClassBuilder<TestEventReceiver>& c) {
        // The strings are what events are matched against, so they have to equal the function
        // names the tests pass to AddEvent.
        c.Method("OnHit", &TestEventReceiver::OnHit)
            .Method("OnFloat", &TestEventReceiver::OnFloat)
            .Method("OnInt", &TestEventReceiver::OnInt)
            .Method("OnText", &TestEventReceiver::OnText)
            .Method("OnKind", &TestEventReceiver::OnKind)
            .Method("OnObject", &TestEventReceiver::OnObject)
            .Method("OnPair", &TestEventReceiver::OnPair);
    });

using animtest::CaptureLog;
using animtest::Logged;
using animtest::LoggedLines;

class AnimationEventsTest : public testing::Test
{
protected:
    AnimationEventsTest()
    {
        // Both lists outlive a test and would otherwise still hold the entries of the previous
        // one.
        TestEventReceiver::Heard().clear();
        LoggedLines().clear();
        SetLogPreprocessHook(&CaptureLog);
        m_Root = &CreateGameObjectWithComponents("Root", "Transform", nullptr);
        m_Clip = Object::Produce<AnimationClip>();
        m_Clip->SetLegacy(true);
    }
    // The hook goes first, so teardown is not captured. The hierarchy, with the receivers on it,
    // is destroyed before the scripts those receivers refer to.
    ~AnimationEventsTest() override
    {
        SetLogPreprocessHook(nullptr);
        DestroyGameObjectHierarchy(*m_Root);
        DeleteObject(m_Clip);
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    // Adds a script component backed by the receiver class. The script asset is looked up first
    // and made only if none exists for the class; only a newly made one is kept for deletion,
    // while the component belongs to its game object.
    MonoBehaviour& AddReceiver(GameObject& gameObject)
    {
        ScriptingClassPtr klass = FindScriptingClass(kAnimationTestImageName, "", "TestEventReceiver");
        MonoScript* script = FindScriptByClass(klass);
        if (script == nullptr)
        {
            script = Object::Produce<MonoScript>();
            script->Init(EngineString(), "TestEventReceiver", "", kAnimationTestImageName, false);
            script->Awake(0);
            m_Objects.push_back(script);
        }
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        // The script is set before the component joins the game object.
        behaviour->SetScript(PPtr<MonoScript>(script));
        gameObject.AddComponentInternal(behaviour);
        return *behaviour;
    }
    // Uses the time as the float parameter too, so OnFloat reports which event fired. The returned
    // reference points into the clip's list and is good only until the next event is added. Call
    // with ascending times, as the walks expect.
    AnimationEvent& AddEvent(float time, const char* function)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        event.floatParameter = time;
        m_Clip->GetEvents().push_back(event);
        return m_Clip->GetEvents().back();
    }
    // A float curve over [0, 1], so the clip's range does not come from its events alone.
    void AddUnitRange()
    {
        FloatCurve curve;
        curve.curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
        curve.curve.AddKey(KeyframeTpl<float>(1.0f, 1.0f));
        curve.attribute = "m_Unbound";
        curve.classID = 4;
        m_Clip->GetFloatCurves().push_back(curve);
        // Called once the curve is in the list; tests add their events before this point.
        m_Clip->Awake(0);
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        // Keeps only lines with the error bit set, so warnings and plain messages do not affect
        // the count.
        for (const Logged& line : LoggedLines())
            if (line.mode & kLogModeError)
                errors.push_back(line.message);
        return errors;
    }
    GameObject* m_Root;
    AnimationClip* m_Clip;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(AnimationEventsTest, AnimatorWalksFireTheEventsBetweenTwoTimesInPlayingOrder)
{
    AddReceiver(*m_Root);
    struct Case
    {
        std::vector<float> events;
        bool inclusive;
        bool reverse;
        float from;
        float to;
        std::vector<std::string> fired;
    };
    // Rows one and two differ only in inclusiveStart, which adds 0.2. In row three the walk wraps:
    // 0.95 lies after 0.9 and 0.05 before 0.1, while the event at exactly 0.1 stays silent. The
    // next three rows play in reverse. In the last, equal times fire nothing even with an
    // inclusive start.
    const Case cases[] = {
        {{0.2f, 0.5f, 0.6f}, false, false, 0.2f, 0.5f, {"f0.50"}},
        {{0.2f, 0.5f, 0.6f}, true, false, 0.2f, 0.5f, {"f0.20", "f0.50"}},
        {{0.05f, 0.1f, 0.95f}, false, false, 0.9f, 0.1f, {"f0.95", "f0.05"}},
        {{0.2f, 0.5f, 0.6f}, false, true, 0.6f, 0.2f, {"f0.50", "f0.20"}},
        {{0.2f, 0.5f, 0.6f}, true, true, 0.6f, 0.2f, {"f0.60", "f0.50", "f0.20"}},
        {{0.05f, 0.1f, 0.95f}, false, true, 0.1f, 0.9f, {"f0.05", "f0.95"}},
        {{0.2f, 0.5f}, true, false, 0.5f, 0.5f, {}},
    };
    for (const Case& c : cases)
    {
        m_Clip->GetEvents().clear();
        for (float t : c.events)
            AddEvent(t, "OnFloat");
        TestEventReceiver::Heard().clear();
        // The transform serves as the component; dispatch uses it only to reach the game object.
        m_Clip->FireAnimationEvents(m_Root->GetTransform(), nullptr, nullptr, c.inclusive, c.reverse, c.from, c.to);
        EXPECT_EQ(TestEventReceiver::Heard(), c.fired) << c.from << " to " << c.to;
    }
}

TEST_F(AnimationEventsTest, EachParameterKindGetsItsValueAndOtherSignaturesAreRefused)
{
    MonoBehaviour& behaviour = AddReceiver(*m_Root);
    behaviour.SetEnabled(false);
    AddEvent(0.1f, "OnHit");
    // The reference is used within the same statement, before another event can move the list.
    AddEvent(0.2f, "OnInt").intParameter = 42;
    AddEvent(0.3f, "OnText").data = "club";
    AddEvent(0.4f, "OnKind").intParameter = 7;
    AddEvent(0.5f, "OnObject").objectReferenceParameter = PPtr<Object>(&behaviour);
    AddEvent(0.6f, "OnPair");
    // This name is well formed but no component has it, and the next two are not identifiers. None
    // of the three logs anything, so the one expected error comes from OnPair.
    AddEvent(0.7f, "NoSuchMethod");
    AddEvent(0.8f, "");
    AddEvent(0.9f, "Not a name");
    m_Clip->FireAnimationEvents(m_Root->GetTransform(), nullptr, nullptr, false, false, 0.0f, 1.0f);
    // The disabled behaviour still receives its events; the two-parameter method is never called.
    EXPECT_EQ(TestEventReceiver::Heard(), (std::vector<std::string>{"hit", "i42", "sclub", "k7", "object"}));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Failed to call AnimationEvent OnPair of class TestEventReceiver.\nThe function must have "
                           "either 0 or 1 parameters and the parameter can only be: string, float, int, enum, Object "
                           "and AnimationEvent.");

    TestEventReceiver::Heard().clear();
    m_Root->SetActive(false);
    // Inactivity is tested before any method lookup, hence 0 and an empty list although OnHit
    // exists.
    EXPECT_EQ(FireAnimationEvent(m_Clip->GetEvents()[0], m_Root->GetTransform(), nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(TestEventReceiver::Heard().empty());
}

TEST_F(AnimationEventsTest, LegacyWalkStopsWhenAHandlerRetimesTheStateAndAFailedSeekFiresNothingBehind)
{
    AddReceiver(*m_Root);
    AddEvent(0.2f, "OnFloat");
    AddEvent(0.4f, "OnFloat");
    AddEvent(0.6f, "OnFloat");
    AddUnitRange();
    AnimationState state;
    // Starts at time 0 and plays once. The times passed to UpdateTime below are absolute, so the
    // state moves by their difference.
    state.Init(EngineString("clip"), m_Clip, AnimationState::kWrapOnce, 0.0);
    state.SetEnabled(true, 0.0);

    // The handler of 0.2 jumps to 0.9: 0.4 and 0.6 are not fired in that advance.
    TestEventReceiver::s_Retime = &state;
    TestEventReceiver::s_RetimeTo = 0.9;
    // An advance of 0.5 would pass both 0.2 and 0.4, but the first handler moves the state away.
    state.UpdateTime(m_Root->GetTransform(), 0.5);
    EXPECT_EQ(TestEventReceiver::Heard(), (std::vector<std::string>{"f0.20"}));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.9f);

    // The seek from 0.9 finds no event ahead; the old cursor (at 0.4) must not fire later.
    TestEventReceiver::Heard().clear();
    state.UpdateTime(m_Root->GetTransform(), 0.55);
    EXPECT_TRUE(TestEventReceiver::Heard().empty());
    // The clip has three events, so 3 is one past the last and marks that none lies ahead.
    EXPECT_EQ(state.GetEventCursor(), 3);

    // Backwards after a time change: the cursor starts at the last event at or before the time.
    state.SetSpeed(-1.0f);
    state.SetTime(0.5);
    // From 0.55 to 0.75 the state runs back by 0.2, from 0.5 to 0.3, and passes only the event at
    // 0.4.
    state.UpdateTime(m_Root->GetTransform(), 0.75);
    EXPECT_EQ(TestEventReceiver::Heard(), (std::vector<std::string>{"f0.40"}));
}

TEST_F(AnimationEventsTest, LoopingStateFiresBothEndsOfAWrap)
{
    AddReceiver(*m_Root);
    AddEvent(0.05f, "OnFloat");
    AddEvent(0.5f, "OnFloat");
    AddEvent(0.95f, "OnFloat");
    AddUnitRange();
    AnimationState state;
    state.Init(EngineString("clip"), m_Clip, AnimationState::kWrapLoop, 0.0);
    state.SetEnabled(true, 0.0);
    state.UpdateTime(m_Root->GetTransform(), 0.7);
    EXPECT_EQ(TestEventReceiver::Heard(), (std::vector<std::string>{"f0.05", "f0.50"}));
    TestEventReceiver::Heard().clear();
    // The step of 0.4 goes from 0.7 over the end at 1 to 0.1 in the next cycle. It passes 0.95 and
    // then 0.05, but does not reach 0.5 again.
    state.UpdateTime(m_Root->GetTransform(), 1.1);
    EXPECT_EQ(TestEventReceiver::Heard(), (std::vector<std::string>{"f0.95", "f0.05"}));
}
