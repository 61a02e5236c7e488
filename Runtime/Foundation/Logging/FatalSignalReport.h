// The player's last words on a fatal signal: which signal, on which thread, and the stack, on
// stderr, before the process dies of it as it would have (same exit status, a core where enabled).
#pragma once

// Installs the report for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, on a stack of its own so
// that an overflowed stack of the main thread is reported too.
void InstallFatalSignalReport();
