// Tests of the animation script API over its internal calls: the registered calls, curves made and
// read from scripts, name hashes, the legacy component's enumerator and state access, the state
// and transition tests by name, and the AnimationEvent record an event method receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationTestClasses.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/Animation/Animation.h"

using ScriptApiTesting::ExpectInternalCallsOfClass;
using ScriptApiTesting::ScriptExceptionOf;

namespace
{
struct TestEventRecordReceiver : VeltoEngine::MonoBehaviour
{
    // Static, so the test can read what was heard without reaching the managed instance. It
    // outlives a test and has to be cleared before use.
    static inline std::vector<std::string> s_Heard;
    void OnSwing(Ref<VeltoEngine::AnimationEvent> event)
    {
        // The conversion writes six decimals, so 0.5 becomes "0.500000" and its first four
        // characters are "0.50".
        s_Heard.push_back(std::to_string(event->get_time()).substr(0, 4) + " " +
                          ScriptingStringToCpp(event->get_functionName().Get()) + " " +
                          ScriptingStringToCpp(event->get_data().Get()) + " " +
                          (event->get_isFiredByLegacy() ? "legacy" : "other") + " " +
                          (event->get_animationState() ? "state" : "no state"));
        // Asking a legacy event for animator state info logs a message, which the test expects
        // along with an empty record.
        s_Info = event->get_animatorStateInfo();
    }
    static inline VeltoEngine::AnimatorStateInfo s_Info{};
};
// The image, namespace and class name must match those given to MonoScript::Init in the event
// test, or the script does not find this class.
ManagedClassRegistration<TestEventRecordReceiver, VeltoEngine::MonoBehaviour> s_RecordReceiver(
    kAnimationTestImageName, "", "TestEventRecordReceiver",
    [](ManagedClassBuilder<TestEventRecordReceiver>& c) { c.Method("OnSwing", &TestEventRecordReceiver::OnSwing); });

Ref<ManagedString> Text(const char* text)
{
    return ManagedStringNew(text);
}

class AnimationScriptTest : public animtest::OwnedObjectsTest
{
protected:
    // This body runs before the base destructor, so the hierarchies are destroyed while the base
    // fixture is still intact.
    ~AnimationScriptTest() override
    {
        for (GameObject* root : m_Roots)
            DestroyGameObjectHierarchy(*root);
    }
    // Makes a legacy clip with one position curve keyed at 0 and 1. The keys are in place before
    // Awake is called, and the event test counts on its event at 0.5 lying between them.
    AnimationClip& LegacyClip(const char* name)
    {
        AnimationClip& clip = Make<AnimationClip>();
        clip.SetName(name);
        clip.SetLegacy(true);
        Vector3Curve curve;
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
        clip.GetPositionCurves().push_back(curve);
        clip.Awake(0);
        return clip;
    }
    Animation& MakeAnimation(std::vector<AnimationClip*> clips)
    {
        // The component names are a variable argument list that the null pointer ends.
        GameObject& root = CreateGameObjectWithComponents("Prop", "Transform", "Animation", nullptr);
        m_Roots.push_back(&root);
        Animation& animation = *root.QueryComponent<Animation>();
        // The clips join the component's list, but none is made the default clip; the enumerator
        // test relies on that when it calls Play without a name.
        for (AnimationClip* clip : clips)
            animation.GetAnimations().push_back(PPtr<AnimationClip>(clip));
        return animation;
    }
    VeltoEngine::Animation* ScriptOf(Animation& animation)
    {
        return static_cast<VeltoEngine::Animation*>(GetScriptingObject(&animation));
    }
    std::vector<GameObject*> m_Roots;
};
} // namespace

TEST_F(AnimationScriptTest, TheAnimationClassesRegisterTheirCalls)
{
    ExpectInternalCallsOfClass("AnimationCurve", {"Cleanup", "Evaluate", "get_length", "GetKey_Internal", "GetKeys", "Init"});
    ExpectInternalCallsOfClass("Animation", {"set_clip", "Play", "PlayDefaultAnimation", "GetStateAtIndex", "GetStateCount"});
    ExpectInternalCallsOfClass("Animator", {"GetCurrentAnimatorStateInfo", "Play", "get_runtimeAnimatorController",
                                            "StringToHash", "SetTriggerString", "ResetTriggerString", "Rebind"});
}

