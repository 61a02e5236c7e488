// Tests of blend trees: the weights of each node type, the walk to the leaves with the tree's
// duration, and the most clips a tree emits.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/Evaluation/BlendTree.h"

using namespace movarin;

namespace
{
// Builds small blend trees in memory, sets two float parameters and compares the resulting leaf
// weights with values worked out by hand. SetParameters has to run before an evaluation, because
// it points the shared input at the parameters and their values. Evaluate then makes an output
// sized by GetMaxBlendCount and a workspace sized by the node count, and turns the emitted leaves
// into one weight per clip ID. The duration test calls EvaluateBlendTree itself, since it needs
// real clips and looks at the raw output.
class BlendTreeTest : public testing::Test
{
protected:
    // Parameters X and Y with the given values.
    void SetParameters(float x, float y)
    {
        // The record ends with this call and input keeps only the pointers taken from it, so the
        // data behind them has to outlive the call.
        ControllerConstant constant;
        builder.Parameters(constant, {{"X", kFloatValue, x}, {"Y", kFloatValue, y}});
        input.m_Constant = constant.m_Values.Get();
        input.m_Values = constant.m_DefaultValues.Get();
    }
    // The tree's leaf weights by clip ID.
    std::vector<float> Evaluate(const BlendTreeConstant& tree, uint32_t clips, float* duration = nullptr)
    {
        BlendTreeOutput& output = *CreateBlendTreeOutput(GetMaxBlendCount(tree), allocator);
        BlendTreeWorkspace& workspace = *CreateBlendTreeWorkspace(tree.m_NodeCount, allocator);
        // The empty clip list answers null for every index; the tests that go through here look at
        // weights only.
        EvaluateBlendTree(tree, input, output, workspace, ClipMuscleList(), 0);
        std::vector<float> weights(clips, 0.0f);
        // The first entry without a clip ends the list. A clip that was not emitted keeps weight
        // 0, and an ID outside the expected range makes at() throw instead of writing past the
        // vector.
        for (uint32_t i = 0; i < output.m_MaxBlendCount && output.m_OutputBlendArray[i].m_ClipID != kNoClip; ++i)
            weights.at(output.m_OutputBlendArray[i].m_ClipID) = output.m_OutputBlendArray[i].m_Weight;
        if (duration)
            *duration = output.m_Duration;
        return weights;
    }
    // Declared before the builder, which takes it in its initialiser: members are constructed in
    // this order and destroyed in reverse.
    memory::ChainedAllocator allocator{4096};
    animsamples::ControllerBuilder builder{allocator};
    BlendTreeInput input;
};

void ExpectWeights(const std::vector<float>& actual, std::initializer_list<float> expected, const char* what)
{
    // Returns from this helper on a mismatch, so the loop below can't index past the end of
    // actual.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    size_t i = 0;
    for (float e : expected)
    {
        // The tolerance leaves room for expected values rounded to four digits, such as 0.5714 for
        // 0.8 / 1.4.
        EXPECT_NEAR(actual[i], e, 1e-4f) << what << " child " << i;
        ++i;
    }
}
} // namespace

TEST_F(BlendTreeTest, OneDimensionalNodesGiveTentWeightsWithinTheirThresholds)
{
    const BlendTreeConstant& tree = *builder.Tree1d("X", {0, 1, 2});
    // 1.5 lies halfway between thresholds 1 and 2, so both get 0.5. Values beyond either end give
    // the end child everything, and a value on a threshold gives that child everything.
    struct Case
    {
        float x;
        std::initializer_list<float> weights;
    } cases[] = {{1.5f, {0, 0.5f, 0.5f}}, {-3.0f, {1, 0, 0}}, {7.0f, {0, 0, 1}}, {1.0f, {0, 1, 0}}};
    for (const Case& c : cases)
    {
        SetParameters(c.x, 0);
        ExpectWeights(Evaluate(tree, 3), c.weights, "1D");
    }
    // Only the two neighbours of a value can have weight, so three children still emit at most two
    // clips.
    EXPECT_EQ(GetMaxBlendCount(tree), 2u);
}

TEST_F(BlendTreeTest, DirectNodesTakeTheirParametersAndNormaliseAboveOne)
{
    std::vector<BlendTreeNodeConstant*> nodes{builder.Node(), builder.Node(), builder.Node(), builder.Node()};
    nodes[0]->m_BlendType = kBlendDirectWeights;
    builder.Children(*nodes[0], {1, 2, 3});
    BlendDirectDataConstant& data = *nodes[0]->m_BlendDirectData;
    data.m_ChildBlendEventIDCount = 3;
    data.m_ChildBlendEventIDArray.Set(builder.Array<uint32_t>(3));
    data.m_ChildBlendEventIDArray[0] = StringToHash("X");
    data.m_ChildBlendEventIDArray[1] = StringToHash("Y");
    // Neither X nor Y is meant by this ID; the third child is expected to weigh 0 in each case
    // below.
    data.m_ChildBlendEventIDArray[2] = 0xFFFFFFFFu;
    for (uint32_t i = 1; i < 4; ++i)
        nodes[i]->m_ClipID = i - 1;
    const BlendTreeConstant& tree = *builder.Tree(nodes);
    // Unlike in a 1D node, all three children can have weight at once.
    EXPECT_EQ(GetMaxBlendCount(tree), 3u);
    data.m_NormalizedBlendValues = true;
    SetParameters(0.8f, 0.6f);
    // The sum is 0.8 + 0.6 = 1.4, which gives 0.8 / 1.4 = 0.5714 and 0.6 / 1.4 = 0.4286.
    ExpectWeights(Evaluate(tree, 3), {0.5714f, 0.4286f, 0}, "normalised");
    SetParameters(0.5f, 0.25f);
    ExpectWeights(Evaluate(tree, 3), {0.5f, 0.25f, 0}, "a sum below 1 is kept");
    data.m_NormalizedBlendValues = false;
    SetParameters(0.8f, -0.6f);
    ExpectWeights(Evaluate(tree, 3), {0.8f, 0, 0}, "negative weights are 0");
}

