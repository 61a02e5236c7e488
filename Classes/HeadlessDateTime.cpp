/*
 * Turns a start date given as text into ticks and makes managed local time run on from it with a
 * fixed-step clock. UseHeadlessDateTime keeps the start and a pointer to the back end's clock in
 * one static record, and a registered reader adds the clock's seconds to the start on every query.
 * The clock stays the back end's, so StopHeadlessDateTime must run before that back end is
 * destroyed.
 */
#include "Classes/HeadlessDateTime.h"

#include <charconv>
#include <cmath>

#include "Platform/Managed/ManagedCorlib.h"
#include "Platform/Managed/ManagedLocalClock.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"

namespace
{
struct HeadlessDateTime
{
    ShellClock* clock = nullptr;
    int64_t startTicks = 0;
};
HeadlessDateTime g_Headless;

int64_t ReadHeadlessClock(void* data)
{
    const HeadlessDateTime& headless = *static_cast<const HeadlessDateTime*>(data);
    // Rounded, not truncated: 29/30 of a second gives 9666667 ticks, not 9666666.
    return headless.startTicks + int64_t(std::llround(headless.clock->Now() * double(System::DateTime::kTicksPerSecond)));
}

bool ReadField(std::string_view text, size_t at, size_t digits, int& value)
{
    if (at + digits > text.size())
        return false;
    // Checked digit by digit because from_chars accepts a minus sign and stops quietly at a
    // letter, reading "0a" as 0.
    for (size_t i = at; i < at + digits; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    std::from_chars(text.data() + at, text.data() + at + digits, value);
    return true;
}
} // namespace

bool ParseHeadlessStartDateTime(std::string_view text, int64_t& ticks)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        !ReadField(text, 0, 4, year) || !ReadField(text, 5, 2, month) || !ReadField(text, 8, 2, day) ||
        !ReadField(text, 11, 2, hour) || !ReadField(text, 14, 2, minute) || !ReadField(text, 17, 2, second))
        return false;
    static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested before it indexes the table. February 2024 allows 28 + 1 days; 2100 is
    // no leap year.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDaysIn[month - 1] + (leap && month == 2) || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    ticks = System::DateTime::FromCalendar(year, month, day, hour, minute, second, 0, System::DateTimeKind::Local).get_Ticks();
    return true;
}

int64_t GetHeadlessStartDateTimeTicks()
{
    int64_t ticks = 0;
    // A malformed switch value falls back to the default start, just like a missing one.
    if (!HasCommandLineArgument("startDateTime") || !ParseHeadlessStartDateTime(GetFirstCommandLineValue("startDateTime"), ticks))
        ParseHeadlessStartDateTime(kDefaultHeadlessStartDateTime, ticks);
    return ticks;
}

bool UseHeadlessDateTime(ShellBackend& backend, int64_t startTicks)
{
    ShellClock* clock = &backend.GetClock();
    if (!clock->IsFixedStep())
        return false;
    g_Headless.clock = clock;
    g_Headless.startTicks = startTicks;
    ManagedSetLocalClock(&ReadHeadlessClock, &g_Headless);
    // The global generator starts from the start too, as a device's starts from its clock: draws
    // made before a script seeds it (the weather, the title's gifts) repeat on every run.
    GetGlobalRandom().Seed(uint32_t(uint64_t(startTicks)));
    return true;
}

void StopHeadlessDateTime()
{
    // The reader goes first: it dereferences the clock pointer that the next line clears.
    ManagedSetLocalClock(nullptr, nullptr);
    g_Headless = HeadlessDateTime();
}
