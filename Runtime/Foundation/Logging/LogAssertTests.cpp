// Tests of the logging call, its console formats and levels, the hooks, the once set and long text.
#include "Runtime/Foundation/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
struct ConsoleLine
{
    int level;
    std::string text;
};

std::vector<ConsoleLine> g_Lines;
int g_HookResult = 0;
void (*g_InsideHook)() = nullptr;

int CaptureHook(int level, const char* format, va_list args)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Lines.push_back({level, buffer});
    if (g_InsideHook)
        g_InsideHook();
    return g_HookResult;
}

struct LogTest : ::testing::Test
{
    void SetUp() override
    {
        g_Lines.clear();
        g_HookResult = 0;
        g_InsideHook = nullptr;
        SetConsolePrintHook(&CaptureHook);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        SetLogPreprocessHook(nullptr);
        g_InsideHook = nullptr;
    }
};

TEST_F(LogTest, ErrorPrintsMessageSpaceLineLocationAndEmptyLine)
{
    LogMessage("abc", 0, "", 7, kLogModeError, 0, 0, 0);
    ASSERT_EQ(g_Lines.size(), 1u);
    EXPECT_EQ(g_Lines[0].level, kConsoleError);
    EXPECT_EQ(g_Lines[0].text, "abc\n \n(Filename:  Line: 7)\n\n");
}

TEST_F(LogTest, ErrorNumberComesBeforeTheFileName)
{
    LogMessage("abc", 5, "Runtime/File.cpp", 3, kLogModeError, 0, 0, 0);
    ASSERT_EQ(g_Lines.size(), 1u);
    EXPECT_EQ(g_Lines[0].text, "abc\n \n(Error: 5 Filename: Runtime/File.cpp Line: 3)\n\n");
}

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
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(LogTypeForMode(c.mode), c.type);
        EXPECT_EQ(ConsoleLevelForMode(c.mode), c.level);
        g_Lines.clear();
        LogMessage("m", 0, "", 1, c.mode, 0, 0, 0);
        ASSERT_EQ(g_Lines.size(), 1u);
        EXPECT_EQ(g_Lines[0].level, c.level);
    }
}

TEST_F(LogTest, CallSiteHelpersTakeAnyStringAndPickTheirLevel)
{
    ErrorString(std::string("error text"));
    WarningString("warning text");
    LogString("log text");
    ASSERT_EQ(g_Lines.size(), 3u);
    EXPECT_EQ(g_Lines[0].level, kConsoleError);
    EXPECT_EQ(g_Lines[0].text.rfind("error text\n", 0), 0u);
    EXPECT_EQ(g_Lines[1].level, kConsoleWarning);
    EXPECT_EQ(g_Lines[2].level, kConsoleLog);
}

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
    ASSERT_EQ(g_Lines.size(), 1u);
    EXPECT_EQ(g_Lines[0].text, "abc\nat Game.Update()\n \n(Filename: Assets/Game.cs Line: 42)\n\n");
}

TEST_F(LogTest, LogIssuedFromTheConsoleHookIsDroppedOnThatThreadOnly)
{
    g_InsideHook = [] {
        g_InsideHook = nullptr;
        LogMessage("nested", 0, "", 2, kLogModeError, 0, 0, 0);
        // Another thread is not inside a dispatch, so its message goes through.
        std::thread other([] { LogMessage("other thread", 0, "", 3, kLogModeLog, 0, 0, 0); });
        other.join();
    };
    LogMessage("outer", 0, "", 1, kLogModeError, 0, 0, 0);
    ASSERT_EQ(g_Lines.size(), 2u);
    EXPECT_EQ(g_Lines[0].text.rfind("outer\n", 0), 0u);
    EXPECT_EQ(g_Lines[1].text.rfind("other thread\n", 0), 0u);

    // The guard is released afterwards.
    LogMessage("after", 0, "", 4, kLogModeError, 0, 0, 0);
    ASSERT_EQ(g_Lines.size(), 3u);
    EXPECT_EQ(g_Lines[2].text.rfind("after\n", 0), 0u);
}

TEST_F(LogTest, LongMessageIsPrintedWhole)
{
    std::string text(3000, 'x');
    LogMessage(text.c_str(), 0, "", 1, kLogModeLog, 0, 0, 0);
    ASSERT_EQ(g_Lines.size(), 1u);
    EXPECT_EQ(g_Lines[0].text, text + "\n \n(Filename:  Line: 1)\n\n");
}

TEST_F(LogTest, OnceSetSuppressesRepeatsOfTheSameKeyUntilCleared)
{
    RunStaticSetups();
    ASSERT_TRUE(HasLogMessageOnceSet());
    ClearLogMessageOnceSet();

    LogMessageOnce("once", kLogModeWarning, 10);
    LogMessageOnce("once", kLogModeWarning, 10);
    EXPECT_EQ(g_Lines.size(), 1u);
    LogMessageOnce("once", kLogModeWarning, 11);
    LogMessageOnce("once", kLogModeError, 10);
    LogMessageOnce("once more", kLogModeWarning, 10);
    LogMessageOnce("onc", kLogModeWarning, 10);
    EXPECT_EQ(g_Lines.size(), 5u);

    ClearLogMessageOnceSet();
    LogMessageOnce("once", kLogModeWarning, 10);
    EXPECT_EQ(g_Lines.size(), 6u);
}

std::vector<std::string> LongTextLines(const std::string& text, int maximum)
{
    g_Lines.clear();
    PrintLongText(text.c_str(), maximum);
    std::vector<std::string> lines;
    for (const ConsoleLine& line : g_Lines)
    {
        EXPECT_EQ(line.level, kConsolePlain);
        lines.push_back(line.text);
    }
    return lines;
}

TEST_F(LogTest, LongTextIsSplitAtLineBreaksAndCutAtTheMaximum)
{
    typedef std::vector<std::string> Lines;
    EXPECT_EQ(LongTextLines("\r\nA\r\n\r\nB", -1), (Lines{"A\n", "B\n"}));
    EXPECT_EQ(LongTextLines("abcdefg\nhi\n", 3), (Lines{"abc\n", "def\n", "g\n", "hi\n"}));
    EXPECT_EQ(LongTextLines("abc\ndef", 3), (Lines{"abc\n", "def\n"}));
    EXPECT_EQ(LongTextLines("\n\r\n", -1), Lines{});
    EXPECT_EQ(LongTextLines("ab", 0), (Lines{"ab\n"}));

    Lines pieces = LongTextLines(std::string(2500, 'q'), -1);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 1024u);
    EXPECT_EQ(pieces[1].size(), 1024u);
    EXPECT_EQ(pieces[2].size(), 455u);
}
}
