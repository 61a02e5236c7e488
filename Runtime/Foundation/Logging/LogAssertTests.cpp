// Tests of the logging call, its console formats and levels, the hooks, the once set and long text.
#include "Runtime/Foundation/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
// Captured lines live in fixed storage: the hook must not allocate, or whatever the memory
// manager reports about that allocation would be captured too.
struct ConsoleLine
{
    int level;
    char text[4096];
};

// These globals are shared by the hook and the tests. Slots 0 to g_CapturedCount - 1 belong to the
// current capture; later slots may hold old lines, because a reset only zeroes the count.
ConsoleLine g_Captured[16];
int g_CapturedCount = 0;
int g_HookResult = 0;
void (*g_InsideHook)() = nullptr;

// The line is stored and counted before g_InsideHook runs, so a message logged from in there takes
// the next slot.
int CaptureHook(int level, const char* format, va_list args)
{
    // Once 16 lines are stored, further ones are neither kept nor counted, so the count stays a
    // valid bound for g_Captured.
    if (g_CapturedCount < 16)
    {
        ConsoleLine& line = g_Captured[g_CapturedCount++];
        line.level = level;
        vsnprintf(line.text, sizeof(line.text), format, args);
    }
    if (g_InsideHook)
        g_InsideHook();
    return g_HookResult;
}

// Forgets what was captured so far, e.g. after preparing a test's data.
void ResetCapture() { g_CapturedCount = 0; }
// Returns a std::string so that comparisons look at the characters and not at addresses. The tests
// check g_CapturedCount before they rely on a slot.
std::string Text(int i) { return g_Captured[i].text; }
int Level(int i) { return g_Captured[i].level; }
// Counting by prefix lets a test ignore lines it did not cause and makes it independent of their
// slots.
int CountStartingWith(const char* prefix)
{
    int count = 0;
    for (int i = 0; i < g_CapturedCount; ++i)
        count += strncmp(g_Captured[i].text, prefix, strlen(prefix)) == 0;
    return count;
}

// Gives each test an empty capture and the capturing hook. The message callback is not reset here,
// so a test that sets it has to clear it itself.
struct LogTest : ::testing::Test
{
    void SetUp() override
    {
        ResetCapture();
        g_HookResult = 0;
        g_InsideHook = nullptr;
        SetConsolePrintHook(&CaptureHook);
    }
    void TearDown() override
    {
        // The hooks stay set after the fixture is gone, so without this later tests in the same
        // run would still be captured.
        SetConsolePrintHook(nullptr);
        SetLogPreprocessHook(nullptr);
        g_InsideHook = nullptr;
    }
};

// Where no file is known the location is the line alone, with or without an error number.
TEST_F(LogTest, ErrorPrintsMessageSpaceLineLocationAndEmptyLine)
{
    LogMessage("abc", 0, "", 7, kLogModeError, 0, 0, 0);
    // Error number 0 is left out of the location in the first line, while 5 is printed before the
    // line number.
    LogMessage("abc", 5, nullptr, 3, kLogModeError, 0, 0, 0);
    ASSERT_EQ(g_CapturedCount, 2);
    EXPECT_EQ(Level(0), kConsoleError);
    EXPECT_EQ(Text(0), "abc\n \n(Line: 7)\n\n");
    EXPECT_EQ(Text(1), "abc\n \n(Error: 5 Line: 3)\n\n");
}

TEST_F(LogTest, ErrorNumberComesBeforeTheFileName)
{
    LogMessage("abc", 5, "Runtime/File.cpp", 3, kLogModeError, 0, 0, 0);
    ASSERT_EQ(g_CapturedCount, 1);
    EXPECT_EQ(Text(0), "abc\n \n(Error: 5 Filename: Runtime/File.cpp Line: 3)\n\n");
}

