// Tests of the animator over small scenes: the controller's merged value layout and its binding,
// the animator's records, the component's operations (triggers, Play, state queries, the stored
// form), the update phases of the manager and a two-state controller playing on a hierarchy.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationTestClasses.h"
#include "Runtime/Animation/AnimationTestLog.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/ClipMotion.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Assets/AnimationSamples.h"
#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/ControllerBindings.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/RendererAnimationBinding.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "ScriptApi/Animation/Animation.h"
#include "Runtime/Serialize/StreamWrite.h"

using namespace movarin;
using animsamples::ControllerBuilder;

namespace
{
using animtest::CaptureLog;
using animtest::Logged;
using animtest::LoggedLines;
// Builds small scenes in memory, steps them with fixed times and compares the resulting
// transforms, parameters, records and log lines with values worked out by hand. The usual path is
// MakeClip, MakeController, MakeGolfer, then Frame, which runs the manager's prepare and evaluate
// phases. AnimatorPlayTest does the first three in its SetUp, and AnimatorBehaviourTest adds
// script behaviours. The captured log, the heard events and the heard state messages are static
// lists shared between tests, so a test must empty them before it counts.
struct LogCapture
{
    LogCapture()
    {
        // The list is emptied before the hook goes in, so a capture starts without lines of an
        // earlier one.
        LoggedLines().clear();
        SetLogPreprocessHook(&CaptureLog);
    }
    // Takes the hook out at the end of the scope. The lines stay in the shared list until the next
    // capture clears them.
    ~LogCapture() { SetLogPreprocessHook(nullptr); }
    // Copies the messages whose mode has the error bit. A warning is left out, so tests that
    // expect one walk LoggedLines themselves.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const Logged& line : LoggedLines())
            if (line.mode & kLogModeError)
                errors.push_back(line.message);
        return errors;
    }
};

// A curve on a transform, its path hashed relative to the animator's object. In these tests
// attribute 1 is used for position, 2 for rotation, 3 for scale and 4 for euler angles.
GenericBinding TransformBinding(const char* path, uint32_t attribute)
{
    GenericBinding binding;
    binding.path = StringToHash(path);
    binding.attribute = attribute;
    binding.classID = 4;
    return binding;
}

// A float curve on the animator itself, so no path is set. The attribute is the hash of the name,
// the same hash a controller parameter has, which is how a curve called Lift meets the parameter
// Lift.
GenericBinding AnimatorCurve(const char* parameter)
{
    GenericBinding binding;
    binding.attribute = StringToHash(parameter);
    binding.classID = 95;
    return binding;
}

// A curve of a clip: its binding, its values at time 0 and 1 (varying) or its one value (constant).
struct Curve
{
    GenericBinding binding;
    // One entry per component of the binding: 3 for a position, 4 for a rotation, 1 for a float.
    std::vector<float> from;
    // A varying curve needs as many entries here as in from, because MakeClip reads both with the
    // same index. Constant curves leave it empty.
    std::vector<float> to;
};

// A script on the golfer that hears the club's impact event.
struct TestSwingListener : VeltoEngine::MonoBehaviour
{
    // Static, so listeners on different objects write to one list. AddSwingListener empties it.
    static inline std::vector<float> s_Heard;
    void OnImpact(float value) { s_Heard.push_back(value); }
};
// Registers the class while static objects are built, before a test runs. AddSwingListener looks
// it up by the same image and class name, and clip events reach the method by the name OnImpact.
ManagedClassRegistration<TestSwingListener, VeltoEngine::MonoBehaviour> s_SwingListener(
    kAnimationTestImageName, "", "TestSwingListener",
    [](ManagedClassBuilder<TestSwingListener>& c) { c.Method("OnImpact", &TestSwingListener::OnImpact); });

// Fixture with the builders for clips, controllers and scene objects, and the list of scene roots
// it must destroy.
class AnimatorTest : public animtest::OwnedObjectsTest
{
protected:
    // This body runs before the base class's destructor, so the scene objects are gone before the
    // base is torn down. Destroying a root takes its children along, so a child must not be in the
    // list as well.
    ~AnimatorTest() override
    {
        for (GameObject* root : m_Roots)
            DestroyGameObjectHierarchy(*root);
    }

    GameObject& MakeObject(const char* name, GameObject* parent = nullptr, const char* component = nullptr)
    {
        // The component names end at the first null, so a null component gives an object with only
        // a transform.
        GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", component, nullptr);
        // Only objects without parent are listed as roots. A test that later puts a root under
        // another object must take it off the list itself.
        if (parent)
            gameObject.GetTransform().SetParent(&parent->GetTransform());
        else
            m_Roots.push_back(&gameObject);
        return gameObject;
    }

    // Varying curves go to a dense clip of two frames (times 0 and 1), constant ones to the constant
    // clip, in that order, as a clip's bindings list its values.
    AnimationClip& MakeClip(const std::vector<Curve>& varying, const std::vector<Curve>& constants, bool loop = false)
    {
        AnimationClip& clip = Make<AnimationClip>();
        ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClip(4096);
        memory::ChainedAllocator& allocator = clip.GetAllocator();
        // With a clip of one second the normalised state time equals the clip time in seconds,
        // which keeps the expected values of the tests simple.
        muscle.m_StopTime = 1.0f;
        muscle.m_LoopTime = loop;
        Clip* data = NewBlobRecord<Clip>(allocator);
        uint32_t dense = 0, constantCount = 0;
        // Counts values, not curves: a position curve and a float curve give 3 + 1 = 4.
        for (const Curve& c : varying)
            dense += uint32_t(c.from.size());
        for (const Curve& c : constants)
            constantCount += uint32_t(c.from.size());
        data->m_DenseClip.m_FrameCount = 2;
        data->m_DenseClip.m_CurveCount = dense;
        data->m_DenseClip.m_SampleRate = 1.0f;
        // Two frames of every varying value. At one sample per second they lie at times 0 and 1.
        data->m_DenseClip.m_SampleArraySize = dense * 2;
        // A clip of constants alone gets no sample array, and its frame count goes back to 0 so
        // that no frame is claimed.
        if (dense)
        {
            data->m_DenseClip.m_SampleArray.Set(NewBlobArray<float>(allocator, dense * 2));
            uint32_t at = 0;
            for (const Curve& c : varying)
                for (size_t k = 0; k < c.from.size(); ++k, ++at)
                {
                    // The samples lie frame by frame: first the start values of the curves, then
                    // the end values. With 4 values, value 1 has its start at index 1 and its end
                    // at 4 + 1 = 5.
                    data->m_DenseClip.m_SampleArray[at] = c.from[k];
                    data->m_DenseClip.m_SampleArray[dense + at] = c.to[k];
                }
        }
        else
            data->m_DenseClip.m_FrameCount = 0;
        data->m_ConstantClip.dataSize = constantCount;
        if (constantCount)
        {
            data->m_ConstantClip.data.Set(NewBlobArray<float>(allocator, constantCount));
            uint32_t at = 0;
            for (const Curve& c : constants)
                for (float v : c.from)
                    data->m_ConstantClip.data[at++] = v;
        }
        // An empty value table; the curves are described by the generic bindings filled in below.
        data->m_Binding.Set(NewBlobRecord<ValueArrayConstant>(allocator));
        muscle.m_Clip.Set(data);
        // The order of the bindings is the order of the values, so varying curves must come first
        // here just as the dense values come before the constant ones. Swapping the two loops
        // would bind curves to the wrong values.
        for (const Curve& c : varying)
            clip.GetGenericBindings().push_back(c.binding);
        for (const Curve& c : constants)
            clip.GetGenericBindings().push_back(c.binding);
        return clip;
    }

    // Two states, A playing clip 0 and B clip 1; A goes to B on the trigger "Go"; a state "Empty" of no
    // motion. Parameters: Go (trigger), Speed (float), Grounded (bool), Lift (float, curve-driven when
    // a clip has an animator curve on it).
    AnimatorController& MakeController(const std::vector<AnimationClip*>& clips, float transitionDuration = 0.0f,
                                       bool emptyFirst = false, bool emptyWritesDefaults = true)
    {
        // Builds a separate controller constant with the builder and then hands its parts to the
        // constant the asset holds. Both come from the controller's allocator.
        AnimatorController& controller = Make<AnimatorController>();
        controller.GetOrCreateControllerConstant(16384);
        ControllerBuilder b(controller.GetAllocator());
        // The transition names its target by index in the machine's state list: A goes to 1, which
        // is B.
        StateConstant* a = b.State({"A", {b.Leaf(0)}, {b.Transition(1, {b.Condition(kConditionBoolTrue, "Go")}, transitionDuration)}});
        // B has no transition, so it plays on until a test calls Play. Only the last argument sets
        // its leaf apart from A's.
        StateConstant* s = b.State({"B", {b.Leaf(0)}, {}}, 1);
        // Its transition goes to state 0, which is A, and takes 0.5 whatever transitionDuration
        // says; that argument is for A's transition alone.
        StateConstant* empty = b.State({"Empty", {nullptr}, {b.Transition(0, {b.Condition(kConditionBoolTrue, "Go")}, 0.5f)}});
        empty->m_WriteDefaultValues = emptyWritesDefaults;
        StateMachineConstant* machine = b.StateMachine({a, s, empty}, 1);
        // Index 2 is the state without motion, 0 is A. The order of the list above must stay in
        // step with this line.
        machine->m_DefaultState = emptyFirst ? 2 : 0;
        ControllerConstant* built = b.Controller({b.Layer(0, 0, 1.0f)}, {machine});
        // Each entry is name, type and default value. Speed starts at 0.5 and Lift at 0.25, which
        // later tests compare with.
        b.Parameters(*built, {{"Go", kTriggerValue, 0},
                              {"Speed", kFloatValue, 0.5f},
                              {"Grounded", kBoolValue, 0},
                              {"Lift", kFloatValue, 0.25f}});
        // Only pointers and counts are copied, so the asset's constant shares the built arrays.
        ControllerConstant& constant = *controller.GetControllerConstant();
        constant.m_LayerCount = built->m_LayerCount;
        constant.m_LayerArray.Set(built->m_LayerArray.Get());
        constant.m_StateMachineCount = built->m_StateMachineCount;
        constant.m_StateMachineArray.Set(built->m_StateMachineArray.Get());
        constant.m_Values.Set(built->m_Values.Get());
        constant.m_DefaultValues.Set(built->m_DefaultValues.Get());
        // A null entry becomes an empty reference instead of being skipped, so the clip indices
        // used by the states keep their meaning.
        for (AnimationClip* clip : clips)
            controller.GetAnimationClips().push_back(clip ? PPtr<AnimationClip>(clip) : PPtr<AnimationClip>());
        return controller;
    }

