// The player program driven headless by its frame driver: 600 frames of the minimal data folder
// end with exit code 0, and the frame-time switch reports the player loop's frames.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Classes/ClassesTestSupport.h"

namespace
{
TEST(DisplayLinkPlayerProgramTest, SixHundredHeadlessFramesExitWithCode0AndReportTheirTime)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    const ProcessResult result = RunProcess(
        VELTO_PLAYER_PROGRAM, {"-bundlePath", bundle.Path(), "-headless", "-nographics", "-frames", "600", "-frametime"});
    EXPECT_EQ(0, result.exitCode) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("Frame time: 600 frames, ")) << result.output;
}
} // namespace
