// Animator controllers: the abstract RuntimeAnimatorController, which links the animators that
// use it and the clips it plays, and the AnimatorController, which holds the controller constant
// blob, its clips, the table of strings behind its IDs and the state machine behaviours of its
// states.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/ControllerConstant.h"
#include "Runtime/Animation/Assets/TableOfStrings.h"
#include "Runtime/Animation/ObjectUserList.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace movarin
{
struct ControllerCurveBindings;
}

class RuntimeAnimatorController : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, 93, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit RuntimeAnimatorController(MemoryLabel label) : NamedObject(label), m_Users(this), m_Dependencies(this) {}

    void CleanupOnDestroy() override;

    virtual movarin::ControllerConstant* GetControllerConstant() const = 0;
    virtual const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const = 0;
    virtual EngineString StringFromID(uint32_t id) const = 0;
    // A copy the caller owns.
    virtual dynamic_array<PPtr<AnimationClip>> CollectAnimationClips() const = 0;
    // The merged value layout of the clips, built on first use; null without a constant.
    virtual const movarin::ControllerCurveBindings* GetCurveBindings() { return nullptr; }
    // Links the dependency list with the user list of every clip that can be had.
    void LinkClipDependencies();

    ObjectUserList& GetUserList() { return m_Users; }
    ObjectUserList& GetDependencyList() { return m_Dependencies; }

protected:
    ObjectUserList m_Users;
    ObjectUserList m_Dependencies;
};

// A run of state machine behaviours of one (state, layer).
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = 0;

    bool operator<(const StateKey& other) const
    {
        return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
    }
    static const char* GetTypeString() { return "StateKey"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

struct StateMachineBehaviourVectorDescription
{
    typedef std::vector<std::pair<StateKey, StateRange>> Ranges;
    Ranges m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{MemoryLabel::DynamicArray};

    // The behaviour indices of (state, layer), searched in the sorted ranges; none when absent or
    // when the range runs past the indices.
    std::pair<const uint32_t*, uint32_t> Find(uint32_t stateID, int32_t layerIndex) const;

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TF>
    void Transfer(TF& transfer);
};

class AnimatorController : public RuntimeAnimatorController
{
    VELTO_DECLARE_OBJECT_CLASS(AnimatorController, 91, RuntimeAnimatorController)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    typedef AnimationTableOfStrings TableOfStrings;

    explicit AnimatorController(MemoryLabel label);
    ~AnimatorController() override;

    static void InitializeClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;

    movarin::ControllerConstant* GetControllerConstant() const override { return m_Controller; }
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const override { return m_AnimationClips; }
    dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() { return m_AnimationClips; }
    EngineString StringFromID(uint32_t id) const override;
    dynamic_array<PPtr<AnimationClip>> CollectAnimationClips() const override;
    const movarin::ControllerCurveBindings* GetCurveBindings() override;
    void ForgetCurveBindings();

    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const { return m_StateMachineBehaviours; }
    dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription()
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const { return m_MultiThreadedStateMachine; }
    void SetMultiThreadedStateMachine(bool multiThreaded) { m_MultiThreadedStateMachine = multiThreaded; }
    TableOfStrings& GetTOS() { return m_TOS; }
    const TableOfStrings& GetTOS() const { return m_TOS; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    bool HasLinkedClips() const { return m_Linked; }

    // For code that builds controllers: the constant, made with its defaults when there is none.
    movarin::ControllerConstant& GetOrCreateControllerConstant(uint32_t storedSize);
    movarin::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

private:
    void ReleaseConstant();
    void ResetToEmpty(const char* reason);
    void ClearContents();

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips;
    movarin::memory::ChainedAllocator m_Allocator;
    movarin::ControllerConstant* m_Controller;
    uint32_t m_ControllerSize;
    TableOfStrings m_TOS;
    bool m_MultiThreadedStateMachine;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours;
    // Awake links the clips once; the curve bindings are built once from them.
    bool m_Linked;
    bool m_BindingsBuilt = false;
    movarin::ControllerCurveBindings* m_CurveBindings = nullptr;
};

void RegisterClass_RuntimeAnimatorController();
void RegisterClass_AnimatorController();
