// Tests of state machines: exit times and conditions, transitions with triggers, interruption and
// selectors, the frame's event bits and times, and goto requests.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/Evaluation/ControllerEvaluation.h"

using namespace movarin;
using animsamples::ControllerBuilder;

namespace
{
// Builds small controllers in memory, steps their state machines by hand-picked frame times and
// checks the memory and output records that a step leaves behind. Build makes the constant and the
// evaluation, so it has to run before Step, SetTrigger, Memory or Output, which dereference them.
// Tests set parameters by writing the evaluation's value array directly, and the next Step reads
// them. Some checks call EvaluateTransition, EvaluateCondition or ResolveDestination directly,
// where a step would hide the single result.
class StateMachineTest : public testing::Test
{
protected:
    // The exit time test never calls Build, so the pointer passed here can be null. This body runs
    // before the members are destroyed, so the allocator is still alive for the release.
    ~StateMachineTest() override { DestroyControllerEvaluation(evaluation, allocator); }

    // A controller of one layer per state machine, with parameters Speed, Count, On and Go (a trigger).
    void Build(const std::vector<StateMachineConstant*>& machines)
    {
        std::vector<LayerConstant*> layers;
        for (uint32_t m = 0; m < machines.size(); ++m)
            layers.push_back(b.Layer(m));
        // Layer m is made for machine m, which is why Memory(m) and Output(m) can be read by the
        // machine's place in the list.
        constant = b.Controller(layers, machines);
        // The order fixes the indices the tests write to. On and Go share the bool values, so On
        // is m_BoolValues[0] and Go is m_BoolValues[1], while Speed is m_FloatValues[0]. The last
        // number is the starting value.
        b.Parameters(*constant, {{"Speed", kFloatValue, 1}, {"Count", kIntValue, 3}, {"On", kBoolValue, 0},
                                 {"Go", kTriggerValue, 0}});
        ASSERT_EQ(ValidateControllerConstant(*constant), nullptr);
        evaluation = CreateControllerEvaluation(*constant, allocator);
    }
    // The clip list is empty, yet states of speed 1 still advance: a step of 0.25 moves m_Time
    // from 0 to 0.25, so seconds and normalized times are the same number in these tests.
    void Step(float dt) { EvaluateControllerStateMachines(*evaluation, dt, ClipMuscleList(), nullptr); }
    void SetTrigger() { evaluation->m_Values->m_BoolValues[1] = true; }
    bool TriggerSet() const { return evaluation->m_Values->m_BoolValues[1]; }
    StateMachineMemory& Memory(uint32_t m = 0) { return *evaluation->m_Memories[m]; }
    StateMachineOutput& Output(uint32_t m = 0) { return *evaluation->m_Outputs[m]; }
    StateConstant* State(const char* name, std::vector<TransitionConstant*> transitions = {}, float speed = 1.0f)
    {
        return b.State({name, {b.Leaf(0)}, transitions, speed});
    }

    // Must stay declared before the builder, which is constructed from a reference to it and has
    // to be destroyed first.
    memory::ChainedAllocator allocator{1 << 16};
    ControllerBuilder b{allocator};
    ControllerConstant* constant = nullptr;
    ControllerEvaluation* evaluation = nullptr;
};
} // namespace

