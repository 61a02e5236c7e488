// The player on the Metal stand-in: the minimal bundle's first scene for one frame through the
// Metal device, its record compared message by message with the golden trace kept beside the
// tests (VELTO_UPDATE_GOLDEN=1 rewrites it; a change is reviewed like a changed frame). Without the
// switch the player keeps OpenGL ES.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "Classes/ClassesTestSupport.h"

namespace
{
const char* const kGoldenPath = VELTO_CLASSES_GOLDEN_DIR "/MetalFirstSceneTrace.txt";

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

TEST(MetalStandInPlayerTest, TheFirstSceneFrameMatchesTheGoldenTrace)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    const std::string trace = bundle.Path() + "/metal-trace.txt";
    const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, {"-bundlePath", bundle.Path(), "-headless", "-frames",
                                                                   "1", "-metalStandIn", "-metalTrace", trace});
    ASSERT_EQ(0, result.exitCode) << result.output;
    EXPECT_NE(result.output.find("Initializing Metal device caps"), std::string::npos) << result.output;
    const std::vector<std::string> lines = ReadLines(trace);
    ASSERT_FALSE(lines.empty());
    if (getenv("VELTO_UPDATE_GOLDEN"))
    {
        std::ofstream out(kGoldenPath);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    const std::vector<std::string> golden = ReadLines(kGoldenPath);
    ASSERT_FALSE(golden.empty()) << "no golden trace at " << kGoldenPath;
    for (size_t i = 0; i < lines.size() && i < golden.size(); ++i)
        ASSERT_EQ(lines[i], golden[i]) << "message " << i;
    EXPECT_EQ(lines.size(), golden.size());
    // The camera's clear is the first pass's load action; the frame's buffer is committed.
    bool clearPass = false;
    for (const std::string& line : lines)
        clearPass = clearPass || line == "RenderPassColorAttachmentDescriptor#1 setLoadAction: 2";
    EXPECT_TRUE(clearPass);
    EXPECT_EQ(lines.back(), "CommandBuffer#1 commit");
}

TEST(MetalStandInPlayerTest, WithoutTheSwitchThePlayerKeepsOpenGLES)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    const ProcessResult result =
        RunProcess(VELTO_PLAYER_PROGRAM, {"-bundlePath", bundle.Path(), "-headless", "-frames", "1"});
    ASSERT_EQ(0, result.exitCode) << result.output;
    EXPECT_EQ(result.output.find("Initializing Metal device caps"), std::string::npos) << result.output;
}