TEST_F(AnimationScriptTest, CurvesSortTheirKeysAndRefuseIndicesOutsideThem)
{
    // The keys are given out of order, at times 2, 0 and 1, so that a curve that kept the order of
    // its input would fail below.
    Ref<System::Array<VeltoEngine::Keyframe>> keys = System::Array<VeltoEngine::Keyframe>::New(3);
    (*keys)[0] = VeltoEngine::Keyframe(2.0f, 20.0f);
    (*keys)[1] = VeltoEngine::Keyframe(0.0f, 0.0f);
    (*keys)[2] = VeltoEngine::Keyframe(1.0f, 10.0f);
    EXPECT_EQ((*keys)[0].m_InTangent, 0.0f);
    Ref<VeltoEngine::AnimationCurve> curve = ManagedNew<VeltoEngine::AnimationCurve>(keys);
    ASSERT_EQ(curve->get_length(), 3);
    Ref<System::Array<VeltoEngine::Keyframe>> sorted = curve->get_keys();
    ASSERT_EQ(sorted->get_Length(), 3);
    // The times were chosen to equal the sorted positions, so the index doubles as the expected
    // time.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*sorted)[i].m_Time, float(i));
    // This value was passed in first with time 2; finding it at index 2 shows that values move
    // together with their times.
    EXPECT_EQ(curve->get_Item(2).m_Value, 20.0f);
    // Time 1 is itself a key, so the expected 10 does not depend on how the curve is interpolated
    // between keys.
    EXPECT_NEAR(curve->Evaluate(1.0f), 10.0f, 1e-5f);
    // With three keys the valid indices are 0 to 2, so -1 and 3 are the nearest ones outside on
    // either side.
    EXPECT_EQ(ScriptExceptionOf([&] { curve->get_Item(-1); }), "System.IndexOutOfRangeException: GetKey");
    EXPECT_EQ(ScriptExceptionOf([&] { curve->get_Item(3); }), "System.IndexOutOfRangeException: GetKey");

    Ref<VeltoEngine::AnimationCurve> empty = ManagedNew<VeltoEngine::AnimationCurve>();
    EXPECT_EQ(empty->get_keys()->get_Length(), 0);
    // Finalize is called by hand to reach the state after the native curve is released, where a
    // script call must throw instead of using the old pointer.
    curve->Finalize();
    EXPECT_EQ(ScriptExceptionOf([&] { curve->get_length(); }), "System.NullReferenceException: GetRef");
}

TEST_F(AnimationScriptTest, NamesHashAsTheirUtf8Crc)
{
    EXPECT_EQ(VeltoEngine::Animator::StringToHash(nullptr), 0);
    EXPECT_EQ(VeltoEngine::Animator::StringToHash(Text("")), 0);
    // Both sides are compared as uint32_t, so a hash with its top bit set does not depend on the
    // signedness of the script's return type.
    EXPECT_EQ(uint32_t(VeltoEngine::Animator::StringToHash(Text("T"))), uint32_t(crc32(0, reinterpret_cast<const Bytef*>("T"), 1)));
    // The last two bytes are the UTF-8 form of one accented letter. The text has 18 characters but
    // 19 bytes, so hashing characters instead of bytes would give another result.
    const char* swing = "Base Layer.Swing \xc3\xa9";
    EXPECT_EQ(uint32_t(VeltoEngine::Animator::StringToHash(Text(swing))),
              uint32_t(crc32(0, reinterpret_cast<const Bytef*>(swing), uInt(strlen(swing)))));

    VeltoEngine::AnimatorStateInfo info{};
    // The short name, the path and the full path get different hashes in separate fields. The loop
    // below therefore fails if IsName leaves out one of the three.
    info.m_Name = VeltoEngine::Animator::StringToHash(Text("Swing"));
    info.m_Path = VeltoEngine::Animator::StringToHash(Text("Golf.Swing"));
    info.m_FullPath = VeltoEngine::Animator::StringToHash(Text("Base Layer.Golf.Swing"));
    info.m_Tag = VeltoEngine::Animator::StringToHash(Text("Hit"));
    for (const char* name : {"Swing", "Golf.Swing", "Base Layer.Golf.Swing"})
        EXPECT_TRUE(info.IsName(Text(name))) << name;
    EXPECT_FALSE(info.IsName(Text("Putt")));
    EXPECT_TRUE(info.IsTag(Text("Hit")));

    VeltoEngine::AnimatorTransitionInfo transition{};
    transition.m_Name = VeltoEngine::Animator::StringToHash(Text("A -> B"));
    transition.m_UserName = VeltoEngine::Animator::StringToHash(Text("hit"));
    transition.m_TransitionType = 4;
    EXPECT_TRUE(transition.IsName(Text("A -> B")));
    EXPECT_TRUE(transition.IsUserName(Text("hit")));
    EXPECT_TRUE(transition.get_exit());
    EXPECT_FALSE(transition.get_entry());
}

