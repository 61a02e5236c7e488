// State machines of animator layers: the records a state machine runs with (memory, input,
// outputs, workspace, the goto request), the evaluation of one state (time and clip lists from its
// blend trees), conditions, exit times, transitions with their interruption rules, entry and exit
// selectors, trigger consumption and the evaluation of one frame.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Assets/ControllerConstant.h"
#include "Runtime/Animation/Evaluation/BlendTree.h"
#include "Runtime/Animation/Evaluation/ValueArray.h"

namespace movarin
{
// State event bits, one per behaviour message; 128 is none.
enum StateEventBits : uint32_t
{
    kStateEnter = 1,
    kStateExit = 2,
    kStateUpdate = 4,
    kStateMove = 8,
    kStateIK = 16,
    kStateMachineEnter = 32,
    kStateMachineExit = 64,
    kNoStateEvent = 128,
    kEnterEvents = kStateEnter | kStateMove | kStateIK,   // 25
    kExitEvents = kStateExit | kStateMove | kStateIK,     // 26
    kUpdateEvents = kStateUpdate | kStateMove | kStateIK, // 28
};

enum TransitionTypeBits : uint32_t
{
    kTransitionBit = 1,
    kEntrySelectorBit = 2,
    kExitSelectorBit = 4,
};

// Written by the animator's goto operation and by transition starts (state ID 0).
struct GotoStateRequest
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TimeOffset = 0.0f;
    bool m_Fixed = false;
};

// The animator's notifier of state machine behaviours: false from IsValid stops an evaluation at once.
class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() = 0;
    virtual void SendStateMachineMessage(uint32_t fullPathID, uint32_t eventBits) = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    const ValueArray* m_Values = nullptr;
    const float* m_MotionSetWeights = nullptr; // one per motion set
    GotoStateRequest* m_GotoState = nullptr;
    int32_t m_FirstEval = 0;
    IStateMachineBehaviourSender* m_Sender = nullptr;
};

struct MotionSetClipList
{
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    uint32_t* m_ClipIndex = nullptr;
    float* m_Weight = nullptr;
    float* m_Speed = nullptr;
    bool* m_Mirror = nullptr;
    float* m_CycleOffset = nullptr;
};

struct StateOutput
{
    MotionSetClipList* m_MotionSetClipList = nullptr;
    uint32_t m_MotionSetCount = 0;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_SpeedMultiplier = 1.0f;
    uint32_t m_FullPathID = 0;
    uint32_t m_EventBits = kNoStateEvent;
    bool m_IKOnFeet = false;
    bool m_WriteDefaultValues = true;
};

struct StateMachineOutput
{
    float m_TransitionWeight = 0.0f;
    StateOutput m_CurrentState;
    StateOutput m_NextState;
    uint32_t m_MotionSetCount = 0;
    bool m_Interruption = false;
};

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    float* m_MotionSetAutoWeightArray = nullptr;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = kTransitionBit;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
};

struct StateMachineWorkspace
{
    MotionSetBlendWorkspace* m_BlendWorkspaces = nullptr;
    uint32_t m_MotionSetCount = 0;
    // Set by the driver: the parameters' constant and one consumed flag per bool value.
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    uint8_t* m_ConsumedTriggers = nullptr;
    uint32_t m_ConsumedTriggerCount = 0;
};

struct TransitionTestResult
{
    bool m_Fired = false;
    float m_Overshoot = 0.0f;
};

enum StateRole
{
    kCurrentStateRole,
    kNextStateRole,
};

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t maxBlendCount,
                                             memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxBlendCount,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
// The most clips any blend tree of the state machine emits at once.
uint32_t GetMaxBlendCount(const StateMachineConstant& constant);
// Stored data naming StateConstant's m_ID is read into m_PathID.
void RegisterStateConstantRename();

float EvaluateState(const ValueArrayConstant* parameters, const StateConstant& state, const StateMachineInput& input,
                    StateMachineMemory& memory, StateOutput& output, StateMachineWorkspace& workspace, StateRole role,
                    const ClipMuscleList& clips, bool restart);
float EvaluateStateMotions(const StateConstant& state, StateOutput& output, StateMachineWorkspace& workspace,
                           const ValueArrayConstant* parameters, const StateMachineInput& input,
                           const ClipMuscleList& clips, float weightFactor);

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters,
                       const ValueArray* values);
void EvaluateTransition(const TransitionConstant& transition, float currentTime, float previousTime,
                        TransitionTestResult& result, const ValueArrayConstant* parameters, const ValueArray* values);
bool SelectorConditionsHold(const SelectorTransitionConstant& transition, const ValueArrayConstant* parameters,
                            const ValueArray* values);
uint32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* parameters,
                            const ValueArray* values, uint32_t destination, const StateMachineInput& input,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace);
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                     const ValueArrayConstant* parameters, StateMachineWorkspace& workspace);
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id);
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
bool StateMachineShouldStop(const StateMachineInput& input);

// One frame of one state machine.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          const ClipMuscleList& clips);
} // namespace movarin
