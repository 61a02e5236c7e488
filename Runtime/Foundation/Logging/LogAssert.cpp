// Logging: the one logging call, its dispatch to the console, the console writer and its hook,
// the once-only message set and the long-text printer.
#include "Runtime/Foundation/Logging/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
// Carries a message from a log call to the console and then to a registered callback. LogMessage
// lets the preprocess hook rewrite the file and line and add two texts, after which
// FormatAndDispatchLogMessage prints the result through PrintConsoleV and hands the message to the
// callback with its log type. Two per-thread flags keep a message logged from inside the printing
// or the callback from looping. LogMessageOnce checks a set of seen keys before it joins the same
// path, while PrintLongText and the PrintConsole functions write to the console directly.
ConsolePrintHook g_ConsoleHook = nullptr;
LogPreprocessHook g_PreprocessHook = nullptr;
LogMessageCallback g_MessageCallback = nullptr;
// Relies on kLogTypeException being the highest log type. A new type also needs its own
// initializer in the table, because an element left out becomes 0, which is kStackTraceLogNone.
constexpr int kLogTypeCount = kLogTypeException + 1;
// Read by the hook on the main thread; set at start-up before anything logs from elsewhere.
StackTraceLogType g_StackTraceLogTypes[kLogTypeCount] = {kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
                                                         kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
                                                         kStackTraceLogScriptOnly};

// 1 while this thread is inside the log dispatch; a log issued then is dropped.
thread_local int t_InsideLogDispatch = 0;
// 1 while this thread runs the message callback, which is never entered twice.
thread_local int t_InsideLogCallback = 0;

typedef std::basic_string<char, std::char_traits<char>, STLAllocator<char, MemoryLabel::Utility>> OnceText;

struct LogOnceKey
{
    int32_t instanceID;
    int32_t mode;
    OnceText text;

    // Strict ordering for std::set, which treats two keys as duplicates when neither is less. The
    // integers go first, so texts are compared only when both match.
    bool operator<(const LogOnceKey& other) const
    {
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        if (mode != other.mode)
            return mode < other.mode;
        return text < other.text;
    }
};

typedef std::set<LogOnceKey, std::less<LogOnceKey>, STLAllocator<LogOnceKey, MemoryLabel::Utility, 16>> LogOnceSet;

StaticSetupObject<LogOnceSet> g_LogOnceSet;
StaticSetupObjectRegistration<LogOnceSet> g_LogOnceSetRegistration(g_LogOnceSet, MemoryLabel::Utility, 16,
                                                                    "LogMessages", "", kStaticSetupCreateAtSetup, 0);

// Console text of one message: the message, a newline, then text B. Short texts stay on the stack.
class ConsoleText
{
public:
    ConsoleText(const char* message, const char* textB)
    {
        size_t messageLength = strlen(message);
        size_t bLength = strlen(textB);
        size_t total = messageLength + 1 + bLength;
        m_Text = m_Inline;
        // The total leaves out the terminator, so 1023 characters still fit the 1024 bytes inline
        // and 1024 go to the heap.
        if (total >= sizeof(m_Inline))
        {
            m_Heap = static_cast<char*>(AllocateWithLabel(total + 1, 16, MemoryLabel::Utility,
                                                          kAllocateOptionReturnNullIfOutOfMemory));
            if (!m_Heap)
            {
                // Out of memory: keep as much of the message as fits.
                messageLength = messageLength < sizeof(m_Inline) - 2 ? messageLength : sizeof(m_Inline) - 2;
                // Text B is dropped whole; the cap of 1022 on the message leaves room for the
                // newline and the terminator.
                bLength = 0;
            }
            else
                m_Text = m_Heap;
        }
        memcpy(m_Text, message, messageLength);
        m_Text[messageLength] = '\n';
        memcpy(m_Text + messageLength + 1, textB, bLength);
        m_Text[messageLength + 1 + bLength] = '\0';
    }
    ~ConsoleText()
    {
        if (m_Heap)
            FreeWithLabel(m_Heap, MemoryLabel::Utility);
    }
    // m_Text may point into the object's own m_Inline and m_Heap is freed by the destructor, so a
    // memberwise copy would dangle or free twice.
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