    // A golfer with a club below it, animated by the controller.
    Animator& MakeGolfer(AnimatorController* controller, int cullingMode = 0)
    {
        // The club is made before the controller is set, because setting the controller binds the
        // curves and the path Club has to exist by then. Tests check IsInitialized straight after
        // this call.
        GameObject& golfer = MakeObject("Golfer", nullptr, "Animator");
        // Overwritten by each call. A test with several golfers has to copy the pointer before it
        // makes the next one.
        m_Club = &MakeObject("Club", &golfer).GetTransform();
        Animator& animator = *golfer.QueryComponent<Animator>();
        animator.SetCullingMode(cullingMode);
        animator.SetRuntimeAnimatorController(controller);
        return animator;
    }

    // One whole frame: prepare advances the state machines, evaluate samples the clips and writes
    // the transforms. The time scale is 1, so scaled and unscaled time are the same step.
    void Frame(float dt)
    {
        GetAnimatorManager()->UpdatePrepare(dt, 1.0f, dt);
        GetAnimatorManager()->UpdateEvaluate(dt, 1.0f, dt);
    }

    Curve ClubPosition(std::vector<float> from, std::vector<float> to)
    {
        return Curve{TransformBinding("Club", 1), from, to};
    }

    // A TestSwingListener on the object, its record of heard events emptied.
    bool AddSwingListener(GameObject& object)
    {
        // Reports a missing class to the caller's assertion instead of adding a listener that
        // could hear nothing.
        if (!FindScriptingClass(kAnimationTestImageName, "", "TestSwingListener"))
            return false;
        MonoScript& script = Make<MonoScript>();
        script.Init(EngineString(), "TestSwingListener", "", kAnimationTestImageName, false);
        script.Awake(0);
        MonoBehaviour& listener = Make<MonoBehaviour>();
        listener.Reset();
        // The script is set before the component joins the object, so the object gets a listener
        // that already has its class.
        listener.SetScript(PPtr<MonoScript>(&script));
        object.AddComponentInternal(&listener);
        // Emptied last, so that the counts of a test begin at zero events.
        TestSwingListener::s_Heard.clear();
        return true;
    }

    std::vector<GameObject*> m_Roots;
    // The club of the golfer made last.
    Transform* m_Club = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The merged layout

TEST_F(AnimatorTest, ConstantsEveryClipAgreesOnComeAfterTheVaryingValues)
{
    struct Case
    {
        const char* name;
        bool secondVaries;
        float secondConstant;
        bool expectConstant;
    };
    // The second clip either repeats the shaft's constant 2, has the constant 3, or moves the
    // shaft from 2 to 3. Only the first case lets both clips agree on one constant.
    for (const Case& c : {Case{"equal constants", false, 2.0f, true}, Case{"differing constants", false, 3.0f, false},
                          Case{"one clip varies", true, 2.0f, false}})
    {
        SCOPED_TRACE(c.name);
        // The club's rotation varies in both clips, so there is at least one varying value in each
        // case.
        const Curve rotation{TransformBinding("Club", 2), {0, 0, 0, 1}, {0, 1, 0, 0}};
        const Curve constant{TransformBinding("Shaft", 1), {c.secondConstant, 0, 0}, {}};
        AnimationClip& first = MakeClip({rotation}, {Curve{TransformBinding("Shaft", 1), {2, 0, 0}, {}}});
        AnimationClip& second = c.secondVaries
                                    ? MakeClip({rotation, Curve{TransformBinding("Shaft", 1), {2, 0, 0}, {3, 0, 0}}}, {})
                                    : MakeClip({rotation}, {constant});
        AnimatorController& controller = MakeController({&first, &second});
        const ControllerCurveBindings* bindings = controller.GetCurveBindings();
        ASSERT_NE(bindings, nullptr);
        EXPECT_EQ(bindings->m_TransformBindingCount, 2u);
        EXPECT_EQ(bindings->m_VaryingTransformCount, c.expectConstant ? 1u : 2u);
        // One agreed position counts as 3 values, one per axis.
        EXPECT_EQ(bindings->m_ConstantValueCount, c.expectConstant ? 3u : 0u);
        // Positions come before rotations in the key order; a constant goes after every varying value.
        const ValueArrayConstant& merged = *bindings->m_ClipSet->m_ValueConstant;
        ASSERT_EQ(merged.m_Count, 2u);
        // Where the shaft is expected. As an agreed constant it comes after the club's rotation,
        // at 1; as a varying value its position sorts before the rotation, at 0.
        const uint32_t last = c.expectConstant ? 1 : 0;
        EXPECT_EQ(merged.m_ValueArray[last].m_ID, StringToHash("Shaft"));
        EXPECT_EQ(merged.m_ValueArray[last].m_Type, uint32_t(kPositionValue));
        EXPECT_EQ(bindings->m_ClipSet->m_Clips[0].m_RotationMap[0], 0);
    }
}

// Checks which curves get a value slot and how a parameter, a float slot and a clip's curve find
// each other.
TEST_F(AnimatorTest, ValuesTypesAndParameterLinks)
{
    GenericBinding euler = TransformBinding("Club", 4);
    GenericBinding muscle = AnimatorCurve("Spine Front-Back");
    // The custom type sets this muscle curve apart; without it the binding would look like any
    // other float curve on the animator.
    muscle.customType = 8;
    AnimationClip& clip = MakeClip({Curve{euler, {1}, {2}}, Curve{muscle, {0}, {1}}, Curve{AnimatorCurve("Lift"), {0}, {2}},
                                    Curve{AnimatorCurve("GravityWeight"), {1}, {1}}},
                                   {});
    AnimatorController& controller = MakeController({&clip, nullptr});
    const ControllerCurveBindings* bindings = controller.GetCurveBindings();
    ASSERT_NE(bindings, nullptr);
    // The euler curve and the muscle curve get no slot; the two animator floats do.
    EXPECT_EQ(bindings->m_TransformBindingCount, 0u);
    ASSERT_EQ(bindings->m_FloatBindingCount, 2u);
    const ControllerClipSet& set = *bindings->m_ClipSet;
    // The link has two steps: the name hash gives the parameter's index, and that index gives the
    // float slot, or a negative number if no curve drives the parameter.
    const int32_t lift = FindValueIndex(controller.GetControllerConstant()->m_Values.Get(), StringToHash("Lift"));
    ASSERT_GE(lift, 0);
    const int32_t liftFloat = set.m_ParameterFloatIndex[lift];
    ASSERT_GE(liftFloat, 0);
    EXPECT_EQ(bindings->m_FloatBindings[liftFloat].attribute, StringToHash("Lift"));
    // The map leads from the float slot back to the value in the clip. The euler curve is value 0
    // and the muscle curve value 1, so Lift is value 2 although those two have no slot.
    EXPECT_EQ(set.m_Clips[0].m_FloatMap[liftFloat], 2);
    // There are two float slots, 0 and 1, so the gravity weight has the one that Lift does not.
    EXPECT_EQ(set.m_GravityWeightIndex, 1 - liftFloat);
    // The clip past the list end resolves to nothing and has no maps.
    EXPECT_EQ(set.m_Clips[1].m_Clip, nullptr);
    EXPECT_EQ(set.m_Clips[1].m_FloatMap, nullptr);
}

TEST_F(AnimatorTest, LayerMasksFollowTheSkeletonMask)
{
    GenericBinding reference;
    reference.path = StringToHash("Club");
    reference.attribute = StringToHash("m_Sprite");
    reference.classID = 212;
    // Marks a curve of object references, so the clip also brings a value that is not a float or a
    // transform.
    reference.isPPtrCurve = 1;
    AnimationClip& clip = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0}), Curve{TransformBinding("Shaft", 1), {0, 0, 0}, {1, 1, 1}},
                                    Curve{AnimatorCurve("Lift"), {0}, {1}}, Curve{reference, {0}, {0}}},
                                   {});
    AnimatorController& controller = MakeController({&clip, &clip});
    ControllerBuilder b(controller.GetAllocator());
    ControllerConstant& constant = *controller.GetControllerConstant();
    // A second layer listing only the club (and the shaft with weight 0).
    LayerConstant* masked = b.Layer(0, 0, 1.0f);
    masked->m_SkeletonMask->m_Count = 2;
    masked->m_SkeletonMask->m_Data.Set(b.Array<SkeletonMaskElement>(2));
    masked->m_SkeletonMask->m_Data[0] = SkeletonMaskElement{StringToHash("Club"), 1.0f};
    // A listed element of weight 0 must act as if it were absent, so the shaft is expected to be
    // masked out.
    masked->m_SkeletonMask->m_Data[1] = SkeletonMaskElement{StringToHash("Shaft"), 0.0f};
    // Appends the layer and keeps the first one. This has to happen before GetCurveBindings below,
    // which builds the masks from the layers it finds.
    b.Pointers(constant.m_LayerCount, constant.m_LayerArray, {constant.m_LayerArray[0].Get(), masked});
    const ControllerCurveBindings* bindings = controller.GetCurveBindings();
    ASSERT_NE(bindings, nullptr);
    const ValueArrayConstant& merged = *bindings->m_ClipSet->m_ValueConstant;
    for (uint32_t layer : {0u, 1u})
    {
        const ValueArrayMask& mask = *bindings->m_ClipSet->m_LayerMasks[layer];
        for (uint32_t i = 0; i < merged.m_Count; ++i)
        {
            const ValueConstant& value = merged.m_ValueArray[i];
            // The mask has one array per value type, so the type picks the array and the value's
            // own index counts within that type.
            const uint8_t* part = value.m_Type == kFloatValue ? mask.m_FloatValues.Get()
                                  : value.m_Type == kIntValue ? mask.m_IntValues.Get()
                                                              : mask.m_PositionValues.Get();
            // Layer 0 lets every value through. On layer 1 floats pass whatever the skeleton mask
            // says, and other values pass only with the club's hash.
            const bool expected = layer == 0 || value.m_Type == kFloatValue || value.m_ID == StringToHash("Club");
            EXPECT_EQ(part[value.m_Index] != 0, expected) << "layer " << layer << " value " << i;
        }
    }
}

