// The graph plug-name table.
#include "Runtime/Animation/Evaluation/PlugNames.h"

#include "Runtime/Animation/movarin/NameHash.h"

namespace movarin
{
namespace
{
// The position in this list is the public index: the PlugNameIndex values depend on it, so
// "GravityWeight" must stay at 43, "PositionX" at 92, "QuaternionX" at 95 and "ScaleX" at 99.
// Inserting or reordering a name means updating those constants and kPlugNameCount together. A
// list shorter than the count still compiles and leaves null pointers at the end.
const char* const kPlugNames[kPlugNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve"};

struct Table
{
    PlugName entries[kPlugNameCount];
    Table()
    {
        // Each entry keeps the literal's own pointer next to its hash, so the names need no
        // freeing and stay valid for the whole run.
        for (int i = 0; i < kPlugNameCount; ++i)
            entries[i] = PlugName{StringToHash(kPlugNames[i]), kPlugNames[i]};
    }
};
} // namespace

const PlugName* GetPlugNameTable()
{
    // Being local to the function, the table is also ready for callers that run during static
    // initialisation of other source files.
    static const Table table;
    return table.entries;
}

uint32_t GetPlugNameID(int index)
{
    // The index is not checked, so the caller must keep it within the table.
    return GetPlugNameTable()[index].id;
}
} // namespace movarin
