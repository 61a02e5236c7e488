// The falling-bodies level through the player, headless: three cubes with convex mesh colliders
// fall onto a mesh-collider floor, each script hears one "OnCollisionEnter" from the floor, the
// cubes come to rest on it, and the frames show their markers lower than early on.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "Classes/ClassesTestSupport.h"

namespace
{
struct Place
{
    float x = 0, y = 0, z = 0;
    float screenX = -1, screenY = -1;
};

// The last logged place and marker of each cube ("Falling bodies: Cube 1 at x y z", "... drawn at
// x y").
std::map<std::string, Place> LoggedPlaces(const std::string& log)
{
    std::map<std::string, Place> places;
    const std::string prefix = "Falling bodies: ";
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
    {
        const size_t start = at + prefix.size(), end = log.find('\n', at);
        const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t drawn = line.find(" drawn at "), place = line.find(" at ");
        if (drawn != std::string::npos)
            std::sscanf(line.c_str() + drawn, " drawn at %f %f", &places[line.substr(0, drawn)].screenX,
                        &places[line.substr(0, drawn)].screenY);
        else if (place != std::string::npos)
        {
            Place& p = places[line.substr(0, place)];
            std::sscanf(line.c_str() + place, " at %f %f %f", &p.x, &p.y, &p.z);
        }
    }
    return places;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::vector<std::string> LevelArguments(const TemporaryBundle& bundle, int frames, const std::string& folder)
{
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (bundle.Path() + "/data").c_str(), 1);
    return {"-bundlePath", bundle.Path(), "-headless", "-frames", std::to_string(frames), "-writeFrames", folder};
}

int Grey(const Picture& picture, int x, int y)
{
    const FirstScene::Colour8 c = picture.At(x, y);
    return (int(c.r) + int(c.g) + int(c.b)) / 3;
}
} // namespace

TEST(FallingBodiesPlayerTest, CubesFallOntoTheMeshFloorOnceEachAndComeToRest)
{
    TemporaryBundle bundle(std::vector<std::string>{"--falling-bodies"});
    ASSERT_TRUE(bundle.Written());
    const std::string early = bundle.Path() + "/early", late = bundle.Path() + "/late";

    // A few frames in: the highest cube is still in the air.
    const ProcessResult first = RunProcess(VELTO_PLAYER_PROGRAM, LevelArguments(bundle, 4, early));
    ASSERT_EQ(0, first.exitCode) << first.output;
    std::map<std::string, Place> before = LoggedPlaces(first.output);
    ASSERT_TRUE(before.count("Cube 3")) << first.output;
    EXPECT_GT(before["Cube 3"].y, 2.0f);

    const ProcessResult run = RunProcess(VELTO_PLAYER_PROGRAM, LevelArguments(bundle, 240, late));
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("The referenced script on this Behaviour is missing")) << run.output;
    // One collision each, with the floor, and no cube touched another.
    for (const char* cube : {"Cube 1", "Cube 2", "Cube 3"})
        EXPECT_EQ(1, Count(run.output, std::string("Falling bodies: ") + cube + " hit Floor, collisions 1")) << cube;
    EXPECT_EQ(0, Count(run.output, "collisions 2")) << run.output;
    std::map<std::string, Place> after = LoggedPlaces(run.output);
    for (const char* cube : {"Cube 1", "Cube 2", "Cube 3"})
    {
        ASSERT_TRUE(after.count(cube)) << cube << "\n" << run.output;
        // Resting on the floor: the half size plus the hull's margin above it, under the start.
        EXPECT_NEAR(0.54f, after[cube].y, 0.03f) << cube;
        EXPECT_NEAR(after["Cube 1"].screenY, after[cube].screenY, 2.0f) << cube << " rests on the same row";
    }

    // The frames: each marker where its cube was logged, over the clear colour; the highest cube's
    // marker lower on screen than a few frames in.
    Picture picture, earlier;
    ASSERT_TRUE(ReadPNG(late + "/frame.png", picture));
    ASSERT_TRUE(ReadPNG(early + "/frame.png", earlier));
    const int background = Grey(picture, 4, 4);
    for (const char* cube : {"Cube 1", "Cube 2", "Cube 3"})
    {
        const Place& p = after[cube];
        ASSERT_GE(p.screenX, 0.0f) << cube;
        EXPECT_NE(background, Grey(picture, int(p.screenX), int(p.screenY))) << cube << "'s marker";
    }
    const Place& rising = before["Cube 3"];
    ASSERT_GE(rising.screenY, 0.0f);
    EXPECT_LT(rising.screenY + 20.0f, after["Cube 3"].screenY);
    EXPECT_NE(background, Grey(earlier, int(rising.screenX), int(rising.screenY))) << "the falling cube's marker";
    EXPECT_EQ(background, Grey(earlier, int(after["Cube 3"].screenX), int(after["Cube 3"].screenY)))
        << "nothing yet where it comes to rest";
}
