// The game's local clock and calendar dates of its readings. Tests set the reading.
#pragma once

#include <cstdint>

#include "Platform/Managed/ManagedCorlib.h"

namespace Golf::GameClock
{
struct CivilDate
{
    int32_t year, month, day;
};

// The current local time, or the time a test set.
System::DateTime Now();
void SetNowForTests(const System::DateTime* now);
// A local time from calendar fields; nothing when they form no date.
bool MakeLocal(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, System::DateTime& out);
CivilDate DateOf(System::DateTime time);
// yyyymmdd, for storing a whole date in one integer preference.
inline int32_t DateNumber(CivilDate date) { return date.year * 10000 + date.month * 100 + date.day; }
} // namespace Golf::GameClock
