// The player program draws the data-folder writer's first scene: run headless with -writeFrames,
// the written picture is read back and its pixels checked against the scene's table: the clear
// colour where nothing is, each sprite and mesh in its colour at its place, and the nearer one
// where two overlap.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Classes/ClassesTestSupport.h"
#include "Tools/DataFolder/FirstScene.h"

namespace
{
using FirstScene::Colour8;

// Where a world point lands for the scene's camera (orthographic, looking along +z, its half
// height orthographicSize, the aspect the picture's).
struct Projection
{
    int width, height;
    void ToPixel(float x, float y, int& px, int& py) const
    {
        const float unit = height / (2.0f * FirstScene::kOrthographicSize);
        px = int(std::floor(width * 0.5f + x * unit));
        py = int(std::floor(height * 0.5f - y * unit));
    }
};

const FirstScene::Item& Find(const char* name)
{
    for (const FirstScene::Item& item : FirstScene::kItems)
        if (std::string(item.name) == name)
            return item;
    ADD_FAILURE() << "no item " << name;
    return FirstScene::kItems[0];
}

std::string Text(Colour8 c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

::testing::AssertionResult Near(const Picture& picture, const Projection& view, float x, float y, Colour8 want)
{
    int px, py;
    view.ToPixel(x, y, px, py);
    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height)
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is off the picture";
    const Colour8 got = picture.At(px, py);
    const int tolerance = 2;
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "world (" << x << ", " << y << ") = pixel (" << px << ", " << py
                                         << ") is " << Text(got) << ", expected " << Text(want);
}

// The scene's objects in the picture, whatever its size.
void CheckFirstScene(const Picture& p)
{
    const Projection view{p.width, p.height};

    // The clear colour in the corners and between the objects, fully opaque.
    EXPECT_TRUE(Near(p, view, -2.7f, 4.9f, FirstScene::kBackground));
    EXPECT_TRUE(Near(p, view, 2.7f, 4.9f, FirstScene::kBackground));
    EXPECT_TRUE(Near(p, view, 0.0f, 3.0f, FirstScene::kBackground));
    EXPECT_TRUE(Near(p, view, 2.0f, -1.5f, FirstScene::kBackground));
    EXPECT_EQ(255, p.AlphaAt(2, 2));

    // Each object alone: its colour at its middle, the background just beyond its edges.
    for (const char* name : {"Red", "Green", "Ground"})
    {
        const FirstScene::Item& item = Find(name);
        EXPECT_TRUE(Near(p, view, item.x, item.y, item.colour)) << name;
        EXPECT_TRUE(Near(p, view, item.x - item.width * 0.45f, item.y + item.height * 0.45f, item.colour)) << name;
        if (item.y + item.height * 0.5f < 4.9f)
        {
            EXPECT_TRUE(Near(p, view, item.x, item.y + item.height * 0.55f, FirstScene::kBackground)) << name;
        }
        if (item.x + item.width * 0.5f < 2.7f)
        {
            EXPECT_TRUE(Near(p, view, item.x + item.width * 0.55f, item.y, FirstScene::kBackground)) << name;
        }
    }

    // Sprites: "Blue" (z -1) is in front of "Yellow" (z +1) where they overlap.
    const FirstScene::Item& yellow = Find("Yellow");
    const FirstScene::Item& blue = Find("Blue");
    EXPECT_TRUE(Near(p, view, yellow.x - 0.3f, yellow.y - 0.3f, yellow.colour));
    EXPECT_TRUE(Near(p, view, blue.x + 0.3f, blue.y + 0.3f, blue.colour));
    EXPECT_TRUE(Near(p, view, 0.0f, 1.1f, blue.colour)) << "the nearer sprite on top";
    // ... unless the farther one comes later in the sorting order.
    const FirstScene::Item& cyan = Find("Cyan");
    const FirstScene::Item& magenta = Find("Magenta");
    EXPECT_TRUE(Near(p, view, cyan.x - 0.3f, cyan.y - 0.3f, cyan.colour));
    EXPECT_TRUE(Near(p, view, magenta.x + 0.3f, magenta.y + 0.3f, magenta.colour));
    EXPECT_TRUE(Near(p, view, 1.85f, 0.05f, magenta.colour)) << "the later sprite on top";

    // Meshes: the opaque "Block" (z -1) hides the "Flag" triangle (z +1) behind it, whatever the
    // order they are drawn in; the flag shows where the block is not.
    const FirstScene::Item& block = Find("Block");
    const FirstScene::Item& flag = Find("Flag");
    EXPECT_TRUE(Near(p, view, -0.4f, -1.9f, block.colour)) << "the nearer mesh on top";
    EXPECT_TRUE(Near(p, view, 0.3f, -2.1f, flag.colour));
    EXPECT_TRUE(Near(p, view, 0.7f, -0.9f, FirstScene::kBackground)) << "outside the triangle's slanted side";

    // The "Ball" sprite (z +2) is drawn after the meshes yet stays behind them: its disc shows
    // white above the block, the block covers its lower edge, and its transparent corners let
    // the background through.
    const FirstScene::Item& ball = Find("Ball");
    EXPECT_TRUE(Near(p, view, ball.x, ball.y + 0.2f, ball.colour));
    EXPECT_TRUE(Near(p, view, ball.x, -1.0f, block.colour)) << "the mesh in front of the sprite";
    EXPECT_TRUE(Near(p, view, ball.x + 0.45f, ball.y + 0.45f, FirstScene::kBackground)) << "the disc's corner";
}

class PlayerFrameTest : public ::testing::Test
{
protected:
    // Runs the player headless on a fresh bundle; the picture it wrote for its last frame.
    void RunPlayer(const std::vector<std::string>& more, const std::string& picture)
    {
        ASSERT_TRUE(m_Bundle.Written());
        setenv("XDG_CONFIG_HOME", (m_Bundle.Path() + "/config").c_str(), 1);
        m_Frames = m_Bundle.Path() + "/frames";
        std::vector<std::string> arguments = {"-bundlePath", m_Bundle.Path(), "-headless", "-writeFrames", m_Frames};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const ProcessResult result = RunProcess(VELTO_PLAYER_PROGRAM, arguments);
        ASSERT_EQ(0, result.exitCode) << result.output;
        EXPECT_EQ(std::string::npos, result.output.find("could not be loaded")) << result.output;
        ASSERT_TRUE(ReadPNG(m_Frames + "/" + picture, m_Picture)) << picture << "\n" << result.output;
    }

