// The local date and time of headless runs: the class library's DateTime.Now (and so every game
// clock above it) reads the fixed-step shell clock from a start that "-startDateTime" names, so a
// recorded run sees the same dates, seeds and timers on every machine and every run.
#pragma once

#include <cstdint>
#include <string_view>

class ShellBackend;

// The start when the switch is not given (local time).
inline constexpr const char* kDefaultHeadlessStartDateTime = "2025-06-02T09:00:00";

// "YYYY-MM-DDTHH:MM:SS" (local time, a real calendar date) into ticks since 0001-01-01.
bool ParseHeadlessStartDateTime(std::string_view text, int64_t& ticks);
// The start the command line names, or the default.
int64_t GetHeadlessStartDateTimeTicks();

// When the back end's clock is the fixed-step headless one, DateTime.Now becomes the start plus
// that clock's seconds; a windowed run keeps the real clock. Answers whether it was installed.
bool UseHeadlessDateTime(ShellBackend& backend, int64_t startTicks);
// Back to the real clock (at shutdown).
void StopHeadlessDateTime();
