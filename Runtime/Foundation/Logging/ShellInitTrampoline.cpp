// Logging: system-log console hook of the shell.
#include "Runtime/Foundation/Logging/ShellInitTrampoline.h"

#include <syslog.h>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Sends console text to the system log with a priority matching its level, through a hook that is
// installed only when the stream has no file position.
int SyslogPriority(int level)
{
    switch (level)
    {
        case kConsoleError: return LOG_ERR;
        case kConsoleAssert: return LOG_CRIT;
        case kConsoleWarning: return LOG_WARNING;
        default: return LOG_NOTICE;
    }
}
}

int SystemLogConsoleHook(int level, const char* format, va_list args)
{
    va_list copy;
    // vsyslog uses up the list it is given, so it gets a copy and the caller can still format from
    // args.
    va_copy(copy, args);
    vsyslog(SyslogPriority(level), format, copy);
    va_end(copy);
    return 1;
}

bool InstallSystemLogHookIfUnpositioned(FILE* stream)
{
    if (ftell(stream) != -1)
        return false;
    SetConsolePrintHook(&SystemLogConsoleHook);
    return true;
}

void ShellInitTrampoline() { InstallSystemLogHookIfUnpositioned(stdout); }