TEST_F(AnimatorTest, MoreValuesOfOneTypeThanTheClipMapsHoldIsRefused)
{
    std::vector<Curve> curves;
    // Runs up to and including the limit, so there is exactly one curve too many.
    for (uint32_t i = 0; i <= kMaxValuesOfOneType; ++i)
    {
        GenericBinding binding = AnimatorCurve("Lift");
        // Different attributes keep the curves from sharing one slot. Starting at 1 avoids an
        // attribute of 0.
        binding.attribute = i + 1;
        curves.push_back(Curve{binding, {0}, {0}});
    }
    AnimationClip& clip = MakeClip(curves, {});
    AnimatorController& controller = MakeController({&clip});
    LogCapture log;
    EXPECT_EQ(controller.GetCurveBindings(), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("at most 32767"), std::string::npos);
    // An animator of the controller stays unbound and evaluates nothing.
    Animator& animator = MakeGolfer(&controller);
    EXPECT_FALSE(animator.IsInitialized());
    Frame(0.1f);
}

// A constant that already equals the object's pose need not be written each frame. The clip's
// scale of 1 matches the club's scale, so only the position is left.
TEST_F(AnimatorTest, TrailingConstantsEqualToThePoseAreDropped)
{
    AnimationClip& clip = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0})},
                                   {Curve{TransformBinding("Club", 3), {1, 1, 1}, {}}});
    AnimatorController& controller = MakeController({&clip, &clip});
    Animator& animator = MakeGolfer(&controller);
    ASSERT_TRUE(animator.IsInitialized());
    const AnimatorCurveTargets& targets = *animator.GetEvaluationSet().m_CurveTargets;
    // Only the position is left of the two merged values.
    EXPECT_EQ(targets.values.m_DynamicConstant->m_Count, 1u);
    EXPECT_EQ(targets.transforms.targets.size(), 1u);
    EXPECT_TRUE(targets.constantOptimisation);

    // A club scaled otherwise keeps the scale value.
    animator.SetAllowConstantClipSamplingOptimization(true);
    // Now the constant scale of 1 differs from the club's 2 and has to be written, so both values
    // stay. The comparison is part of binding, hence the rebind after the change.
    m_Club->SetLocalScale(Vector3f(2, 2, 2));
    animator.RebindAll();
    EXPECT_EQ(animator.GetEvaluationSet().m_CurveTargets->values.m_DynamicConstant->m_Count, 2u);
}

// ---------------------------------------------------------------------------------------------
// Records

TEST_F(AnimatorTest, RecordsOfAnAnimatorWithoutAvatar)
{
    AnimationClip& clip = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0})}, {});
    AnimatorController& controller = MakeController({&clip, &clip});
    Animator& animator = MakeGolfer(&controller);
    ASSERT_TRUE(animator.IsInitialized());
    const AnimatorEvaluationSet& set = animator.GetEvaluationSet();
    // With no avatar set, the animator makes an empty constant for itself and has to free it
    // again, which this flag records. The bone index of -1 comes from CreateAvatarConstantRuntime.
    EXPECT_TRUE(set.m_OwnsAvatarConstant);
    EXPECT_EQ(set.m_AvatarConstant->m_RootMotionBoneIndex, -1);
    // The golfer keeps its transform hierarchy and has no human, the combination for which
    // CreateAnimatorFrameOutput makes no skeleton pose and CreateAnimatorWorkspace no human poses.
    EXPECT_EQ(set.m_Output->m_SkeletonPoseOutput, nullptr);
    EXPECT_EQ(set.m_Output->m_MotionOutput, nullptr);
    EXPECT_EQ(set.m_Workspace->m_HumanPose, nullptr);
    EXPECT_EQ(set.m_Workspace->m_HumanSkeletonPoses[0], nullptr);
    // No frame has run yet, so the memory still holds its initial values.
    EXPECT_TRUE(set.m_Memory->m_FirstEval);
    EXPECT_EQ(set.m_Memory->m_PivotWeight, 0.5f);
    ASSERT_EQ(set.m_Input->m_LayerCount, 1u);
    // Leaves of one clip per state: two blend slots.
    EXPECT_EQ(set.m_CurveBindings->m_ClipSet->m_BlendSlotCount, 2u);
    EXPECT_EQ(set.m_ClipMemories->m_ClipCount, 2u);
}

TEST_F(AnimatorTest, BlendSlotCountAndClipMemories)
{
    AnimationClip& clip = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0})}, {});
    AnimatorController& controller = MakeController({&clip, nullptr, &clip});
    ControllerBuilder b(controller.GetAllocator());
    // Four leaves in one state: eight slots.
    StateMachineConstant& machine = *controller.GetControllerConstant()->m_StateMachineArray[0];
    // The slot count follows the state with the most leaves, at two slots for each: 4 leaves give
    // 8, while the states of one leaf in the test before gave 2.
    StateConstant* three = b.State({"Three", {animsamples::Cartesian4(b, 0)}, {}});
    // The new state takes the place of Empty at index 2. A and B keep their indices, so A's
    // transition still finds B.
    b.Pointers(machine.m_StateConstantCount, machine.m_StateConstantArray,
               {machine.m_StateConstantArray[0].Get(), machine.m_StateConstantArray[1].Get(), three});
    const ControllerCurveBindings* bindings = controller.GetCurveBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->m_ClipSet->m_BlendSlotCount, 8u);
    Animator& animator = MakeGolfer(&controller);
    const ClipMemorySet& memories = *animator.GetEvaluationSet().m_ClipMemories;
    EXPECT_NE(memories.m_ClipMemory[0], nullptr);
    // A list entry without clip keeps its place in the array with a null memory, so clip indices
    // need no translation.
    EXPECT_EQ(memories.m_ClipMemory[1], nullptr);
    // The output is sized for the largest clip, here one position of 3 values.
    EXPECT_EQ(memories.m_ClipOutput->m_Count, 3u);
}

// ---------------------------------------------------------------------------------------------
// The component


class AnimatorPlayTest : public AnimatorTest
{
protected:
    // The two clips are told apart by axis: A moves the club along x from 0 to 1, B along y from 5
    // to 6. A also drives Lift from 0 to 2, so that parameter belongs to a curve in these tests.
    void SetUp() override
    {
        AnimationClip& swing = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0}), Curve{AnimatorCurve("Lift"), {0}, {2}}}, {});
        AnimationClip& follow = MakeClip({ClubPosition({0, 5, 0}, {0, 6, 0})}, {});
        m_Controller = &MakeController({&swing, &follow});
        m_Animator = &MakeGolfer(m_Controller);
        ASSERT_TRUE(m_Animator->IsInitialized());
    }
    // Normalised time on layer 0 of the current state for 0 or of the next state for 1. It is not
    // capped at 1, so callers clamp it before they work out a clip position.
    float StateTime(int which = 0)
    {
        AnimatorStateInfo info;
        EXPECT_TRUE(m_Animator->GetStateInfo(0, which, info));
        return info.m_NormalizedTime;
    }
    // Returns the hash of the state's name, to be compared with StringToHash of a state name.
    uint32_t CurrentState()
    {
        AnimatorStateInfo info;
        m_Animator->GetStateInfo(0, 0, info);
        return info.m_NameID;
    }
    AnimatorController* m_Controller = nullptr;
    Animator* m_Animator = nullptr;
};

TEST_F(AnimatorPlayTest, TwoStatesPlayTheirClipsOnTheHierarchy)
{
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(0.25f);
        const float t = std::fmin(StateTime(), 1.0f);
        // The clip is linear from 0 to 1 over one second, so x equals the clamped time: at 0.25
        // the club stands at 0.25.
        EXPECT_NEAR(m_Club->GetLocalPosition().x, t, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(m_Club->GetLocalPosition().y, 0.0f, 1e-5f);
        EXPECT_GT(t, 0.0f);
    }
    EXPECT_EQ(CurrentState(), StringToHash("A"));

    EXPECT_EQ(m_Animator->SetTrigger(StringToHash("Go")), kParameterOk);
    // This frame takes the transition and uses up the trigger; the assertions after the next frame
    // see B as the current state.
    Frame(0.25f);
    bool go = true;
    ASSERT_TRUE(m_Animator->GetBool(StringToHash("Go"), go));
    EXPECT_FALSE(go) << "a consumed trigger is false the next frame";
    Frame(0.25f);
    EXPECT_EQ(CurrentState(), StringToHash("B"));
    const float t = std::fmin(StateTime(), 1.0f);
    // B's clip starts at y 5 and gains 1 over its second, so a quarter of it gives 5.25. x goes
    // back to 0 because B's clip holds 0 there.
    EXPECT_NEAR(m_Club->GetLocalPosition().y, 5.0f + t, 1e-5f);
    EXPECT_NEAR(m_Club->GetLocalPosition().x, 0.0f, 1e-5f);
}

// A cross-fade's last frame shows the state it went to, not the one it left.
TEST_F(AnimatorTest, ACrossFadeEndsOnTheNextStatesPose)
{
    AnimationClip& swing = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0})}, {});
    AnimationClip& follow = MakeClip({ClubPosition({0, 5, 0}, {0, 6, 0})}, {});
    // B's clip time passes 0.4 on the fade's last frame (from 0.25 to 0.5).
    AnimationEvent impact;
    impact.time = 0.4f;
    impact.functionName = "OnImpact";
    impact.floatParameter = 2.0f;
    follow.GetEvents().push_back(impact);
    // The fade takes 0.5, which is two frames of 0.25, so there are frames that blend both states
    // before B is alone.
    Animator& animator = MakeGolfer(&MakeController({&swing, &follow}, 0.5f));
    ASSERT_TRUE(animator.IsInitialized());
    ASSERT_TRUE(AddSwingListener(animator.GetGameObject()));
    Frame(0.25f);
    ASSERT_EQ(animator.SetTrigger(StringToHash("Go")), kParameterOk);
    float previousY = m_Club->GetLocalPosition().y;
    bool reachedB = false;
    // The bound of 8 ends the loop if B is not reached; the assertion after it then fails.
    for (int frame = 0; frame < 8 && !reachedB; ++frame)
    {
        Frame(0.25f);
        AnimatorStateInfo info;
        ASSERT_TRUE(animator.GetStateInfo(0, 0, info));
        reachedB = info.m_NameID == StringToHash("B");
        const float y = m_Club->GetLocalPosition().y;
        // A holds y at 0 and B is between 5 and 6, so a growing weight of B can only raise the
        // club. A frame that fell back to A's pose would show as a drop.
        EXPECT_GE(y, previousY - 1e-4f) << "the club's fade towards B never steps back, frame " << frame;
        previousY = y;
    }
    ASSERT_TRUE(reachedB);
    // B alone is at least at 5. With some of A's 0 still mixed in, the height would come out
    // lower.
    EXPECT_GT(m_Club->GetLocalPosition().y, 4.99f) << "the frame the fade ends draws B alone";
    EXPECT_EQ(TestSwingListener::s_Heard, std::vector<float>{2.0f}) << "B's event in the fade's last frame";
    // The listener was added last, so it is the last component. It was made by Make and not with
    // the golfer, so it is taken off before the fixture destroys the golfer's hierarchy.
    animator.GetGameObject().RemoveComponentAtIndex(animator.GetGameObject().GetComponentCount() - 1);
}

