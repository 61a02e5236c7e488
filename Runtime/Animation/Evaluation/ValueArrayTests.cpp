// Tests of value arrays: creation from a constant, plain, mapped and masked copies, the weighted
// blend, layer blending and the differences, and the plug-name table.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Evaluation/PlugNames.h"
#include "Runtime/Animation/Evaluation/ValueArray.h"
#include "Runtime/Animation/movarin/NameHash.h"

using namespace movarin;

namespace
{
// Each test builds small value arrays from constants held in the fixture's allocator, runs one
// operation on them and compares single slots with values worked out by hand. The fixture's
// constant describes seven values, from which helpers make new arrays and masks on every call, so
// one result never leaks into another. Expected numbers are mostly exact; rotations are compared
// with a small tolerance. The last test needs no arrays and checks the plug-name table on its own.
class ValueArrayTest : public testing::Test
{
protected:
    // One value of every kind: float, int, bool, trigger, position, quaternion, scale.
    ValueArrayConstant* Constant()
    {
        // The call makes seven entries of one type; the loop below then overwrites type, index and
        // ID of each, so the float type given here does not last.
        ValueArrayConstant* constant = CreateValueArrayConstant(kFloatValue, 7, m_Allocator);
        const uint32_t types[7] = {kFloatValue, kIntValue, kBoolValue, kTriggerValue, kPositionValue, kQuaternionValue,
                                   kScaleValue};
        // An index counts within the part that stores the kind. The trigger has 1 because it
        // shares the bool part, where the bool already holds slot 0.
        const uint32_t index[7] = {0, 0, 0, 1, 0, 0, 0};
        for (uint32_t i = 0; i < 7; ++i)
        {
            constant->m_ValueArray[i].m_Type = types[i];
            constant->m_ValueArray[i].m_Index = index[i];
            // IDs run from 100 to 106 in entry order, so ID 101 is the int at entry 1.
            constant->m_ValueArray[i].m_ID = 100 + i;
        }
        return constant;
    }
    ValueArray& Values(float f, int32_t n, const float4& q)
    {
        // Every call allocates another array with the same layout. Bools and scales are not set
        // here and keep what creation gave them.
        ValueArray& values = *CreateValueArray(*m_Constant, m_Allocator);
        values.m_FloatValues[0] = f;
        values.m_IntValues[0] = n;
        values.m_QuaternionValues[0] = q;
        values.m_PositionValues[0] = float4(f, 0, 0, 0);
        return values;
    }
    ValueArrayMask& All()
    {
        // A new mask selects nothing, so it has to be filled before it can stand for every value.
        ValueArrayMask& mask = *CreateValueArrayMask(*m_Constant, m_Allocator);
        ValueArrayMaskFill(mask, 1);
        return mask;
    }
    // Must stay declared before m_Constant: members are initialised in declaration order, and
    // Constant() already allocates from it.
    memory::ChainedAllocator m_Allocator{4096};
    ValueArrayConstant* m_Constant = Constant();
};

void ExpectNear(const float4& a, const float4& b)
{
    // The streamed index tells which of the four components was off.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
}
} // namespace

