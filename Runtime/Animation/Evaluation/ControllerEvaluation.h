// The state machines of one controller stepped together, as the animator's driver steps them: the
// parameter values with their defaults, the consumed-trigger flags, one memory, output, workspace
// and goto request per state machine, and the frame that evaluates them all and then clears the
// triggers that started transitions.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Evaluation/StateMachine.h"

namespace movarin
{
struct ControllerEvaluation
{
    const ControllerConstant* m_Constant = nullptr;
    ValueArray* m_Values = nullptr;
    uint8_t* m_ConsumedTriggers = nullptr;
    uint32_t m_StateMachineCount = 0;
    StateMachineMemory** m_Memories = nullptr;
    StateMachineOutput** m_Outputs = nullptr;
    StateMachineWorkspace** m_Workspaces = nullptr;
    GotoStateRequest* m_GotoRequests = nullptr;
    float* m_MotionSetWeights = nullptr; // per state machine, its motion sets
    uint32_t* m_MotionSetWeightStart = nullptr;
    int32_t m_FirstEval = 1;
};

// Null when the allocator has nothing; the constant must have passed ValidateControllerConstant.
ControllerEvaluation* CreateControllerEvaluation(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerEvaluation(ControllerEvaluation* evaluation, memory::Allocator& allocator);

// One frame of every state machine, in order; false when the behaviour notifier stopped it.
bool EvaluateControllerStateMachines(ControllerEvaluation& evaluation, float deltaTime, const ClipMuscleList& clips,
                                     IStateMachineBehaviourSender* sender);
} // namespace movarin
