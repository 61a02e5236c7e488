// The player on the Metal stand-in: the minimal bundle's first scene for one frame through the
// Metal device, its record compared with the golden trace kept beside the tests
// (VELTO_UPDATE_GOLDEN=1 rewrites it; a change is reviewed like a changed frame). Without the
// switch the player keeps OpenGL ES.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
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

// A trace in two parts that can be compared across runs: objects are named by the label they were
// given ("Texture<Red>"), or by their kind alone, since the numbers follow the order of creation;
// the start-up's messages as a sorted list, since the level's textures and meshes are uploaded as
// their loading finishes; the frame's from its command buffer on in their order.
struct ComparableTrace
{
    std::vector<std::string> startUp, frame;
};

ComparableTrace Comparable(const std::vector<std::string>& lines)
{
    static const std::regex labelled(R"re(^(\w+#\d+) setLabel: "(.*)"$)re");
    static const std::regex object(R"re((\w+)#(\d+))re");
    std::map<std::string, std::string> labels;
    for (const std::string& line : lines)
        if (std::smatch m; std::regex_match(line, m, labelled))
            labels[m[1]] = m[2];
    ComparableTrace trace;
    bool inFrame = false;
    for (const std::string& line : lines)
    {
        inFrame = inFrame || line == "CommandQueue#1 commandBuffer";
        std::string named;
        auto last = line.cbegin();
        for (std::sregex_iterator it(line.begin(), line.end(), object), end; it != end; ++it)
        {
            named.append(last, (*it)[0].first);
            const auto label = labels.find((*it)[0].str());
            named += (*it)[1].str() + (label != labels.end() ? "<" + label->second + ">" : "#");
            last = (*it)[0].second;
        }
        named.append(last, line.cend());
        (inFrame ? trace.frame : trace.startUp).push_back(named);
    }
    std::sort(trace.startUp.begin(), trace.startUp.end());
    return trace;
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
    const ComparableTrace got = Comparable(lines), expected = Comparable(golden);
    EXPECT_EQ(got.startUp, expected.startUp);
    ASSERT_FALSE(got.frame.empty()) << "no frame in the trace";
    for (size_t i = 0; i < got.frame.size() && i < expected.frame.size(); ++i)
        ASSERT_EQ(got.frame[i], expected.frame[i]) << "frame message " << i;
    EXPECT_EQ(got.frame.size(), expected.frame.size());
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