TEST_F(ValueArrayTest, ArraysAndMasksAreMadeFromTheirConstant)
{
    ValueArray& values = *CreateValueArray(*m_Constant, m_Allocator);
    EXPECT_EQ(values.m_BoolCount, 2u) << "bools and triggers share a part";
    // New scales are one and new rotations the identity, so an array nobody wrote to still holds a
    // usable pose.
    EXPECT_EQ(values.m_ScaleValues[0], float4(1, 1, 1, 1));
    EXPECT_EQ(values.m_QuaternionValues[0], float4(0, 0, 0, 1));
    ValueArrayMask& mask = *CreateValueArrayMask(*m_Constant, m_Allocator);
    // The constant has a bool and a trigger, yet its mask has no slots for them.
    EXPECT_EQ(mask.m_BoolCount, 0u);
    EXPECT_EQ(mask.m_FloatCount, 1u);
    ValueArrayMaskFill(mask, 1);
    // Inverting a mask filled with 1 gives 0 everywhere; the position slot stands for the rest.
    ValueArrayMaskInvert(mask);
    EXPECT_EQ(mask.m_PositionValues[0], 0);
    // A constant without entries gives an array without values. The temporary is gone after this
    // statement, and the next one reads only the array's own counts.
    ValueArray& empty = *CreateValueArray(ValueArrayConstant(), m_Allocator);
    EXPECT_EQ(empty.m_FloatCount + empty.m_BoolCount + empty.m_QuaternionCount, 0u);

    // Entry 6 takes the ID of entry 1, so a search for 101 has two candidates and has to return
    // the lower index. An unknown ID and a null constant both give -1.
    m_Constant->m_ValueArray[6].m_ID = 101;
    EXPECT_EQ(FindValueIndex(m_Constant, 101), 1) << "the first of two entries with one ID";
    EXPECT_EQ(FindValueIndex(m_Constant, 5), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 101), -1);
}

TEST_F(ValueArrayTest, CopiesTakeTheCommonPrefixMappedEntriesAndMaskedValues)
{
    ValueArray& a = Values(1, 2, float4(0, 0, 0, 1));
    // Two floats against the one float of a: only slot 0 exists in both, so slot 1 has to keep its
    // 9.
    ValueArrayConstant* two = CreateValueArrayConstant(kFloatValue, 2, m_Allocator);
    ValueArray& larger = *CreateValueArray(*two, m_Allocator);
    larger.m_FloatValues[1] = 9;
    ValueArrayCopy(a, larger);
    EXPECT_EQ(larger.m_FloatValues[0], 1.0f);
    EXPECT_EQ(larger.m_FloatValues[1], 9.0f) << "beyond the common prefix nothing changes";

    // A bool is never written into a trigger slot, and -1 maps nothing.
    a.m_BoolValues[0] = true;
    ValueArray& b = Values(0, 0, float4(0, 0, 0, 1));
    // Position is the destination entry, content the source entry. Entries 2 and 3 are crossed,
    // which pairs the bool with the trigger, and the int at entry 1 has no source and stays 0.
    const int32_t byDestination[7] = {0, -1, 3, 2, 4, 5, 6};
    ValueArrayCopyByDestinationMap(*m_Constant, a, *m_Constant, b, byDestination);
    EXPECT_EQ(b.m_FloatValues[0], 1.0f);
    EXPECT_EQ(b.m_IntValues[0], 0);
    EXPECT_FALSE(b.m_BoolValues[0]);
    EXPECT_FALSE(b.m_BoolValues[1]);

    ValueArray& c = Values(0, 0, float4(0, 0, 0, 1));
    ValueArrayMask& mask = *CreateValueArrayMask(*m_Constant, m_Allocator);
    // Only the int is selected, so the masked copy brings 2 and leaves the float at 0. The
    // unmasked copy then uses the same mask for the opposite choice and brings the float.
    mask.m_IntValues[0] = 1;
    ValueArrayCopyMasked(a, c, mask);
    EXPECT_EQ(c.m_IntValues[0], 2);
    EXPECT_EQ(c.m_FloatValues[0], 0.0f);
    ValueArrayCopyUnmasked(a, c, mask);
    EXPECT_EQ(c.m_FloatValues[0], 1.0f);
}

