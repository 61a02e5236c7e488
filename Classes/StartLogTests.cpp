// The start log of the player on the written data folder: every class and method of the
// scripting manager's table has its script class, so none is logged as missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/ClassesTestSupport.h"

namespace
{
std::vector<std::string> MissingEntryLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("Unable to find type [", 0) == 0 || line.rfind("Unable to find method ", 0) == 0)
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}
}

TEST(StartLogTest, ThePlayerStartLogsNoMissingScriptClassOrMethod)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    const ProcessResult result =
        RunProcess(VELTO_PLAYER_PROGRAM, {"-bundlePath", bundle.Path(), "-headless", "-nographics", "-frames", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (const std::string& line : MissingEntryLines(result.output))
        ADD_FAILURE() << "logged at start: " << line;
}
