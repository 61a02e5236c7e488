// The local date and time of headless runs: DateTime.Now follows the fixed-step shell clock from the
// start "-startDateTime" names, the same on every run; a back end with the real clock keeps the
// real date.
#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <vector>

#include "Classes/ControllerTestSupport.h"
#include "Classes/HeadlessDateTime.h"
#include "Platform/Managed/ManagedCorlib.h"
#include "Runtime/Foundation/Math/Random.h"

namespace
{
using System::DateTime;

int64_t Ticks(const char* text)
{
    int64_t ticks = -1;
    EXPECT_TRUE(ParseHeadlessStartDateTime(text, ticks)) << text;
    return ticks;
}

class RealClockBackend : public ShellBackend
{
public:
    const char* GetName() const override { return "window"; }
    ShellClock& GetClock() override { return m_Clock; }
    bool OpenWindow(ShellWindow&, const char*) override { return true; }
    void CloseWindow() override {}
    bool HasNativeWindow() const override { return true; }

private:
    RealClock m_Clock;
};

// Tests below take the clock away from the shared player; this puts it back.
class HeadlessDateTimeTest : public testing::Test
{
protected:
    void TearDown() override { UseHeadlessDateTime(*Harness().backend, GetHeadlessStartDateTimeTicks()); }
};

TEST(HeadlessDateTimeParse, AcceptsOnlyRealLocalDatesInTheOneForm)
{
    EXPECT_EQ(DateTime::FromCalendar(2025, 6, 2, 9, 0, 0, 0, System::DateTimeKind::Local).get_Ticks(),
              Ticks(kDefaultHeadlessStartDateTime));
    EXPECT_EQ(DateTime::FromCalendar(2024, 2, 29, 23, 59, 59, 0, System::DateTimeKind::Local).get_Ticks(),
              Ticks("2024-02-29T23:59:59"));
    for (const char* bad : {"", "2025-06-02", "2025-06-02 09:00:00", "2025-06-02T09:00", "2025-06-02T09:00:00Z",
                            "2025-13-01T00:00:00", "2025-00-10T00:00:00", "2023-02-29T00:00:00", "2025-04-31T00:00:00",
                            "2025-06-02T24:00:00", "2025-06-02T09:60:00", "2025-06-02T09:00:60", "0000-01-01T00:00:00",
                            "2025-6-02T09:00:000", "+025-06-02T09:00:00", "2025-06-02T09:0a:00"})
    {
        int64_t ticks = 7;
        EXPECT_FALSE(ParseHeadlessStartDateTime(bad, ticks)) << bad;
        EXPECT_EQ(7, ticks) << bad;
    }
}

// Two runs stepping their clocks through the same frames read the same dates, the start plus the
// clock's seconds, in local time; UtcNow is the same moment. Their unseeded random draws repeat.
TEST_F(HeadlessDateTimeTest, TwoHeadlessRunsReadTheSameDateSequence)
{
    const int64_t start = Ticks("2030-12-31T23:59:58");
    std::vector<int64_t> runs[2];
    std::vector<uint32_t> draws[2];
    for (int r = 0; r < 2; ++r)
    {
        std::vector<int64_t>& run = runs[r];
        std::unique_ptr<ShellBackend> backend = CreateHeadlessBackend();
        ASSERT_TRUE(UseHeadlessDateTime(*backend, start));
        for (int i = 0; i < 4; ++i)
            draws[r].push_back(GetGlobalRandom().Get());
        for (int frame = 0; frame < 90; ++frame)
        {
            backend->GetClock().WaitUntil(frame / 30.0);
            const DateTime now = DateTime::get_Now();
            EXPECT_EQ(System::DateTimeKind::Local, now.get_Kind());
            EXPECT_EQ(now.ToUniversalTime().get_Ticks(), DateTime::get_UtcNow().get_Ticks());
            run.push_back(now.get_Ticks());
        }
        StopHeadlessDateTime();
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_EQ(start, runs[0][0]);
    EXPECT_EQ(start + DateTime::kTicksPerSecond / 30, runs[0][1]);
    // Three seconds on: past midnight into the next year.
    EXPECT_EQ(Ticks("2031-01-01T00:00:00") + std::llround(29.0 / 30.0 * DateTime::kTicksPerSecond), runs[0][89]);
}

TEST_F(HeadlessDateTimeTest, ABackEndWithTheRealClockKeepsTheRealDate)
{
    RealClockBackend window;
    EXPECT_FALSE(UseHeadlessDateTime(window, Ticks(kDefaultHeadlessStartDateTime)));
    StopHeadlessDateTime();
    const time_t seconds = time(nullptr);
    tm local{};
    localtime_r(&seconds, &local);
    const int64_t expected = DateTime::kUnixEpochTicks + (int64_t(seconds) + local.tm_gmtoff) * DateTime::kTicksPerSecond;
    EXPECT_NEAR(double(expected), double(DateTime::get_Now().get_Ticks()), 5.0 * DateTime::kTicksPerSecond);
}

// The running player of these tests is headless: its dates are the default start plus its clock,
// frame after frame.
TEST(HeadlessDateTimePlayer, TheHeadlessPlayerReadsTheStartPlusItsClock)
{
    ShellRunLoop& loop = Harness().application->GetRunLoop();
    ShellClock& clock = Harness().backend->GetClock();
    const int64_t start = Ticks(kDefaultHeadlessStartDateTime);
    for (int frame = 0; frame < 3; ++frame)
    {
        // One display-link tick and the turn that runs its frame.
        clock.WaitUntil(clock.Now() + 2.0 / 60.0);
        loop.RunTurn();
        loop.RunTurn();
        EXPECT_EQ(start + int64_t(std::llround(clock.Now() * DateTime::kTicksPerSecond)), DateTime::get_Now().get_Ticks());
    }
    EXPECT_GT(clock.Now(), 0.0);
}
} // namespace
