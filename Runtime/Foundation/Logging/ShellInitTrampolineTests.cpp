// Tests of the shell's choice of console hook by the kind of output stream.
#include "Runtime/Foundation/Logging/ShellInitTrampoline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Checks both outcomes with real streams, a temporary file that has a position and a pipe that has
// none, and puts the previous hook back at the end.
TEST(ShellInitTrampolineTest, HookIsInstalledOnlyForStreamsWithoutAPosition)
{
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(nullptr);

    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(InstallSystemLogHookIfUnpositioned(file));
    EXPECT_EQ(GetConsolePrintHook(), nullptr);
    fclose(file);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FILE* pipeWriter = fdopen(ends[1], "w");
    ASSERT_NE(pipeWriter, nullptr);
    EXPECT_TRUE(InstallSystemLogHookIfUnpositioned(pipeWriter));
    EXPECT_EQ(GetConsolePrintHook(), &SystemLogConsoleHook);
    // This also closes ends[1], which the stream took over, so only the read end remains.
    fclose(pipeWriter);
    close(ends[0]);

    SetConsolePrintHook(previous);
}
}
