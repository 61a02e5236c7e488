// Command line: process arguments and switch queries.
#include "Runtime/Foundation/Utilities/CommandLine.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"

namespace
{
// One block under this label: argc + 1 pointers, then the argument texts they point at.
constexpr MemoryLabel kCommandLineLabel = MemoryLabel::Utility;

// The count is 0 whenever the vector is null, so loops up to the count never touch a null vector.
// The flags are worked out once per set-up from the stored arguments.
int g_Argc = 0;
char** g_Argv = nullptr;
bool g_BatchMode = false;
bool g_Automated = false;
bool g_RunUnitTests = false;

// Just one dash is skipped: "--batchmode" leaves "-batchmode" to compare and does not match.
bool IsSwitch(const char* argument, const char* name)
{
    return argument && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

// The first match wins, and the search includes argument 0. A null name finds nothing.
int FindSwitch(const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < g_Argc; ++i)
    {
        if (IsSwitch(g_Argv[i], name))
            return i;
    }
    return -1;
}

// Null arguments stay null; the vector ends with a null entry, as the process's own does.
char** CopyArguments(int argc, const char* const* argv)
{
    // With 8-byte pointers, "app" and "-x" need 3 * 8 bytes for the vector and 4 + 3 for the
    // texts, 31 in all.
    size_t size = sizeof(char*) * (size_t(argc) + 1);
    for (int i = 0; i < argc; ++i)
        if (argv[i])
            size += std::strlen(argv[i]) + 1;
    char** copy = static_cast<char**>(VELTO_MALLOC(kCommandLineLabel, size));
    if (!copy)
        return nullptr;
    // The texts begin right behind the null entry, so freeing the vector frees them too.
    char* text = reinterpret_cast<char*>(copy + argc + 1);
    for (int i = 0; i < argc; ++i)
    {
        copy[i] = nullptr;
        if (!argv[i])
            continue;
        const size_t length = std::strlen(argv[i]) + 1;
        std::memcpy(text, argv[i], length);
        copy[i] = text;
        text += length;
    }
    copy[argc] = nullptr;
    return copy;
}
}

void SetupCommandLine(int argc, const char* const* argv)
{
    // A null vector or a negative count is taken as no arguments.
    if (!argv || argc < 0)
        argc = 0;
    // Copied before the old block goes: argv may be the vector GetCommandLineArgv gave out.
    char** copy = argc > 0 ? CopyArguments(argc, argv) : nullptr;
    if (argc > 0 && !copy)
    {
        ErrorString("The command line could not be stored: its switches are ignored");
        argc = 0;
    }
    VELTO_FREE(kCommandLineLabel, g_Argv);
    g_Argc = argc;
    g_Argv = copy;
    // These lookups search g_Argv, so they have to follow its replacement. After a failed copy the
    // count is 0 and all three become false.
    g_BatchMode = HasCommandLineArgument("batchmode");
    g_Automated = HasCommandLineArgument("automated");
    g_RunUnitTests = HasCommandLineArgument("runUnitTests");
}

void CleanupCommandLine()
{
    SetupCommandLine(0, nullptr);
}

int GetCommandLineArgc() { return g_Argc; }
const char* const* GetCommandLineArgv() { return g_Argv; }

bool HasCommandLineArgument(const char* name) { return FindSwitch(name) >= 0; }

std::vector<std::string> GetCommandLineValues(const char* name)
{
    std::vector<std::string> values;
    int at = FindSwitch(name);
    if (at < 0)
        return values;
    // Any argument with a leading dash ends the values, even a negative number such as "-1"; so
    // does a null one. An empty argument is kept as a value.
    for (int i = at + 1; i < g_Argc && g_Argv[i] && g_Argv[i][0] != '-'; ++i)
        values.push_back(g_Argv[i]);
    return values;
}

std::string GetFirstCommandLineValue(const char* name)
{
    int at = FindSwitch(name);
    // Stops at the same places as GetCommandLineValues. A missing switch and a switch without a
    // value both give the empty string, so callers who must tell them apart need
    // HasCommandLineArgument.
    if (at < 0 || at + 1 >= g_Argc || !g_Argv[at + 1] || g_Argv[at + 1][0] == '-')
        return std::string();
    return g_Argv[at + 1];
}

bool IsBatchMode() { return g_BatchMode; }
bool IsAutomatedRun() { return g_Automated; }
bool ShouldRunUnitTests() { return g_RunUnitTests; }
bool IsInteractiveRun() { return !g_BatchMode && !g_Automated; }
