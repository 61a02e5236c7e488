// Tests of the time manager: the first frames, the clamp of long frames, the fixed-step loop,
// the time scale, the resets and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Moves only when a test assigns it, so the real length of each frame is exact.
double g_Now = 0.0;
double FakeClock()
{
    return g_Now;
}

// Has to match the text SetTimeScale logs, because the refusals are counted by it.
const char* const kTimeScaleError = "Time.timeScale is out of range. Needs to be between 0 and 100.";

// The stored fields as a hand-built record, for layouts the manager itself does not write.
struct StoredTime
{
    // The same root type name that the manager's own tree carries.
    static const char* GetTypeString() { return "TimeManager"; }
    float fixedTimestep = 0.02f;
    // Deliberately a double where the manager holds a float, so reading it needs a conversion.
    // 0.25 is exact in both types.
    double maximumTimestep = 0.25;
    // When false, the scale is missing from both the generated tree and the written bytes.
    bool withTimeScale = true;
    float timeScale = 1.0f;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fixedTimestep, "Fixed Timestep");
        transfer.Transfer(maximumTimestep, "Maximum Allowed Timestep");
        if (withTimeScale)
            transfer.Transfer(timeScale, "m_TimeScale");
    }
};

class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock must be in place before the manager is made, since its constructor takes both
        // time origins from it. They become 100 here.
        SetRealtimeClock(&FakeClock);
        g_Now = 100.0;
        m_Time = Object::Produce<TimeManager>();
        ASSERT_NE(m_Time, nullptr);
    }
    void TearDown() override
    {
        DeleteObject(m_Time);
        SetRealtimeClock(nullptr);
    }

    // One frame that ends at the given real time; answers the number of fixed steps it ran.
    int Frame(double now)
    {
        // Same order as a real frame: the clock moves, Update picks the new game time, then fixed
        // steps run until none is due.
        g_Now = now;
        m_Time->Update();
        int steps = 0;
        while (m_Time->StepFixedTime())
        {
            EXPECT_TRUE(m_Time->inFixedTimeStep);
            EXPECT_EQ(m_Time->activeTime.currentTime, m_Time->fixedTime.currentTime);
            ++steps;
            // Stops a loop that would not end. Leaving here keeps inFixedTimeStep true, so the
            // check below the loop reports it.
            if (steps > 100000)
                break;
        }
        EXPECT_FALSE(m_Time->inFixedTimeStep);
        EXPECT_EQ(m_Time->activeTime.currentTime, m_Time->dynamicTime.currentTime);
        return steps;
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(TimeManagerTest, DefaultsAndRegistration)
{
    EXPECT_STREQ(m_Time->GetName(), "TimeManager");
    EXPECT_TRUE(m_Time->IsDerivedFrom<GlobalGameManager>());
    EXPECT_FLOAT_EQ(m_Time->fixedTime.deltaTime, 0.02f);
    EXPECT_FLOAT_EQ(m_Time->fixedTime.inverseDeltaTime, 50.0f);
    EXPECT_EQ(m_Time->timeScale, 1.0f);
    EXPECT_EQ(m_Time->maximumDeltaTime, 0.33333334f);
    EXPECT_EQ(m_Time->dynamicTime.deltaTime, 0.02f);
    EXPECT_EQ(m_Time->dynamicTime.inverseDeltaTime, 50.0f);
    EXPECT_EQ(m_Time->realtimeStartup, 100.0);
    EXPECT_EQ(m_Time->zeroTime, 100.0);
    EXPECT_TRUE(m_Time->firstFrameAfterReset && m_Time->firstFrame && m_Time->firstFixedFrame);

    // Deleting the manager must also empty its slot, which the null check below shows.
    SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
    EXPECT_EQ(GetTimeManagerPtr(), m_Time);
    EXPECT_EQ(&GetTimeManager(), m_Time);
    DeleteObject(m_Time);
    m_Time = nullptr;
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
    // TearDown deletes m_Time, so the fixture gets a fresh manager in place of the one deleted
    // above.
    m_Time = Object::Produce<TimeManager>();
}

TEST_F(TimeManagerTest, FirstFramesHoldThenStepNominallyThenFollowTheClock)
{
    // The second scale shows that both the nominal step and the real-time step are scaled, while
    // the unscaled values stay the same.
    for (float scale : {1.0f, 0.5f})
    {
        SCOPED_TRACE(scale);
        g_Now = 100.0;
        // A reset keeps the time scale, so the scale is set explicitly on each pass.
        m_Time->ResetTime();
        m_Time->timeScale = scale;

        // Held frame: counted, real time moves, game time does not.
        EXPECT_EQ(Frame(100.5), 1); // the non-advancing first fixed step
        EXPECT_EQ(m_Time->frameCount, 1);
        EXPECT_EQ(m_Time->renderFrameCount, 1);
        EXPECT_EQ(m_Time->activeTime.currentTime, 0.0);
        EXPECT_EQ(m_Time->fixedTime.currentTime, 0.0);
        // 100.5 - 100: real time counts through the held frame.
        EXPECT_DOUBLE_EQ(m_Time->unscaledTime, 0.5);
        EXPECT_DOUBLE_EQ(m_Time->unscaledDeltaTime, 0.5);

        // Nominal frame, whatever real time passed.
        Frame(103.0);
        EXPECT_EQ(m_Time->frameCount, 2);
        // 2.5 real seconds passed since the held frame, yet game time moves by 0.02 at scale 1 and
        // 0.01 at scale 0.5.
        EXPECT_FLOAT_EQ(float(m_Time->activeTime.currentTime), 0.02f * scale);
        EXPECT_FLOAT_EQ(m_Time->activeTime.deltaTime, 0.02f * scale);
        EXPECT_FLOAT_EQ(m_Time->dynamicTime.smoothDeltaTime, 0.02f * scale);
        // Cleared at the end of the nominal frame, so the next delta is taken over whole.
        EXPECT_EQ(m_Time->dynamicTime.smoothingWeight, 0.0f);
        EXPECT_DOUBLE_EQ(m_Time->unscaledDeltaTime, 2.5);

        // Real time from the third frame on; the smoothing restarts at this frame's delta.
        Frame(103.05);
        // At scale 1 this is 0.02 + 0.05 = 0.07, at scale 0.5 it is 0.035. The 3 seconds before
        // the nominal frame do not show up.
        EXPECT_NEAR(m_Time->dynamicTime.currentTime, 0.02 * scale + 0.05 * scale, 1e-6);
        EXPECT_NEAR(m_Time->dynamicTime.deltaTime, 0.05f * scale, 1e-6);
        EXPECT_NEAR(m_Time->dynamicTime.inverseDeltaTime, 1.0f / (0.05f * scale), 1e-2);
        EXPECT_NEAR(m_Time->dynamicTime.smoothDeltaTime, 0.05f * scale, 1e-6);
        EXPECT_FLOAT_EQ(m_Time->dynamicTime.smoothingWeight, 0.2f);

        Frame(103.06);
        EXPECT_NEAR(m_Time->dynamicTime.deltaTime, 0.01f * scale, 1e-6);
        // Weight 0.36: k = 0.2 / 0.36.
        const float k = 0.2f / 0.36f;
        // At scale 1: 0.444 * 0.05 + 0.556 * 0.01, about 0.0278.
        EXPECT_NEAR(m_Time->dynamicTime.smoothDeltaTime, (1 - k) * 0.05f * scale + k * 0.01f * scale, 1e-6);
        EXPECT_EQ(m_Time->frameCount, 4);
    }
}

TEST_F(TimeManagerTest, LongFramesAreClampedAndTheFixedLoopIsBounded)
{
    // These two use up the held and the nominal frame, so the next one follows the real clock.
    Frame(100.0);
    Frame(100.02);
    const double before = m_Time->dynamicTime.currentTime;
    // The 2 seconds are cut to 1/3, which holds about 16.7 steps of 0.02; the count is 16 or 17
    // depending on the part carried over.
    const int steps = Frame(102.02);
    EXPECT_NEAR(m_Time->dynamicTime.currentTime - before, 1.0 / 3.0, 1e-6);
    EXPECT_LE(steps, 17);
    EXPECT_GE(steps, 16);
    // The fixed clock keeps the part of a step that is not yet due.
    EXPECT_LE(m_Time->fixedTime.currentTime, m_Time->dynamicTime.currentTime);
    // Less than one whole step may remain once the loop has ended.
    EXPECT_GT(m_Time->fixedTime.currentTime + m_Time->fixedTime.deltaTime, m_Time->dynamicTime.currentTime);
    EXPECT_NEAR(m_Time->fixedTime.currentTime - m_Time->fixedTime.lastTime, 0.02, 1e-6);

    // Scaled: the clamp applies before the scale.
    m_Time->timeScale = 2.0f;
    const double scaledBefore = m_Time->dynamicTime.currentTime;
    // 2/3 of a second is 33.3 steps, and with the carried part of a step the total cannot pass 34.
    EXPECT_LE(Frame(110.0), 34);
    EXPECT_NEAR(m_Time->dynamicTime.currentTime - scaledBefore, 2.0 / 3.0, 1e-6);

    // A frame shorter than the clock can resolve still moves time a little.
    const double tiny = m_Time->dynamicTime.currentTime;
    // The clock has not moved, so the minimum of 1e-5 applies, doubled by the scale.
    Frame(110.0);
    EXPECT_NEAR(m_Time->dynamicTime.currentTime - tiny, 2e-5, 1e-9);
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsGameTime)
{
    m_Time->timeScale = 0.0f;
    // The one step is the first fixed step, which does not need game time to advance.
    EXPECT_EQ(Frame(100.0), 1);
    int steps = 0;
    for (int i = 1; i <= 5; ++i)
    {
        steps += Frame(100.0 + 0.5 * i);
        EXPECT_EQ(m_Time->activeTime.deltaTime, 0.0f);
        // A delta of 0 has no inverse, so the fallback of 1 is expected.
        EXPECT_EQ(m_Time->activeTime.inverseDeltaTime, 1.0f);
        EXPECT_EQ(m_Time->activeTime.currentTime, 0.0);
    }
    // Game time stays at 0 while the next fixed step would end at 0.02, so none comes due.
    EXPECT_EQ(steps, 0);
    EXPECT_DOUBLE_EQ(m_Time->unscaledTime, 2.5);
}

TEST_F(TimeManagerTest, SetTimeScaleAcceptsOnlyZeroToHundred)
{
    TestConsoleCapture console;
    // Both limits are accepted. 0.5 comes last because it is the value the refusals below must
    // leave in place.
    for (float accepted : {0.0f, 100.0f, 0.5f})
    {
        m_Time->SetTimeScale(accepted);
        EXPECT_EQ(m_Time->timeScale, accepted);
    }
    EXPECT_TRUE(console.Empty());

    const float refused[] = {100.5f, -0.1f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (float scale : refused)
        m_Time->SetTimeScale(scale);
    EXPECT_EQ(m_Time->timeScale, 0.5f);
    // One error for each refused value, not-a-number and infinity included.
    EXPECT_EQ(console.CountContaining(kTimeScaleError), 4);
}

TEST_F(TimeManagerTest, ResetFrameTimingAndMarkFirstFrame)
{
    Frame(100.0);
    Frame(100.0);
    // Third frame, so real time counts: 0.5 seconds are clamped to 1/3 on top of the nominal 0.02.
    Frame(100.5);
    const double loaded = m_Time->dynamicTime.currentTime;
    EXPECT_NEAR(loaded, 0.02 + 1.0 / 3.0, 1e-6);

    m_Time->ResetFrameTiming();
    EXPECT_EQ(m_Time->levelLoadOffset, -loaded);
    // The held frame: 4.5 real seconds pass and game time stays exactly the same, hence the
    // equality check.
    Frame(105.0);
    EXPECT_EQ(m_Time->dynamicTime.currentTime, loaded);
    // The nominal frame ignores another 4 seconds; the one after it measures from 109 and sees
    // 0.01.
    Frame(109.0);
    EXPECT_NEAR(m_Time->dynamicTime.currentTime, loaded + 0.02, 1e-9);
    Frame(109.01);
    EXPECT_NEAR(m_Time->dynamicTime.deltaTime, 0.01f, 1e-6);

    // Resuming after a pause: one nominal frame, then real time again.
    m_Time->timeScale = 3.0f;
    // Unlike ResetFrameTiming this skips the hold, so the very next frame advances, by 3 * 0.02,
    // although about 41 seconds passed.
    m_Time->MarkFirstFrame();
    const double paused = m_Time->dynamicTime.currentTime;
    Frame(150.0);
    EXPECT_NEAR(m_Time->dynamicTime.currentTime - paused, 0.06, 1e-6);
    Frame(150.01);
    EXPECT_NEAR(m_Time->dynamicTime.deltaTime, 0.03f, 1e-6);
}

TEST_F(TimeManagerTest, CaptureFramerateIgnoresRealTime)
{
    m_Time->SetCaptureFramerate(25);
    m_Time->timeScale = 2.0f;
    // Each frame advances by 2 / 25 = 0.08 whatever the clock says. The first does so too, since
    // capture is chosen before the hold.
    for (int i = 1; i <= 3; ++i)
    {
        Frame(100.0 + 7.0 * i);
        EXPECT_NEAR(m_Time->dynamicTime.currentTime, 0.08 * i, 1e-6);
    }
    m_Time->ResetTime();
    EXPECT_EQ(m_Time->captureFramerate, 0);
}

TEST_F(TimeManagerTest, RealtimeCountsFromTheLastReset)
{
    g_Now = 130.25;
    EXPECT_DOUBLE_EQ(m_Time->GetRealtime(), 30.25);
    m_Time->ResetTime();
    // The origin moved to 130.25 with the reset, which leaves 0.75.
    g_Now = 131.0;
    EXPECT_DOUBLE_EQ(m_Time->GetRealtime(), 0.75);
}

TEST_F(TimeManagerTest, CheckConsistencyCorrectsStoredValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rows in order: a zero step rises to the minimum, a maximum below the step is raised to it, a
    // step of 20 drops to 10, not-a-number takes the lower limits and scale 1, and the last two
    // bring the scale back to 100 and 0.
    struct Case
    {
        float fixed, maximum, scale;
        float wantFixed, wantMaximum, wantScale;
    } cases[] = {
        {0.0f, 0.33f, 1.0f, 0.0001f, 0.33f, 1.0f},
        {0.02f, 0.01f, 1.0f, 0.02f, 0.02f, 1.0f},
        {20.0f, 30.0f, 1.0f, 10.0f, 30.0f, 1.0f},
        {nan, nan, nan, 0.0001f, 0.0001f, 1.0f},
        {0.02f, 0.1f, 1e30f, 0.02f, 0.1f, 100.0f},
        {0.02f, 0.1f, -4.0f, 0.02f, 0.1f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Written straight into the fields, as stored data would arrive, past the check in
        // SetTimeScale.
        m_Time->fixedTime.deltaTime = c.fixed;
        m_Time->maximumDeltaTime = c.maximum;
        m_Time->timeScale = c.scale;
        m_Time->CheckConsistency();
        EXPECT_EQ(m_Time->fixedTime.deltaTime, c.wantFixed) << c.fixed;
        EXPECT_EQ(m_Time->maximumDeltaTime, c.wantMaximum) << c.maximum;
        EXPECT_EQ(m_Time->timeScale, c.wantScale) << c.scale;
    }
    m_Time->fixedTime.deltaTime = 0.04f;
    // The inverse and the smoothed value of the fixed clock are derived here: 1 / 0.04 gives 25.
    // CheckConsistency alone leaves them unchanged.
    m_Time->Awake(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(m_Time->fixedTime.inverseDeltaTime, 25.0f);
    EXPECT_EQ(m_Time->fixedTime.smoothDeltaTime, 0.04f);

    // Waking after a load corrects the same values, since loading runs no consistency check.
    m_Time->fixedTime.deltaTime = 0.0f;
    m_Time->timeScale = 1e30f;
    m_Time->Awake(kDidLoadFromDisk);
    EXPECT_EQ(m_Time->fixedTime.deltaTime, 0.0001f);
    // 10000 is the inverse of the corrected step, so the clamp must have run before the division.
    EXPECT_FLOAT_EQ(m_Time->fixedTime.inverseDeltaTime, 10000.0f);
    EXPECT_EQ(m_Time->timeScale, 100.0f);
}

TEST_F(TimeManagerTest, StoredFormRoundTripsInBothByteOrders)
{
    m_Time->fixedTime.deltaTime = 0.0125f;
    m_Time->maximumDeltaTime = 0.2f;
    m_Time->timeScale = 1.5f;
    Bytes bytes = WriteToBytes(*m_Time);
    // Three 4-byte floats and nothing from the base class.
    ASSERT_EQ(bytes.size(), 12u);
    float stored[3];
    memcpy(stored, bytes.data(), 12);
    EXPECT_EQ(stored[0], 0.0125f);
    EXPECT_EQ(stored[1], 0.2f);
    EXPECT_EQ(stored[2], 1.5f);

    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Time, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "TimeManager");
    const char* names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    TypeTreeIterator child = root.Children();
    for (const char* name : names)
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), name);
        EXPECT_STREQ(child.Type(), "float");
        child = child.Next();
    }
    // No fourth child: the clocks, counters and flags are run-time state and are not stored.
    EXPECT_TRUE(child.IsNull());

    Bytes swapped = SwappedCopy(tree, bytes);
    for (bool swap : {false, true})
    {
        // A fresh manager starts at 0.02, 1/3 and 1, all different from the stored values, so a
        // field that was not read would be noticed.
        TimeManager* read = Object::Produce<TimeManager>();
        if (swap)
            ReadFromBytes<StreamReadSwapped>(swapped, *read);
        else
            ReadFromBytes<StreamRead>(bytes, *read);
        EXPECT_EQ(read->fixedTime.deltaTime, 0.0125f) << swap;
        EXPECT_EQ(read->maximumDeltaTime, 0.2f);
        EXPECT_EQ(read->timeScale, 1.5f);
        DeleteObject(read);
    }
}

TEST_F(TimeManagerTest, ConvertingReadKeepsMissingFieldsAndConvertsTypes)
{
    // Cleaning up a persistent manager empties the conversion table.
    RegisterBasicConversions();
    StoredTime stored;
    stored.fixedTimestep = 0.01f;
    stored.maximumTimestep = 0.25;
    stored.withTimeScale = false;
    TypeTree tree;
    GenerateTree(stored, tree);
    Bytes bytes = WriteToBytes(stored);
    // Neither the default nor the value in the record, so finding 2 afterwards proves that the
    // missing field was left alone.
    m_Time->timeScale = 2.0f;
    BlockedByteStream stream(bytes);
    ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    ConvertingReadObject(*m_Time, transfer);
    EXPECT_EQ(m_Time->fixedTime.deltaTime, 0.01f);
    // The stored double arrives as a float without rounding, so an exact comparison works.
    EXPECT_EQ(m_Time->maximumDeltaTime, 0.25f);
    EXPECT_EQ(m_Time->timeScale, 2.0f);
}
} // namespace
