// The state machines of one controller stepped together.
#include "Runtime/Animation/Evaluation/ControllerEvaluation.h"

#include <cstring>

namespace movarin
{
// The caller's constant is kept by pointer, not copied, so it must outlive the evaluation. Any
// block missing among those checked below sends the half-built object through
// DestroyControllerEvaluation, so the two functions must agree on which members own memory.
ControllerEvaluation* CreateControllerEvaluation(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerEvaluation* evaluation = NewBlobRecord<ControllerEvaluation>(allocator);
    if (evaluation == nullptr)
        return nullptr;
    evaluation->m_Constant = &constant;
    // Stands in for a controller with no parameters, so that an empty value array is still
    // created; EvaluateControllerStateMachines dereferences m_Values on every call.
    const ValueArrayConstant empty;
    const ValueArrayConstant& parameters = constant.m_Values.IsNull() ? empty : *constant.m_Values;
    evaluation->m_Values = CreateValueArray(parameters, allocator);
    if (evaluation->m_Values && !constant.m_DefaultValues.IsNull())
        ValueArrayCopy(*constant.m_DefaultValues, *evaluation->m_Values);
    // One flag per bool parameter, at the same index as its value. With no bools nothing is
    // allocated, and the evaluation then never touches the flags.
    const uint32_t bools = evaluation->m_Values ? evaluation->m_Values->m_BoolCount : 0;
    evaluation->m_ConsumedTriggers = bools ? static_cast<uint8_t*>(allocator.Allocate(bools, 1)) : nullptr;

    const uint32_t machines = constant.m_StateMachineCount;
    evaluation->m_Memories = NewBlobArray<StateMachineMemory*>(allocator, machines);
    evaluation->m_Outputs = NewBlobArray<StateMachineOutput*>(allocator, machines);
    evaluation->m_Workspaces = NewBlobArray<StateMachineWorkspace*>(allocator, machines);
    evaluation->m_GotoRequests = NewBlobArray<GotoStateRequest>(allocator, machines);
    evaluation->m_MotionSetWeightStart = NewBlobArray<uint32_t>(allocator, machines);
    uint32_t weightCount = 0;
    for (uint32_t m = 0; evaluation->m_MotionSetWeightStart && m < machines; ++m)
    {
        // The sets of all machines lie in one array, and each machine remembers where its run
        // begins. Motion set counts of 2, 1 and 3 give starts 0, 2 and 3 and a total of 6 weights.
        evaluation->m_MotionSetWeightStart[m] = weightCount;
        weightCount += constant.m_StateMachineArray[m]->m_MotionSetCount;
    }
    evaluation->m_MotionSetWeights = NewBlobArray<float>(allocator, weightCount);
    // Null arrays count as failure only when they had something to hold: a controller without
    // machines, or machines without motion sets, is valid.
    if (machines && (!evaluation->m_Memories || !evaluation->m_Outputs || !evaluation->m_Workspaces ||
                     !evaluation->m_GotoRequests || !evaluation->m_MotionSetWeightStart ||
                     (weightCount && !evaluation->m_MotionSetWeights)))
    {
        DestroyControllerEvaluation(evaluation, allocator);
        return nullptr;
    }
    // Set only once the arrays are known to exist, because DestroyControllerEvaluation indexes
    // them up to this count. On the failure path above it is still 0, so that loop is skipped.
    evaluation->m_StateMachineCount = machines;
    for (uint32_t m = 0; m < machines; ++m)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[m];
        // Output and workspace are sized from the same blend count, so both must be created again
        // if the machine's constant changes.
        const uint32_t maxBlendCount = GetMaxBlendCount(machine);
        evaluation->m_Memories[m] = CreateStateMachineMemory(machine, allocator);
        evaluation->m_Outputs[m] = CreateStateMachineOutput(machine, maxBlendCount, allocator);
        evaluation->m_Workspaces[m] = CreateStateMachineWorkspace(machine, maxBlendCount, allocator);
        if (!evaluation->m_Memories[m] || !evaluation->m_Outputs[m] || !evaluation->m_Workspaces[m])
        {
            DestroyControllerEvaluation(evaluation, allocator);
            return nullptr;
        }
    }
    // Motion set weights: 1 for the owning layer's set, a synced layer's weight when it times the machine.
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        // A layer that names no machine, or below a set its machine lacks, has no slot in the
        // weight array and is left out.
        if (layer.m_StateMachineIndex >= machines)
            continue;
        const uint32_t set = layer.m_StateMachineMotionSetIndex;
        if (set >= constant.m_StateMachineArray[layer.m_StateMachineIndex]->m_MotionSetCount)
            continue;
        float& weight = evaluation->m_MotionSetWeights[evaluation->m_MotionSetWeightStart[layer.m_StateMachineIndex] + set];
        weight = set == 0 ? 1.0f : layer.m_SyncedLayerAffectsTiming ? layer.m_DefaultWeight : 0.0f;
    }
    return evaluation;
}

