// Tests of the command-line switches and their values.
#include "Runtime/Foundation/Utilities/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Feeds small argument arrays to the process-wide command line and checks the start-up flags, the
// switch lookup and the values behind a switch. Each SetupCommandLine replaces the arguments
// before it, so one test can go through several command lines, and the fixture empties the store
// after each test. The last test is about ownership: the caller's array may change or go, and the
// stored vector may itself be passed back in.
typedef std::vector<std::string> Values;

struct CommandLineTest : ::testing::Test
{
    // Runs after a failed check as well, so no switch reaches the next test.
    void TearDown() override { SetupCommandLine(0, nullptr); }
};

TEST_F(CommandLineTest, StartUpSwitchesAreMatchedWithoutCase)
{
    const char* args[] = {"app", "-BatchMode", "-RUNUNITTESTS"};
    SetupCommandLine(3, args);
    EXPECT_TRUE(IsBatchMode());
    EXPECT_FALSE(IsAutomatedRun());
    EXPECT_TRUE(ShouldRunUnitTests());
    EXPECT_FALSE(IsInteractiveRun());

    const char* automated[] = {"app", "-automated"};
    SetupCommandLine(2, automated);
    // The flag set by the first command line has to be cleared, not just left alone.
    EXPECT_FALSE(IsBatchMode());
    // Either flag alone is enough to make a run non-interactive.
    EXPECT_FALSE(IsInteractiveRun());

    // Without the leading '-' an argument is not a switch.
    const char* plain[] = {"app", "batchmode", "--batchmode"};
    SetupCommandLine(3, plain);
    EXPECT_FALSE(IsBatchMode());
    EXPECT_TRUE(IsInteractiveRun());
}

TEST_F(CommandLineTest, ValuesRunUpToTheNextSwitch)
{
    const char* args[] = {"app", "-logFile", "out.txt", "more", "-x"};
    SetupCommandLine(5, args);
    EXPECT_TRUE(HasCommandLineArgument("LOGFILE"));
    EXPECT_EQ(GetCommandLineValues("logfile"), (Values{"out.txt", "more"}));
    EXPECT_EQ(GetFirstCommandLineValue("logfile"), "out.txt");
    // "-x" is the last argument, so the switch is found but has no values.
    EXPECT_EQ(GetCommandLineValues("x"), Values{});
    EXPECT_EQ(GetFirstCommandLineValue("x"), "");
    EXPECT_FALSE(HasCommandLineArgument("missing"));
    EXPECT_EQ(GetCommandLineValues("missing"), Values{});
    EXPECT_EQ(GetFirstCommandLineValue("missing"), "");
}

TEST_F(CommandLineTest, FirstOccurrenceOfARepeatedSwitchGivesTheValues)
{
    const char* args[] = {"app", "-level", "1", "-level", "2"};
    SetupCommandLine(5, args);
    // The second "-level" begins with a dash and so ends the list; "2" is never reached.
    EXPECT_EQ(GetCommandLineValues("level"), Values{"1"});
}

TEST_F(CommandLineTest, ArgumentsOutliveTheCallersArray)
{
    {
        std::vector<std::string> texts = {"app", "-logFile", "out.txt", "-BatchMode"};
        std::vector<const char*> argv;
        for (const std::string& text : texts)
            argv.push_back(text.c_str());
        // This null is not counted in the size passed below, which stays 4.
        argv.push_back(nullptr);
        SetupCommandLine(int(texts.size()), argv.data());
        // Without the address sanitizer a kept pointer would still read the old text.
        for (std::string& text : texts)
            text.assign(text.size(), 'x');
    }
    EXPECT_EQ(4, GetCommandLineArgc());
    // Index 4 is one past the last argument, where the copy writes its own null entry.
    EXPECT_EQ(nullptr, GetCommandLineArgv()[4]);
    EXPECT_TRUE(IsBatchMode());
    EXPECT_EQ(GetCommandLineValues("logfile"), Values{"out.txt"});

    // A caller putting the stored arguments back passes the very block that is replaced.
    SetupCommandLine(GetCommandLineArgc(), GetCommandLineArgv());
    // Fails if the old block were freed before its texts were copied.
    EXPECT_EQ(GetFirstCommandLineValue("logFile"), "out.txt");
    EXPECT_TRUE(IsBatchMode());

    // A null argument stays null and is never a switch.
    const char* withNull[] = {"app", nullptr, "-x"};
    SetupCommandLine(3, withNull);
    EXPECT_EQ(nullptr, GetCommandLineArgv()[1]);
    // A null entry in the middle does not stop the search for later switches.
    EXPECT_TRUE(HasCommandLineArgument("x"));
    EXPECT_FALSE(IsBatchMode());

    CleanupCommandLine();
    EXPECT_EQ(0, GetCommandLineArgc());
    EXPECT_FALSE(HasCommandLineArgument("x"));
}
}
