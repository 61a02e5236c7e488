// Command line: the process arguments, the switches read at start-up ("-name", matched without
// regard to ASCII case) and the values that follow a switch.
#pragma once

#include <string>
#include <vector>

// Keeps a copy of the arguments (one block under the utility label, so the caller's array may
// go at once; a later call replaces it) and reads the "batchmode", "automated" and
// "runUnitTests" switches.
void SetupCommandLine(int argc, const char* const* argv);
// Frees the copy at engine clean-up; afterwards no switch is given.
void CleanupCommandLine();

int GetCommandLineArgc();
// The stored copy, ending with a null entry; valid until the next SetupCommandLine.
const char* const* GetCommandLineArgv();

// True when some argument is "-" followed by name.
bool HasCommandLineArgument(const char* name);
// The arguments after the first "-name", up to the next argument that begins with '-'.
std::vector<std::string> GetCommandLineValues(const char* name);
// The first of those values, or the empty string.
std::string GetFirstCommandLineValue(const char* name);

bool IsBatchMode();
bool IsAutomatedRun();
bool ShouldRunUnitTests();
// Neither batch mode nor automated: a person is expected to watch the run.
bool IsInteractiveRun();
