// Managed runtime: System.DateTime over the real-time clock (or a clock the host installs) and the
// C library's time zone.
#include <time.h>

#include "Platform/Managed/ManagedCorlib.h"
#include "Platform/Managed/ManagedException.h"
#include "Platform/Managed/ManagedLocalClock.h"

namespace System
{
namespace
{
// Builds DateTime values from ticks, calendar fields or a clock, and converts them between UTC and
// local time. Values are packed by Make, which checks nothing, so its callers first validate the
// ticks (raising an exception) or clamp them. Conversions find the zone's offset in seconds
// through the C library and add or subtract it as ticks. A clock installed by the host replaces
// the system clock for both get_Now and get_UtcNow.
constexpr int64_t kTicksPerDay = DateTime::kTicksPerSecond * 86400;

DateTime Make(int64_t ticks, DateTimeKind kind)
{
    // Ticks must lie in 0 .. kMaxTicks, which fits in 62 bits; a negative count would overwrite
    // the kind.
    return DateTime{uint64_t(ticks) | (uint64_t(kind) << 62)};
}

// Days from 0001-01-01 to the date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t y = year - 1;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must already be 1 .. 12, as it indexes the table. For 1970-01-01, y is 1969:
    // 718685 + 492 - 19 + 4 = 719162 days, which times kTicksPerDay is kUnixEpochTicks.
    return y * 365 + y / 4 - y / 100 + y / 400 + kDaysBefore[month - 1] + (leap && month > 2 ? 1 : 0) + day - 1;
}

bool IsValidDay(int32_t year, int32_t month, int32_t day)
{
    static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table below.
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDaysIn[month - 1] + (leap && month == 2 ? 1 : 0);
}

// Seconds east of UTC in force at the Unix time.
int64_t UtcOffsetSecondsAt(time_t unixTime)
{
    tm local{};
    if (!localtime_r(&unixTime, &local))
        return 0;
    return local.tm_gmtoff;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division truncates toward zero, which rounds a negative quotient up. One tick before
    // 1970 must fall in second -1, not 0.
    const bool roundsUp = a % b != 0 && ((a < 0) != (b < 0));
    return a / b - (roundsUp ? 1 : 0);
}

// The offset of a local wall-clock reading: mktime decides which side of a change it falls on.
int64_t UtcOffsetSecondsOfLocal(int64_t localTicks)
{
    const int64_t localSeconds = FloorDiv(localTicks - DateTime::kUnixEpochTicks, DateTime::kTicksPerSecond);
    const time_t asUtc = time_t(localSeconds);
    tm fields{};
    if (!gmtime_r(&asUtc, &fields))
        return 0;
    // Negative makes mktime work out itself whether daylight saving applies.
    fields.tm_isdst = -1;
    const time_t utc = mktime(&fields);
    // mktime answers -1 on failure, but also for the second before 1970 UTC; both take the offset
    // at the reading taken as UTC.
    if (utc == time_t(-1))
        return UtcOffsetSecondsAt(asUtc);
    // The same fields read as UTC minus read as local: noon on 1970-01-01 two hours east gives
    // 43200 - 36000 = 7200.
    return int64_t(localSeconds) - int64_t(utc);
}

int64_t ClampTicks(int64_t ticks)
{
    // An offset can push a time near either end out of range: 00:30 on 0001-01-01, one hour east,
    // would be negative in UTC.
    return ticks < 0 ? 0 : (ticks > DateTime::kMaxTicks ? DateTime::kMaxTicks : ticks);
}
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind)
{
    if (ticks < 0 || ticks > kMaxTicks)
        ManagedRaiseFormat("System", "ArgumentOutOfRangeException", "%s", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    return Make(ticks, kind);
}

DateTime DateTime::FromCalendar(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                                int32_t millisecond, DateTimeKind kind)
{
    if (year < 1 || year > 9999 || !IsValidDay(year, month, day) || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        ManagedRaiseFormat("System", "ArgumentOutOfRangeException", "%s", "Year, Month, and Day parameters describe an un-representable DateTime.");
    const int64_t seconds = int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    return Make(DaysFromCivil(year, month, day) * kTicksPerDay + seconds * kTicksPerSecond +
                    int64_t(millisecond) * kTicksPerMillisecond,
                kind);
}

static ManagedLocalClock g_LocalClock = nullptr;
static void* g_LocalClockData = nullptr;

DateTime DateTime::get_UtcNow()
{
    // The two getters call each other, but never in a circle: with a host clock UTC derives from
    // local time, without one local time derives from UTC.
    if (g_LocalClock)
        return get_Now().ToUniversalTime();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Make(kUnixEpochTicks + int64_t(now.tv_sec) * kTicksPerSecond + int64_t(now.tv_nsec) / 100,
                DateTimeKind::Utc);
}

DateTime DateTime::get_Now()
{
    if (g_LocalClock)
        return Make(ClampTicks(g_LocalClock(g_LocalClockData)), DateTimeKind::Local);
    return get_UtcNow().ToLocalTime();
}

DateTime DateTime::ToUniversalTime() const
{
    if (get_Kind() == DateTimeKind::Utc)
        return *this;
    const int64_t ticks = get_Ticks();
    return Make(ClampTicks(ticks - UtcOffsetSecondsOfLocal(ticks) * kTicksPerSecond), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const
{
    // Only Local returns early, so Unspecified is read as UTC here, the reverse of
    // ToUniversalTime.
    if (get_Kind() == DateTimeKind::Local)
        return *this;
    const int64_t ticks = get_Ticks();
    const time_t unixTime = time_t(FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond));
    return Make(ClampTicks(ticks + UtcOffsetSecondsAt(unixTime) * kTicksPerSecond), DateTimeKind::Local);
}

DateTime DateTime::AddTicks(int64_t ticks) const
{
    const int64_t current = get_Ticks();
    // For positive ticks the limit is lowered rather than the sum formed, so the test itself
    // cannot overflow. With current at kMaxTicks - 5, adding 6 raises and adding 5 passes.
    if ((ticks > 0 && current > kMaxTicks - ticks) || (ticks < 0 && current < -ticks))
        ManagedRaiseFormat("System", "ArgumentOutOfRangeException", "%s", "The added or subtracted value results in an un-representable DateTime.");
    return Make(current + ticks, get_Kind());
}
}

void ManagedSetLocalClock(ManagedLocalClock clock, void* data)
{
    // A null clock brings the system clock back and drops the data pointer with it.
    System::g_LocalClock = clock;
    System::g_LocalClockData = clock ? data : nullptr;
}
