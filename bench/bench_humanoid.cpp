// Humanoids: 100 avatars of 60 nodes, each frame blending two layers of human poses, retargeting
// onto the human skeleton, solving four limb goals and a look-at, distributing the twist and
// writing the avatar skeleton's pose. Every stage is timed alone (time per avatar); the whole frame
// with IK and look-at runs beside the same avatars and poses without them, which is the peer the
// IK passes' cost is read against. FastAtan2 and FastAcos run beside libm's atan2f and acosf on
// the same inputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Animation/AnimatorEvaluation.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Evaluation/HumanIK.h"
#include "Runtime/Animation/Evaluation/HumanMath.h"
#include "Runtime/Animation/Evaluation/HumanPose.h"
#include "Runtime/Animation/Evaluation/HumanTestRig.h"

using namespace movarin;
using namespace movarin::math;

namespace
{
constexpr int kAvatars = 100;
constexpr uint32_t kExtraNodes = 38; // 22 rig nodes + 38 = 60

// One avatar's state. The two clips and the layer are fixed inputs written by Crowd's constructor;
// the pointers refer to memory from Crowd's allocator, and the stages pass their results along
// through them.
struct Humanoid
{
    AnimatorMemory* memory = nullptr;
    AnimatorFrameInput* input = nullptr;
    AnimatorWorkspace* workspace = nullptr;
    AnimatorFrameOutput* output = nullptr;
    HumanPose clips[2];
    HumanPose layer;
};

// All humanoids share one avatar constant and one mask. A full frame runs Blend, Retarget,
// SetGoals, SolveIK and Write in that order, each working on what earlier stages left in the
// output and workspace. The allocator is declared first and so is destroyed last, after the
// members that point into it.
struct Crowd
{
    memory::ChainedAllocator allocator{1 << 20};
    AvatarConstant* avatar = nullptr;
    std::vector<Humanoid> humanoids;
    HumanPoseMask upperBody;

    Crowd()
    {
        avatar = humantest::MakeRigAvatar(allocator, kExtraNodes);
        // Any other node count would make the timings describe a different rig, so setup stops
        // here.
        if (avatar == nullptr || avatar->m_AvatarSkeleton->m_NodeCount != 60)
            abort();
        // The arms' muscles (34 to 51), bits 35 to 52.
        for (uint32_t bit = 35; bit <= 52; ++bit)
        {
            // The mask is split into 32-bit words: bit 35 becomes bit 3 of word1 and bit 52
            // becomes bit 20.
            if (bit < 32)
                upperBody.word0 |= 1u << bit;
            else
                upperBody.word1 |= 1u << (bit - 32);
        }
        humanoids.resize(kAvatars);
        for (int a = 0; a < kAvatars; ++a)
        {
            Humanoid& h = humanoids[size_t(a)];
            h.memory = CreateAnimatorMemory(allocator);
            h.input = CreateAnimatorFrameInput(allocator);
            h.workspace = CreateAnimatorWorkspace(*avatar, allocator);
            h.output = CreateAnimatorFrameOutput(*avatar, false, allocator);
            // The output's human pose is checked too because Blend writes through it.
            if (!h.memory || !h.input || !h.workspace || !h.output || !h.output->m_HumanPose)
                abort();
            for (int c = 0; c < 2; ++c)
            {
                HumanPoseInit(h.clips[c]);
                // Values stay within -0.3 and 0.3 and differ by avatar, muscle and clip. The shift
                // of 7 keeps the two clips apart, so the blend has real work to do.
                for (int i = 0; i < kBodyMuscleCount; ++i)
                    h.clips[c].m_DoFArray[i] = 0.3f * std::sin(float(a + i + 7 * c));
                h.clips[c].m_RootX.t = float4(0, 0.95f, 0.01f * float(c), 0);
            }
            HumanPoseInit(h.layer);
            // Starts at 34, the first muscle the mask lets through; those below keep their initial
            // values.
            for (int i = 34; i < kBodyMuscleCount; ++i)
                h.layer.m_DoFArray[i] = 0.2f * std::cos(float(a * 3 + i));
            // A 10 by 10 grid with unit spacing: avatar 37 stands at (7, 0, 3).
            h.memory->m_AvatarX.t = float4(float(a % 10), 0, float(a / 10), 0);
        }
    }

