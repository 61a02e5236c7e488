// The player's switches as a command-line program: the list "-help" prints, one or two dashes,
// unknown switches warned about, and the numbers of the run parsed strictly.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

struct PlayerSwitch
{
    const char* name;  // without the dash
    const char* value; // the value's placeholder, null for a switch without one
    const char* help;
};

// Every switch the player's start-up reads, in the order "-help" lists them; ends at a null name.
const PlayerSwitch* GetPlayerSwitches();

// Re-points every "--name" argument at its "-name" so the switch queries see one form.
void AcceptDoubleDashSwitches(int argc, char** argv);

// A count of 1 or more: the whole text in decimal digits, within int.
bool ParsePositiveCount(std::string_view text, int& value);

// The value of "-logStackTrace": which log types (indexed by LogType) carry a script stack trace.
// False for a word that names no type, leaving the flags as they were.
bool ParseStackTraceLogTypes(std::string_view text, bool (&carries)[5]);

// The run's numbers, read once from the command line.
struct PlayerRunOptions
{
    int frames = 0;           // 0: no limit
    int writeFramesEvery = 0; // 0: only the last frame is written
};
const PlayerRunOptions& GetPlayerRunOptions();

// Reads the command line before the player starts: prints the help or the version, warns once
// about each unknown switch and checks the numbers. Returns -1 when the run goes on, otherwise
// the exit code (0 after the help or the version, 2 for a bad value).
int ReadPlayerCommandLine(int argc, char** argv, std::FILE* out, std::FILE* errors);

// The exit code of a run that failed after it started (a frame that could not be written, a
// stop by a signal); 0 while nothing failed. The first failure is kept.
void SetPlayerRunFailed(int exitCode);
int GetPlayerRunExitCode();
void ResetPlayerRunExitCodeForTests();
