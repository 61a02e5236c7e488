// Fuzz target of the stored animator controller. Byte 0 picks the read (0 native stream, 1
// byte-swapped stream, 2 converting read over the controller's own type tree); the rest is the
// stored controller. A read either keeps a constant whose every index the evaluation may follow
// names an entry of its table, or keeps no constant; a kept one is then stepped for a few frames
// with its default parameters, the trigger set, and a goto request, as an animator plays it.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Evaluation/ControllerEvaluation.h"
#include "Runtime/Animation/fuzz/AnimationFuzzSupport.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
void PlayController(AnimatorController& controller)
{
    controller.Awake(kDidLoadFromDisk);
    const movarin::ControllerConstant* constant = controller.GetControllerConstant();
    if (constant == nullptr)
        return;
    VELTO_FUZZ_CHECK(movarin::ValidateControllerConstant(*constant) == nullptr, "a kept controller is sound");
    movarin::memory::MovarinAllocator allocator(MemoryLabel::TempAlloc);
    movarin::ControllerEvaluation* evaluation = movarin::CreateControllerEvaluation(*constant, allocator);
    if (evaluation == nullptr)
        return;
    for (uint32_t i = 0; i < evaluation->m_Values->m_BoolCount; ++i)
        evaluation->m_Values->m_BoolValues[i] = true;
    for (int frame = 0; frame < 6; ++frame)
    {
        if (frame == 3 && evaluation->m_StateMachineCount)
        {
            const movarin::StateMachineConstant& machine = *constant->m_StateMachineArray[0];
            if (machine.m_StateConstantCount)
            {
                evaluation->m_GotoRequests[0].m_StateID = machine.m_StateConstantArray[0]->m_FullPathID;
                evaluation->m_Memories[0]->m_ActiveGotoState = true;
            }
        }
        movarin::EvaluateControllerStateMachines(*evaluation, 0.37f, movarin::ClipMuscleList(), nullptr);
        for (uint32_t m = 0; m < evaluation->m_StateMachineCount; ++m)
            VELTO_FUZZ_CHECK(!std::isnan(evaluation->m_Outputs[m]->m_TransitionWeight), "transition weights are numbers");
    }
    movarin::DestroyControllerEvaluation(evaluation, allocator);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!LinkAnimationAssetClasses())
        return 0;
    StartFuzzObjectClasses();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzStoredAnimationAsset<AnimatorController>(
        data, size, PlayController, [](AnimatorController& controller, AnimatorController& again) {
            return again.GetControllerConstant() != nullptr && again.GetTOS().size() == controller.GetTOS().size();
        });
}
