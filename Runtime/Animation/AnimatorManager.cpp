// The AnimatorManager and the batch routine of the animator's update phases.
#include "Runtime/Animation/AnimatorManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Drives enabled animators through a frame in two phases, started by hooks the player loop calls.
// The hooks read the clock and pass it to the manager, which skips the frame when its list is
// empty or no time counts, and otherwise hands that list to UpdateAnimators. Prepare steps state
// machines, fires events and messages, then applies root motion; evaluate produces poses, runs IK
// layer by layer and writes the results. Job groups and main-thread loops alternate, and each
// group is waited for, so one job array serves every step.
AnimatorManager* g_AnimatorManager = nullptr;

// JobListScratch sizes its buffer with this number but indexes it as JobListEntry, so it must not
// be smaller than that type.
constexpr uint32_t kJobEntrySize = 16;
constexpr uint32_t kJobListSlack = 15;
constexpr uint32_t kStackJobListBytes = 1999;

struct TimeValues
{
    float deltaTime = 0.0f;
    float fixedDeltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
};

// Without a time manager the deltas stay 0 and the scale 1, values on which both the fixed and the
// frame updates do nothing.
TimeValues ReadTime()
{
    TimeValues values;
    if (TimeManager* time = GetTimeManagerPtr())
    {
        values.deltaTime = time->dynamicTime.deltaTime;
        values.fixedDeltaTime = time->fixedTime.deltaTime;
        values.unscaledDeltaTime = float(time->unscaledDeltaTime);
        values.timeScale = time->timeScale;
    }
    return values;
}

void FixedUpdatePrepareHook()
{
    if (g_AnimatorManager)
        g_AnimatorManager->FixedUpdatePrepare(ReadTime().fixedDeltaTime);
}
void FixedUpdateEvaluateHook()
{
    if (g_AnimatorManager)
        g_AnimatorManager->FixedUpdateEvaluate(ReadTime().fixedDeltaTime);
}
void UpdatePrepareHook()
{
    if (g_AnimatorManager)
    {
        const TimeValues time = ReadTime();
        g_AnimatorManager->UpdatePrepare(time.deltaTime, time.timeScale, time.unscaledDeltaTime);
    }
}
void UpdateEvaluateHook()
{
    if (g_AnimatorManager)
    {
        const TimeValues time = ReadTime();
        g_AnimatorManager->UpdateEvaluate(time.deltaTime, time.timeScale, time.unscaledDeltaTime);
    }
}

// The job list of a batch: on the stack while it fits, else temporary memory freed on every exit.
class JobListScratch
{
public:
    explicit JobListScratch(uint32_t count)
    {
        // Widened to 64 bits before multiplying: 2^28 entries of 16 bytes are 2^32, which would
        // wrap to 0 in 32 bits.
        const uint64_t bytes = uint64_t(count) * kJobEntrySize + kJobListSlack;
        void* base = m_Stack;
        if (!AnimatorJobListFitsStack(count))
            base = m_Heap = VELTO_MALLOC_ALIGNED(MemoryLabel::TempAlloc, bytes, 16);
        m_Entries = static_cast<JobListEntry*>(base);
    }
    ~JobListScratch()
    {
        if (m_Heap)
            VELTO_FREE(MemoryLabel::TempAlloc, m_Heap);
    }
    // m_Entries may point into this object's own m_Stack, and m_Heap is freed by the destructor,
    // so a copy would refer to another object's buffer or free the block twice.
    JobListScratch(const JobListScratch&) = delete;
    JobListScratch& operator=(const JobListScratch&) = delete;

    JobListEntry* Entries() const { return m_Entries; }

private:
    alignas(16) unsigned char m_Stack[kStackJobListBytes + 1];
    void* m_Heap = nullptr;
    JobListEntry* m_Entries = nullptr;
};

struct ImmediateDestroyGuard
{
    // Initialised before the constructor body sets the flag, so it holds the outer state.
    // Restoring that instead of false keeps nested guards working.
    bool previous = IsImmediateDestroyDisallowed();
    ImmediateDestroyGuard() { SetImmediateDestroyDisallowed(true); }
    ~ImmediateDestroyGuard() { SetImmediateDestroyDisallowed(previous); }
};

// Adapts the scheduler's array-and-index call to one entry's function, with the animator as its
// userData.
void RunJobEntry(void* entries, uint32_t index)
{
    const JobListEntry& entry = static_cast<const JobListEntry*>(entries)[index];
    entry.function(entry.userData);
}

