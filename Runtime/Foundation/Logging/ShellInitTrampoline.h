// Logging: the shell's console set-up, which mirrors console text into the system log when
// standard output goes nowhere a user can read back (a terminal or pipe rather than a file).
#pragma once

#include <cstdarg>
#include <cstdio>

// Installs the system-log console hook when stdout cannot report a position.
void ShellInitTrampoline();

// The same test on any stream; answers whether the hook was installed.
bool InstallSystemLogHookIfUnpositioned(FILE* stream);

// Writes the text to the system log and answers 1, so the stdout write still happens.
int SystemLogConsoleHook(int level, const char* format, va_list args);