    const char* c_str() const { return m_Text; }

private:
    char m_Inline[1024];
    char* m_Heap = nullptr;
    char* m_Text;
};

// Declared apart from the definition because the trailing attribute is accepted on a declaration
// only. It makes the compiler check the arguments against the format.
void PrintAtLevel(ConsoleLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintAtLevel(ConsoleLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(level, format, args);
    va_end(args);
}

inline const char* OrEmpty(const char* text) { return text ? text : ""; }

// The file and the two texts the preprocess hook may write.
struct HookTexts
{
    std::string file;
    std::string textA;
    std::string textB;
    bool inUse = false;
};

// Set when the thread's texts are destroyed: a message logged later in the thread's exit (from
// another object's destructor) takes its own.
thread_local bool t_HookTextsGone = false;
// The destructor sits in this derived type so that only the end of the thread's own texts sets the
// flag, not the end of a plain HookTexts on LogMessage's stack.
struct ThreadHookTexts : HookTexts
{
    ~ThreadHookTexts() { t_HookTextsGone = true; }
};
thread_local ThreadHookTexts t_HookTexts;

struct HookTextsUse
{
    explicit HookTextsUse(HookTexts& texts) : texts(texts) { texts.inUse = true; }
    ~HookTextsUse() { texts.inUse = false; }
    HookTexts& texts;
};
}

// The console line of one message.
static void PrintLogMessage(const char* message, const char* textB, int32_t errorNumber, const char* file,
                            int32_t line, uint32_t mode);

// The order of the tests matters when several bits are set: kLogModeFatal (0x8011) meets the error
// mask through 0x11. Bits that no mask holds, such as kLogModeLog (0x4), end as a plain log.
LogType LogTypeForMode(uint32_t mode)
{
    if (mode & 0x20000) return kLogTypeException;
    if (mode & 0x102951) return kLogTypeError;
    if (mode & 0x200002) return kLogTypeAssert;
    if (mode & 0x1280) return kLogTypeWarning;
    return kLogTypeLog;
}

// Tests the log bits first and falls back to error, so it can differ from LogTypeForMode:
// kLogModeScriptCache (0x804) prints at log level through 0x4, yet its log type is error through
// 0x800.
ConsoleLevel ConsoleLevelForMode(uint32_t mode)
{
    if (mode & 0x404) return kConsoleLog;
    if (mode & 0x280) return kConsoleWarning;
    if (mode & 0x200002) return kConsoleAssert;
    return kConsoleError;
}

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID, int32_t identifier, int64_t reserved)
{
    message = OrEmpty(message);
    file = OrEmpty(file);
    LogPreprocessHook hook = g_PreprocessHook;
    if (!hook)
    {
        FormatAndDispatchLogMessage(message, "", "", errorNumber, file, line, mode, instanceID, identifier, reserved);
        return;
    }
    // The outermost message on a thread fills the thread's texts, whose buffers stay for the next
    // one; a message logged while one is on its way (from the hook or a callback) has its own.
    HookTexts own;
    // The flag is tested first, so destroyed thread texts are not touched. When the thread's texts
    // are taken, reusing them would overwrite strings whose c_str() pointers the outer message is
    // still passing down.
    HookTexts& texts = t_HookTextsGone || t_HookTexts.inUse ? own : t_HookTexts;
    HookTextsUse use(texts);
    texts.file.assign(file);
    texts.textA.clear();
    texts.textB.clear();
    // The hook gets the file and line by reference, so the dispatch below must use texts.file and
    // line as they stand after this call.
    hook(message, texts.textA, texts.textB, errorNumber, texts.file, line, mode, instanceID);
    FormatAndDispatchLogMessage(message, texts.textA.c_str(), texts.textB.c_str(), errorNumber, texts.file.c_str(), line,
                                mode, instanceID, identifier, reserved);
}

