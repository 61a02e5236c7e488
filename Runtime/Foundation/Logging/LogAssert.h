// Logging: the one logging call of the engine, its console output and the hooks.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Mode flags of LogMessage used by engine call sites.
enum LogMessageMode : uint32_t
{
    kLogModeError = 0x1,
    kLogModeLog = 0x4,
    kLogModeWarning = 0x200,
    kLogModeFatal = 0x8011,
    kLogModeScriptCache = 0x804,
    kLogModeNoScriptLocation = 0x4000,
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
};

enum ConsoleLevel
{
    kConsoleError = 0,
    kConsoleAssert = 1,
    kConsoleWarning = 2,
    kConsoleLog = 3,
    kConsolePlain = 5,
};

typedef int (*ConsolePrintHook)(int level, const char* format, va_list args);

// Hook arguments: message, text A, text B (appended to the console line), error
// number, file (may be rewritten), line (may be rewritten), mode, instance id.
typedef void (*LogPreprocessHook)(const char* message, std::string& textA, std::string& textB,
                                  int errorNumber, std::string& file, int& line, uint32_t mode,
                                  int32_t instanceID);

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID, int32_t identifier, int64_t reserved);
void FormatAndDispatchLogMessage(const char* message, const char* textA, const char* textB, int32_t errorNumber,
                                 const char* file, int32_t line, uint32_t mode, int32_t instanceID,
                                 int32_t identifier, int64_t reserved);
// Log type and console level that the mode flags select (first matching bit group wins).
LogType LogTypeForMode(uint32_t mode);
ConsoleLevel ConsoleLevelForMode(uint32_t mode);

void SetLogPreprocessHook(LogPreprocessHook hook);

// Which messages of a log type carry a script stack trace: none, or the script's own frames.
// Every type carries one until a caller (the player's start-up) says otherwise.
enum StackTraceLogType
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
};
void SetStackTraceLogType(LogType type, StackTraceLogType value);
StackTraceLogType GetStackTraceLogType(LogType type);
// Puts every log type back to carrying its trace.
void ResetStackTraceLogTypes();

// Receives every dispatched message after the console has it: the message, its stack trace and
// its log type. A message logged while the callback runs is printed but not handed to it again.
typedef void (*LogMessageCallback)(const char* message, const char* stackTrace, LogType type);
void SetLogMessageCallback(LogMessageCallback callback);
// A console hook that returns 0 takes the text; any other result lets it through to stdout too.
void SetConsolePrintHook(ConsolePrintHook hook);
ConsolePrintHook GetConsolePrintHook();

void PrintConsoleV(int level, const char* format, va_list args);
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleAssert(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs only the first time a (instance id, mode, text) key is seen; until the static set-ups have
// created the set, every call logs.
void LogMessageOnce(const char* text, uint32_t mode, int32_t instanceID);
void ClearLogMessageOnceSet();
bool HasLogMessageOnceSet();

// Prints multi-line text one console line at a time, cutting lines longer than the maximum
// (-1 means 1023 characters).
void PrintLongText(const char* text, int maximumLineLength = -1);

// Call sites may pass a C string or any string with c_str().
inline const char* LogText(const char* text) { return text; }
inline const char* LogText(char* text) { return text; }
inline const char* LogText(std::nullptr_t) { return ""; }
template<typename String>
inline const char* LogText(const String& text) { return text.c_str(); }

// Call-site helpers. File names are left empty in this build, as the engine does.
#define VELTO_LOG_CALL(text, mode, instanceID) LogMessage(LogText(text), 0, "", __LINE__, (mode), (instanceID), 0, 0)
#define ErrorString(text) VELTO_LOG_CALL(text, kLogModeError, 0)
#define ErrorStringObject(text, instanceID) VELTO_LOG_CALL(text, kLogModeError, instanceID)
#define WarningString(text) VELTO_LOG_CALL(text, kLogModeWarning, 0)
#define WarningStringObject(text, instanceID) VELTO_LOG_CALL(text, kLogModeWarning, instanceID)
#define LogString(text) VELTO_LOG_CALL(text, kLogModeLog, 0)
#define FatalErrorString(text) VELTO_LOG_CALL(text, kLogModeFatal, 0)
