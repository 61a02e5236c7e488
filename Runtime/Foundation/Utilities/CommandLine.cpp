// Command line: process arguments and switch queries.
#include "Runtime/Foundation/Utilities/CommandLine.h"

#include "Runtime/Foundation/Utilities/StringUtility.h"

namespace
{
int g_Argc = 0;
const char* const* g_Argv = nullptr;
bool g_BatchMode = false;
bool g_Automated = false;
bool g_RunUnitTests = false;

bool IsSwitch(const char* argument, const char* name)
{
    return argument && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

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
}

void SetupCommandLine(int argc, const char* const* argv)
{
    g_Argc = argv ? argc : 0;
    g_Argv = argv;
    g_BatchMode = HasCommandLineArgument("batchmode");
    g_Automated = HasCommandLineArgument("automated");
    g_RunUnitTests = HasCommandLineArgument("runUnitTests");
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
    for (int i = at + 1; i < g_Argc && g_Argv[i] && g_Argv[i][0] != '-'; ++i)
        values.push_back(g_Argv[i]);
    return values;
}

std::string GetFirstCommandLineValue(const char* name)
{
    int at = FindSwitch(name);
    if (at < 0 || at + 1 >= g_Argc || !g_Argv[at + 1] || g_Argv[at + 1][0] == '-')
        return std::string();
    return g_Argv[at + 1];
}

bool IsBatchMode() { return g_BatchMode; }
bool IsAutomatedRun() { return g_Automated; }
bool ShouldRunUnitTests() { return g_RunUnitTests; }
bool IsInteractiveRun() { return !g_BatchMode && !g_Automated; }
