// Tests of clip curve sampling: the key stream walk and its cache, dense rows and constants.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/Evaluation/ClipSampling.h"

using namespace movarin;

namespace
{
// Checks sampling against one small clip whose values 0 and 1 are streamed, 2 and 3 dense and 4
// constant. The fixture's constructor writes the curve data by hand, using Bits to place float bit
// patterns among the stream's integer words, and only then creates the memory and output.
// Whole-clip and single-curve sampling share that memory, so the order of the times sampled within
// a test matters.
uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// Two streamed curves (keys at -inf and at 1 s), two dense curves of three rows, one constant.
class ClipSamplingTest : public testing::Test
{
protected:
    ClipSamplingTest()
    {
        const float inf = std::numeric_limits<float>::infinity();
        // Each row is a frame: time, key count, then a curve index and four coefficients per key.
        // From 0 s curve 0 is d + 10 and curve 1 is 5; from 1 s curve 0 is 20. No finite time
        // reaches the last frame.
        const std::vector<uint32_t> words = {
            Bits(0.0f), 2, 0, Bits(0), Bits(0), Bits(1), Bits(10), 1, Bits(0), Bits(0), Bits(0), Bits(5),
            Bits(1.0f), 1, 0, Bits(0), Bits(0), Bits(0), Bits(20),
            Bits(inf), 0};
        clip.m_StreamedClip.dataSize = uint32_t(words.size());
        clip.m_StreamedClip.data.Set(NewBlobArray<uint32_t>(allocator, clip.m_StreamedClip.dataSize));
        memcpy(clip.m_StreamedClip.data.Get(), words.data(), words.size() * 4);
        clip.m_StreamedClip.curveCount = 2;
        clip.m_DenseClip.m_FrameCount = 3;
        clip.m_DenseClip.m_CurveCount = 2;
        clip.m_DenseClip.m_SampleRate = 10.0f;
        clip.m_DenseClip.m_BeginTime = 0.5f;
        clip.m_DenseClip.m_SampleArraySize = 6;
        clip.m_DenseClip.m_SampleArray.Set(NewBlobArray<float>(allocator, 6));
        // Stored row by row, at 0.5, 0.6 and 0.7 s: the first dense curve is 0, 1, 2 and the
        // second 100, 200, 300.
        const float samples[6] = {0, 100, 1, 200, 2, 300};
        memcpy(clip.m_DenseClip.m_SampleArray.Get(), samples, sizeof(samples));
        clip.m_ConstantClip.dataSize = 1;
        clip.m_ConstantClip.data.Set(NewBlobArray<float>(allocator, 1));
        clip.m_ConstantClip.data[0] = 42.0f;
        // Needs the curve counts set above, from which it sizes the segments and finds the one
        // constant.
        memory = CreateClipMemory(clip, ClipCurveCount(clip), allocator);
        output = CreateClipOutput(ClipCurveCount(clip), allocator);
    }
    memory::ChainedAllocator allocator{4096};
    Clip clip;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;
};
} // namespace

TEST_F(ClipSamplingTest, ForwardPlaybackWalksTheStreamOnceAndAnEarlierTimeRestarts)
{
    EvaluateClip(clip, 0.5f, *memory, *output);
    EXPECT_EQ(output->m_Values[0], 10.5f) << "d + x * (c + ...) from the first frame";
    EXPECT_EQ(output->m_Values[1], 5.0f);
    const uint32_t cursor = memory->m_Cursor;
    EvaluateClip(clip, 0.5f, *memory, *output);
    EXPECT_EQ(memory->m_Cursor, cursor) << "the same time again moves nothing";
    EvaluateClip(clip, 1.5f, *memory, *output);
    EXPECT_EQ(output->m_Values[0], 20.0f) << "the key at 1 s starts a new segment";
    EXPECT_GT(memory->m_Cursor, cursor);
    EvaluateClip(clip, 0.25f, *memory, *output);
    EXPECT_EQ(output->m_Values[0], 10.25f) << "an earlier time walks again from the start";
    // Goes on from the walk EvaluateClip left at 0.25 s and passes the key at 1 s again.
    EXPECT_EQ(EvaluateClipCurve(clip, 2.0f, *memory, 0), 20.0f);
    EXPECT_EQ(EvaluateClipCurve(clip, 2.0f, *memory, 4), 42.0f);
    EXPECT_EQ(EvaluateClipCurve(clip, 2.0f, *memory, 9), 0.0f) << "past the values";
}

TEST_F(ClipSamplingTest, DenseRowsInterpolateClampAndExtrapolateJustBeforeTheFirst)
{
    // Time 0.55 is row position (0.55 - 0.5) x 10 = 0.5, halfway between the first two rows. Time
    // 0.45 is -0.5, which gives 0 - 0.5 x 1 = -0.5 and 100 - 0.5 x 100 = 50.
    struct Case
    {
        float time;
        float first;
        float second;
    } cases[] = {
        {0.55f, 0.5f, 150.0f},  // between rows 0 and 1
        {0.7f, 2.0f, 300.0f},   // the last row
        {9.0f, 2.0f, 300.0f},   // beyond it
        {0.45f, -0.5f, 50.0f},  // less than a frame before the first: extrapolated
        {0.0f, 0.0f, 100.0f},   // a whole frame or more before it: row 0
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(EvaluateClipCurve(clip, c.time, *memory, 2), c.first, 1e-4f) << c.time;
        // The tolerance is wider because this curve's values are in the hundreds.
        EXPECT_NEAR(EvaluateClipCurve(clip, c.time, *memory, 3), c.second, 1e-3f) << c.time;
    }
    EvaluateClip(clip, 3.0f, *memory, *output);
    // The constant follows two streamed and two dense values, and a time past the last row doesn't
    // change it.
    EXPECT_EQ(output->m_Values[4], 42.0f);
}