    TemporaryBundle m_Bundle;
    std::string m_Frames;
    Picture m_Picture;
};

TEST_F(PlayerFrameTest, TheFirstSceneIsDrawnWithEveryObjectInItsPlaceAndTheNearerOnTop)
{
    RunPlayer({"-frames", "3"}, "frame.png");
    // The screen of the written settings (320 x 568 points at scale 2).
    ASSERT_EQ(640, m_Picture.width);
    ASSERT_EQ(1136, m_Picture.height);
    CheckFirstScene(m_Picture);
}

TEST_F(PlayerFrameTest, EveryNthFrameIsWrittenBesideTheLastOne)
{
    RunPlayer({"-frames", "4", "-writeFramesEvery", "2"}, "frame-00002.png");
    const Projection view{m_Picture.width, m_Picture.height};
    EXPECT_TRUE(Near(m_Picture, view, -2.7f, 4.9f, FirstScene::kBackground));
    EXPECT_TRUE(Near(m_Picture, view, Find("Red").x, Find("Red").y, Find("Red").colour));
    Picture last;
    EXPECT_TRUE(ReadPNG(m_Frames + "/frame-00004.png", last));
    EXPECT_TRUE(ReadPNG(m_Frames + "/frame.png", last));
    EXPECT_FALSE(ReadPNG(m_Frames + "/frame-00003.png", last));
}
namespace
{
std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb"))
    {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}
} // namespace

// The threaded device draws on its render thread what the direct device draws: the same file.
TEST_F(PlayerFrameTest, TheThreadedDeviceWritesTheDirectDevicesFrame)
{
    RunPlayer({"-frames", "30"}, "frame.png");
    const std::string direct = ReadBytes(m_Frames + "/frame.png");
    ASSERT_FALSE(direct.empty());
    ASSERT_EQ(0, remove((m_Frames + "/frame.png").c_str()));
    RunPlayer({"-frames", "30", "-threadedRendering"}, "frame.png");
    const std::string threaded = ReadBytes(m_Frames + "/frame.png");
    EXPECT_TRUE(direct == threaded) << "the frames differ";
    CheckFirstScene(m_Picture);
}

// Screenshots requested by the input script are taken in the main display's present: at factor
// 1 the frame -writeFrames writes without its alpha, at factor 2 the scene at twice the size.
TEST_F(PlayerFrameTest, ScreenshotsAreTakenFromThePresentedFrame)
{
    ASSERT_TRUE(m_Bundle.Written());
    const std::string script = m_Bundle.Path() + "/shots.input";
    const std::string one = m_Bundle.Path() + "/one.png", two = m_Bundle.Path() + "/two.png";
    FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fprintf(file, "1 screenshot %s\n3 screenshot %s 2\n", one.c_str(), two.c_str());
    std::fclose(file);
    RunPlayer({"-frames", "5", "-inputScript", script}, "frame.png");
    Picture first, doubled;
    ASSERT_TRUE(ReadPNG(one, first));
    ASSERT_TRUE(ReadPNG(two, doubled));
    ASSERT_EQ(m_Picture.width, first.width);
    ASSERT_EQ(m_Picture.height, first.height);
    int differing = 0;
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x)
        {
            const Colour8 a = first.At(x, y), b = m_Picture.At(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    // The scene stands still: the first frame is the last.
    EXPECT_EQ(0, differing);
    EXPECT_EQ(2 * m_Picture.width, doubled.width);
    EXPECT_EQ(2 * m_Picture.height, doubled.height);
    CheckFirstScene(doubled);
}

#if defined(VELTO_XVFB_RUN) && defined(VELTO_CAPTURE_WINDOW)
// The windowed player on a virtual display: what the X window shows, captured while it runs.
TEST(PlayerWindowTest, TheFirstSceneShowsInTheWindow)
{
    TemporaryBundle bundle;
    ASSERT_TRUE(bundle.Written());
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    const std::string picture = bundle.Path() + "/window.png";
    const std::string script = std::string("\"") + VELTO_PLAYER_PROGRAM + "\" -bundlePath \"" + bundle.Path() +
                               "\" -frames 100000 & player=$!; \"" + VELTO_CAPTURE_WINDOW + "\" --wait 30 --settle 5 \"" +
                               picture + "\"; result=$?; kill $player; wait $player; exit $result";
    const ProcessResult result = RunProcess(VELTO_XVFB_RUN, {"-a", "sh", "-c", script});
    ASSERT_EQ(0, result.exitCode) << result.output;
    Picture shown;
    ASSERT_TRUE(ReadPNG(picture, shown)) << result.output;
    // The window is the screen in points.
    EXPECT_EQ(320, shown.width);
    EXPECT_EQ(568, shown.height);
    CheckFirstScene(shown);
}
#endif

} // namespace