TEST_F(AnimatorPlayTest, ClipEventsFireOnceWhenTheStateTimePassesThem)
{
    AnimationClip* swing = m_Controller->GetAnimationClips()[0];
    AnimationEvent impact;
    // 0.6 falls between two steps of 0.25, so the event must be found from the span a frame covers
    // and not from an equal time.
    impact.time = 0.6f;
    impact.functionName = "OnImpact";
    impact.floatParameter = 3.5f;
    swing->GetEvents().push_back(impact);
    ASSERT_TRUE(AddSwingListener(m_Animator->GetGameObject()));
    // The four frames advance by one second in total and the clip does not loop, so its time
    // passes 0.6 only once.
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.25f);
    EXPECT_EQ(TestSwingListener::s_Heard, std::vector<float>{3.5f});
    m_Animator->GetGameObject().RemoveComponentAtIndex(m_Animator->GetGameObject().GetComponentCount() - 1);
}

TEST_F(AnimatorPlayTest, ScriptsSetTriggersAndPlayStatesByName)
{
    // Goes through the scripting object of the native animator, so names are hashed and errors
    // reported on the script's side of the interface.
    VeltoEngine::Animator* script = static_cast<VeltoEngine::Animator*>(GetScriptingObject(m_Animator));
    ASSERT_NE(script, nullptr);
    LogCapture log;
    // An unknown name logs one line and must not touch another trigger, which the check of Go
    // below confirms.
    script->SetTrigger(ManagedStringNew("nope"));
    ASSERT_EQ(LoggedLines().size(), 1u);
    EXPECT_EQ(LoggedLines()[0].message, "Parameter 'nope' does not exist.");
    bool go = true;
    ASSERT_TRUE(m_Animator->GetBool(StringToHash("Go"), go));
    EXPECT_FALSE(go);
    script->SetTrigger(ManagedStringNew("Go"));
    ASSERT_TRUE(m_Animator->GetBool(StringToHash("Go"), go));
    EXPECT_TRUE(go);
    script->ResetTrigger(ManagedStringNew("Go"));
    ASSERT_TRUE(m_Animator->GetBool(StringToHash("Go"), go));
    EXPECT_FALSE(go);

    // Play by name alone finds the state's layer and keeps its time.
    script->Play(ManagedStringNew("B"));
    Frame(0.25f);
    VeltoEngine::AnimatorStateInfo info = script->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName(ManagedStringNew("B")));
    // The script's state info and the native one must carry the same name hash.
    EXPECT_EQ(uint32_t(info.m_Name), CurrentState());
    EXPECT_EQ(script->get_runtimeAnimatorController().Get(), GetScriptingObject(m_Controller));
}

// A trigger is cleared by the transition that uses it, not by the passing of a frame.
TEST_F(AnimatorPlayTest, AnUnconsumedTriggerStaysSet)
{
    // B has no transition: a trigger set there is never consumed.
    m_Animator->Play(StringToHash("B"), 0, 0.0f);
    Frame(0.1f);
    ASSERT_EQ(CurrentState(), StringToHash("B"));
    m_Animator->SetTrigger(StringToHash("Go"));
    // A whole frame runs with the trigger set. As no transition in B asks for it, only the reset
    // further down may clear it.
    Frame(0.1f);
    bool go = false;
    ASSERT_TRUE(m_Animator->GetBool(StringToHash("Go"), go));
    EXPECT_TRUE(go);
    m_Animator->ResetTrigger(StringToHash("Go"));
    ASSERT_TRUE(m_Animator->GetBool(StringToHash("Go"), go));
    EXPECT_FALSE(go);
}

// SetTrigger takes a trigger or a bool. A float is refused by type, a parameter with a curve on it
// because the curve owns its value, and an unknown name as not found.
TEST_F(AnimatorPlayTest, TriggerResults)
{
    struct Case
    {
        const char* name;
        ParameterResult expected;
    };
    for (const Case& c : {Case{"Speed", kParameterWrongType}, Case{"Nothing", kParameterNotFound},
                          Case{"Grounded", kParameterOk}, Case{"Go", kParameterOk}, Case{"Lift", kParameterDrivenByCurve}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_Animator->SetTrigger(StringToHash(c.name)), c.expected);
    }
    // Grounded is a plain bool, and setting it as a trigger turned it on.
    bool grounded = false;
    ASSERT_TRUE(m_Animator->GetBool(StringToHash("Grounded"), grounded));
    EXPECT_TRUE(grounded);
    float speed = 0.0f;
    ASSERT_TRUE(m_Animator->GetFloat(StringToHash("Speed"), speed));
    EXPECT_EQ(speed, 0.5f) << "a refused set changes nothing";
    // Clearing drops the records of the animator, so even a trigger that worked a moment ago now
    // reports that nothing is initialised.
    m_Animator->ClearObject();
    EXPECT_EQ(m_Animator->SetTrigger(StringToHash("Go")), kParameterNotInitialized);
}

TEST_F(AnimatorPlayTest, PlayFindsTheLayerOrSaysWhy)
{
    LogCapture log;
    // A hash of 0 is accepted without an error and leaves a goto pending on the layer.
    m_Animator->Play(0);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(m_Animator->GetEvaluationSet().m_Memory->m_ControllerMemory->m_StateMachineMemory[0]->m_ActiveGotoState);

    // Without a given layer an unknown state fails twice over: the state is not found, and so
    // there is no layer to use. The order of the two messages is part of the check.
    m_Animator->Play(StringToHash("Nowhere"));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Animator.GotoState: State could not be found", "Invalid Layer Index"}));

    // Negative infinity leaves a current state alone; 0 restarts it.
    Frame(0.1f);
    StateMachineMemory& memory = *m_Animator->GetEvaluationSet().m_Memory->m_ControllerMemory->m_StateMachineMemory[0];
    // Cleared by hand, so that the flag afterwards shows only what the next Play did.
    memory.m_ActiveGotoState = false;
    m_Animator->Play(StringToHash("A"));
    EXPECT_FALSE(memory.m_ActiveGotoState);
    // A layer of -1 asks for the state's layer to be looked up. The start time of 0 turns the same
    // call into a restart, so a goto becomes pending.
    m_Animator->Play(StringToHash("A"), -1, 0.0f);
    EXPECT_TRUE(memory.m_ActiveGotoState);
    EXPECT_EQ(m_Animator->GetEvaluationSet().m_Input->m_GotoStateRequests[0].m_StateID, StringToHash("A"));

    // No transition is running, so there is no next state. The call fails and the record it was
    // given reads as zeros.
    AnimatorStateInfo next;
    EXPECT_FALSE(m_Animator->GetStateInfo(0, 1, next));
    EXPECT_EQ(next.m_FullPathID, 0u);
    EXPECT_EQ(next.m_NormalizedTime, 0.0f);
}

// A curve on a float parameter takes the parameter over. Until the first frame it shows its
// default of 0.25, a set is refused, and afterwards it follows the clip.
TEST_F(AnimatorPlayTest, AFloatParameterCurveDrivesItsParameter)
{
    float lift = 0.0f;
    ASSERT_TRUE(m_Animator->GetFloat(StringToHash("Lift"), lift));
    EXPECT_EQ(lift, 0.25f);
    EXPECT_EQ(m_Animator->SetFloat(StringToHash("Lift"), 1.0f), kParameterDrivenByCurve);
    Frame(0.25f);
    ASSERT_TRUE(m_Animator->GetFloat(StringToHash("Lift"), lift));
    // Lift runs from 0 to 2 over the clip, so a state time of 0.25 gives 0.5.
    EXPECT_NEAR(lift, 2.0f * std::fmin(StateTime(), 1.0f), 1e-5f);
}

TEST_F(AnimatorTest, LeavingAStateOfNoMotion)
{
    // From a state without motion into A over half a second: a state that writes defaults gives A
    // the whole weight; one that does not lets its frozen pose take part.
    for (bool writesDefaults : {true, false})
    {
        SCOPED_TRACE(writesDefaults ? "writes defaults" : "keeps its pose");
        // The club stays at 2 throughout the clip, so its x directly shows the weight of A: 2 is
        // the whole weight, 1 would be half.
        AnimationClip& swing = MakeClip({ClubPosition({2, 0, 0}, {2, 0, 0})}, {});
        AnimatorController& controller = MakeController({&swing, &swing}, 0.0f, true, writesDefaults);
        Animator& animator = MakeGolfer(&controller);
        // The controller starts in the state without motion, so the club must stay where it was,
        // at 0.
        Frame(0.1f);
        EXPECT_NEAR(m_Club->GetLocalPosition().x, 0.0f, 1e-6f);
        animator.SetTrigger(StringToHash("Go"));
        Frame(0.1f);
        // At most two steps of 0.1 have passed since the trigger, less than the 0.5 of the
        // transition, so the fade is still running when the club is read.
        Frame(0.1f);
        const StateMachineMemory& memory =
            *animator.GetEvaluationSet().m_Memory->m_ControllerMemory->m_StateMachineMemory[0];
        ASSERT_TRUE(memory.m_InTransition);
        const float x = m_Club->GetLocalPosition().x;
        if (writesDefaults)
            EXPECT_NEAR(x, 2.0f, 1e-5f);
        else
        {
            // The frozen pose holds the club at 0 and A at 2, so any real mix lies strictly
            // between them.
            EXPECT_GT(x, 0.0f);
            EXPECT_LT(x, 2.0f);
        }
    }
}