TEST_F(StateMachineTest, ExitTimesFireOncePerCrossing)
{
    // For an exit time up to 1 the fractions count: 1.85 to 2.05 passes 1.9, so it fires 2.05 -
    // 1.9 = 0.15 late. For 2.5 the whole times count, so it fires near 2.5 and not again near 3.5.
    struct Case
    {
        float exitTime;
        float previous;
        float current;
        bool fired;
        float overshoot;
    } cases[] = {
        {0.9f, 1.85f, 2.05f, true, 0.15f},  // the fractional parts wrap
        {0.75f, 2.7f, 2.8f, true, 0.05f},   // once per loop
        {0.75f, 2.8f, 2.9f, false, 0},
        {2.5f, 2.4f, 2.6f, true, 0.1f},     // above 1: the times themselves
        {2.5f, 3.4f, 3.6f, false, 0},
    };
    for (const Case& c : cases)
    {
        // The condition list is empty, so the exit time alone decides and no parameters or values
        // are needed.
        TransitionConstant& transition = *b.Transition(1, {}, 0, true, c.exitTime);
        TransitionTestResult result;
        EvaluateTransition(transition, c.current, c.previous, result, nullptr, nullptr);
        EXPECT_EQ(result.m_Fired, c.fired) << c.exitTime << " " << c.previous;
        EXPECT_NEAR(result.m_Overshoot, c.overshoot, 1e-5f) << c.exitTime << " " << c.previous;
    }
    TransitionConstant& never = *b.Transition(1, {});
    TransitionTestResult result;
    EvaluateTransition(never, 5, 0, result, nullptr, nullptr);
    EXPECT_FALSE(result.m_Fired) << "neither exit time nor conditions";
}

TEST_F(StateMachineTest, ConditionsCompareByTheParametersType)
{
    Build({b.StateMachine({State("A")})});
    const ValueArrayConstant* parameters = constant->m_Values.Get();
    const ValueArray* values = evaluation->m_Values;
    // The false rows matter most: an integer mode on a float, a threshold mode on a bool, a name
    // that no parameter has and an unlisted mode must each fail rather than fall back to some
    // other comparison.
    struct Case
    {
        uint32_t mode;
        const char* parameter;
        float threshold;
        bool holds;
    } cases[] = {
        {kConditionIntEqual, "Count", 3.0f, true},      {kConditionAboveThreshold, "Count", 3.0f, false},
        {kConditionIntNotEqual, "Count", 2.0f, true},   {kConditionBelowThreshold, "Count", 3.5f, true},
        {kConditionIntEqual, "Speed", 1.0f, false},     {kConditionAboveThreshold, "Speed", 0.5f, true},
        {kConditionBoolFalse, "On", 0, true},           {kConditionBoolTrue, "On", 0, false},
        {kConditionAboveThreshold, "On", -1, false},    {kConditionBoolTrue, "Missing", 0, false},
        {5, "Count", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateCondition(*b.Condition(c.mode, c.parameter, c.threshold), parameters, values), c.holds)
            << c.mode << " " << c.parameter;
}

TEST_F(StateMachineTest, TriggersStaySetUntilATransitionTestingThemStarts)
{
    // A -> B at exit time 0.5 with the trigger; B's own transition tests it too, in the second layer.
    TransitionConstant* toB = b.Transition(1, {b.Condition(kConditionBoolTrue, "Go")}, 0, true, 0.5f);
    StateMachineConstant* first = b.StateMachine({State("A", {toB}), State("B")});
    StateMachineConstant* second =
        b.StateMachine({State("C", {b.Transition(1, {b.Condition(kConditionBoolTrue, "Go")})}), State("D")});
    // Both machines read one value array, so a trigger consumed by one layer is gone for the other
    // after the pass.
    Build({first, second});
    SetTrigger();
    Step(0.25f);
    EXPECT_EQ(Memory(0).m_CurrentStateIndex, 0u) << "before the exit time";
    EXPECT_EQ(Memory(1).m_CurrentStateIndex, 1u) << "the second layer's transition started and consumed it";
    EXPECT_FALSE(TriggerSet()) << "cleared at the end of the pass";

    // The second machine now stands in D, which has no transitions, so only A can consume the
    // trigger this time.
    SetTrigger();
    Step(0.1f);
    EXPECT_TRUE(TriggerSet()) << "tested before its exit time: still set";
    // A's time goes from 0.35 to 0.6 and crosses 0.5 while the trigger is still set, so both
    // requirements are met in one frame.
    Step(0.25f);
    EXPECT_EQ(Memory(0).m_CurrentStateIndex, 1u);
    EXPECT_FALSE(TriggerSet());
}

TEST_F(StateMachineTest, FramesMarkEventsAndTimesAndZeroDurationTransitionsEndAtOnce)
{
    Build({b.StateMachine({State("A", {b.Transition(1, {b.Condition(kConditionBoolTrue, "On")})}), State("B"),
                           State("Still", {}, 0.0f)})});
    Step(0.25f);
    EXPECT_EQ(Output().m_CurrentState.m_EventBits, uint32_t(kEnterEvents)) << "the first evaluation";
    EXPECT_FLOAT_EQ(Output().m_CurrentState.m_Time, 0.25f);
    Step(0.25f);
    EXPECT_EQ(Output().m_CurrentState.m_EventBits, uint32_t(kUpdateEvents));
    evaluation->m_Values->m_BoolValues[0] = true;
    Step(0.25f);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 1u) << "a transition of duration 0 ends in the frame it starts";
    // The output still describes both sides of the finished transition: the current state is A,
    // leaving, and the next state is B, entering, although the memory has already moved on to B.
    EXPECT_EQ(Output().m_CurrentState.m_EventBits, uint32_t(kExitEvents));
    EXPECT_EQ(Output().m_NextState.m_EventBits, uint32_t(kEnterEvents));
    EXPECT_EQ(Output().m_TransitionWeight, 1.0f);
    EXPECT_FALSE(Memory().m_InTransition);

    // A state of speed 0 lasts forever and its time stands.
    *evaluation->m_GotoRequests = GotoStateRequest{StringToHash("Still"), 0.0f, 0.0f, 0.0f, 0.0f, false};
    // The request is only data; this flag in the memory is what marks it as pending. The state is
    // named by the hash of its name, not by its index.
    Memory().m_ActiveGotoState = true;
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 2u) << "the goto request played the named state";
    EXPECT_TRUE(std::isinf(Memory().m_CurrentStateDuration));
    EXPECT_EQ(Output().m_CurrentState.m_Time, Output().m_CurrentState.m_PreviousTime);
}