// One job group over the animators, waited for before anything else runs.
void RunJobs(JobListEntry* jobs, const dynamic_array<Animator*>& animators, JobFunc function, bool humanOnly = false)
{
    // Entries are packed from the front, so skipped animators leave no gaps. The list passed in
    // must not be longer than the count the scratch was sized for.
    int32_t count = 0;
    for (Animator* animator : animators)
        if (animator->IsInitialized() && (!humanOnly || animator->HasHumanAvatar()))
            jobs[count++] = JobListEntry{function, animator};
    if (count == 0)
        return;
    // Claimed a few at a time: a thread descheduled while it holds a fixed share of the animators
    // would hold up the whole group.
    JobGroupRef group;
    ScheduleJobForEach(group, &RunJobEntry, jobs, count, nullptr);
    WaitForJobGroup(group);
}
} // namespace

// With deltaTime 0, timeScale 0 and 0.016 s of real time this is true, so unscaled animators keep
// moving in a pause. With deltaTime 0 and timeScale 1 it is false.
bool IsAnimatorUpdateNeeded(float deltaTime, float timeScale, float unscaledDeltaTime)
{
    if (deltaTime > 0.0f)
        return true;
    return std::fabs(timeScale) <= 1e-6f && unscaledDeltaTime > 0.0f;
}

bool AnimatorJobListFitsStack(uint32_t count)
{
    return uint64_t(count) * kJobEntrySize + kJobListSlack <= kStackJobListBytes;
}

AnimatorManager* GetAnimatorManager()
{
    return g_AnimatorManager;
}

void AnimatorManager::Create()
{
    // A repeated call keeps the existing manager and its lists, and only installs the hooks again.
    if (g_AnimatorManager == nullptr)
        g_AnimatorManager = VELTO_NEW(AnimatorManager, MemoryLabel::Animation)();
    INSTALL_PLAYER_LOOP_HOOK(AnimatorFixedUpdatePrepare, &FixedUpdatePrepareHook);
    INSTALL_PLAYER_LOOP_HOOK(AnimatorFixedUpdateEvaluate, &FixedUpdateEvaluateHook);
    INSTALL_PLAYER_LOOP_HOOK(AnimatorUpdatePrepare, &UpdatePrepareHook);
    INSTALL_PLAYER_LOOP_HOOK(AnimatorUpdateEvaluate, &UpdateEvaluateHook);
}

void AnimatorManager::Destroy()
{
    // Hooks are removed before the manager is deleted, so the loop has no entry left that leads to
    // it.
    INSTALL_PLAYER_LOOP_HOOK(AnimatorFixedUpdatePrepare, nullptr);
    INSTALL_PLAYER_LOOP_HOOK(AnimatorFixedUpdateEvaluate, nullptr);
    INSTALL_PLAYER_LOOP_HOOK(AnimatorUpdatePrepare, nullptr);
    INSTALL_PLAYER_LOOP_HOOK(AnimatorUpdateEvaluate, nullptr);
    if (g_AnimatorManager)
        VELTO_DELETE(g_AnimatorManager, MemoryLabel::Animation);
    g_AnimatorManager = nullptr;
}

void AnimatorManager::AddAnimator(Animator& animator)
{
    if (!animator.GetEnabled() || animator.GetGameObjectPtr() == nullptr || !animator.GetGameObject().IsActive() ||
        animator.GetControllerInstanceID() == 0)
        return;
    // An index of -1 means not listed. Checking both indices keeps an animator in at most one list
    // and makes a second add harmless.
    if (animator.m_NormalListIndex != -1 || animator.m_PhysicsListIndex != -1)
        return;
    // The mode is read only on joining. A later change of mode does not move the animator between
    // lists; it has to be removed and added again.
    if (animator.GetUpdateMode() == Animator::kAnimatePhysics)
    {
        animator.m_PhysicsListIndex = int32_t(m_Physics.size());
        m_Physics.push_back(&animator);
    }
    else
    {
        animator.m_NormalListIndex = int32_t(m_Normal.size());
        m_Normal.push_back(&animator);
    }
}