TEST_F(BlendTreeTest, TwoDimensionalNodesBlendAroundTheirChildren)
{
    // Simple directional: four directions and a centre.
    std::vector<BlendTreeNodeConstant*> nodes{builder.Node()};
    // Refers to the node and not to the vector's element, so it stays valid when push_back below
    // moves the elements.
    BlendTreeNodeConstant& root = *nodes[0];
    root.m_BlendType = kBlendDirectionalSimple;
    root.m_BlendEventID = StringToHash("X");
    root.m_BlendEventYID = StringToHash("Y");
    // Names nodes 1 to 5 before they exist; the loop below appends them in that order, ahead of
    // the Tree call.
    builder.Children(root, {1, 2, 3, 4, 5});
    const Vector2f positions[5] = {Vector2f(0, 1), Vector2f(1, 0), Vector2f(0, -1), Vector2f(-1, 0), Vector2f(0, 0)};
    root.m_Blend2dData->m_ChildPositionCount = 5;
    root.m_Blend2dData->m_ChildPositionArray.Set(builder.Array<Vector2f>(5));
    for (uint32_t i = 0; i < 5; ++i)
    {
        root.m_Blend2dData->m_ChildPositionArray[i] = positions[i];
        nodes.push_back(builder.Node());
        nodes.back()->m_ClipID = i;
    }
    const BlendTreeConstant& simple = *builder.Tree(nodes);
    SetParameters(0.5f, 0.5f);
    // The point is 0.5 x (0, 1) + 0.5 x (1, 0), so the first two children share it and nothing is
    // left for the centre.
    ExpectWeights(Evaluate(simple, 5), {0.5f, 0.5f, 0, 0, 0}, "simple directional");
    SetParameters(0, 0);
    ExpectWeights(Evaluate(simple, 5), {0, 0, 0, 0, 1}, "the centre child at the centre");

    // Freeform cartesian at a child and between two.
    const BlendTreeConstant& cartesian = *animsamples::Cartesian4(builder, 0);
    SetParameters(0, 1);
    ExpectWeights(Evaluate(cartesian, 4), {1, 0, 0, 0}, "on a child");
    SetParameters(0.5f, 0.5f);
    std::vector<float> between = Evaluate(cartesian, 4);
    EXPECT_NEAR(between[0], between[1], 1e-5f);
    EXPECT_NEAR(between[0] + between[1] + between[2] + between[3], 1.0f, 1e-5f);
    // A point every child's band silences shares the weight instead of dividing by 0.
    Blend2dDataConstant& data = *cartesian.m_NodeArray[0]->m_Blend2dData;
    // Sixteen entries cover every ordered pair of the four children. This alters the tree in
    // place, so it has to come after the other cartesian checks.
    for (uint32_t k = 0; k < 16; ++k)
        data.m_ChildPairAvgMagInvArray[k] = 100.0f;
    SetParameters(0.3f, 0.2f);
    ExpectWeights(Evaluate(cartesian, 4), {0.25f, 0.25f, 0.25f, 0.25f}, "silenced");
}

TEST_F(BlendTreeTest, TheDurationIsDividedByLeafWeightsBelowOne)
{
    // Two clips of 2 s; a direct node giving them 0.25 each.
    ClipMuscleConstant first, second;
    first.m_StopTime = second.m_StopTime = 2.0f;
    const ClipMuscleConstant* clipArray[2] = {&first, &second};
    ClipMuscleList clips{clipArray, 2};
    std::vector<BlendTreeNodeConstant*> nodes{builder.Node(), builder.Node(), builder.Node()};
    nodes[0]->m_BlendType = kBlendDirectWeights;
    builder.Children(*nodes[0], {1, 2});
    BlendDirectDataConstant& data = *nodes[0]->m_BlendDirectData;
    data.m_ChildBlendEventIDCount = 2;
    data.m_ChildBlendEventIDArray.Set(builder.Array<uint32_t>(2));
    // Both children read X, so one parameter sets both weights.
    data.m_ChildBlendEventIDArray[0] = data.m_ChildBlendEventIDArray[1] = StringToHash("X");
    nodes[1]->m_ClipID = 0;
    nodes[2]->m_ClipID = 1;
    nodes[1]->m_Duration = nodes[2]->m_Duration = 1.0f;
    const BlendTreeConstant& tree = *builder.Tree(nodes);
    BlendTreeOutput& output = *CreateBlendTreeOutput(2, allocator);
    BlendTreeWorkspace& workspace = *CreateBlendTreeWorkspace(3, allocator);
    SetParameters(0.25f, 0);
    EvaluateBlendTree(tree, input, output, workspace, clips, 0);
    EXPECT_FLOAT_EQ(output.m_Duration, 2.0f) << "(2 x 0.25 + 2 x 0.25) / 0.5";
    SetParameters(0, 0);
    EvaluateBlendTree(tree, input, output, workspace, clips, 0);
    // With both weights at 0 there is no sum to divide by. The output is the one used above, so
    // its two earlier leaves must not show through either.
    EXPECT_EQ(output.m_Duration, 1.0f) << "no leaf emitted";
    EXPECT_EQ(output.m_OutputBlendArray[0].m_ClipID, kNoClip);
}
