// AnimationManager: the two update lists, the loop hook and the state network provider.
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/AnimationStateNetworkProvider.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Create sets this and Destroy clears it, and both test it first, so a repeated call of either
// does nothing.
AnimationManager* s_Manager = nullptr;

class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Animation& animation) override { return animation.GetStateCount(); }

    void GetStates(Animation& animation, AnimationStateSyncRecord* records, int32_t count) override
    {
        // The index is shared by states and records. Where the component has no state at an index,
        // the record is left as the caller passed it.
        for (int32_t i = 0; i < count; ++i)
            if (AnimationState* state = animation.GetStateAtIndex(i))
            {
                records[i].enabled = state->IsEnabled() ? 1 : 0;
                records[i].weight = state->GetWeight();
                records[i].time = float(state->GetTime());
            }
    }

    void SetStates(Animation& animation, const AnimationStateSyncRecord* records, int32_t count) override
    {
        for (int32_t i = 0; i < count; ++i)
            if (AnimationState* state = animation.GetStateAtIndex(i))
            {
                // Enabling a stopped state stamps its last update with the current clock, so the
                // next advance does not count the time it stood disabled.
                state->SetEnabled(records[i].enabled != 0, GetAnimationClock());
                state->SetWeight(records[i].weight);
                state->SetTime(records[i].time);
            }
    }
};

void LegacyAnimationUpdateHook()
{
    if (s_Manager)
        s_Manager->Update();
}
} // namespace

AnimationManager* GetAnimationManager()
{
    return s_Manager;
}

void AnimationManager::Create()
{
    if (s_Manager)
        return;
    s_Manager = VELTO_NEW(AnimationManager, MemoryLabel::Animation)();
    INSTALL_PLAYER_LOOP_HOOK(LegacyAnimationUpdate, &LegacyAnimationUpdateHook);
    SetIAnimationStateNetworkProvider(VELTO_NEW(AnimationStateNetworkProvider, MemoryLabel::Animation)());
}

void AnimationManager::Destroy()
{
    if (s_Manager == nullptr)
        return;
    // The hook goes first, so the loop no longer calls into a manager that is being taken apart.
    INSTALL_PLAYER_LOOP_HOOK(LegacyAnimationUpdate, nullptr);
    // Taking out the first node shortens the list, which is what ends the loop. The nodes belong
    // to the components and would otherwise stay linked to list heads in freed memory.
    while (!s_Manager->m_FrameList.empty())
        s_Manager->m_FrameList.First()->RemoveFromList();
    while (!s_Manager->m_FixedList.empty())
        s_Manager->m_FixedList.First()->RemoveFromList();
    VELTO_DELETE(s_Manager, MemoryLabel::Animation);
    s_Manager = nullptr;
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    SetIAnimationStateNetworkProvider(nullptr);
    if (provider)
        VELTO_DELETE(provider, MemoryLabel::Animation);
}

void AnimationManager::Link(Animation& animation, bool fixedStep)
{
    AnimationManagerNode& node = animation.GetManagerNode();
    // Unlinking first lets a component change lists, or move to the end of the same one, without
    // being in two places.
    node.RemoveFromList();
    (fixedStep ? m_FixedList : m_FrameList).PushBack(node);
}

void AnimationManager::Update()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the frame list is used.
    const bool fixed = time && time->inFixedTimeStep;
    const double now = GetAnimationClock();
    ListHead& live = fixed ? m_FixedList : m_FrameList;
    // The pass works from a local list. If A's update unlinks C, C drops out of it; if A links a
    // new D, D joins the live list and is not reached in this pass.
    ListHead pending;
    while (!live.empty())
    {
        ListElement* node = live.First();
        node->RemoveFromList();
        pending.PushBack(*node);
    }
    while (!pending.empty())
    {
        AnimationManagerNode* node = static_cast<AnimationManagerNode*>(pending.First());
        node->RemoveFromList();
        // The node is relinked before its update, so an unlink or relink made during the update
        // stands. The node is not touched after the call.
        live.PushBack(*node);
        node->owner->UpdateAnimation(now);
    }
}
