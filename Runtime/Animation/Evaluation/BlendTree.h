// Blend trees: a state's motion as a list of nodes; inner nodes split their weight among their
// children from one or two float parameters (or one per child), leaves name clips. Evaluation
// turns the tree and the parameters into weighted clips and the tree's duration.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Assets/ControllerConstant.h"
#include "Runtime/Animation/Evaluation/ValueArray.h"

namespace movarin
{
struct ClipMuscleConstant;

// Per clip index of a controller, the clip's muscle constant or none.
struct ClipMuscleList
{
    const ClipMuscleConstant* const* m_Clips = nullptr;
    uint32_t m_Count = 0;

    const ClipMuscleConstant* Get(uint64_t index) const { return index < m_Count ? m_Clips[index] : nullptr; }
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_Constant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeClipOutput
{
    float m_Weight = 0.0f;
    uint32_t m_ClipID = 0;
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

struct BlendTreeOutput
{
    BlendTreeClipOutput* m_OutputBlendArray = nullptr;
    uint32_t m_MaxBlendCount = 0;
    float m_Duration = 0.0f;
};

struct BlendTreeWorkspace
{
    uint32_t m_NodeCount = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    uint32_t* m_Neighbours = nullptr;
    float* m_Scratch = nullptr; // two floats per node
};

// One of each per motion set of a state machine's workspace.
struct MotionSetBlendWorkspace
{
    BlendTreeInput* m_Input = nullptr;
    BlendTreeOutput* m_Output = nullptr;
    BlendTreeWorkspace* m_Workspace = nullptr;
};

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxBlendCount, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);
MotionSetBlendWorkspace* CreateMotionSetBlendWorkspaces(uint32_t motionSetCount, uint32_t nodeCount,
                                                        uint32_t maxBlendCount, memory::Allocator& allocator);
void DestroyMotionSetBlendWorkspaces(MotionSetBlendWorkspace* workspaces, uint32_t motionSetCount,
                                     memory::Allocator& allocator);

// Fills the output: the tree's i-th leaf plays the clip at leafIndexOffset + i of the clip list.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipMuscleList& clips, uint32_t leafIndexOffset);
// The child weights of one node of types 0-3 at (x, y).
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                              float x, float y);
void Blend1dWeights(const Blend1dDataConstant& data, uint32_t childCount, float x, float* weights);
void Blend2dSimpleDirectionalWeights(const Blend2dDataConstant& data, uint32_t childCount, float x, float y,
                                     float* weights);
void Blend2dFreeformDirectionalWeights(const Blend2dDataConstant& data, uint32_t childCount, float x, float y,
                                       float* weights, float* scratch);
void Blend2dFreeformCartesianWeights(const Blend2dDataConstant& data, uint32_t childCount, float x, float y,
                                     float* weights);
// The most clips the tree can emit at once; 0 without nodes.
uint32_t GetMaxBlendCount(const BlendTreeConstant& tree);

// The float parameter of this ID, or fallback when there is none.
float GetFloatParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float fallback);
} // namespace movarin
