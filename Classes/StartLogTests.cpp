// The start log of the player on the written data folder: every class and method of the
// scripting manager's table that no script class answers is logged as missing. Each line allowed
// here names an entry whose script class is not built yet; the change that builds it removes its
// lines, and a line that no longer appears must leave the list too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/ClassesTestSupport.h"

namespace
{
// Grouped by the part of the script API that builds the class; several lines for an entry that
// is in the table more than once.
const char* const kAllowedStartLogLines[] = {
    // The bundle cache.
    "Unable to find type [VeltoEngine.dll]VeltoEngine.CacheIndex",
};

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

TEST(StartLogTest, ThePlayerStartLogsOnlyTheScriptClassesNotBuiltYet)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    const ProcessResult result =
        RunProcess(VELTO_PLAYER_PROGRAM, {"-bundlePath", bundle.Path(), "-headless", "-nographics", "-frames", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    std::vector<std::string> allowed(std::begin(kAllowedStartLogLines), std::end(kAllowedStartLogLines));
    std::sort(allowed.begin(), allowed.end());
    const std::vector<std::string> logged = MissingEntryLines(result.output);
    std::vector<std::string> unexpected, gone;
    std::set_difference(logged.begin(), logged.end(), allowed.begin(), allowed.end(), std::back_inserter(unexpected));
    std::set_difference(allowed.begin(), allowed.end(), logged.begin(), logged.end(), std::back_inserter(gone));
    for (const std::string& line : unexpected)
        ADD_FAILURE() << "logged at start, not in the list: " << line;
    for (const std::string& line : gone)
        ADD_FAILURE() << "no longer logged, remove it from the list: " << line;
}