TEST_F(AnimatorTest, CullingByRendererVisibility)
{
    AnimationClip& swing = MakeClip({ClubPosition({3, 0, 0}, {3, 0, 0})}, {});
    AnimatorController& controller = MakeController({&swing, &swing});
    // No renderer below: never visible, never evaluated.
    Animator& bare = MakeGolfer(&controller, Animator::kCullUpdateTransforms);
    Transform& bareClub = *m_Club;
    EXPECT_FALSE(bare.IsVisible());
    Frame(0.1f);
    // The clip would have put the club at 3; still being at 0 shows that nothing was written.
    EXPECT_EQ(bareClub.GetLocalPosition().x, 0.0f);

    // One renderer: its events decide; destroying it makes the animator invisible.
    Animator& rendered = MakeGolfer(&controller, Animator::kCullUpdateTransforms);
    GameObject& body = MakeObject("Body", &rendered.GetGameObject(), "MeshRenderer");
    // The body was added after the golfer was bound, so the list of renderers has to be gathered
    // again to include it.
    rendered.SubscribeRenderers();
    ASSERT_EQ(rendered.GetSubscribedRenderers().size(), 1u);
    // Sends the visibility event by hand, as no camera takes part in the test.
    body.QueryComponent<Renderer>()->BecameVisible();
    EXPECT_TRUE(rendered.IsVisible());
    Frame(0.1f);
    EXPECT_NEAR(m_Club->GetLocalPosition().x, 3.0f, 1e-6f);
    // The body is a child and so not in the list of roots, which lets the test destroy it here
    // without a second destruction at the end.
    DestroyGameObjectHierarchy(body);
    EXPECT_TRUE(rendered.GetSubscribedRenderers().empty());
    EXPECT_FALSE(rendered.IsVisible());
}

// ---------------------------------------------------------------------------------------------
// The manager and the update phases

TEST(AnimatorUpdateTest, WhenAFrameUpdatesAnimators)
{
    struct Case
    {
        float deltaTime, timeScale, unscaled;
        bool expected;
    };
    // The order is delta time, time scale, unscaled time. A zero step is skipped at normal time
    // scale but runs at scale 0 as long as real time passes. A scale of 1e-7 is treated like 0.
    for (const Case& c : {Case{0.0f, 1.0f, 0.1f, false}, Case{0.0f, 0.0f, 0.1f, true}, Case{0.1f, 1.0f, 0.1f, true},
                          Case{0.0f, 0.0f, 0.0f, false}, Case{0.0f, 1e-7f, 0.1f, true}})
        EXPECT_EQ(IsAnimatorUpdateNeeded(c.deltaTime, c.timeScale, c.unscaled), c.expected)
            << c.deltaTime << " " << c.timeScale << " " << c.unscaled;
    // 124 animators are the most whose job list fits on the stack; the batch test further down
    // uses 125 to go past it.
    EXPECT_TRUE(AnimatorJobListFitsStack(124));
    EXPECT_FALSE(AnimatorJobListFitsStack(125));
}

// Follows the animators through the manager's two lists and checks which kind of time advances
// them.
TEST_F(AnimatorTest, ManagerListsAndStepTimes)
{
    AnimationClip& swing = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0})}, {});
    AnimatorController& controller = MakeController({&swing, &swing});
    Animator& first = MakeGolfer(&controller);
    Animator& unscaled = MakeGolfer(&controller);
    unscaled.SetUpdateMode(Animator::kUnscaledTime);
    Animator& third = MakeGolfer(&controller);
    AnimatorManager& manager = *GetAnimatorManager();
    ASSERT_EQ(manager.GetNormalList().size(), 3u);
    // Each animator stores its own place in the list, which must stay equal to its real position
    // when others are added or removed.
    EXPECT_EQ(third.m_NormalListIndex, 2);

    // Paused with real time passing: the unscaled animator advances, the other steps by 0.
    manager.UpdatePrepare(0.0f, 0.0f, 0.25f);
    AnimatorStateInfo info;
    ASSERT_TRUE(unscaled.GetStateInfo(0, 0, info));
    EXPECT_GT(info.m_NormalizedTime, 0.0f);
    ASSERT_TRUE(first.GetStateInfo(0, 0, info));
    EXPECT_EQ(info.m_NormalizedTime, 0.0f);

    // Removing the first moves the last into its place.
    first.RemoveFromManager();
    EXPECT_EQ(first.m_NormalListIndex, -1);
    EXPECT_EQ(third.m_NormalListIndex, 0);
    EXPECT_EQ(manager.GetNormalList()[0], &third);

    // Animate-physics animators sit in the other list; a fixed step of 0 runs nothing.
    Animator& physics = MakeGolfer(&controller);
    // Changing the mode moves the animator at once: it gets a place in the physics list, and its
    // index for the normal list becomes -1.
    physics.SetUpdateMode(Animator::kAnimatePhysics);
    EXPECT_EQ(physics.m_PhysicsListIndex, 0);
    EXPECT_EQ(physics.m_NormalListIndex, -1);
    manager.FixedUpdatePrepare(0.0f);
    ASSERT_TRUE(physics.GetStateInfo(0, 0, info));
    EXPECT_EQ(info.m_NormalizedTime, 0.0f);
    manager.FixedUpdatePrepare(0.02f);
    ASSERT_TRUE(physics.GetStateInfo(0, 0, info));
    EXPECT_GT(info.m_NormalizedTime, 0.0f);
}

TEST_F(AnimatorTest, ABatchPastTheStackScratchEvaluatesEveryAnimator)
{
    AnimationClip& swing = MakeClip({ClubPosition({4, 0, 0}, {4, 0, 0})}, {});
    AnimatorController& controller = MakeController({&swing, &swing});
    std::vector<Transform*> clubs;
    // One more than the stack list holds, so this batch needs the other way of getting its memory.
    for (int i = 0; i < 125; ++i)
    {
        MakeGolfer(&controller);
        // Copied in each round, because the next MakeGolfer replaces m_Club.
        clubs.push_back(m_Club);
    }
    Frame(0.1f);
    // The clip holds the club at 4 from start to end, so an exact comparison works whatever time
    // each state has reached.
    for (Transform* club : clubs)
        EXPECT_EQ(club->GetLocalPosition().x, 4.0f);
}

// ---------------------------------------------------------------------------------------------
// The stored form

// The layout version 2 stored: m_AnimatePhysics in place of the update mode.
struct OldAnimatorLayout
{
    // When false the field is left out of the data, which gives a layout that has neither the old
    // flag nor the new mode.
    bool hasField = true;
    bool animatePhysics = false;
    // Names the class the data claims to be, so it reads as a stored Animator.
    static const char* GetTypeString() { return "Animator"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        // The version makes the reader convert; the order of the transfers below is the order of
        // the bytes.
        transfer.SetVersion(2);
        PPtr<Object> none;
        transfer.Transfer(none, "m_Avatar");
        transfer.Transfer(none, "m_Controller");
        int32_t culling = 1;
        transfer.Transfer(culling, "m_CullingMode");
        if (hasField)
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        // Pads after the one-byte flag, so the data ends on an aligned offset.
        transfer.Align();
    }
};

TEST_F(AnimatorTest, StoredFormRoundTripsAndConverts)
{
    AnimatorController& controller = MakeController({});
    Animator& source = Make<Animator>();
    source.SetRuntimeAnimatorController(&controller);
    source.SetCullingMode(Animator::kCullCompletely);
    source.SetUpdateMode(Animator::kUnscaledTime);
    source.SetApplyRootMotion(true);
    source.SetHasTransformHierarchy(false);
    // The values set above have to survive writing and reading into a new object.
    const Bytes bytes = animtest::WriteObject(source);
    Animator& read = Make<Animator>();
    animtest::ReadObject<StreamRead>(read, bytes);
    EXPECT_EQ(read.GetControllerInstanceID(), controller.GetInstanceID());
    EXPECT_EQ(read.GetCullingMode(), Animator::kCullCompletely);
    EXPECT_EQ(read.GetUpdateMode(), Animator::kUnscaledTime);
    EXPECT_TRUE(read.GetApplyRootMotion());
    EXPECT_FALSE(read.GetHasTransformHierarchy());
    EXPECT_TRUE(read.GetAllowConstantClipSamplingOptimization());
    // Writing the object that was read must give the same bytes. This also covers fields that the
    // checks above do not name.
    const Bytes again = animtest::WriteObject(read);
    EXPECT_TRUE(again.size() == bytes.size() && memcmp(again.data(), bytes.data(), bytes.size()) == 0);

    struct Case
    {
        bool hasField;
        bool animatePhysics;
        int expected;
    };
    // The old flag becomes mode 1 when it was true and mode 0 when it was false; without the field
    // the mode is 0 as well.
    for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, false, 0}})
    {
        OldAnimatorLayout layout{c.hasField, c.animatePhysics};
        // The bytes and the type tree come from the same layout object, so the tree describes
        // exactly the fields that were written.
        Bytes old = WriteToBytes(layout);
        TypeTree tree;
        GenerateTypeTree generate(tree, 0);
        generate.Transfer(layout, "Base");
        Animator& converted = Make<Animator>();
        // Starts from a mode that none of the cases expects, so a result of 0 shows that the load
        // set it and did not just leave it alone.
        converted.SetUpdateMode(Animator::kUnscaledTime);
        animtest::ConvertObject(converted, tree, old);
        EXPECT_EQ(converted.GetUpdateMode(), c.expected) << c.hasField << " " << c.animatePhysics;
        EXPECT_EQ(converted.GetCullingMode(), 1);
    }
}

// Values outside the enumerations go to the nearest end: 7 becomes the last culling mode, -3 the
// first update mode.
TEST_F(AnimatorTest, ModesOutOfRangeLoadClampedWithAWarning)
{
    Animator& source = Make<Animator>();
    Bytes bytes = animtest::WriteObject(source);
    // The two modes come before the two words of flags.
    const int32_t culling = 7, update = -3;
    // Counted from the end: 8 bytes of flags, before them 4 for the update mode at 12, and before
    // that 4 for the culling mode at 16. A field added behind the modes would move these offsets.
    memcpy(&bytes[bytes.size() - 16], &culling, 4);
    memcpy(&bytes[bytes.size() - 12], &update, 4);
    LogCapture log;
    Animator& read = Make<Animator>();
    animtest::ReadObject<StreamRead>(read, bytes);
    EXPECT_EQ(read.GetCullingMode(), Animator::kCullCompletely);
    EXPECT_EQ(read.GetUpdateMode(), Animator::kNormalUpdate);
    // One warning is expected for each of the two modes.
    int warnings = 0;
    for (const Logged& line : LoggedLines())
        warnings += (line.mode & kLogModeWarning) != 0;
    EXPECT_EQ(warnings, 2);
}