// Constant-time removal that does not keep order: the last entry fills the hole. Removing A from
// [A, B, C] gives [C, B], with C's index now 0. Both lists are tried, so the current update mode
// does not matter.
void AnimatorManager::RemoveAnimator(Animator& animator)
{
    auto remove = [&](dynamic_array<Animator*>& list, int32_t Animator::*index) {
        const int32_t at = animator.*index;
        if (at == -1 || uint64_t(at) >= list.size())
            return;
        Animator* last = list.back();
        list[uint64_t(at)] = last;
        last->*index = at;
        // Must come after the moved entry's index is set: when the animator is itself the last
        // one, both lines write the same field and -1 has to win.
        animator.*index = -1;
        list.pop_back();
    };
    remove(m_Normal, &Animator::m_NormalListIndex);
    remove(m_Physics, &Animator::m_PhysicsListIndex);
}

void AnimatorManager::FixedUpdatePrepare(float fixedDeltaTime)
{
    // The fixed step passes 0 as unscaled time, since animators join this list only in the
    // kAnimatePhysics mode.
    if (!m_Physics.empty() && fixedDeltaTime != 0.0f)
        AnimatorUpdate::UpdateAnimators(m_Physics.data(), uint32_t(m_Physics.size()), true, false, fixedDeltaTime, 0.0f);
}

void AnimatorManager::FixedUpdateEvaluate(float fixedDeltaTime)
{
    if (!m_Physics.empty() && fixedDeltaTime != 0.0f)
        AnimatorUpdate::UpdateAnimators(m_Physics.data(), uint32_t(m_Physics.size()), false, true, fixedDeltaTime, 0.0f);
}

void AnimatorManager::UpdatePrepare(float deltaTime, float timeScale, float unscaledDeltaTime)
{
    if (!m_Normal.empty() && IsAnimatorUpdateNeeded(deltaTime, timeScale, unscaledDeltaTime))
        AnimatorUpdate::UpdateAnimators(m_Normal.data(), uint32_t(m_Normal.size()), true, false, deltaTime,
                                        unscaledDeltaTime);
}

void AnimatorManager::UpdateEvaluate(float deltaTime, float timeScale, float unscaledDeltaTime)
{
    if (!m_Normal.empty() && IsAnimatorUpdateNeeded(deltaTime, timeScale, unscaledDeltaTime))
        AnimatorUpdate::UpdateAnimators(m_Normal.data(), uint32_t(m_Normal.size()), false, true, deltaTime,
                                        unscaledDeltaTime);
}