TEST_F(StateMachineTest, SelfTransitionsAndInterruptionFollowTheirRules)
{
    // A self transition fires only when allowed.
    TransitionConstant* self = b.Transition(0, {b.Condition(kConditionBoolTrue, "On")}, 0.5f);
    Build({b.StateMachine({State("A", {self}), State("B")})});
    evaluation->m_Values->m_BoolValues[0] = true;
    Step(0.1f);
    EXPECT_FALSE(Memory().m_InTransition);
    // The duration of 0.5 keeps the transition running after a frame of 0.1, so it can be
    // observed; with duration 0 it would end in the frame it starts.
    self->m_CanTransitionToSelf = true;
    Step(0.1f);
    EXPECT_TRUE(Memory().m_InTransition);
}

TEST_F(StateMachineTest, OrderedInterruptionLetsOnlyEarlierTransitionsOfTheSource)
{
    // A's transitions: 0 -> C on Go, 1 -> B on On (long); while 1 runs, only 0 may interrupt it.
    TransitionConstant* toC = b.Transition(2, {b.Condition(kConditionBoolTrue, "Go")}, 0.5f);
    // Ten seconds is far longer than the three steps of 0.1, so this transition cannot end by
    // itself and a changed next state can only come from an interruption.
    TransitionConstant* toB = b.Transition(1, {b.Condition(kConditionBoolTrue, "On")}, 10.0f);
    toB->m_InterruptionSource = kInterruptBySourceState;
    TransitionConstant* later = b.Transition(3, {b.Condition(kConditionAboveThreshold, "Speed", 0.5f)}, 0.5f);
    StateMachineConstant* machine = b.StateMachine({State("A", {toC, toB, later}), State("B"), State("C"), State("D")});
    Build({machine});
    evaluation->m_Values->m_BoolValues[0] = true;
    evaluation->m_Values->m_FloatValues[0] = 0.0f;
    Step(0.1f);
    ASSERT_TRUE(Memory().m_InTransition);
    EXPECT_EQ(Memory().m_NextStateIndex, 1u);
    // Speed above 0.5 makes the third transition's condition hold, but its index 2 lies after the
    // running transition's index 1.
    evaluation->m_Values->m_FloatValues[0] = 1.0f;
    Step(0.1f);
    EXPECT_EQ(Memory().m_NextStateIndex, 1u) << "a later transition cannot interrupt";
    SetTrigger();
    Step(0.1f);
    EXPECT_EQ(Memory().m_NextStateIndex, 2u) << "an earlier one can";
    EXPECT_TRUE(Output().m_Interruption);
    EXPECT_TRUE(Memory().m_InInterruptedTransition);
}

