// A first launch played by the player as a process on the golf bundle (TutorialFirstShot.input):
// the title scene hands over to the tutorial, the start button starts it, the first lesson's shot
// sinks the ball, and a written frame shows the second lesson's hint over ground 1.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::string RunCommand(const std::string& command, int& exitCode)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// The pixels of a written frame's box that a test counts, -1 when the frame cannot be read.
template<class Match>
int CountPixels(const std::string& path, int x0, int y0, int x1, int y1, Match match)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return -1;
    image.format = PNG_FORMAT_RGB;
    const int width = int(image.width);
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    const int height = int(image.height);
    png_image_free(&image);
    if (!read)
        return -1;
    int count = 0;
    for (int y = y0; y < std::min(y1, height); ++y)
        for (int x = x0; x < std::min(x1, width); ++x)
            count += match(&rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]);
    return count;
}

std::string Frame(const std::string& folder, int frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
    return folder + "/" + name;
}

bool Near(const uint8_t* p, int r, int g, int b, int tolerance)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}
} // namespace

TEST(TutorialRunTest, AFirstLaunchPlaysTheFirstLessonAndShowsTheNextLessonsHint)
{
    char pattern[] = "/tmp/velto-tutorial-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string work = pattern;
    int code = -1;
    std::string output = RunCommand(std::string("'") + VELTO_WRITE_GAME_DATA + "' '" + work + "/bundle'", code);
    ASSERT_EQ(code, 0) << output;
    const std::string script = (std::filesystem::path(VELTO_GAME_INPUT).parent_path() / "TutorialFirstShot.input").string();
    output = RunCommand("env XDG_DATA_HOME='" + work + "/data' XDG_CONFIG_HOME='" + work + "/config' HOME='" + work + "' '" +
                     VELTO_PLAYER_PROGRAM + "' -bundlePath '" + work + "/bundle' -headless -frames 720 -writeFrames '" + work +
                     "/frames' -writeFramesEvery 30 -inputScript '" + script + "'",
                 code);
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    // The hints' band, the dots and ground 1's pond, by colour.
    auto bright = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    auto dot = [](const uint8_t* p) { return Near(p, 255, 240, 120, 30); };
    auto pond = [](const uint8_t* p) { return Near(p, 70, 130, 220, 12); };
    const std::string frames = work + "/frames";
    // The first lesson's hint before the press; while the drag is held it is hidden and the dots show.
    EXPECT_GT(CountPixels(Frame(frames, 390), 100, 270, 540, 350, bright), 500) << "hint 1";
    EXPECT_EQ(CountPixels(Frame(frames, 450), 100, 270, 540, 350, bright), 0) << "no hint while aiming";
    EXPECT_GT(CountPixels(Frame(frames, 450), 0, 0, 640, 1136, dot), 200) << "the aim dots";
    EXPECT_EQ(CountPixels(Frame(frames, 390), 0, 600, 640, 760, pond), 0) << "ground 0 has no pond";
    // After the hole: ground 1 (with its pond) slid in and the second lesson's hint is up.
    EXPECT_GT(CountPixels(Frame(frames, 720), 100, 270, 540, 350, bright), 500) << "hint 2";
    EXPECT_GT(CountPixels(Frame(frames, 720), 0, 600, 640, 760, pond), 500) << "ground 1";
    EXPECT_EQ(CountPixels(Frame(frames, 720), 0, 0, 640, 1136, dot), 0) << "the dots are gone";
    // The tutorial saves nothing: no user table before the play scene.
    EXPECT_FALSE(std::filesystem::exists(work + "/data/velto3d/GolfSaveData/UserData.tsv"));
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}