// Log type and console level are checked separately because neither follows from the other: 0x804
// is an error shown at log level, and 0x1000 is a warning shown at error level.
TEST_F(LogTest, ModeFlagsChooseLogTypeAndConsoleLevel)
{
    struct Case
    {
        uint32_t mode;
        LogType type;
        int level;
    };
    const Case cases[] = {
        {0x1, kLogTypeError, kConsoleError},          {0x4, kLogTypeLog, kConsoleLog},
        {0x200, kLogTypeWarning, kConsoleWarning},    {0x8011, kLogTypeError, kConsoleError},
        {0x20000, kLogTypeException, kConsoleError},  {0x804, kLogTypeError, kConsoleLog},
        {0x1000, kLogTypeWarning, kConsoleError},     {0x200002, kLogTypeAssert, kConsoleAssert},
        {0x20004, kLogTypeException, kConsoleLog},    {0x0, kLogTypeLog, kConsoleError},
    };
    for (const Case& c : cases)
    {
        // Adds the mode to a failure message in decimal, so 0x804 shows up as 2052.
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(LogTypeForMode(c.mode), c.type);
        EXPECT_EQ(ConsoleLevelForMode(c.mode), c.level);
        // Starts each case at slot 0, which the checks below read.
        ResetCapture();
        LogMessage("m", 0, "", 1, c.mode, 0, 0, 0);
        ASSERT_EQ(g_CapturedCount, 1);
        EXPECT_EQ(Level(0), c.level);
    }
}

TEST_F(LogTest, CallSiteHelpersTakeAnyStringAndPickTheirLevel)
{
    ErrorString(std::string("error text"));
    WarningString("warning text");
    LogString("log text");
    ASSERT_EQ(g_CapturedCount, 3);
    EXPECT_EQ(Level(0), kConsoleError);
    // A search from position 0 backwards can match only at the start, so this tests for a prefix
    // and leaves the location after it unchecked.
    EXPECT_EQ(Text(0).rfind("error text\n", 0), 0u);
    EXPECT_EQ(Level(1), kConsoleWarning);
    EXPECT_EQ(Level(2), kConsoleLog);
}

// The two texts differ so that tests can tell where each one goes: textB is expected in the
// console line, textA as the callback's stack trace.
void HookAddingTrace(const char*, std::string& textA, std::string& textB, int, std::string& file, int& line, uint32_t,
                     int32_t)
{
    textA = "full trace, not printed";
    textB = "at Game.Update()\n";
    file = "Assets/Game.cs";
    line = 42;
}

TEST_F(LogTest, PreprocessHookAppendsTextBAndRewritesTheLocation)
{
    SetLogPreprocessHook(&HookAddingTrace);
    LogMessage("abc", 0, "", 7, kLogModeError, 0, 0, 0);
    ASSERT_EQ(g_CapturedCount, 1);
    EXPECT_EQ(Text(0), "abc\nat Game.Update()\n \n(Filename: Assets/Game.cs Line: 42)\n\n");
}

TEST_F(LogTest, LogIssuedFromTheConsoleHookIsDroppedOnThatThreadOnly)
{
    g_InsideHook = [] {
        // Cleared first, because the other thread's message enters CaptureHook too and would
        // otherwise run this lambda again, starting thread after thread.
        g_InsideHook = nullptr;
        LogMessage("nested", 0, "", 2, kLogModeError, 0, 0, 0);
        // Another thread is not inside a dispatch, so its message goes through.
        std::thread other([] { LogMessage("other thread", 0, "", 3, kLogModeLog, 0, 0, 0); });
        // Joining here keeps two threads from using the capture globals at once. It is also
        // required before the thread object is destroyed, or the program terminates.
        other.join();
    };
    LogMessage("outer", 0, "", 1, kLogModeError, 0, 0, 0);
    // "nested" is the one missing: "outer" was stored before the lambda ran, and "other thread"
    // followed it.
    ASSERT_EQ(g_CapturedCount, 2);
    EXPECT_EQ(Text(0).rfind("outer\n", 0), 0u);
    EXPECT_EQ(Text(1).rfind("other thread\n", 0), 0u);

    // The guard is released afterwards.
    LogMessage("after", 0, "", 4, kLogModeError, 0, 0, 0);
    ASSERT_EQ(g_CapturedCount, 3);
    EXPECT_EQ(Text(2).rfind("after\n", 0), 0u);
}