TEST_F(AnimatorTest, AControllerReferenceOfAnotherClassBindsNothing)
{
    AnimationClip& clip = MakeClip({ClubPosition({1, 0, 0}, {1, 0, 0})}, {});
    Animator& source = Make<Animator>();
    Bytes bytes = animtest::WriteObject(source);
    // The controller reference names the clip.
    const int32_t id = clip.GetInstanceID();
    // From the end: 8 bytes of flags, 8 of modes and 12 of the controller reference, whose first 4
    // bytes are the instance ID. That puts the start 28 bytes before the end.
    const size_t controllerAt = bytes.size() - 8 - 8 - 12;
    memcpy(&bytes[controllerAt], &id, 4);
    GameObject& golfer = MakeObject("Golfer", nullptr, "Animator");
    Animator& animator = *golfer.QueryComponent<Animator>();
    animtest::ReadObject<StreamRead>(animator, bytes);
    // The stored ID is kept as read. Only resolving it to a controller fails, because the object
    // behind it is a clip.
    EXPECT_EQ(animator.GetControllerInstanceID(), id);
    // Loading alone does not bind; the awake call does the work that follows a load from disk.
    animator.Awake(kDidLoadFromDisk);
    EXPECT_EQ(animator.GetRuntimeAnimatorController(), nullptr);
    EXPECT_FALSE(animator.IsInitialized());
    Frame(0.1f);
}

// Puts a large batch through the job system and then checks each animator against its own state,
// so that a mix-up of records between jobs would show.
TEST_F(AnimatorTest, FiveHundredAnimatorsOnTheWorkers)
{
    // Run under the thread sanitizer too: the batch's jobs write only their own animator's records
    // and transforms.
    AnimationClip& swing = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0}), Curve{TransformBinding("Club", 2), {0, 0, 0, 1}, {0, 1, 0, 0}},
                                     Curve{AnimatorCurve("Lift"), {0}, {2}}},
                                    {});
    AnimationClip& follow = MakeClip({ClubPosition({0, 5, 0}, {0, 6, 0})}, {});
    AnimatorController& controller = MakeController({&swing, &follow}, 0.25f);
    std::vector<Animator*> animators;
    std::vector<Transform*> clubs;
    for (int i = 0; i < 500; ++i)
    {
        animators.push_back(&MakeGolfer(&controller));
        clubs.push_back(m_Club);
    }
    // One golfer inside another: the inner one writes on the main thread.
    Animator& inner = MakeGolfer(&controller);
    // Once its object is under another golfer, the inner animator's transforms belong to a
    // hierarchy that a different job writes to.
    inner.GetGameObject().GetTransform().SetParent(&animators[0]->GetGameObject().GetTransform());
    // The inner golfer was the last root added. It is now destroyed with its parent, so it must
    // leave the list or it would be destroyed twice.
    m_Roots.pop_back();
    // Where the transforms are written is decided again here, after the parent has changed.
    inner.RebindAll();
    EXPECT_TRUE(inner.WritesOnMainThread());
    EXPECT_FALSE(animators[1]->WritesOnMainThread());
    for (int frame = 0; frame < 8; ++frame)
    {
        // Half of the batch gets the trigger, so neighbouring animators end in different states.
        if (frame == 3)
            for (size_t i = 0; i < animators.size(); i += 2)
                animators[i]->SetTrigger(StringToHash("Go"));
        Frame(0.1f);
    }
    for (size_t i = 0; i < animators.size(); ++i)
    {
        AnimatorStateInfo info;
        ASSERT_TRUE(animators[i]->GetStateInfo(0, 0, info));
        // Five more frames follow the trigger, 0.5 seconds against a fade of 0.25, so the even
        // ones have arrived in B.
        EXPECT_EQ(info.m_NameID, StringToHash(i % 2 == 0 ? "B" : "A")) << i;
        if (i % 2 == 1)
            EXPECT_NEAR(clubs[i]->GetLocalPosition().x, std::fmin(info.m_NormalizedTime, 1.0f), 1e-5f) << i;
        else
            EXPECT_GT(clubs[i]->GetLocalPosition().y, 4.9f) << i;
    }
}

// A job on the animator's fence may still read its pose, so clearing has to wait for the fence
// before it frees the records.
TEST_F(AnimatorTest, ClearingWaitsForTheJobsThatReadThePose)
{
    AnimationClip& swing = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0})}, {});
    AnimatorController& controller = MakeController({&swing, &swing});
    Animator& animator = MakeGolfer(&controller);
    ASSERT_NE(GetIAnimation(), nullptr);
    // The interface must hand out the animator's own fence and not a copy, or jobs scheduled
    // through it would go unnoticed.
    JobGroupRef* fence = GetIAnimation()->GetAnimatorFence(animator);
    ASSERT_EQ(fence, &animator.GetFence());
    // Static, because a lambda without captures is what converts to the job's function pointer.
    static std::atomic<bool> done;
    done = false;
    ScheduleJob(*fence, [](void*) {
        // The delay makes a missing wait visible: ClearObject would return while the flag is still
        // false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = true;
    }, nullptr);
    animator.ClearObject();
    EXPECT_TRUE(done);
    // After the wait the fence is reset, so later code does not wait for a finished group.
    EXPECT_TRUE(animator.GetFence().IsNull());
}

TEST_F(AnimatorTest, WithoutATransformHierarchyTheSkeletonPoseDrivesTheExposedTransforms)
{
    Avatar& avatar = Make<Avatar>();
    animsamples::FillSampleAvatar(avatar);
    AnimationClip& swing = MakeClip({Curve{TransformBinding("Prop", 1), {5, 0, 0}, {7, 0, 0}}}, {});
    AnimatorController& controller = MakeController({&swing, &swing});
    GameObject& golfer = MakeObject("Golfer", nullptr, "Animator");
    Transform& prop = MakeObject("Prop", &golfer).GetTransform();
    Animator& animator = *golfer.QueryComponent<Animator>();
    // The flag and the avatar are set before the controller, so the binding made for the
    // controller already sees an animator that keeps its pose in memory.
    animator.SetHasTransformHierarchy(false);
    animator.SetAvatar(&avatar);
    animator.SetRuntimeAnimatorController(&controller);
    ASSERT_TRUE(animator.IsInitialized());
    const AnimatorEvaluationSet& set = animator.GetEvaluationSet();
    ASSERT_NE(set.m_Output->m_SkeletonPoseOutput, nullptr);
    // The prop's position is bound to its skeleton node, found by path.
    ASSERT_NE(set.m_CurveTargets->values.m_SkeletonNodeMap, nullptr);
    // The map has three entries per node with the position first, so entry 4 * 3 is the position
    // of node 4, the prop. It holds 0, the first value of the clip.
    EXPECT_EQ(set.m_CurveTargets->values.m_SkeletonNodeMap[4 * 3], 0);
    // The curve ends in the skeleton pose, so no transform is bound to it directly.
    EXPECT_TRUE(set.m_CurveTargets->transforms.targets.empty());
    Frame(0.25f);
    EXPECT_TRUE(set.m_Memory->m_SkeletonPoseOutputReady);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator.GetStateInfo(0, 0, info));
    // The clip moves the prop from 5 to 7: a time of 0.25 gives 5.5.
    const float expected = 5.0f + 2.0f * std::fmin(info.m_NormalizedTime, 1.0f);
    EXPECT_NEAR(set.m_Output->m_SkeletonPoseOutput->m_X[4].t.x, expected, 1e-4f);
    // The golfer stands at the origin, so the prop's world position equals its place in the pose.
    EXPECT_NEAR(prop.GetPosition().x, expected, 1e-4f);
}

