// The animator: 500 generic animators (one layer, two states in transition, 20 transform and 10
// float bindings) per frame on 1, 2 and 4 job workers and on all of them, the one-worker run being
// the peer the others are read against (goal: within 1.5x of the one-worker time divided by the
// worker count); and the write-back of one animator's transform values beside raw deferred stores
// of the same values to the same transforms (ns per target; goal: within 2x); and 50 legacy
// Animation components blending 4 looping states of 30 transform curves each beside evaluating the
// same curves and storing their values directly (ns per property).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"

// Two scenes are built lazily, each inside a function-local static, so the first benchmark that
// asks pays for construction before its timed loop and later ones reuse the same objects. The
// generic scene serves the frame benchmark and the pair that compares transform writes; that pair
// works on one and the same animator. The legacy scene serves the blend benchmark, which drives it
// through a clock advanced by hand, and its peer, which reads the scene's clips and stores into
// arrays of its own. State left by one run, such as the job queue, transform values and legacy
// clock, carries over into the next.
void RegisterClass_Animator();

namespace
{
using namespace movarin;

constexpr int kAnimators = 500;
constexpr int kBones = 10;      // position and rotation each: 20 transform bindings
constexpr int kFloatCurves = 10;

// Returns a pointer into a static vector that is filled once and not changed again, so the pointer
// stays valid after the call. The index must lie in 0 to kBones - 1, as nothing checks it. Clips
// and scene hierarchies both take their names from here, which is what makes binding paths match
// the child objects.
const char* BoneName(int i)
{
    static std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int b = 0; b < kBones; ++b)
            n.push_back("Bone" + std::to_string(b));
        return n;
    }();
    return names[size_t(i)].c_str();
}

// A clip of dense curves (two frames): every bone's position and rotation, then animator floats.
AnimationClip& MakeClip(float phase)
{
    // The clip is handed out by reference and not released here; the scene's controller refers to
    // it for the rest of the run.
    AnimationClip& clip = *Object::Produce<AnimationClip>();
    ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClip(16384);
    memory::ChainedAllocator& allocator = clip.GetAllocator();
    // The stop time agrees with the dense data below: two frames at one sample per second span one
    // second.
    muscle.m_StopTime = 1.0f;
    muscle.m_LoopTime = true;
    Clip* data = NewBlobRecord<Clip>(allocator);
    // A position takes 3 floats and a rotation 4, so ten bones need 70 curves and the ten floats
    // bring it to 80. The sample array then holds 160 values for the two frames.
    const uint32_t curves = kBones * 7 + kFloatCurves;
    data->m_DenseClip.m_FrameCount = 2;
    data->m_DenseClip.m_CurveCount = curves;
    data->m_DenseClip.m_SampleRate = 1.0f;
    data->m_DenseClip.m_SampleArraySize = curves * 2;
    data->m_DenseClip.m_SampleArray.Set(NewBlobArray<float>(allocator, curves * 2));
    // The first 80 values are frame 0 and the next 80 are frame 1, raised by 0.5 so that the
    // curves move. With phase 0, curve 0 is 0.0 in frame 0 and, at index 80 (80 % 7 = 3), 0.3 +
    // 0.5 = 0.8 in frame 1.
    for (uint32_t i = 0; i < curves * 2; ++i)
        data->m_DenseClip.m_SampleArray[i] = phase + float(i % 7) * 0.1f + (i >= curves ? 0.5f : 0.0f);
    data->m_Binding.Set(NewBlobRecord<ValueArrayConstant>(allocator));
    muscle.m_Clip.Set(data);
    // The order of the bindings has to follow the order of the curves: two bindings for a bone
    // cover its 7 curves, so bone 1 starts at curve 7 and the float bindings added afterwards
    // start at curve 70.
    for (int b = 0; b < kBones; ++b)
        for (uint32_t attribute : {1u, 2u})
        {
            GenericBinding binding;
            // The path is stored as a hash, so it finds a bone only if the child object carries
            // exactly this name.
            binding.path = StringToHash(BoneName(b));
            binding.attribute = attribute;
            binding.classID = 4;
            clip.GetGenericBindings().push_back(binding);
        }
    for (int f = 0; f < kFloatCurves; ++f)
    {
        GenericBinding binding;
        binding.attribute = StringToHash(("Curve" + std::to_string(f)).c_str());
        binding.classID = 95;
        clip.GetGenericBindings().push_back(binding);
    }
    return clip;
}