// Holds copies, so the checks do not depend on how long the callback's pointers stay valid.
struct CallbackRecord
{
    std::string message, stackTrace;
    LogType type;
};
std::vector<CallbackRecord> g_CallbackRecords;

// Logs from inside, as a script handler might.
void RecordingCallback(const char* message, const char* stackTrace, LogType type)
{
    // Recorded before logging, so a second entry caused by the message below would show up as an
    // extra record.
    g_CallbackRecords.push_back({message, stackTrace, type});
    LogMessage("from the callback", 0, "", 9, kLogModeWarning, 0, 0, 0);
}

TEST_F(LogTest, MessageCallbackHearsEachMessageAfterTheConsoleAndIsNeverEnteredTwice)
{
    g_CallbackRecords.clear();
    SetLogPreprocessHook(&HookAddingTrace);
    SetLogMessageCallback(&RecordingCallback);
    LogMessage("first", 0, "", 1, kLogModeError, 0, 0, 0);
    FormatAndDispatchLogMessage("second", "trace of second", "", 0, "", 2, kLogModeException, 0, 0, 0);
    // Cleared before the first ASSERT, which leaves the test when it fails and would otherwise
    // leave the callback set.
    SetLogMessageCallback(nullptr);
    LogMessage("unheard", 0, "", 3, kLogModeLog, 0, 0, 0);

    ASSERT_EQ(g_CallbackRecords.size(), 2u);
    EXPECT_EQ(g_CallbackRecords[0].message, "first");
    EXPECT_EQ(g_CallbackRecords[0].stackTrace, "full trace, not printed");
    EXPECT_EQ(g_CallbackRecords[0].type, kLogTypeError);
    EXPECT_EQ(g_CallbackRecords[1].message, "second");
    EXPECT_EQ(g_CallbackRecords[1].type, kLogTypeException);
    // The callback's own messages reach the console only.
    EXPECT_EQ(CountStartingWith("from the callback"), 2);
    EXPECT_EQ(CountStartingWith("unheard"), 1);
}

// Appends to the texts it is given, and for "outer" logs a message of its own from inside.
void HookAppendingAndLogging(const char* message, std::string& textA, std::string& textB, int, std::string& file,
                             int&, uint32_t, int32_t)
{
    // Appending instead of assigning exposes leftovers: text from an earlier message would appear
    // in front of this one.
    textB.append("trace of ").append(message);
    // The inner message is logged when the outer textB is filled and textA is not, so sharing
    // either text would spoil the results. The comparison also stops "inner" from logging itself
    // again.
    if (strcmp(message, "outer") == 0)
        LogMessage("inner", 0, "Assets/Inner.cs", 2, kLogModeError, 0, 0, 0);
    textA.append("processed ").append(message);
    file.append(".cs");
}

std::vector<std::string> g_CallbackTraces;
// Logs first and reads stackTrace afterwards, so a nested message that overwrote the outer trace
// would be noticed.
void CallbackLoggingFirst(const char* message, const char* stackTrace, LogType)
{
    if (strcmp(message, "from the callback") != 0)
        LogMessage("from the callback", 0, "", 9, kLogModeError, 0, 0, 0);
    g_CallbackTraces.push_back(stackTrace);
}

// The texts start empty for every message, and one logged while another is on its way (from the
// hook or the callback) leaves the other's texts as they were.
TEST_F(LogTest, EveryMessageHasItsOwnHookTexts)
{
    g_CallbackTraces.clear();
    SetLogPreprocessHook(&HookAppendingAndLogging);
    SetLogMessageCallback(&CallbackLoggingFirst);
    LogMessage("outer", 0, "Assets/Outer", 1, kLogModeError, 0, 0, 0);
    LogMessage("second", 0, "Assets/Second", 3, kLogModeError, 0, 0, 0);
    SetLogMessageCallback(nullptr);

    // Each of the three messages is followed by one from the callback, which puts them in slots 0,
    // 2 and 4. "inner" comes first because the hook logs it before "outer" is printed.
    ASSERT_EQ(g_CapturedCount, 6);
    EXPECT_EQ(Text(0), "inner\ntrace of inner \n(Filename: Assets/Inner.cs.cs Line: 2)\n\n");
    EXPECT_EQ(Text(2), "outer\ntrace of outer \n(Filename: Assets/Outer.cs Line: 1)\n\n");
    EXPECT_EQ(Text(4), "second\ntrace of second \n(Filename: Assets/Second.cs Line: 3)\n\n");
    EXPECT_EQ(CountStartingWith("from the callback"), 3);
    EXPECT_EQ(g_CallbackTraces,
              (std::vector<std::string>{"processed inner", "processed outer", "processed second"}));
}