TEST_F(StateMachineTest, DestinationsNameStatesSelectorsOrNothing)
{
    // The selector's transitions are tried in order and the last has no conditions, so it serves
    // as the fallback: state 1 when On is set, otherwise state 2.
    SelectorStateConstant* entry =
        b.Selector(true, {{1, {b.Condition(kConditionBoolTrue, "On")}}, {2, {}}});
    TransitionConstant* toSub = b.Transition(kSelectorStateBase, {b.Condition(kConditionBoolTrue, "Go")});
    Build({b.StateMachine({State("A", {toSub}), State("B"), State("C")}, 1, {}, {entry})});
    StateMachineInput input;
    input.m_Values = evaluation->m_Values;
    StateMachineWorkspace& workspace = *evaluation->m_Workspaces[0];
    // The driver normally sets this before an evaluation; a direct call has to do it itself.
    workspace.m_ValuesConstant = constant->m_Values.Get();
    const StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    EXPECT_EQ(ResolveDestination(machine, constant->m_Values.Get(), evaluation->m_Values, 29999, input, Memory(),
                                 workspace),
              29999u);
    EXPECT_EQ(ResolveDestination(machine, constant->m_Values.Get(), evaluation->m_Values, kNoDestination, input,
                                 Memory(), workspace),
              0u);
    EXPECT_EQ(ResolveDestination(machine, constant->m_Values.Get(), evaluation->m_Values, kSelectorStateBase, input,
                                 Memory(), workspace),
              2u) << "selector 0: its unconditioned transition";
    // Resolving has a side effect: passing through an entry selector leaves its bit in the
    // memory's transition type.
    EXPECT_NE(Memory().m_TransitionType & kEntrySelectorBit, 0u);

    SetTrigger();
    evaluation->m_Values->m_BoolValues[0] = true;
    Step(0.1f);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 1u) << "through the entry selector's first transition";
    EXPECT_EQ(FindStateIndex(machine, StringToHash("C")), 2);
    EXPECT_EQ(FindStateIndex(machine, StringToHash("Z")), -1);
}

TEST_F(StateMachineTest, AFixedTransitionFromAStateOfSpeedZeroStillEnds)
{
    TransitionConstant* away = b.Transition(1, {}, 0.5f, true, 0.0f);
    away->m_HasFixedDuration = true;
    Build({b.StateMachine({State("Still", {away}, 0.0f), State("B")})});
    // Time stands at 0, so the exit time 0 is met only by a goto into the state at 0; start the
    // transition by hand as a pass would.
    Memory().m_InTransition = true;
    Memory().m_NextStateIndex = 1;
    // The transition index counts within the source state's own list, so these two fields together
    // name the transition called away.
    Memory().m_TransitionIndex = 0;
    Memory().m_TransitionSourceStateIndex = 0;
    Memory().m_TransitionDuration = 0.5f;
    Memory().m_FixedTransition = true;
    // Steps of 0.2 pass the fixed 0.5 seconds in the third frame, at 0.6; the fourth is a margin.
    // An infinite state duration multiplied by a time of 0 would give NaN, which the finiteness
    // check would catch.
    for (int frame = 0; frame < 4 && Memory().m_InTransition; ++frame)
    {
        Step(0.2f);
        EXPECT_TRUE(std::isfinite(Output().m_TransitionWeight));
    }
    EXPECT_FALSE(Memory().m_InTransition);
    EXPECT_EQ(Memory().m_CurrentStateIndex, 1u);
}