void DestroyControllerEvaluation(ControllerEvaluation* evaluation, memory::Allocator& allocator)
{
    if (evaluation == nullptr)
        return;
    // The per-machine objects go first, while the pointer arrays that lead to them are still
    // there. The evaluation itself goes last, since its members are read until then.
    for (uint32_t m = 0; m < evaluation->m_StateMachineCount; ++m)
    {
        DestroyStateMachineMemory(evaluation->m_Memories[m], allocator);
        DestroyStateMachineOutput(evaluation->m_Outputs[m], allocator);
        DestroyStateMachineWorkspace(evaluation->m_Workspaces[m], allocator);
    }
    for (void* pointer : {static_cast<void*>(evaluation->m_Memories), static_cast<void*>(evaluation->m_Outputs),
                          static_cast<void*>(evaluation->m_Workspaces), static_cast<void*>(evaluation->m_GotoRequests),
                          static_cast<void*>(evaluation->m_MotionSetWeights),
                          static_cast<void*>(evaluation->m_MotionSetWeightStart),
                          static_cast<void*>(evaluation->m_ConsumedTriggers)})
        if (pointer)
            allocator.Deallocate(pointer);
    DestroyValueArray(evaluation->m_Values, allocator);
    allocator.Deallocate(evaluation);
}

bool EvaluateControllerStateMachines(ControllerEvaluation& evaluation, float deltaTime, const ClipMuscleList& clips,
                                     IStateMachineBehaviourSender* sender)
{
    ValueArray& values = *evaluation.m_Values;
    // The flags are shared by all machines and hold for one frame only; one left from the last
    // frame would clear a trigger that has been set again since.
    if (values.m_BoolCount)
        memset(evaluation.m_ConsumedTriggers, 0, values.m_BoolCount);
    const ControllerConstant& constant = *evaluation.m_Constant;
    bool finished = true;
    for (uint32_t m = 0; m < evaluation.m_StateMachineCount; ++m)
    {
        StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_Values = &values;
        input.m_MotionSetWeights = evaluation.m_MotionSetWeights + evaluation.m_MotionSetWeightStart[m];
        // The request lives in the evaluation rather than in this local input, so one stored
        // between frames reaches its machine.
        input.m_GotoState = &evaluation.m_GotoRequests[m];
        input.m_FirstEval = evaluation.m_FirstEval;
        input.m_Sender = sender;
        StateMachineWorkspace& workspace = *evaluation.m_Workspaces[m];
        workspace.m_ValuesConstant = constant.m_Values.Get();
        workspace.m_ConsumedTriggers = evaluation.m_ConsumedTriggers;
        workspace.m_ConsumedTriggerCount = values.m_BoolCount;
        EvaluateStateMachine(*constant.m_StateMachineArray[m], input, *evaluation.m_Outputs[m], *evaluation.m_Memories[m],
                             workspace, clips);
        // Asked after the machine has run, so the stopping machine has its output for this frame
        // while the later ones are not evaluated. Leaving by break rather than return keeps the
        // trigger clearing below in force.
        if (StateMachineShouldStop(input))
        {
            finished = false;
            break;
        }
    }
    // A trigger consumed in one layer stays set for the layers after it, and is cleared now.
    for (uint32_t i = 0; i < values.m_BoolCount; ++i)
        if (evaluation.m_ConsumedTriggers[i])
            values.m_BoolValues[i] = false;
    // Changed after the loop, so all machines of one call see the same value: 1 in the first call,
    // 2 in each later one, even if the first was stopped early.
    evaluation.m_FirstEval = 2;
    return finished;
}
} // namespace movarin
