// The animator: 500 generic animators (one layer, two states in transition, 20 transform and 10
// float bindings) per frame on 1, 2 and 4 job workers and on all of them, the one-worker run being
// the peer the others are read against (goal: within 1.5x of the one-worker time divided by the
// worker count); and the write-back of one animator's transform values beside raw deferred stores
// of the same values to the same transforms (ns per target; goal: within 2x).
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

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

void RegisterClass_Animator();

namespace
{
using namespace movarin;

constexpr int kAnimators = 500;
constexpr int kBones = 10;      // position and rotation each: 20 transform bindings
constexpr int kFloatCurves = 10;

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
    AnimationClip& clip = *Object::Produce<AnimationClip>();
    ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClip(16384);
    memory::ChainedAllocator& allocator = clip.GetAllocator();
    muscle.m_StopTime = 1.0f;
    muscle.m_LoopTime = true;
    Clip* data = NewBlobRecord<Clip>(allocator);
    const uint32_t curves = kBones * 7 + kFloatCurves;
    data->m_DenseClip.m_FrameCount = 2;
    data->m_DenseClip.m_CurveCount = curves;
    data->m_DenseClip.m_SampleRate = 1.0f;
    data->m_DenseClip.m_SampleArraySize = curves * 2;
    data->m_DenseClip.m_SampleArray.Set(NewBlobArray<float>(allocator, curves * 2));
    for (uint32_t i = 0; i < curves * 2; ++i)
        data->m_DenseClip.m_SampleArray[i] = phase + float(i % 7) * 0.1f + (i >= curves ? 0.5f : 0.0f);
    data->m_Binding.Set(NewBlobRecord<ValueArrayConstant>(allocator));
    muscle.m_Clip.Set(data);
    for (int b = 0; b < kBones; ++b)
        for (uint32_t attribute : {1u, 2u})
        {
            GenericBinding binding;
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

struct Scene
{
    AnimatorController* controller = nullptr;
    std::vector<Animator*> animators;
};

Scene& TheScene()
{
    static Scene scene = [] {
        KeepRegistrationsLinked({&RegisterClass_Animator, &RegisterClass_AnimatorController,
                                 &RegisterClass_RuntimeAnimatorController, &RegisterClass_AnimationClip,
                                 &RegisterClass_Motion});
        StartClassSystem(&CreateMessageHandler);
        InitializeMessageHandlerClasses();
        Scene s;
        AnimationClip& a = MakeClip(0.0f);
        AnimationClip& b = MakeClip(1.0f);
        s.controller = Object::Produce<AnimatorController>();
        s.controller->GetOrCreateControllerConstant(16384);
        animsamples::ControllerBuilder builder(s.controller->GetAllocator());
        // A to B with a transition far longer than the run: every frame blends two clips.
        StateConstant* first = builder.State(
            {"A", {builder.Leaf(0)}, {builder.Transition(1, {builder.Condition(kConditionBoolTrue, "Go")}, 1e6f)}});
        StateConstant* second = builder.State({"B", {builder.Leaf(0)}, {}}, 1);
        ControllerConstant* built =
            builder.Controller({builder.Layer(0, 0, 1.0f)}, {builder.StateMachine({first, second}, 1)});
        builder.Parameters(*built, {{"Go", kTriggerValue, 0}});
        ControllerConstant& constant = *s.controller->GetControllerConstant();
        constant.m_LayerCount = built->m_LayerCount;
        constant.m_LayerArray.Set(built->m_LayerArray.Get());
        constant.m_StateMachineCount = built->m_StateMachineCount;
        constant.m_StateMachineArray.Set(built->m_StateMachineArray.Get());
        constant.m_Values.Set(built->m_Values.Get());
        constant.m_DefaultValues.Set(built->m_DefaultValues.Get());
        s.controller->GetAnimationClips().push_back(PPtr<AnimationClip>(&a));
        s.controller->GetAnimationClips().push_back(PPtr<AnimationClip>(&b));
        for (int i = 0; i < kAnimators; ++i)
        {
            GameObject& golfer = CreateGameObjectWithComponents("Golfer", "Transform", "Animator", nullptr);
            for (int bone = 0; bone < kBones; ++bone)
                CreateGameObjectWithComponents(BoneName(bone), "Transform", nullptr)
                    .GetTransform()
                    .SetParent(&golfer.GetTransform());
            Animator& animator = *golfer.QueryComponent<Animator>();
            animator.SetRuntimeAnimatorController(s.controller);
            animator.SetTrigger(StringToHash("Go"));
            s.animators.push_back(&animator);
        }
        return s;
    }();
    return scene;
}

void BM_AnimatorFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (HasJobQueue())
        DestroyJobQueue();
    CreateJobQueueWithWorkers(int32_t(state.range(0)));
    AnimatorManager& manager = *GetAnimatorManager();
    for (auto _ : state)
    {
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
    std::vector<Vector3f> positions[2];
    std::vector<Quaternionf> rotations[2];
    std::vector<Vector3f> scales;
};

WriteValues& Values()
{
    static WriteValues values = [] {
        WriteValues v;
        for (int k = 0; k < 2; ++k)
            for (int b = 0; b < kBones; ++b)
            {
                v.positions[k].push_back(Vector3f(float(b), float(k), 1.0f));
                v.rotations[k].push_back(k ? Quaternionf(0, 0.6f, 0, 0.8f) : Quaternionf(0, 0, 0, 1));
            }
        v.scales.assign(kBones, Vector3f(1, 1, 1));
        return v;
    }();
    return values;
}

void BM_WriteTransformTargets(benchmark::State& state)
{
    Animator& animator = *TheScene().animators[1];
    const CurveTargetSet& targets = animator.GetEvaluationSet().m_CurveTargets->transforms;
    WriteValues& values = Values();
    int k = 0;
    for (auto _ : state)
    {
        WriteTransformTargets(targets.targets.data(), uint32_t(targets.targets.size()), values.positions[k].data(),
                              values.rotations[k].data(), values.scales.data(), &animator.GetGameObject().GetTransform(), 0);
        k ^= 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(targets.targets.size()));
}
BENCHMARK(BM_WriteTransformTargets);

// The peer: the same values stored straight into the same transforms by their deferred setters.
void BM_RawTransformStores(benchmark::State& state)
{
    Animator& animator = *TheScene().animators[1];
    const CurveTargetSet& targets = animator.GetEvaluationSet().m_CurveTargets->transforms;
    std::vector<Transform*> positions, rotations;
    for (const CurveTarget& target : targets.targets)
        (target.kind == kTransformPositionTarget ? positions : rotations)
            .push_back(static_cast<Transform*>(target.targetObject));
    WriteValues& values = Values();
    int k = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i]->SetLocalPositionDeferred(values.positions[k][i]);
        for (size_t i = 0; i < rotations.size(); ++i)
            rotations[i]->SetLocalRotationDeferred(values.rotations[k][i]);
        k ^= 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(positions.size() + rotations.size()));
}
BENCHMARK(BM_RawTransformStores);
} // namespace
