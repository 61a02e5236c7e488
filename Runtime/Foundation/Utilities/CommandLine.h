// Command line: the process arguments, the switches read at start-up ("-name", matched without
// regard to ASCII case) and the values that follow a switch.
#pragma once

#include <string>
#include <vector>

// Keeps argc and argv (the process arguments, which outlive every query) and reads the
// "batchmode", "automated" and "runUnitTests" switches.
void SetupCommandLine(int argc, const char* const* argv);

int GetCommandLineArgc();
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