// Both scene builders call this before they produce any object. The static initializer makes the
// second call do nothing, so the class system is started once whichever benchmark runs first.
void StartClasses()
{
    static bool started = [] {
        KeepRegistrationsLinked({&RegisterClass_Animator, &RegisterClass_AnimatorController,
                                 &RegisterClass_RuntimeAnimatorController, &RegisterClass_AnimationClip,
                                 &RegisterClass_Motion, &RegisterClass_Animation});
        StartClassSystem(&CreateMessageHandler);
        InitializeMessageHandlerClasses();
        return true;
    }();
    (void)started;
}

// Holds plain pointers to engine objects that stay alive for the whole run; nothing here deletes
// them.
struct Scene
{
    AnimatorController* controller = nullptr;
    std::vector<Animator*> animators;
};

// Every caller fetches the scene ahead of its timed loop, so building the 500 hierarchies is not
// measured.
Scene& TheScene()
{
    static Scene scene = [] {
        StartClasses();
        Scene s;
        // The phases differ by 1.0, so each sample of the second clip lies 1.0 above its
        // counterpart in the first and a blend of the two differs from either.
        AnimationClip& a = MakeClip(0.0f);
        AnimationClip& b = MakeClip(1.0f);
        s.controller = Object::Produce<AnimatorController>();
        // This has to come before the constant is dereferenced further down, where its pointer is
        // used without a check.
        s.controller->GetOrCreateControllerConstant(16384);
        // Building with the controller's own allocator ties the built data to the controller,
        // whose constant is pointed at that data below.
        animsamples::ControllerBuilder builder(s.controller->GetAllocator());
        // A to B with a transition far longer than the run: every frame blends two clips.
        StateConstant* first = builder.State(
            {"A", {builder.Leaf(0)}, {builder.Transition(1, {builder.Condition(kConditionBoolTrue, "Go")}, 1e6f)}});
        StateConstant* second = builder.State({"B", {builder.Leaf(0)}, {}}, 1);
        ControllerConstant* built =
            builder.Controller({builder.Layer(0, 0, 1.0f)}, {builder.StateMachine({first, second}, 1)});
        builder.Parameters(*built, {{"Go", kTriggerValue, 0}});
        ControllerConstant& constant = *s.controller->GetControllerConstant();
        // The builder returns a constant of its own, so its contents are carried over to the one
        // the controller already holds. Arrays are shared by pointer rather than copied, and each
        // count must travel with its array.
        constant.m_LayerCount = built->m_LayerCount;
        constant.m_LayerArray.Set(built->m_LayerArray.Get());
        constant.m_StateMachineCount = built->m_StateMachineCount;
        constant.m_StateMachineArray.Set(built->m_StateMachineArray.Get());
        constant.m_Values.Set(built->m_Values.Get());
        constant.m_DefaultValues.Set(built->m_DefaultValues.Get());
        s.controller->GetAnimationClips().push_back(PPtr<AnimationClip>(&a));
        s.controller->GetAnimationClips().push_back(PPtr<AnimationClip>(&b));
        // Each pass makes one root with ten bone children, 5,000 bone transforms in all, and every
        // animator shares the one controller.
        for (int i = 0; i < kAnimators; ++i)
        {
            GameObject& golfer = CreateGameObjectWithComponents("Golfer", "Transform", "Animator", nullptr);
            for (int bone = 0; bone < kBones; ++bone)
                CreateGameObjectWithComponents(BoneName(bone), "Transform", nullptr)
                    .GetTransform()
                    .SetParent(&golfer.GetTransform());
            Animator& animator = *golfer.QueryComponent<Animator>();
            animator.SetRuntimeAnimatorController(s.controller);
            // The hash must come from the same name as the parameter and the transition's
            // condition. It is set after the controller is assigned, because the parameter is
            // declared by the controller.
            animator.SetTrigger(StringToHash("Go"));
            s.animators.push_back(&animator);
        }
        return s;
    }();
    return scene;
}