TEST_F(ValueArrayTest, BlendsFollowTheirWeightsSignsAndDefaults)
{
    const float4 q = QuaternionNormalize(float4(0.3f, 0.1f, 0.2f, 0.9f));
    ValueArray& a = Values(2, 5, q);
    // The negated quaternion is the same rotation as q. Summed as they stand, the two halves would
    // cancel to zero, so the blend has to align signs before adding.
    ValueArray& b = Values(4, 7, float4(-q.x, -q.y, -q.z, -q.w));
    ValueArray& defaults = Values(10, 0, float4(0, 0, 0, 1));
    ValueArray& out = Values(0, 0, float4(0, 0, 0, 1));
    const ValueArray* inputs[] = {&a, &b};

    // Floats mix to 2 * 0.5 + 4 * 0.5 = 3. Ints are not mixed; one input's value is taken whole.
    const float halves[] = {0.5f, 0.5f};
    ValueArrayBlend(nullptr, out, inputs, halves, 2, All());
    ExpectNear(out.m_QuaternionValues[0], q);
    EXPECT_EQ(out.m_IntValues[0], 5) << "equal weights: the first input";
    EXPECT_EQ(out.m_FloatValues[0], 3.0f);

    // The weights add up to 0.25, which leaves 0.75 for the default of 10: 2 * 0.125 + 4 * 0.125 +
    // 10 * 0.75 = 8.25.
    const float quarter[] = {0.125f, 0.125f};
    ValueArrayBlend(&defaults, out, inputs, quarter, 2, All());
    EXPECT_FLOAT_EQ(out.m_FloatValues[0], 0.25f + 0.5f + 7.5f) << "the defaults fill 0.75";
    // A sum of 1.5 is not scaled back to 1: 2 * 1 + 4 * 0.5 = 4. The int comes from the input with
    // the larger weight.
    const float one[] = {1.0f, 0.5f};
    ValueArrayBlend(&defaults, out, inputs, one, 2, All());
    EXPECT_FLOAT_EQ(out.m_FloatValues[0], 4.0f) << "weights of 1 or more ignore the defaults";
    EXPECT_EQ(out.m_IntValues[0], 5);
}

// Nine inputs (more than one pass of the blend's batches), one of them shorter, under a mask that
// selects every value and one that leaves a value out.
TEST_F(ValueArrayTest, BlendsOfManyInputsMatchTheWeightedSum)
{
    const uint32_t n = 6;
    ValueArrayConstant* six = CreateValueArrayConstant(kFloatValue, n, m_Allocator);
    ValueArrayConstant* four = CreateValueArrayConstant(kFloatValue, 4, m_Allocator);
    std::vector<const ValueArray*> inputs;
    std::vector<float> weights;
    for (uint32_t k = 0; k < 9; ++k)
    {
        // Input 5 has four floats instead of six. Values are ten times the input number plus the
        // slot, so input 3 holds 30 to 35 and a mixed-up input or slot changes the sum.
        ValueArray& values = *CreateValueArray(k == 5 ? *four : *six, m_Allocator);
        for (uint32_t i = 0; i < values.m_FloatCount; ++i)
            values.m_FloatValues[i] = float(k * 10 + i);
        inputs.push_back(&values);
        // Weights rise from 0.05 to 0.13 and add up to 0.81. No defaults are passed, so the
        // missing 0.19 is not filled.
        weights.push_back(0.05f + 0.01f * float(k));
    }
    ValueArrayMask& mask = *CreateValueArrayMask(*six, m_Allocator);
    for (bool partial : {false, true})
    {
        ValueArrayMaskFill(mask, 1);
        if (partial)
            mask.m_FloatValues[2] = 0;
        ValueArray& out = *CreateValueArray(*six, m_Allocator);
        // No weighted sum of these non-negative values can be -1, so finding it afterwards proves
        // that the masked slot was not written.
        out.m_FloatValues[2] = -1.0f;
        ValueArrayBlend(nullptr, out, inputs.data(), weights.data(), uint32_t(inputs.size()), mask);
        for (uint32_t i = 0; i < n; ++i)
        {
            // For slots 4 and 5 the short input adds nothing, and the other weights are not raised
            // to make up for it.
            float expected = 0.0f;
            for (uint32_t k = 0; k < inputs.size(); ++k)
                if (i < inputs[k]->m_FloatCount)
                    expected += inputs[k]->m_FloatValues[i] * weights[k];
            EXPECT_FLOAT_EQ(out.m_FloatValues[i], partial && i == 2 ? -1.0f : expected) << partial << " " << i;
        }
    }
}