TEST_F(AnimationScriptTest, TheEnumeratorWalksTheStatesAgainAfterReset)
{
    Animation& animation = MakeAnimation({&LegacyClip("a"), &LegacyClip("b"), &LegacyClip("c")});
    VeltoEngine::Animation* script = ScriptOf(animation);
    ASSERT_NE(script, nullptr);
    // Both passes use this one enumerator, so the second pass tests Reset and not a fresh walk.
    Ref<VeltoEngine::Animation::Enumerator> walk =
        VeltoEngine::CastObject<VeltoEngine::Animation::Enumerator>(script->GetEnumerator());
    for (int pass = 0; pass < 2; ++pass)
    {
        // Declared inside the pass, so states seen in the first walk cannot make up for ones
        // missing from the second.
        std::vector<AnimationState*> seen;
        while (walk->MoveNext())
        {
            Ref<ManagedObject> current = walk->get_Current();
            seen.push_back(static_cast<AnimationState*>(static_cast<VeltoEngine::AnimationState*>(current.Get())->m_Ptr));
        }
        // Fatal on a mismatch, because seen[0] and seen[2] are read next.
        ASSERT_EQ(seen.size(), 3u) << "pass " << pass;
        EXPECT_EQ(seen[0], animation.GetStateAtIndex(0));
        EXPECT_EQ(seen[2], animation.GetStateAtIndex(2));
        walk->Reset();
    }
    // The raw managed pointers are compared: asking twice must give the same object, not two
    // wrappers of one state.
    EXPECT_EQ(script->GetStateAtIndex(0).Get(), script->GetStateAtIndex(0).Get()) << "one wrapper per state";
    // The component has three states, so 3 is the first index past the end.
    EXPECT_EQ(ScriptExceptionOf([&] { script->GetStateAtIndex(3); }),
              "VeltoEngine.VeltoException: Animation State out of bounds!");
    EXPECT_EQ(ScriptExceptionOf([&] { script->GetStateAtIndex(-1); }),
              "VeltoEngine.VeltoException: Animation State out of bounds!");

    TestConsoleCapture console;
    // Play with an unknown name still returns true. The failure shows in the console message, not
    // in the result.
    EXPECT_TRUE(script->Play(Text("nope")));
    EXPECT_TRUE(console.Contains("The animation state nope could not be played because it couldn't be found!"));
    EXPECT_TRUE(script->Play(Text("b")));
    EXPECT_TRUE(animation.GetState("b")->IsEnabled());
    EXPECT_FALSE(script->Play()) << "no default clip";
    // No expectation follows; the line exercises the setter with a clip that the component already
    // has.
    script->set_clip(static_cast<VeltoEngine::Object*>(GetScriptingObject(animation.GetStateAtIndex(0)->GetClip())));
}

TEST_F(AnimationScriptTest, ADestroyedComponentsStateWrappersForgetTheirStatesBeforeItsMemoryGoes)
{
    Animation& animation = MakeAnimation({&LegacyClip("a"), &LegacyClip("b")});
    VeltoEngine::Animation* script = ScriptOf(animation);
    ASSERT_NE(script, nullptr);
    // Holding the reference keeps the wrapper alive through the clean-up, so its pointer can be
    // inspected afterwards.
    auto held = script->GetStateAtIndex(1);
    VeltoEngine::AnimationState* wrapper = static_cast<VeltoEngine::AnimationState*>(held.Get());
    ASSERT_NE(wrapper, nullptr);
    // The state is read again after CleanupOnDestroy, so the test also needs that call to leave
    // the state's memory in place.
    AnimationState* state = animation.GetStateAtIndex(1);
    ASSERT_EQ(wrapper->m_Ptr, state);
    // The clean-up runs where the object is destroyed; the memory may be freed on another thread.
    animation.CleanupOnDestroy();
    EXPECT_EQ(wrapper->m_Ptr, nullptr);
    // With the handle at zero, the state's destructor has nothing left to release and does not
    // touch the wrapper again.
    EXPECT_EQ(state->handle, ScriptingGCHandle(0));
}

TEST_F(AnimationScriptTest, AnEventMethodGetsTheRecordOfItsEvent)
{
    AnimationClip& clip = LegacyClip("swing");
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "OnSwing";
    event.data = "driver";
    // The event has to be on the clip before playback is set up, because AnimationState::Init
    // copies the clip's has-events answer into a flag of the state.
    clip.GetEvents().push_back(event);
    clip.Awake(0);
    Animation& animation = MakeAnimation({&clip});
    MonoScript& script = Make<MonoScript>();
    script.Init(EngineString(), "TestEventRecordReceiver", "", kAnimationTestImageName, false);
    script.Awake(0);
    MonoBehaviour& receiver = Make<MonoBehaviour>();
    receiver.Reset();
    receiver.SetScript(PPtr<MonoScript>(&script));
    // The receiver joins the same game object as the Animation, where the event looks for its
    // method.
    animation.GetGameObject().AddComponentInternal(&receiver);

    TestEventRecordReceiver::s_Heard.clear();
    TestConsoleCapture console;
    animation.Play("swing", 0);
    // A clock of 0.75 is past the event at 0.5 and short of the last key at 1, so the event is due
    // and no wrap comes into play.
    animation.UpdateAnimation(0.75);
    // Comparing the whole vector also checks that the method was called exactly once.
    EXPECT_EQ(TestEventRecordReceiver::s_Heard, std::vector<std::string>{"0.50 OnSwing driver legacy state"});
    EXPECT_TRUE(console.Contains("was not fired by Animator component")) << "state info of a legacy event";
    EXPECT_EQ(TestEventRecordReceiver::s_Info.m_FullPath, 0);
    // The receiver came from Make, not from the game object, so it is taken off before the fixture
    // destroys the hierarchy. It was added last, hence the last index.
    animation.GetGameObject().RemoveComponentAtIndex(animation.GetGameObject().GetComponentCount() - 1);
}
