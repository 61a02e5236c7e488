// Tests of the command-line switches and their values.
#include "Runtime/Foundation/Utilities/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
typedef std::vector<std::string> Values;

struct CommandLineTest : ::testing::Test
{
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
    EXPECT_FALSE(IsBatchMode());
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
    EXPECT_EQ(GetCommandLineValues("level"), Values{"1"});
}
}
