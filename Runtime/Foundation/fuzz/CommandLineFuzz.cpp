// Fuzz target of the command line: the input's bytes, cut at each NUL, are the process
// arguments; the queries run for the switches start-up reads and for names the input holds.
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
void CheckSwitch(const char* name)
{
    const std::vector<std::string> values = GetCommandLineValues(name);
    const std::string first = GetFirstCommandLineValue(name);
    const bool present = HasCommandLineArgument(name);
    VELTO_FUZZ_CHECK(present || values.empty(), "values of an absent switch");
    VELTO_FUZZ_CHECK(values.empty() ? first.empty() : first == values.front(), "first value differs from the values");
    for (const std::string& value : values)
        VELTO_FUZZ_CHECK(value.empty() || value[0] != '-', "a switch taken as a value");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process's own arguments are NUL-terminated strings that outlive every query.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<const char*> argv;
    for (size_t start = 0; start < text.size() || start == 0;)
    {
        argv.push_back(text.c_str() + start);
        const size_t end = text.find('\0', start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // A null entry past argc, as the process gets, and a null argument inside it.
    const int argc = int(argv.size());
    if (!argv.empty() && argv.size() % 7 == 0)
        argv[argv.size() / 2] = nullptr;
    argv.push_back(nullptr);
    SetupCommandLine(argc, argv.data());

    VELTO_FUZZ_CHECK(GetCommandLineArgc() == argc, "argument count");
    VELTO_FUZZ_CHECK(IsInteractiveRun() == (!IsBatchMode() && !IsAutomatedRun()), "interactive run");
    for (const char* name : {"batchmode", "automated", "runUnitTests", "logFile", "", "-"})
        CheckSwitch(name);
    for (int i = 0; i < argc; ++i)
        if (argv[i] && argv[i][0] == '-')
        {
            VELTO_FUZZ_CHECK(HasCommandLineArgument(argv[i] + 1), "a switch given is not found");
            CheckSwitch(argv[i] + 1);
        }
    SetupCommandLine(0, nullptr);
    return 0;
}
