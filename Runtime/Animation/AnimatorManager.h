// The AnimatorManager: the two unordered lists of enabled animators (the frame list, and the
// physics list of animators that animate physics) and the four player-loop positions that drive them;
// and Animator::UpdateAnimators' batch routine, which runs a batch's Prepare and Evaluate phases with
// the heavy per-animator steps as one job group per step and everything that calls scripts or
// touches shared scene state on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Animator;

class AnimatorManager
{
public:
    AnimatorManager() : m_Normal(MemoryLabel::Animation), m_Physics(MemoryLabel::Animation) {}

    // Class set-up and clean-up of Animator: the manager and its four player-loop hooks.
    static void Create();
    static void Destroy();

    // Only an enabled animator on an active game object with a controller joins, in the list of its
    // update mode.
    void AddAnimator(Animator& animator);
    void RemoveAnimator(Animator& animator);

    // The player-loop positions, with the time manager's values.
    void FixedUpdatePrepare(float fixedDeltaTime);
    void FixedUpdateEvaluate(float fixedDeltaTime);
    void UpdatePrepare(float deltaTime, float timeScale, float unscaledDeltaTime);
    void UpdateEvaluate(float deltaTime, float timeScale, float unscaledDeltaTime);

    const dynamic_array<Animator*>& GetNormalList() const { return m_Normal; }
    const dynamic_array<Animator*>& GetPhysicsList() const { return m_Physics; }

private:
    dynamic_array<Animator*> m_Normal;
    dynamic_array<Animator*> m_Physics;
};

// Null outside the Animator class's lifetime.
AnimatorManager* GetAnimatorManager();

// A frame with time passing, or a paused game (time scale about 0) while real time passes.
bool IsAnimatorUpdateNeeded(float deltaTime, float timeScale, float unscaledDeltaTime);
// The job list of a batch lives on the stack up to 124 animators (16 bytes each plus 15 of slack
// within 1,999 bytes), else in temporary memory.
bool AnimatorJobListFitsStack(uint32_t count);

namespace AnimatorUpdate
{
void UpdateAnimators(Animator* const* animators, uint32_t count, bool prepare, bool evaluate, float deltaTime,
                     float unscaledDeltaTime);
} // namespace AnimatorUpdate