void FormatAndDispatchLogMessage(const char* message, const char* textA, const char* textB, int32_t errorNumber,
                                 const char* file, int32_t line, uint32_t mode, int32_t, int32_t, int64_t)
{
    if (t_InsideLogDispatch == 1)
        return;
    PrintLogMessage(message, textB, errorNumber, file, line, mode);
    LogMessageCallback callback = g_MessageCallback;
    if (callback && t_InsideLogCallback == 0)
    {
        // The dispatch flag is already back at 0 here, so a message logged by the callback is
        // printed, while this flag keeps it from entering the callback again.
        t_InsideLogCallback = 1;
        callback(OrEmpty(message), OrEmpty(textA), LogTypeForMode(mode));
        t_InsideLogCallback = 0;
    }
}

static void PrintLogMessage(const char* message, const char* textB, int32_t errorNumber, const char* file,
                            int32_t line, uint32_t mode)
{
    // Until the reset at the end, whatever this thread logs, for instance from the console hook,
    // is dropped by FormatAndDispatchLogMessage instead of recursing. A return added in between
    // would leave the flag at 1 and silence the thread from then on.
    t_InsideLogDispatch = 1;

    ConsoleText text(OrEmpty(message), OrEmpty(textB));
    ConsoleLevel level = ConsoleLevelForMode(mode);
    file = OrEmpty(file);
    bool multiLine = strchr(text.c_str(), '\n') != nullptr;
    // Where no file is known the location is its line alone.
    char where[64] = "";
    // A non-empty where also serves below as the sign that no file is known. The call-site macros
    // pass an empty file, so their messages come this way unless the preprocess hook fills one in.
    if (file[0] == '\0')
        snprintf(where, sizeof(where), "Line: %i", line);
    if (errorNumber != 0)
    {
        if (where[0] != '\0')
            PrintAtLevel(level, multiLine ? "%s \n(Error: %i %s)\n\n" : "%s (Error: %i %s)\n", text.c_str(), errorNumber,
                         where);
        else if (multiLine)
            PrintAtLevel(level, "%s \n(Error: %i Filename: %s Line: %i)\n\n", text.c_str(), errorNumber, file, line);
        else
            PrintAtLevel(level, "%s (Error: %i Filename: %s Line: %i)\n", text.c_str(), errorNumber, file, line);
    }
    else
    {
        if (where[0] != '\0')
            PrintAtLevel(level, multiLine ? "%s \n(%s)\n\n" : "%s (%s)\n", text.c_str(), where);
        else if (multiLine)
            PrintAtLevel(level, "%s \n(Filename: %s Line: %i)\n\n", text.c_str(), file, line);
        else
            PrintAtLevel(level, "%s (Filename: %s Line: %i)\n", text.c_str(), file, line);
    }

    t_InsideLogDispatch = 0;
}

void SetLogPreprocessHook(LogPreprocessHook hook) { g_PreprocessHook = hook; }

void SetStackTraceLogType(LogType type, StackTraceLogType value)
{
    // An out-of-range type is ignored, and a value other than kStackTraceLogNone is stored as
    // kStackTraceLogScriptOnly.
    if (int(type) >= 0 && int(type) < kLogTypeCount)
        g_StackTraceLogTypes[type] = value == kStackTraceLogNone ? kStackTraceLogNone : kStackTraceLogScriptOnly;
}

StackTraceLogType GetStackTraceLogType(LogType type)
{
    return int(type) >= 0 && int(type) < kLogTypeCount ? g_StackTraceLogTypes[type] : kStackTraceLogScriptOnly;
}