    void Blend(Humanoid& h, float time)
    {
        const HumanPose* poses[2] = {&h.clips[0], &h.clips[1]};
        // The weights always add up to 1: at time 0 both are 0.5, and when the sine reaches 1 the
        // first clip has full weight.
        const float w = 0.5f + 0.5f * std::sin(time);
        const float weights[2] = {w, 1.0f - w};
        HumanPoseBlend(*h.output->m_HumanPose, poses, weights, 2);
        // Copied before the override, so the base pose holds the blend of the two clips without
        // the upper-body layer.
        HumanPoseCopy(*h.output->m_BaseHumanPose, *h.output->m_HumanPose);
        HumanPoseOverrideBlend(*h.output->m_HumanPose, h.layer, upperBody, 0.7f);
    }

    void Retarget(Humanoid& h) { PrepareHumanGoals(*avatar, *h.input, *h.output, *h.memory, *h.workspace); }

    // Writes into the workspace's human pose, so it runs after Retarget and before SolveIK.
    // Positions are relative to the avatar's own place in the grid, which gives every avatar the
    // same task.
    void SetGoals(Humanoid& h, float time)
    {
        HumanPose& pose = *h.workspace->m_HumanPose;
        const float4 base = h.memory->m_AvatarX.t;
        // Indexed by goal: the first two targets lie just above the ground, the last two about one
        // unit up.
        const float4 offsets[4] = {float4(-0.1f, 0.05f, 0.1f, 0), float4(0.1f, 0.05f, -0.05f, 0),
                                   float4(-0.35f, 1.1f, 0.25f, 0), float4(0.35f, 1.0f, 0.3f, 0)};
        for (int g = 0; g < kGoalCount; ++g)
        {
            HumanGoal& goal = pose.m_GoalArray[g];
            // Each goal bobs by up to 0.05 with its own phase, so the solver meets new targets as
            // time advances. At time 0, goal 0 isn't raised and goal 1 is raised by about 0.042.
            goal.m_X.t = base + offsets[g] + float4(0, 0.05f * std::sin(time + float(g)), 0, 0);
            // Position is followed fully, rotation and hint only by half, so the solver also has
            // to mix in the existing pose.
            goal.m_WeightT = 1.0f;
            goal.m_WeightR = 0.5f;
            goal.m_HintWeightT = 0.5f;
        }
        pose.m_LookAtPosition = base + float4(1.0f, 1.6f, 2.0f, 0);
        pose.m_LookAtWeight = float4(0.5f, 0.3f, 0.8f, 1.0f);
    }