TEST_F(AnimatorTest, SkinningMatricesComeFromThePoseRelativeToTheRoot)
{
    Avatar& avatar = Make<Avatar>();
    animsamples::FillSampleAvatar(avatar);
    AnimationClip& swing = MakeClip({Curve{TransformBinding("Prop", 1), {5, 0, 0}, {5, 0, 0}}}, {});
    AnimatorController& controller = MakeController({&swing});
    GameObject& golfer = CreateGameObjectWithComponents("Golfer", "Transform", "Animator", "SkinnedMeshRenderer", nullptr);
    // Made without MakeObject, which adds only one component, so the root has to be listed here.
    m_Roots.push_back(&golfer);
    // The shift by 10 separates global matrices from those relative to the root; at the origin
    // both would look the same.
    golfer.GetTransform().SetPosition(Vector3f(10, 0, 0));
    Animator& animator = *golfer.QueryComponent<Animator>();
    animator.SetHasTransformHierarchy(false);
    animator.SetAvatar(&avatar);
    animator.SetRuntimeAnimatorController(&controller);
    ASSERT_TRUE(animator.IsInitialized());

    const uint32_t hashes[2] = {StringToHash("Prop"), StringToHash("Hips/Spine")};
    // The skinned mesh renderer on the animator's object makes the pose job's record: its mesh
    // names the two bones by their skeleton hashes, one per bind pose.
    Mesh& mesh = Make<Mesh>();
    mesh.SetBoneNameHashes(hashes, 2);
    SkinnedMeshRenderer& skinned = *golfer.QueryComponent<SkinnedMeshRenderer>();
    skinned.SetMesh(&mesh);
    uint16_t indices[2] = {};
    // An empty list succeeds because the skeleton is there, and writes no index.
    EXPECT_TRUE(ResolveAnimatorSkeletonIndices(animator, hashes, 0, indices));
    ASSERT_TRUE(ResolveAnimatorSkeletonIndices(animator, hashes, 2, indices));
    EXPECT_EQ(indices[0], 4);
    EXPECT_EQ(indices[1], 2);

    // Before the first evaluation: the default pose at the avatar root, relative to node 0.
    auto run = [&](const Matrix4x4f* bindPoses, Matrix4x4f* out) {
        const Matrix4x4f identities[2];
        mesh.SetBindPoses(bindPoses ? bindPoses : identities, 2);
        ASSERT_TRUE(skinned.ComputeAnimatorPose(out, 2, bindPoses != nullptr));
        EXPECT_TRUE(skinned.IsBoundToAnimator());
    };
    Matrix4x4f before[2];
    run(nullptr, before);
    EXPECT_NEAR(before[0].GetPosition().x, 10.0f + 4.0f, 1e-4f); // default pose: node 4 at (4, 1, 0) under the root
    Matrix4x4f relative[2];
    const Matrix4x4f identities[2];
    run(identities, relative);
    // The prop is at 14 globally and the root at 10, which leaves 4.
    EXPECT_NEAR(relative[0].GetPosition().x, 4.0f, 1e-4f);
    EXPECT_NEAR(relative[1].GetPosition().y, 2.0f, 1e-4f); // the hips and spine at y 1 each, the root at 0

    Frame(0.1f);
    Matrix4x4f after[2];
    run(identities, after);
    // After a frame the clip's 5 has replaced the default pose's 4, still measured from the root.
    EXPECT_NEAR(after[0].GetPosition().x, 5.0f, 1e-4f);

    // Scheduled: a job after the animator's fence, whose fence becomes the animator's so the next
    // evaluation waits for it.
    JobGroupRef fence;
    Matrix4x4f scheduled[2];
    // With a fence argument the call only schedules, so the matrices may not be read before the
    // wait below.
    ASSERT_TRUE(skinned.ComputeAnimatorPose(scheduled, 2, true, &fence));
    ASSERT_FALSE(fence.IsNull());
    EXPECT_EQ(animator.GetFence().group, fence.group);
    EXPECT_EQ(animator.GetFence().tag, fence.tag);
    WaitForJobGroup(fence);
    for (int b = 0; b < 2; ++b)
        EXPECT_EQ(0, memcmp(scheduled[b].GetPtr(), after[b].GetPtr(), 64)) << "the job equals the immediate pose, bone " << b;
    // A second renderer's job on the same animator runs after the first.
    JobGroupRef second;
    Matrix4x4f again[2];
    ASSERT_TRUE(skinned.ComputeAnimatorPose(again, 2, true, &second));
    // This evaluation starts while the second job may still be pending; it has to wait for that
    // job before it changes the pose.
    Frame(0.1f);
    WaitForJobGroup(second);
    EXPECT_NEAR(again[0].GetPosition().x, 5.0f, 1e-4f);

    // A renderer below the animator whose mesh names no root bone: the CRC-32 of its path below
    // the animator ("Hips", whose hash has its top bits set) names the root node.
    GameObject& hips = CreateGameObjectWithComponents("Hips", "Transform", "SkinnedMeshRenderer", nullptr);
    hips.GetTransform().SetParent(&golfer.GetTransform());
    SkinnedMeshRenderer& below = *hips.QueryComponent<SkinnedMeshRenderer>();
    below.SetMesh(&mesh);
    Matrix4x4f fromHips[2];
    EXPECT_TRUE(below.ComputeAnimatorPose(fromHips, 2, true));
    EXPECT_TRUE(below.IsBoundToAnimator());
}

// The clip has no gravity curve, so the weight must come from its settings: 1 if the height is
// baked into the pose, otherwise 0.
TEST_F(AnimatorTest, HumanClipWithoutGravityCurveFallsOnlyWithBakedHeight)
{
    Avatar& avatar = Make<Avatar>();
    animsamples::FillSampleAvatar(avatar);
    for (bool baked : {false, true})
    {
        AnimationClip& clip = MakeClip({Curve{AnimatorCurve("Lift"), {0}, {1}}}, {});
        // Set before the controller is made, so the first frame already sees it.
        clip.GetMuscleClipObject()->m_LoopBlendPositionY = baked;
        AnimatorController& controller = MakeController({&clip});
        // The layer carries the body (its root bit), which carries the gravity weight.
        HumanPoseMask& mask = const_cast<HumanPoseMask&>(controller.GetControllerConstant()->m_LayerArray[0]->m_BodyMask);
        mask.word0 = 0xFFFFFFFFu;
        mask.word1 = 0x07FFFFFFu;
        GameObject& golfer = MakeObject("Golfer", nullptr, "Animator");
        Animator& animator = *golfer.QueryComponent<Animator>();
        animator.SetAvatar(&avatar);
        animator.SetRuntimeAnimatorController(&controller);
        ASSERT_TRUE(animator.IsInitialized());
        // Only an animator with a human avatar takes the path that fills the motion record checked
        // below.
        ASSERT_TRUE(animator.HasHumanAvatar());
        Frame(0.1f);
        const MotionDeltaRecord* motion = animator.GetEvaluationSet().m_Output->m_MotionOutput;
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->m_GravityWeight, baked ? 1.0f : 0.0f);
    }
}

TEST_F(AnimatorTest, HumanClipBodyCurvesMoveTheAnimatorByItsRootMotion)
{
    Avatar& avatar = Make<Avatar>();
    animsamples::FillSampleAvatar(avatar);
    // The body walks one unit along x over the one-second clip.
    AnimationClip& clip = MakeClip({Curve{AnimatorCurve("Lift"), {0}, {1}}}, {});
    // The root group's values start at curve 0, so the Lift curve from 0 to 1 is also read as the
    // body's x.
    clip.GetMuscleClipObject()->m_IndexArray[kRootGroup] = 0;
    AnimatorController& controller = MakeController({&clip});
    HumanPoseMask& mask = const_cast<HumanPoseMask&>(controller.GetControllerConstant()->m_LayerArray[0]->m_BodyMask);
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0x07FFFFFFu;
    GameObject& golfer = MakeObject("Golfer", nullptr, "Animator");
    Animator& animator = *golfer.QueryComponent<Animator>();
    animator.SetAvatar(&avatar);
    animator.SetRuntimeAnimatorController(&controller);
    ASSERT_TRUE(animator.HasHumanAvatar());
    Frame(0.1f);
    // The delta is taken between two evaluated times, so a second frame is run before it is read.
    Frame(0.1f);
    // A tenth of the clip, at the human scale of 1.5.
    EXPECT_NEAR(animator.GetDeltaPosition().x, 0.15f, 0.02f);
    EXPECT_NEAR(animator.GetDeltaPosition().z, 0.0f, 0.02f);
    const MotionDeltaRecord* motion = animator.GetEvaluationSet().m_Output->m_MotionOutput;
    ASSERT_NE(motion, nullptr);
    // The velocity in the motion record is expected without the human scale: one unit per second,
    // not 1.5.
    EXPECT_NEAR(motion->m_Velocity.x, 1.0f, 0.1f);
}

TEST_F(AnimatorTest, WithTheFeetFlagHumanClipsRecordTheirFeetSpeeds)
{
    Avatar& avatar = Make<Avatar>();
    animsamples::FillSampleAvatar(avatar);
    // The body walks one unit a second along x; the left foot goal steps one more relative to it.
    AnimationClip& clip = MakeClip({Curve{AnimatorCurve("Lift"), {0}, {1}}}, {});
    clip.GetMuscleClipObject()->m_IndexArray[kRootGroup] = 0;
    // The left foot's goal reads the same curve as the root, while the right foot has none. So the
    // left should show the body's speed plus one, and the right the body's alone.
    clip.GetMuscleClipObject()->m_IndexArray[kFirstGoalGroup] = 0;
    AnimatorController& controller = MakeController({&clip});
    HumanPoseMask& mask = const_cast<HumanPoseMask&>(controller.GetControllerConstant()->m_LayerArray[0]->m_BodyMask);
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0x07FFFFFFu;
    GameObject& golfer = MakeObject("Golfer", nullptr, "Animator");
    Animator& animator = *golfer.QueryComponent<Animator>();
    animator.SetAvatar(&avatar);
    animator.SetRuntimeAnimatorController(&controller);
    ASSERT_TRUE(animator.HasHumanAvatar());
    const AnimatorEvaluationSet& set = animator.GetEvaluationSet();
    ASSERT_NE(set.m_Workspace->m_ControllerScratch, nullptr);
    // Points into the scratch, which stays with the workspace, so the same pointer shows the
    // values of later frames.
    const FootStatistics* feet = set.m_Workspace->m_ControllerScratch->m_FootStatistics;
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(0.0f, feet[0].linear) << "without the feet flag nothing is recorded";
    // Stays set on the input until it is changed, so it applies to each frame that follows.
    set.m_Input->m_Feet = true;
    Frame(0.1f);
    // Speeds per second: 1 + 1 = 2 for the left foot and 1 for the right. The curve only shifts
    // the goals, so there is no turning.
    EXPECT_NEAR(feet[0].linear, 2.0f, 0.1f);
    EXPECT_NEAR(feet[1].linear, 1.0f, 0.1f);
    EXPECT_NEAR(feet[0].angular, 0.0f, 1e-3f);
}

TEST_F(AnimatorTest, SkinningRefusalsAndMissingPose)
{
    Avatar& avatar = Make<Avatar>();
    animsamples::FillSampleAvatar(avatar);
    GameObject& golfer = MakeObject("Golfer", nullptr, "Animator");
    Animator& animator = *golfer.QueryComponent<Animator>();
    animator.SetAvatar(&avatar);
    const uint32_t hashes[2] = {StringToHash("Prop"), StringToHash("Nowhere")};
    // Filled with 7, so the checks can tell a written entry from an untouched one.
    uint16_t indices[2] = {7, 7};
    LogCapture log;
    // With transform hierarchy: refused without a message.
    EXPECT_FALSE(ResolveAnimatorSkeletonIndices(animator, hashes, 1, indices));
    EXPECT_TRUE(log.Errors().empty());
    animator.SetHasTransformHierarchy(false);
    // Builds the records anew for the animator that now keeps its pose in memory.
    animator.Rebind();
    // The first hash resolves to node 4 before the second one fails, so its index stays valid and
    // the missing bone reads 0xFFFF.
    EXPECT_FALSE(ResolveAnimatorSkeletonIndices(animator, hashes, 2, indices));
    EXPECT_EQ(indices[0], 4);
    EXPECT_EQ(indices[1], 0xFFFF);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("The input bones do not match the skeleton of the Avatar(Golfer)."), std::string::npos);

    // No pose at all: the error, identity matrices, and the bind poses alone (no inverse root).
    GameObject& bare = MakeObject("Bare", nullptr, "Animator");
    Matrix4x4f bind[1];
    bind[0].SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f out[1];
    // Starts as something other than the identity, so the check below proves that the job wrote
    // it.
    out[0].SetTranslate(Vector3f(9, 9, 9));
    // Must come from VELTO_NEW with this label, because the job function deletes the record. For
    // the same reason the second run needs a new one.
    SkinningPoseJob* job = VELTO_NEW(SkinningPoseJob, MemoryLabel::Animation)();
    job->animator = bare.QueryComponent<Animator>();
    job->boneCount = 1;
    job->destination = out;
    ComputeSkinningPose(job);
    EXPECT_TRUE(out[0].IsIdentity());
    job = VELTO_NEW(SkinningPoseJob, MemoryLabel::Animation)();
    job->animator = bare.QueryComponent<Animator>();
    job->boneCount = 1;
    job->bindPoses = bind;
    job->destination = out;
    ComputeSkinningPose(job);
    // The missing root and the missing bone both act as identities, so the product is the bind
    // pose itself.
    EXPECT_TRUE(CompareApproximately(out[0], bind[0]));
    const std::vector<std::string> errors = log.Errors();
    // Each of the two runs logs the error once.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), std::string("no animated pose. thread failure.")), 2);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// State machine behaviours and animated material properties

