// Logging: provisional console writer; the full dispatch replaces this file.
#include "Runtime/Foundation/Logging/LogAssert.h"

#include <cstdio>

namespace
{
ConsolePrintHook g_ConsoleHook = nullptr;
LogPreprocessHook g_PreprocessHook = nullptr;
}

LogType LogTypeForMode(uint32_t mode)
{
    if (mode & 0x20000) return kLogTypeException;
    if (mode & 0x102951) return kLogTypeError;
    if (mode & 0x200002) return kLogTypeAssert;
    if (mode & 0x1280) return kLogTypeWarning;
    return kLogTypeLog;
}

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID, int32_t identifier, int64_t reserved)
{
    FormatAndDispatchLogMessage(message, "", "", errorNumber, file, line, mode, instanceID, identifier, reserved);
}

void FormatAndDispatchLogMessage(const char* message, const char*, const char* textB, int32_t errorNumber,
                                 const char* file, int32_t line, uint32_t, int32_t, int32_t, int64_t)
{
    if (errorNumber != 0)
        PrintConsole("%s\n%s \n(Error: %i Filename: %s Line: %i)\n\n", message, textB, errorNumber, file, line);
    else
        PrintConsole("%s\n%s \n(Filename: %s Line: %i)\n\n", message, textB, file, line);
}

void SetLogPreprocessHook(LogPreprocessHook hook) { g_PreprocessHook = hook; }
void SetConsolePrintHook(ConsolePrintHook hook) { g_ConsoleHook = hook; }

void PrintConsoleV(int level, const char* format, va_list args)
{
    if (g_ConsoleHook)
    {
        va_list copy;
        va_copy(copy, args);
        int taken = g_ConsoleHook(level, format, copy);
        va_end(copy);
        if (taken == 0)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

#define VELTO_PRINT_AT(name, level)            \
    void name(const char* format, ...)         \
    {                                          \
        va_list args;                          \
        va_start(args, format);                \
        PrintConsoleV(level, format, args);    \
        va_end(args);                          \
    }
VELTO_PRINT_AT(PrintConsole, kConsolePlain)
VELTO_PRINT_AT(PrintConsoleError, kConsoleError)
VELTO_PRINT_AT(PrintConsoleAssert, kConsoleAssert)
VELTO_PRINT_AT(PrintConsoleWarning, kConsoleWarning)
VELTO_PRINT_AT(PrintConsoleLog, kConsoleLog)

void LogMessageOnce(const char* text, uint32_t mode, int32_t instanceID) { LogMessage(text, 0, "", 0, mode, instanceID, 0, 0); }
void ClearLogMessageOnceSet() {}
void PrintLongText(const char* text, int) { PrintConsole("%s\n", text); }