void ResetStackTraceLogTypes()
{
    for (StackTraceLogType& value : g_StackTraceLogTypes)
        value = kStackTraceLogScriptOnly;
}
void SetLogMessageCallback(LogMessageCallback callback) { g_MessageCallback = callback; }
void SetConsolePrintHook(ConsolePrintHook hook) { g_ConsoleHook = hook; }
ConsolePrintHook GetConsolePrintHook() { return g_ConsoleHook; }

void PrintConsoleV(int level, const char* format, va_list args)
{
    ConsolePrintHook hook = g_ConsoleHook;
    if (hook)
    {
        // The hook gets a copy because reading a va_list uses it up, and args is still needed for
        // stdout when the hook returns non-zero.
        va_list copy;
        va_copy(copy, args);
        int result = hook(level, format, copy);
        va_end(copy);
        if (result == 0)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

// A variadic function can't pass its "..." on, so each printer opens a va_list for PrintConsoleV.
// The level reaches only the console hook; the stdout text is the same for all levels.
#define VELTO_PRINT_AT(name, level)         \
    void name(const char* format, ...)      \
    {                                       \
        va_list args;                       \
        va_start(args, format);             \
        PrintConsoleV(level, format, args); \
        va_end(args);                       \
    }
VELTO_PRINT_AT(PrintConsole, kConsolePlain)
VELTO_PRINT_AT(PrintConsoleError, kConsoleError)
VELTO_PRINT_AT(PrintConsoleAssert, kConsoleAssert)
VELTO_PRINT_AT(PrintConsoleWarning, kConsoleWarning)
VELTO_PRINT_AT(PrintConsoleLog, kConsoleLog)
#undef VELTO_PRINT_AT

void LogMessageOnce(const char* text, uint32_t mode, int32_t instanceID)
{
    text = OrEmpty(text);
    if (LogOnceSet* seen = g_LogOnceSet.Get())
    {
        // The insert both tests and records the key: second is false for one already there. The
        // same text with another mode or instance id is a new key and is logged again.
        if (!seen->insert(LogOnceKey{instanceID, (int32_t)mode, OnceText(text)}).second)
            return;
    }
    LogMessage(text, 0, "", 0, mode, instanceID, 0, 0);
}

void ClearLogMessageOnceSet()
{
    if (LogOnceSet* seen = g_LogOnceSet.Get())
        seen->clear();
}

bool HasLogMessageOnceSet() { return g_LogOnceSet.Get() != nullptr; }

void PrintLongText(const char* text, int maximumLineLength)
{
    if (!text)
        return;
    // A length of 0 or below would never move on; treat it as the default.
    size_t limit = maximumLineLength > 0 ? (size_t)maximumLineLength : 1023;
    char inlineBuffer[1024];
    char* piece = inlineBuffer;
    // The buffer needs limit + 1 bytes, so the default of 1023 just fits inline. If the allocation
    // fails, longer lines are cut at 1023 instead.
    if (limit >= sizeof(inlineBuffer))
    {
        piece = static_cast<char*>(AllocateWithLabel(limit + 1, 16, MemoryLabel::Utility,
                                                     kAllocateOptionReturnNullIfOutOfMemory));
        if (!piece)
        {
            piece = inlineBuffer;
            limit = sizeof(inlineBuffer) - 1;
        }
    }

    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    // Each pass starts on a character that is not a line break, so it moves on by at least one.
    // With a limit of 5, "abcdefgh\n\nxy" prints as "abcde", "fgh" and "xy": a cut line goes on in
    // the next pass, and blank lines disappear because a whole run of breaks is skipped.
    while (*p)
    {
        size_t length = strcspn(p, "\r\n");
        bool cut = length > limit;
        if (cut)
            length = limit;
        memcpy(piece, p, length);
        piece[length] = '\0';
        // The piece goes in as an argument, so a percent sign in the text is not read as a format.
        PrintConsole("%s\n", piece);
        p += length;
        if (!cut)
        {
            while (*p == '\r' || *p == '\n')
                ++p;
        }
    }

    if (piece != inlineBuffer)
        FreeWithLabel(piece, MemoryLabel::Utility);
}