    void SolveIK(Humanoid& h) { SolveHumanIK(*avatar, *h.output, *h.memory, *h.workspace, false); }
    void Write(Humanoid& h) { AvatarWriteHumanPose(*avatar, *h.output, *h.memory, *h.workspace); }
};

// Built on the first call, which each benchmark makes before its timed loop. The crowd is shared
// and keeps its state between benchmarks, so the later-stage benchmarks prepare their own poses
// first.
Crowd& GetCrowd()
{
    static std::unique_ptr<Crowd> crowd(new Crowd());
    return *crowd;
}

// An inverted rate is elapsed time divided by the count: 10 iterations over 100 avatars in 0.02 s
// print as 20u.
void PerAvatar(benchmark::State& state)
{
    // Seconds per avatar, printed with its SI prefix (u for microseconds).
    state.counters["per_avatar"] = benchmark::Counter(double(state.iterations()) * kAvatars,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HumanoidFrameWithIK(benchmark::State& state)
{
    Crowd& crowd = GetCrowd();
    // Simulated time, advanced by 0.016 per iteration whatever the real speed, so every run goes
    // through the same sequence of poses.
    float time = 0.0f;
    for (auto _ : state)
    {
        for (Humanoid& h : crowd.humanoids)
        {
            crowd.Blend(h, time);
            crowd.Retarget(h);
            crowd.SetGoals(h, time);
            crowd.SolveIK(h);
            crowd.Write(h);
        }
        time += 0.016f;
    }
    PerAvatar(state);
}
BENCHMARK(BM_HumanoidFrameWithIK)->Unit(benchmark::kMicrosecond);

// The peer: the same frame without goals or look-at (the IK pass is then skipped as in the animator).
void BM_HumanoidFrameWithoutIK(benchmark::State& state)
{
    Crowd& crowd = GetCrowd();
    float time = 0.0f;
    for (auto _ : state)
    {
        for (Humanoid& h : crowd.humanoids)
        {
            crowd.Blend(h, time);
            crowd.Retarget(h);
            // Still called, so the gap to the frame with IK is the cost of setting and solving
            // goals, not of the call.
            crowd.SolveIK(h);
            crowd.Write(h);
        }
        time += 0.016f;
    }
    PerAvatar(state);
}
BENCHMARK(BM_HumanoidFrameWithoutIK)->Unit(benchmark::kMicrosecond);

void BM_HumanoidStageBlend(benchmark::State& state)
{
    Crowd& crowd = GetCrowd();
    float time = 0.0f;
    for (auto _ : state)
    {
        for (Humanoid& h : crowd.humanoids)
            crowd.Blend(h, time);
        time += 0.016f;
    }
    PerAvatar(state);
}
BENCHMARK(BM_HumanoidStageBlend)->Unit(benchmark::kMicrosecond);

void BM_HumanoidStageRetarget(benchmark::State& state)
{
    Crowd& crowd = GetCrowd();
    // The input is blended once outside the timing, and the loop then retargets that same pose
    // repeatedly.
    for (Humanoid& h : crowd.humanoids)
        crowd.Blend(h, 0.0f);
    for (auto _ : state)
        for (Humanoid& h : crowd.humanoids)
            crowd.Retarget(h);
    PerAvatar(state);
}
BENCHMARK(BM_HumanoidStageRetarget)->Unit(benchmark::kMicrosecond);

// The goals are set again before each solve; the pose solved last frame is solved again.
void BM_HumanoidStageIK(benchmark::State& state)
{
    Crowd& crowd = GetCrowd();
    for (Humanoid& h : crowd.humanoids)
    {
        crowd.Blend(h, 0.0f);
        crowd.Retarget(h);
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        for (Humanoid& h : crowd.humanoids)
        {
            // Setting the goals is inside the timed loop, so its small cost is part of this
            // stage's figure.
            crowd.SetGoals(h, time);
            crowd.SolveIK(h);
        }
        time += 0.016f;
    }
    PerAvatar(state);
}
BENCHMARK(BM_HumanoidStageIK)->Unit(benchmark::kMicrosecond);

void BM_HumanoidStageTwistAndWrite(benchmark::State& state)
{
    Crowd& crowd = GetCrowd();
    // No IK runs here, so Write starts from the retargeted pose.
    for (Humanoid& h : crowd.humanoids)
    {
        crowd.Blend(h, 0.0f);
        crowd.Retarget(h);
    }
    for (auto _ : state)
        for (Humanoid& h : crowd.humanoids)
            crowd.Write(h);
    PerAvatar(state);
}
BENCHMARK(BM_HumanoidStageTwistAndWrite)->Unit(benchmark::kMicrosecond);

// Inputs shared by the approximations and their libm peers.
const std::vector<float>& Inputs()
{
    static std::vector<float> values = [] {
        std::vector<float> v(4096);
        // The factor 0.999 keeps every value inside the domain of acos. The signs vary along the
        // sine, so neighbouring values used as y and x reach all four quadrants.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = std::sin(float(i) * 0.37f) * 0.999f;
        return v;
    }();
    return values;
}

// The function is a template argument, so each variant gets its own loop with a direct call that
// can be inlined, and the loop overhead is the same for both sides.
template<float (*F)(float, float)>
void Atan2Loop(benchmark::State& state)
{
    const std::vector<float>& v = Inputs();
    for (auto _ : state)
    {
        float sum = 0.0f;
        // Neighbours form the pairs, so 4,096 values give 4,095 calls, the count reported as
        // items.
        for (size_t i = 0; i + 1 < v.size(); ++i)
            sum += F(v[i], v[i + 1]);
        // Using the sum keeps the compiler from removing the calls.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size() - 1));
}

template<float (*F)(float)>
void AcosLoop(benchmark::State& state)
{
    const std::vector<float>& v = Inputs();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : v)
            sum += F(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}

// These wrappers give the approximation and its libm peer the same signature, as the template
// parameter requires.
float ApproxAtan2(float y, float x) { return math::FastAtan2(y, x); }
float LibmAtan2(float y, float x) { return atan2f(y, x); }
float ApproxAcos(float x) { return math::FastAcos(x); }
float LibmAcos(float x) { return acosf(x); }

void BM_FastAtan2(benchmark::State& state) { Atan2Loop<&ApproxAtan2>(state); }
void BM_LibmAtan2f(benchmark::State& state) { Atan2Loop<&LibmAtan2>(state); }
void BM_FastAcos(benchmark::State& state) { AcosLoop<&ApproxAcos>(state); }
void BM_LibmAcosf(benchmark::State& state) { AcosLoop<&LibmAcos>(state); }
BENCHMARK(BM_FastAtan2);
BENCHMARK(BM_LibmAtan2f);
BENCHMARK(BM_FastAcos);
BENCHMARK(BM_LibmAcosf);
} // namespace

// Defines the program's main, which runs the benchmarks that the BENCHMARK lines registered during
// static initialisation.
BENCHMARK_MAIN();
