// What the golf bundle's process tests share: a shell command run with its output, a written
// frame read back (top row first) with colour counts and bounds, frame names, whole text files.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace playerrun
{
struct ProcessRun
{
    int exitCode = -1;
    std::string output;
};

inline ProcessRun RunShell(const std::string& command)
{
    ProcessRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A player that died of a fault ends its output with the fault's report: show that first,
    // since a failed test's log is often read from the top and the output runs long.
    const size_t report = run.output.find("\n*** Fatal signal");
    if (report != std::string::npos)
        run.output = run.output.substr(report + 1) + "\n--- the whole output ---\n" + run.output;
    return run;
}

struct Rgb
{
    int r, g, b;
};

// Colours of the golf bundle's frames that several run tests look for.
namespace colours
{
constexpr Rgb kSky = {115, 179, 242};
constexpr Rgb kCup = {30, 30, 30};
constexpr Rgb kDot = {255, 240, 120};
constexpr Rgb kBall = {255, 255, 255};
constexpr Rgb kTheme = {26, 188, 156};
} // namespace colours

// Pixels near a colour: how many, and their bounding box.
struct Found
{
    int count = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    bool Read(const std::string& path)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        image.format = PNG_FORMAT_RGBA;
        width = int(image.width);
        height = int(image.height);
        rgba.resize(PNG_IMAGE_SIZE(image));
        const bool read = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
        png_image_free(&image);
        return read;
    }
    Rgb At(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixels of the rectangle (frame pixels, top-left origin; x1, y1 below zero: to the edge)
    // within tolerance of the colour.
    Found Find(Rgb c, int tolerance, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const
    {
        Found f;
        x1 = x1 < 0 ? width : x1;
        y1 = y1 < 0 ? height : y1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const Rgb p = At(x, y);
                if (std::abs(p.r - c.r) > tolerance || std::abs(p.g - c.g) > tolerance || std::abs(p.b - c.b) > tolerance)
                    continue;
                ++f.count;
                f.x0 = std::min(f.x0, x);
                f.y0 = std::min(f.y0, y);
                f.x1 = std::max(f.x1, x);
                f.y1 = std::max(f.y1, y);
            }
        return f;
    }
    int Count(int x0, int y0, int x1, int y1, Rgb colour, int tolerance = 8) const
    {
        return Find(colour, tolerance, x0, y0, x1, y1).count;
    }
};

inline std::string FramePath(const std::string& folder, int frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
    return folder + "/" + name;
}

// The player headless on the bundle in work, with its save folders there: frames frames, every
// every-th written to work/frames, the input script replayed (none when empty).
// more: further player switches, appended as they are; environment: NAME='value' settings for the
// player's environment.
inline ProcessRun PlayHeadless(const std::string& work, const std::string& player, int frames, int every, const std::string& script,
                               const std::string& more = std::string(), const std::string& environment = std::string())
{
    return RunShell("env " + (environment.empty() ? std::string() : environment + " ") + "XDG_DATA_HOME='" + work + "/data' XDG_CONFIG_HOME='" + work + "/config' HOME='" + work + "' '" + player +
                    "' -bundlePath '" + work + "/bundle' -headless -frames " + std::to_string(frames) + " -writeFrames '" + work +
                    "/frames' -writeFramesEvery " + std::to_string(every) + (script.empty() ? std::string() : " -inputScript '" + script + "'") +
                    (more.empty() ? std::string() : " " + more));
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of a key in a saved user table's text ("" when it has none).
inline std::string UserValue(const std::string& table, const std::string& key)
{
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "\t", 0) == 0)
            return line.substr(line.rfind('\t') + 1);
    return std::string();
}
// A test with a work folder of its own (kept when the test fails) holding the golf bundle just
// written and an empty preferences folder; FirstPlay() adds the marker that sends the title on to
// the play scene rather than a first launch's tutorial.
class BundleRunTest : public testing::Test
{
protected:
    explicit BundleRunTest(const char* name) : m_Name(name) {}
    void SetUp() override
    {
        std::string pattern = "/tmp/velto-" + m_Name + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Work = pattern;
        const ProcessRun written = RunShell(std::string("'") + VELTO_WRITE_GAME_DATA + "' '" + m_Work + "/bundle'");
        ASSERT_EQ(written.exitCode, 0) << written.output;
        std::filesystem::create_directories(m_Work + "/config/velto3d");
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!HasFailure())
            std::filesystem::remove_all(m_Work, ignored);
    }
    std::string PrefsPath() const { return m_Work + "/config/velto3d/com.velto.golf.prefs"; }
    void AddPreference(const std::string& line) { std::ofstream(PrefsPath(), std::ios::app) << line; }
    void FirstPlay() { AddPreference("q\tFirstPlay\t1\n"); }
    std::string UserPath() const { return m_Work + "/data/velto3d/GolfSaveData/UserData.tsv"; }
    // A save after the tutorial with the tables a launch saved, the coins set in its user table,
    // and the preference lines given before that launch and again after it (which counted itself).
    void SaveWithCoins(int coins, const std::string& preferences)
    {
        FirstPlay();
        AddPreference(preferences);
        const ProcessRun run = PlayHeadless(m_Work, VELTO_PLAYER_PROGRAM, 320, 320, "");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::string user = ReadText(UserPath());
        const size_t row = user.find("coins\tCoins\t");
        ASSERT_NE(row, std::string::npos) << user;
        user.replace(row, user.find('\n', row) - row, "coins\tCoins\t" + std::to_string(coins));
        std::ofstream(UserPath(), std::ios::binary) << user;
        AddPreference(preferences);
    }

    std::string m_Name;
    std::string m_Work;
};

} // namespace playerrun
