/*
 * Gives the game's local time, or a reading set by a test, and converts between calendar fields
 * and ticks. MakeLocal checks the fields before it builds a time, and DateOf goes back from a time
 * to its date. Both count days in years that start in March.
 */
#include "Game/Screens/GameClock.h"
#include "Game/GameUnit.h"

#include <optional>

namespace
{
std::optional<System::DateTime> s_Now;
constexpr int64_t kTicksPerDay = 864000000000LL;
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kEpochDays = 719162;

// Days since 1970-01-01. January and February count as months of the year before, which puts the
// leap day last: 1970-01-01 becomes year 1969 and gives 719468 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
} // namespace

namespace Golf::GameClock
{
System::DateTime Now() { return s_Now ? *s_Now : System::DateTime::get_Now(); }

void SetNowForTests(const System::DateTime* now)
{
    if (now)
        s_Now = *now;
    else
        s_Now.reset();
}

bool MakeLocal(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, System::DateTime& out)
{
    static const int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table allows 29 days, so the leap rule decides here: 1900 fails, 2000 passes.
    if (month == 2 && day == 29 && !leap)
        return false;
    const int64_t days = DaysFromCivil(year, month, day) + kEpochDays;
    const int64_t ticks = days * kTicksPerDay + ((int64_t)hour * 3600 + minute * 60 + second) * System::DateTime::kTicksPerSecond;
    // The top two bits hold the kind, the lower 62 the ticks.
    out = System::DateTime{uint64_t(ticks) | (uint64_t(System::DateTimeKind::Local) << 62)};
    return true;
}

CivilDate DateOf(System::DateTime time)
{
    const int64_t z = time.get_Ticks() / kTicksPerDay - kEpochDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // Months 10 and 11 counted from March are January and February.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{int32_t(yoe + era * 400 + (m <= 2)), int32_t(m), int32_t(d)};
}
} // namespace Golf::GameClock

VELTO_GAME_UNIT(GameClock)