TEST_F(ValueArrayTest, LayerBlendsOverrideOrAddByWeight)
{
    ValueArray& defaults = Values(1, 1, float4(0, 0, 0, 1));
    ValueArray& layer = Values(3, 9, QuaternionNormalize(float4(0, 1, 0, 1)));
    ValueArrayMask& unwritten = All();
    // The 100s would show in the result if the blend used the old content of a slot that is still
    // marked as unwritten.
    ValueArray& out = Values(100, 100, float4(0, 0, 0, 1));
    ValueArrayLayerBlend(defaults, layer, All(), false, out, unwritten, 1.0f);
    EXPECT_EQ(out.m_FloatValues[0], 3.0f);
    EXPECT_EQ(out.m_IntValues[0], 9);
    EXPECT_EQ(unwritten.m_FloatValues[0], 0) << "written values are no longer unwritten";

    // Ints: at 0.5 the base stays (the default while unwritten), at 0.51 the layer's value.
    for (auto [weight, expected] : {std::pair{0.5f, 1}, {0.51f, 9}})
    {
        // The blend clears the marks of what it writes, so each weight needs a full mask and an
        // untouched target.
        ValueArrayMask& fresh = All();
        ValueArray& target = Values(100, 100, float4(0, 0, 0, 1));
        ValueArrayLayerBlend(defaults, layer, All(), false, target, fresh, weight);
        EXPECT_EQ(target.m_IntValues[0], expected) << weight;
    }
    // An empty mask says that everything was written before, so the base is the target's 2 and not
    // the default of 1: 2 + 3 * 0.5 = 3.5.
    ValueArrayMask& none = *CreateValueArrayMask(*m_Constant, m_Allocator);
    ValueArray& additive = Values(2, 0, float4(0, 0, 0, 1));
    ValueArrayLayerBlend(defaults, layer, All(), true, additive, none, 0.5f);
    EXPECT_FLOAT_EQ(additive.m_FloatValues[0], 3.5f);

    ValueArray& values = Values(5, 0, QuaternionNormalize(float4(0, 1, 0, 1)));
    // Subtracts in place: 5 - 1 = 4. The default rotation is the identity, so the rotation's
    // difference is the rotation itself.
    ValueArraySub(defaults, values, All());
    EXPECT_EQ(values.m_FloatValues[0], 4.0f);
    ExpectNear(values.m_QuaternionValues[0], QuaternionNormalize(float4(0, 1, 0, 1)));
    // Adds half of layer minus defaults: 4 + 0.5 * (3 - 1) = 5.
    ValueArrayAddWeightedDifference(layer, defaults, values, All(), 0.5f);
    EXPECT_EQ(values.m_FloatValues[0], 5.0f);
}

TEST(PlugNameTest, TheTableHashesItsNamesAndHoldsNoDuplicates)
{
    EXPECT_EQ(GetPlugNameID(kPlugGravityWeight), StringToHash("GravityWeight"));
    EXPECT_STREQ(GetPlugNameTable()[kPlugPositionX].name, "PositionX");
    // Pins a table position by number, so that inserting or reordering names before it is noticed.
    EXPECT_STREQ(GetPlugNameTable()[102].name, "DynamicCurve");
    // Compares each pair once. Distinct IDs matter as much as distinct names, since two names with
    // one hash could not be told apart by ID.
    for (int i = 0; i < kPlugNameCount; ++i)
        for (int j = i + 1; j < kPlugNameCount; ++j)
        {
            EXPECT_NE(GetPlugNameTable()[i].id, GetPlugNameTable()[j].id) << i << " " << j;
            EXPECT_STRNE(GetPlugNameTable()[i].name, GetPlugNameTable()[j].name);
        }
}