class AnimatorBehaviourTest : public AnimatorTest
{
protected:
    MonoBehaviour& MakeBehaviour(const char* className)
    {
        ScriptingClassPtr klass = FindScriptingClass(kAnimationTestImageName, "", className);
        // A script already made for the class is used again; a second one is created only if the
        // search finds none.
        MonoScript* script = FindScriptByClass(klass);
        if (script == nullptr)
        {
            script = &Make<MonoScript>();
            script->Init(EngineString(), className, "", kAnimationTestImageName, false);
            script->Awake(0);
        }
        MonoBehaviour& behaviour = Make<MonoBehaviour>();
        behaviour.Reset();
        // The class is set after the reset and before the behaviour is returned, so tests can ask
        // for its script instance at once.
        behaviour.SetScript(PPtr<MonoScript>(script));
        return behaviour;
    }
    // The hash of a state's full path from its index in the first state machine. Behaviours are
    // looked up by this and not by the name hash.
    static uint32_t StatePath(AnimatorController& controller, uint32_t state)
    {
        return controller.GetControllerConstant()->m_StateMachineArray[0]->m_StateConstantArray[state]->m_FullPathID;
    }
    // Counts the heard messages of one kind, for one script instance or, with null, for any of
    // them.
    static size_t Count(const char* message, const TestStateRecorder* behaviour = nullptr)
    {
        size_t n = 0;
        for (const TestStateRecorder::Heard& heard : TestStateRecorder::Log())
            n += std::string(heard.message) == message && (!behaviour || heard.behaviour == behaviour);
        return n;
    }
};

// Two animators share one controller. Each must get its own copy of an ordinary behaviour, while a
// shared behaviour stays one object for both.
TEST_F(AnimatorBehaviourTest, EachAnimatorGetsItsOwnClonesAndTheirMessages)
{
    AnimationClip& swing = MakeClip({ClubPosition({0, 0, 0}, {1, 0, 0})}, {});
    AnimatorController& controller = MakeController({&swing, &swing});
    MonoBehaviour& own = MakeBehaviour("TestStateRecorder");
    MonoBehaviour& shared = MakeBehaviour("TestSharedStateRecorder");
    ASSERT_NE(own.GetInstance(), nullptr);
    controller.GetStateMachineBehaviours() = {PPtr<MonoBehaviour>(&own), PPtr<MonoBehaviour>(&shared)};
    // A carries the own behaviour, B the shared one and a stale index past the list.
    StateMachineBehaviourVectorDescription& lookup = controller.GetStateMachineBehaviourVectorDescription();
    // A range is a start and a count in the index list {0, 1, 7}. A covers the entry 0, the own
    // behaviour. B covers 1 and 7, where 7 lies past the two behaviours of the controller.
    lookup.m_StateMachineBehaviourRanges = {{StateKey{StatePath(controller, 0), 0}, StateRange{0, 1}},
                                            {StateKey{StatePath(controller, 1), 0}, StateRange{1, 2}}};
    // The path hashes come in no known order, so the pairs are put in key order after they are
    // written.
    std::sort(lookup.m_StateMachineBehaviourRanges.begin(), lookup.m_StateMachineBehaviourRanges.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    lookup.m_StateMachineBehaviourIndices = {0, 1, 7};
    TestStateRecorder::Log().clear();

    Animator& first = MakeGolfer(&controller);
    Animator& second = MakeGolfer(&controller);
    for (Animator* animator : {&first, &second})
    {
        // One instance per behaviour of the controller, in the same order; the stale index adds
        // none.
        ASSERT_EQ(animator->GetBehaviourInstances().size(), 2u);
        EXPECT_NE(animator->GetBehaviourInstances()[0], own.GetInstanceID());
        EXPECT_EQ(animator->GetBehaviourInstances()[1], shared.GetInstanceID()) << "shared behaviours are not cloned";
        Object* object = PPtrToObject(animator->GetBehaviourInstances()[0]);
        ASSERT_TRUE(object != nullptr && object->IsDerivedFrom<MonoBehaviour>());
        MonoBehaviour* clone = static_cast<MonoBehaviour*>(object);
        EXPECT_EQ(clone->GetHideFlags(), 61);
    }
    // Both animators cloned the same behaviour, but not into the same object.
    EXPECT_NE(first.GetBehaviourInstances()[0], second.GetBehaviourInstances()[0]);

    Frame(0.1f);
    // Only A is entered, so the shared behaviour of B has not been called yet and the two messages
    // come from the two clones.
    ASSERT_EQ(Count("enter"), 2u) << "each animator's clone enters A";
    auto* firstClone = static_cast<TestStateRecorder*>(
        static_cast<MonoBehaviour*>(PPtrToObject(first.GetBehaviourInstances()[0]))->GetInstance());
    EXPECT_EQ(Count("enter", firstClone), 1u);
    EXPECT_EQ(TestStateRecorder::Log()[0].fullPath, int32_t(StatePath(controller, 0)));
    EXPECT_EQ(TestStateRecorder::Log()[0].layer, 0);
    Frame(0.1f);
    EXPECT_EQ(Count("enter"), 2u) << "an update is no enter";

    // The first golfer moves to B: its clone leaves A and the shared behaviour enters B.
    first.SetTrigger(StringToHash("Go"));
    Frame(0.1f);
    // The second frame completes the move, so both the exit and the enter have been sent by now.
    Frame(0.1f);
    EXPECT_EQ(Count("exit", firstClone), 1u);
    EXPECT_EQ(Count("enter", static_cast<TestStateRecorder*>(shared.GetInstance())), 1u);

    // A disabled behaviour hears nothing.
    static_cast<MonoBehaviour*>(PPtrToObject(second.GetBehaviourInstances()[0]))->SetEnabled(false);
    second.SetTrigger(StringToHash("Go"));
    Frame(0.1f);
    Frame(0.1f);
    // The second golfer has gone to B as well, but its disabled clone did not record the exit. The
    // one that counts is still the first golfer's.
    EXPECT_EQ(Count("exit"), 1u);

    // An id that is no message (enter and update together): one warning per behaviour of B's range
    // (the stale index is skipped before it), nothing called; a state without a range sends nothing.
    AnimatorStateInfo inB;
    ASSERT_TRUE(first.GetCurrentAnimatorStateInfo(0, inB));
    ASSERT_EQ(inB.m_FullPathID, StatePath(controller, 1));
    // Kept for comparison: after the refused messages the list must be no longer than now.
    const size_t heard = TestStateRecorder::Log().size();
    {
        LogCapture log;
        // The two bits together make 5, which is the number in the warning.
        EXPECT_FALSE(first.SendStateMessage(inB, 0, movarin::kStateEnter | movarin::kStateUpdate));
        size_t warnings = 0;
        for (const Logged& line : LoggedLines())
            warnings += (line.mode & kLogModeWarning) && line.message == "Unknow Message ID: 5";
        EXPECT_EQ(warnings, 1u);
        AnimatorStateInfo elsewhere = inB;
        // A path that no range is stored for, so the lookup finds nothing and the call returns
        // false without a message.
        elsewhere.m_FullPathID = 12345;
        EXPECT_FALSE(first.SendStateMessage(elsewhere, 0, movarin::kStateEnter));
    }
    EXPECT_EQ(TestStateRecorder::Log().size(), heard);

    // Clearing the animator destroys its clones, never the shared one.
    const int32_t cloneID = first.GetBehaviourInstances()[0];
    first.ClearObject();
    EXPECT_EQ(PPtrToObject(cloneID), nullptr);
    EXPECT_NE(PPtrToObject(shared.GetInstanceID()), nullptr);
    EXPECT_TRUE(first.GetBehaviourInstances().empty());
}

TEST_F(AnimatorBehaviourTest, AnimatedMaterialPropertiesListTheirRendererOnceAndReleaseItsBlock)
{
    auto color = [](const char* channel) {
        GenericBinding binding;
        binding.path = StringToHash("Club");
        binding.classID = 25;
        binding.customType = kRendererMaterialPropertyBinding;
        // The binding cache turns the channel's name into the attribute and writes it into the
        // binding. The object argument is false as no renderer is involved yet.
        GetGenericBindingCache().GetCustomBinding(kRendererMaterialPropertyBinding)
            ->AttributeFromName(channel, false, binding);
        return binding;
    };
    // Two channels of one colour, so two curves lead to the same renderer. It must still be listed
    // only once.
    AnimationClip& tint = MakeClip({Curve{color("material._Color.r"), {0}, {1}}, Curve{color("material._Color.g"), {0}, {1}}}, {});
    AnimatorController& controller = MakeController({&tint, &tint});
    GameObject& golfer = MakeObject("Golfer", nullptr, "Animator");
    MeshRenderer& renderer = *MakeObject("Club", &golfer, "MeshRenderer").QueryComponent<MeshRenderer>();
    // The renderer gets a material slot before the controller is bound, because the curves address
    // a material property.
    renderer.SetMaterialCount(1);
    Animator& animator = *golfer.QueryComponent<Animator>();
    animator.SetRuntimeAnimatorController(&controller);
    ASSERT_TRUE(animator.IsInitialized());
    ASSERT_EQ(animator.GetPropertyBlockRenderers().size(), 1u);
    EXPECT_EQ(animator.GetPropertyBlockRenderers()[0], &renderer);

    Frame(0.5f);
    // The evaluated colour is held in a property block on the renderer, which the frame has
    // created.
    ASSERT_NE(renderer.GetCustomProperties(), nullptr);
    golfer.SetActive(false);
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr) << "deactivating frees the block the animation made";
    EXPECT_TRUE(animator.GetPropertyBlockRenderers().empty());
}