namespace AnimatorUpdate
{
void UpdateAnimators(Animator* const* animators, uint32_t count, bool prepare, bool evaluate, float deltaTime,
                     float unscaledDeltaTime)
{
    if (count == 0)
        return;
    // Sized for the whole input, so any subset built below fits. If no memory is available the
    // whole update is skipped.
    JobListScratch scratch(count);
    JobListEntry* jobs = scratch.Entries();
    if (jobs == nullptr)
        return;
    // The given array may change while scripts run (an animator added or removed): work on a copy.
    dynamic_array<Animator*> batch(MemoryLabel::TempAlloc);
    batch.reserve(count);

    if (prepare)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            Animator* animator = animators[i];
            if (!animator->EnsureInitialized())
                continue;
            // A completely culled animator that is out of view is skipped, except on its first
            // evaluation, which runs regardless of visibility.
            if (animator->GetCullingMode() != Animator::kCullCompletely ||
                animator->GetEvaluationSet().m_Memory->m_FirstEval || animator->IsVisible())
                batch.push_back(animator);
        }
        for (Animator* animator : batch)
        {
            // In a paused frame deltaTime is 0, so animators on scaled time are prepared with a
            // zero step while unscaled ones advance.
            const float step = animator->GetUpdateMode() == Animator::kUnscaledTime ? unscaledDeltaTime : deltaTime;
            animator->PrepareFrame(step);
            if (!animator->GetFence().IsNull())
                WaitForJobGroup(animator->GetFence());
            // Cleared once the fence is done, so a pose finished earlier is not taken for this
            // frame's output.
            animator->GetEvaluationSet().m_Memory->m_SkeletonPoseOutputReady = false;
        }
        // These state machines run here one after another, before the jobs start. The job group
        // that follows still includes their animators.
        for (Animator* animator : batch)
            if (animator->IsInitialized() && !animator->MultiThreadedStateMachine())
                animator->EvaluateStateMachinesOnMainThread();
        RunJobs(jobs, batch, &Animator::StateMachineJob);
        {
            // Immediate destruction stays disallowed while callbacks run, because the loop goes on
            // using the raw pointers in batch.
            ImmediateDestroyGuard guard;
            for (Animator* animator : batch)
            {
                if (animator->IsInitialized())
                    animator->FireAnimationEvents();
                // Asked again because handling the events can leave the animator uninitialised;
                // the later loops repeat the check for the same reason.
                if (animator->IsInitialized())
                    animator->SendStateMachineMessages(movarin::kStateEnter | movarin::kStateExit |
                                                       movarin::kStateUpdate);
            }
        }
        // A separate loop, so root motion is applied only after the events and messages of the
        // entire batch have gone out.
        for (Animator* animator : batch)
        {
            if (!animator->IsInitialized())
                continue;
            animator->ApplyRootMotion();
            if (animator->IsInitialized())
            {
                movarin::ControllerMemory& memory = *animator->GetEvaluationSet().m_Memory->m_ControllerMemory;
                // Only 1 moves on to 2, once the first prepare has completed; other values stay as
                // they are.
                if (memory.m_FirstEval == 1)
                    memory.m_FirstEval = 2;
            }
        }
    }

    if (evaluate)
    {
        // Evaluate selects its own animators from the input, so it works with or without a prepare
        // in the same call. Here visibility is required even on a first evaluation.
        batch.clear();
        dynamic_array<Animator*> human(MemoryLabel::TempAlloc);
        uint32_t largestLayerCount = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            Animator* animator = animators[i];
            if (!animator->EnsureInitialized() || !animator->IsVisible())
                continue;
            const AnimatorEvaluationSet& set = animator->GetEvaluationSet();
            // Taken over the whole batch, not just humans. With a two-layer human and a four-layer
            // generic animator the IK loop runs four rounds, and the human has nothing to do in
            // the last two.
            largestLayerCount = std::max(largestLayerCount, set.m_ControllerConstant->m_LayerCount);
            batch.push_back(animator);
            movarin::ControllerScratch& controllerScratch = *set.m_Workspace->m_ControllerScratch;
            if (animator->HasHumanAvatar())
            {
                human.push_back(animator);
                controllerScratch.m_FirstPass = true;
                controllerScratch.m_RetargetPending = true;
            }
            controllerScratch.m_WritePending = true;
        }
        if (!human.empty())
        {
            // The order matters: each group finishes before the next starts, so the pose is
            // retargeted and written for every human before the first IK pass.
            RunJobs(jobs, human, &Animator::HumanPoseJob);
            RunJobs(jobs, human, &Animator::RetargetJob);
            RunJobs(jobs, human, &Animator::WriteJob);
            // Layers advance in step across all humans: IK for one layer runs on the main thread,
            // then its retarget and write jobs finish before the next layer begins.
            for (uint32_t layer = 0; layer < largestLayerCount; ++layer)
            {
                for (Animator* animator : human)
                {
                    if (!animator->IsInitialized())
                        continue;
                    const AnimatorEvaluationSet& set = animator->GetEvaluationSet();
                    bool ran = false;
                    // The bound is tested first because the animator may have fewer layers than
                    // the largest count.
                    if (layer < set.m_ControllerConstant->m_LayerCount &&
                        set.m_ControllerConstant->m_LayerArray[layer]->m_IKPass)
                    {
                        animator->RunIKPass(int(layer));
                        ran = true;
                    }
                    if (!animator->IsInitialized())
                        continue;
                    movarin::ControllerScratch& controllerScratch = *set.m_Workspace->m_ControllerScratch;
                    // The first pass ends with the first round, whether or not that layer has IK.
                    // The pending flags follow ran, so only animators whose IK ran are marked for
                    // another retarget and write.
                    controllerScratch.m_FirstPass = false;
                    controllerScratch.m_RetargetPending = ran;
                    controllerScratch.m_WritePending = ran;
                }
                RunJobs(jobs, human, &Animator::RetargetJob);
                RunJobs(jobs, human, &Animator::WriteJob);
            }
        }
        // Animators without a human avatar get their write job here. Humans are in this batch too,
        // with m_WritePending as the earlier steps left it.
        RunJobs(jobs, batch, &Animator::WriteJob);
        ImmediateDestroyGuard guard;
        // Objects can be deactivated by the time this loop runs, so the game object is checked
        // again. The argument is true when scaled time stands still, even for animators on
        // unscaled time.
        for (Animator* animator : batch)
            if (animator->GetGameObjectPtr() && animator->GetGameObject().IsActive())
                animator->WriteMainThreadTargets(deltaTime == 0.0f);
    }
}
} // namespace AnimatorUpdate
