#include "Runtime/Foundation/Logging/FatalSignalReport.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace
{
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kAlternateStackBytes = 64 * 1024;
alignas(16) char g_AlternateStack[kAlternateStackBytes];
std::atomic<bool> g_Reporting{false};

void WriteText(const char* text) { (void)!write(STDERR_FILENO, text, strlen(text)); }

void FatalSignalHandler(int signalNumber, siginfo_t* info, void*)
{
    // A second fault while reporting (on another thread, or in the report) just dies.
    if (!g_Reporting.exchange(true))
    {
        char line[160];
        char thread[32] = "?";
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        snprintf(line, sizeof(line), "\n*** Fatal signal %d (SIG%s) at address %p on thread \"%s\"; stack:\n", signalNumber,
                 sigabbrev_np(signalNumber), info ? info->si_addr : nullptr, thread);
        WriteText(line);
        void* frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, STDERR_FILENO);
        WriteText("*** end of stack\n");
    }
    // Die of the signal itself, so the exit status and any core are what they would have been.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}
}

void InstallFatalSignalReport()
{
    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    stack_t alternate = {};
    alternate.ss_sp = g_AlternateStack;
    alternate.ss_size = sizeof(g_AlternateStack);
    sigaltstack(&alternate, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = &FatalSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kFatalSignals)
        sigaction(signalNumber, &action, nullptr);
}