TEST_F(LogTest, LongMessageIsPrintedWhole)
{
    // With its location the line has 3014 characters, which fits the 4096 bytes of a captured
    // line, so any cut would come from the logging call.
    std::string text(3000, 'x');
    ResetCapture();
    LogMessage(text.c_str(), 0, "", 1, kLogModeLog, 0, 0, 0);
    ASSERT_EQ(g_CapturedCount, 1);
    EXPECT_EQ(Text(0), text + "\n \n(Line: 1)\n\n");
}

TEST_F(LogTest, OnceSetSuppressesRepeatsOfTheSameKeyUntilCleared)
{
    RunStaticSetups();
    ASSERT_TRUE(HasLogMessageOnceSet());
    // Drops keys that earlier logging may have left, so the first call below counts as new.
    ClearLogMessageOnceSet();
    // Inserting a key allocates, which the memory manager may report: count only our lines.
    LogMessageOnce("once", kLogModeWarning, 10);
    LogMessageOnce("once", kLogModeWarning, 10);
    EXPECT_EQ(CountStartingWith("on"), 1);
    // The next four calls each change one part of the key: the number, the mode, then the text
    // twice. "onc" shows that a mere prefix of a known text is still new, giving 1 + 4 = 5 lines.
    LogMessageOnce("once", kLogModeWarning, 11);
    LogMessageOnce("once", kLogModeError, 10);
    LogMessageOnce("once more", kLogModeWarning, 10);
    LogMessageOnce("onc", kLogModeWarning, 10);
    EXPECT_EQ(CountStartingWith("on"), 5);

    ClearLogMessageOnceSet();
    LogMessageOnce("once", kLogModeWarning, 10);
    EXPECT_EQ(CountStartingWith("on"), 6);
}

std::vector<std::string> LongTextLines(const std::string& text, int maximum)
{
    ResetCapture();
    PrintLongText(text.c_str(), maximum);
    // Read once before the vector grows: its allocations may be reported through the hook and
    // raise g_CapturedCount during the loop.
    int count = g_CapturedCount;
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(Level(i), kConsolePlain);
        lines.push_back(Text(i));
    }
    return lines;
}

TEST_F(LogTest, LongTextIsSplitAtLineBreaksAndCutAtTheMaximum)
{
    typedef std::vector<std::string> Lines;
    // Blank lines vanish, carriage returns are dropped and the last line gets a line break of its
    // own.
    EXPECT_EQ(LongTextLines("\r\nA\r\n\r\nB", -1), (Lines{"A\n", "B\n"}));
    EXPECT_EQ(LongTextLines("abcdefg\nhi\n", 3), (Lines{"abc\n", "def\n", "g\n", "hi\n"}));
    // A line of exactly the maximum length leaves no empty piece behind.
    EXPECT_EQ(LongTextLines("abc\ndef", 3), (Lines{"abc\n", "def\n"}));
    EXPECT_EQ(LongTextLines("\n\r\n", -1), Lines{});
    // A maximum of 0 does not cut the text.
    EXPECT_EQ(LongTextLines("ab", 0), (Lines{"ab\n"}));

    // Pieces hold 1023 characters plus the added line break; 2500 - 2 * 1023 leaves 454, or 455
    // with the break.
    Lines pieces = LongTextLines(std::string(2500, 'q'), -1);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 1024u);
    EXPECT_EQ(pieces[1].size(), 1024u);
    EXPECT_EQ(pieces[2].size(), 455u);
}
}
