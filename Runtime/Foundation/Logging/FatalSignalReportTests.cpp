#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Runtime/Foundation/Logging/FatalSignalReport.h"

namespace
{
// Runs fault in a child with the report installed; its stderr and how it ended.
struct ChildEnd
{
    std::string err;
    int status = 0;
};

template <typename Fault>
ChildEnd RunFaultingChild(Fault fault)
{
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        // No core files from the test.
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        InstallFatalSignalReport();
        fault();
        _exit(0);
    }
    close(pipeEnds[1]);
    ChildEnd end;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        end.err.append(buffer, size_t(got));
    close(pipeEnds[0]);
    waitpid(child, &end.status, 0);
    return end;
}

volatile int* g_Nowhere = nullptr;

// The undefined-behaviour sanitizer would stop at this store with its own report (and exit code)
// before the fault: the write is meant to die of its signal.
void __attribute__((noinline, no_sanitize("undefined"))) WriteThroughNull() { *g_Nowhere = 1; }
}

TEST(FatalSignalReportTest, AFaultIsReportedWithItsStackAndTheProcessStillDiesOfIt)
{
    const ChildEnd segv = RunFaultingChild([] { WriteThroughNull(); });
    EXPECT_NE(segv.err.find("*** Fatal signal 11 (SIGSEGV) at address (nil) on thread"), std::string::npos) << segv.err;
    EXPECT_NE(segv.err.find("*** end of stack"), std::string::npos) << segv.err;
    ASSERT_TRUE(WIFSIGNALED(segv.status));
    EXPECT_EQ(WTERMSIG(segv.status), SIGSEGV);

    const ChildEnd abort = RunFaultingChild([] { std::abort(); });
    EXPECT_NE(abort.err.find("(SIGABRT)"), std::string::npos) << abort.err;
    ASSERT_TRUE(WIFSIGNALED(abort.status));
    EXPECT_EQ(WTERMSIG(abort.status), SIGABRT);
}

TEST(FatalSignalReportTest, AnOverflowedStackIsReportedFromTheAlternateStack)
{
    const ChildEnd overflow = RunFaultingChild([] {
        struct Recurse
        {
            static int Down(int depth)
            {
                volatile char page[4096];
                page[0] = char(depth);
                return depth < (1 << 30) ? Down(depth + 1) + page[0] : 0;
            }
        };
        Recurse::Down(0);
    });
    EXPECT_NE(overflow.err.find("(SIGSEGV)"), std::string::npos) << overflow.err;
    ASSERT_TRUE(WIFSIGNALED(overflow.status));
    EXPECT_EQ(WTERMSIG(overflow.status), SIGSEGV);
}