// Wall-clock time is reported because the work is spread over job workers, whose CPU time the
// calling thread's clock would not show. The last argument leaves one hardware thread for the
// caller and is held to at least 1, which also covers hardware_concurrency returning 0.
void BM_AnimatorFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    // The function is entered again for each worker count, so a queue left by the previous run has
    // to go before one of the requested size is created. The final queue is left in place.
    if (HasJobQueue())
        DestroyJobQueue();
    CreateJobQueueWithWorkers(int32_t(state.range(0)));
    AnimatorManager& manager = *GetAnimatorManager();
    for (auto _ : state)
    {
        // One iteration is one frame of both phases, prepare before evaluate, with the same time
        // step of 1/60 s given to each.
        manager.UpdatePrepare(1.0f / 60.0f, 1.0f, 1.0f / 60.0f);
        manager.UpdateEvaluate(1.0f / 60.0f, 1.0f, 1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(scene.animators[0]->GetGameObject().GetTransform().GetChild(0).GetLocalPosition());
    state.counters["workers"] = double(state.range(0));
}
// Arg 1 is the peer: the one-worker time, which the other counts are read against.
BENCHMARK(BM_AnimatorFrame)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(std::max(1, int(std::thread::hardware_concurrency()) - 1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Two sets of values, so that every store is a change.
struct WriteValues
{
    // Indexed first by value set, then by bone.
    std::vector<Vector3f> positions[2];
    std::vector<Quaternionf> rotations[2];
    std::vector<Vector3f> scales;
};

// Built once and shared by both write benchmarks, so they store identical values.
WriteValues& Values()
{
    static WriteValues values = [] {
        WriteValues v;
        for (int k = 0; k < 2; ++k)
            for (int b = 0; b < kBones; ++b)
            {
                // Only y differs between the sets: bone 3 gets (3, 0, 1) in the first and (3, 1,
                // 1) in the second.
                v.positions[k].push_back(Vector3f(float(b), float(k), 1.0f));
                // Both rotations have unit length: the second gives 0.36 + 0.64 = 1.
                v.rotations[k].push_back(k ? Quaternionf(0, 0.6f, 0, 0.8f) : Quaternionf(0, 0, 0, 1));
            }
        // A single set is enough, since the clips bind no scale; the array is there because the
        // write call takes one.
        v.scales.assign(kBones, Vector3f(1, 1, 1));
        return v;
    }();
    return values;
}

void BM_WriteTransformTargets(benchmark::State& state)
{
    Animator& animator = *TheScene().animators[1];
    // Looked up once outside the loop, so that only the write itself is timed.
    const CurveTargetSet& targets = animator.GetEvaluationSet().m_CurveTargets->transforms;
    WriteValues& values = Values();
    int k = 0;
    for (auto _ : state)
    {
        WriteTransformTargets(targets.targets.data(), uint32_t(targets.targets.size()), values.positions[k].data(),
                              values.rotations[k].data(), values.scales.data(), &animator.GetGameObject().GetTransform(), 0);
        // Flips between 0 and 1, so consecutive iterations write different sets.
        k ^= 1;
    }
    // Counting one item per target turns the reported rate into a time per target, comparable with
    // the peer's.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(targets.targets.size()));
}
BENCHMARK(BM_WriteTransformTargets);

// The peer: the same values stored straight into the same transforms by their deferred setters.
void BM_RawTransformStores(benchmark::State& state)
{
    Animator& animator = *TheScene().animators[1];
    const CurveTargetSet& targets = animator.GetEvaluationSet().m_CurveTargets->transforms;
    // The targets are sorted into two lists before timing. Whatever is not a position counts as a
    // rotation, which holds because the clips bind nothing else on transforms; the cast relies on
    // the same fact.
    std::vector<Transform*> positions, rotations;
    for (const CurveTarget& target : targets.targets)
        (target.kind == kTransformPositionTarget ? positions : rotations)
            .push_back(static_cast<Transform*>(target.targetObject));
    WriteValues& values = Values();
    int k = 0;
    for (auto _ : state)
    {
        // The i-th transform in target order takes the i-th value, so neither list may be longer
        // than the kBones entries in each value set.
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i]->SetLocalPositionDeferred(values.positions[k][i]);
        for (size_t i = 0; i < rotations.size(); ++i)
            rotations[i]->SetLocalRotationDeferred(values.rotations[k][i]);
        k ^= 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(positions.size() + rotations.size()));
}
BENCHMARK(BM_RawTransformStores);

// ---------------------------------------------------------------------------------------------
// Legacy Animation components: 50 of them, 4 looping states each, every state's clip moving the
// position, rotation and scale of 10 bones (30 properties per state).
constexpr int kLegacyComponents = 50;
constexpr int kLegacyStates = 4;
constexpr int kLegacyProperties = kBones * 3;

// Time for the legacy scene, in seconds. The blend benchmark advances it and nothing resets it, so
// it keeps rising across repeated runs.
double g_LegacyNow = 0.0;
double LegacyClock() { return g_LegacyNow; }

// Keys sit at 0, 0.25, 0.5, 0.75 and 1.0, making each clip one second long, the period at which
// the direct peer wraps its time.
AnimationClip& MakeLegacyClip(int index)
{
    AnimationClip& clip = *Object::Produce<AnimationClip>();
    clip.SetName(("Take" + std::to_string(index)).c_str());
    clip.SetLegacy(true);
    const float phase = float(index) * 0.1f;
    for (int b = 0; b < kBones; ++b)
    {
        // Declared inside the loop so each bone starts with empty curves; otherwise keys of
        // earlier bones would pile up.
        Vector3Curve position, scale;
        QuaternionCurve rotation;
        position.path = scale.path = rotation.path = BoneName(b);
        for (int key = 0; key < 5; ++key)
        {
            const float time = float(key) * 0.25f;
            // For index 2, bone 4 and key 3 the time is 0.75 and the value is (0.2 + 0.75, 4, 0) =
            // (0.95, 4, 0).
            position.curve.AddKey(KeyframeTpl<Vector3f>(time, Vector3f(phase + time, float(b), 0.0f)));
            scale.curve.AddKey(KeyframeTpl<Vector3f>(time, Vector3f(1.0f + time, 1.0f, 1.0f)));
            rotation.curve.AddKey(KeyframeTpl<Quaternionf>(time, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
        }
        clip.GetPositionCurves().push_back(position);
        clip.GetScaleCurves().push_back(scale);
        clip.GetRotationCurves().push_back(rotation);
    }
    // Called once all curves have been added.
    clip.Awake(0);
    return clip;
}

// The four clips are shared by all components, and the direct peer reads them from here too.
struct LegacyScene
{
    std::vector<AnimationClip*> clips;
    std::vector<Animation*> components;
};

LegacyScene& TheLegacyScene()
{
    static LegacyScene scene = [] {
        StartClasses();
        // The clock is installed before any state is enabled, so enable times and later updates
        // are measured on the same scale.
        SetAnimationClock(&LegacyClock);
        LegacyScene s;
        for (int i = 0; i < kLegacyStates; ++i)
            s.clips.push_back(&MakeLegacyClip(i));
        for (int i = 0; i < kLegacyComponents; ++i)
        {
            GameObject& golfer = CreateGameObjectWithComponents("Golfer", "Transform", "Animation", nullptr);
            for (int bone = 0; bone < kBones; ++bone)
                CreateGameObjectWithComponents(BoneName(bone), "Transform", nullptr)
                    .GetTransform()
                    .SetParent(&golfer.GetTransform());
            Animation& animation = *golfer.QueryComponent<Animation>();
            for (AnimationClip* clip : s.clips)
                animation.GetAnimations().push_back(PPtr<AnimationClip>(clip));
            animation.SetWrapMode(2);
            // States are made from the clips, so the clips have to be added first; the loop below
            // then sets up each resulting state.
            animation.BuildStates();
            for (int k = 0; k < animation.GetStateCount(); ++k)
            {
                AnimationState& state = *animation.GetStateAtIndex(k);
                state.SetWrapMode(2);
                state.SetEnabled(true, g_LegacyNow);
                // Four states at 0.25 sum to a full weight of 1, the same weighting the direct
                // peer applies.
                state.SetWeight(1.0f / kLegacyStates);
            }
            s.components.push_back(&animation);
        }
        return s;
    }();
    return scene;
}

void BM_LegacyAnimationBlend(benchmark::State& state)
{
    LegacyScene& scene = TheLegacyScene();
    for (auto _ : state)
    {
        // Time moves on before the updates, so every component is evaluated at the same new
        // instant in this frame.
        g_LegacyNow += 0.016;
        for (Animation* animation : scene.components)
            animation->UpdateAnimation(g_LegacyNow);
    }
    // One iteration counts 50 * 4 * 30 = 6,000 properties.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLegacyComponents * kLegacyStates * kLegacyProperties);
}
BENCHMARK(BM_LegacyAnimationBlend)->Unit(benchmark::kMicrosecond);

// The peer: the same curves evaluated at each state's time and their weighted values stored
// straight into per-component arrays.
void BM_DirectCurveEvaluate(benchmark::State& state)
{
    LegacyScene& scene = TheLegacyScene();
    // One entry per bone of each component, 500 in all. The order of the declarators matters, as
    // the second size is read from the first vector.
    std::vector<Vector3f> positions(size_t(kLegacyComponents * kBones)), scales(positions.size());
    std::vector<Quaternionf> rotations(positions.size());
    float time = 0.0f;
    for (auto _ : state)
    {
        // Keeps the time below the clips' one-second length: 0.992 + 0.016 becomes about 0.008.
        time = std::fmod(time + 0.016f, 1.0f);
        for (int c = 0; c < kLegacyComponents; ++c)
        {
            // Bones of a component lie side by side, so component 3 starts at element 30.
            Vector3f* position = &positions[size_t(c * kBones)];
            Vector3f* scale = &scales[size_t(c * kBones)];
            Quaternionf* rotation = &rotations[size_t(c * kBones)];
            for (int b = 0; b < kBones; ++b)
            {
                // The sums below add to what is there, so they must start from zero each frame.
                // The rotation starts as all zeros too, because an identity would add an extra 1
                // to w.
                position[b] = scale[b] = Vector3f(0.0f, 0.0f, 0.0f);
                rotation[b] = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
            }
            const float weight = 1.0f / kLegacyStates;
            for (AnimationClip* clip : scene.clips)
                for (int b = 0; b < kBones; ++b)
                {
                    position[b] += clip->GetPositionCurves()[size_t(b)].curve.Evaluate(time) * weight;
                    scale[b] += clip->GetScaleCurves()[size_t(b)].curve.Evaluate(time) * weight;
                    // Rotations are summed by component without normalizing. Every key is the
                    // identity, so four quarter weights give (0, 0, 0, 1) again.
                    const Quaternionf q = clip->GetRotationCurves()[size_t(b)].curve.Evaluate(time);
                    rotation[b] = Quaternionf(rotation[b].x + q.x * weight, rotation[b].y + q.y * weight,
                                              rotation[b].z + q.z * weight, rotation[b].w + q.w * weight);
                }
        }
        // The arrays are not read afterwards; these calls and the memory clobber keep the compiler
        // from dropping the stores.
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(scales.data());
        benchmark::DoNotOptimize(rotations.data());
        benchmark::ClobberMemory();
    }
    // The same product as in the blend benchmark, so the two times per item can be compared
    // directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLegacyComponents * kLegacyStates * kLegacyProperties);
}
BENCHMARK(BM_DirectCurveEvaluate)->Unit(benchmark::kMicrosecond);
} // namespace
