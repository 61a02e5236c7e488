// The lit levels of the data-folder writer through the headless player: the vertex-lit loop lights
// the face turned to the light and leaves out a lightmapped object without a lightmapped pass; each
// shadowed light darkens the wall in the box's shadow by its strength, and not with shadows off; a
// sphere lit by light probes takes the colour of the probes it is nearer; a halo brightens the
// pixels around its light and a lens flare's elements sit on the line from its light to the
// screen centre; a mirror sphere in a room of coloured walls shows each wall from its room probe;
// boxes drawn with their realtime lightmap take the colour of the light the GI solve was given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "Classes/ClassesTestSupport.h"
#include "Tools/DataFolder/LitScenes.h"

namespace
{
int Grey(const Picture& picture, LitScene::WallPoint p)
{
    const FirstScene::Colour8 c = PixelAtWorld(picture, LitScene::kOrthographicSize, p.x, p.y);
    return (int(c.r) + int(c.g) + int(c.b)) / 3;
}
} // namespace

TEST(LitScenesPlayerTest, TheVertexLitBoxIsBrighterOnItsLitFaceAndTheLightmappedBoxIsLeftOut)
{
    Picture picture;
    std::string output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", "vertex-lit"}, picture, output)) << output;
    const int lit = Grey(picture, LitScene::kLitFace), away = Grey(picture, LitScene::kUnlitFace);
    EXPECT_GT(lit, 200) << "the face square to the light";
    EXPECT_LT(away, 30) << "the face turned away (no ambient light)";
    // Only a "Vertex" pass: the lightmapped box draws nothing and the wall shows through.
    const int wall = Grey(picture, {0.5f, 2.0f});
    EXPECT_NEAR(Grey(picture, LitScene::kLightmappedBox), wall, 4);
}

TEST(LitScenesPlayerTest, EachLightsShadowDarkensTheWallByItsStrengthAndNotWithShadowsOff)
{
    struct Case
    {
        const char* light;
        LitScene::WallPoint shadow;
    };
    const Case cases[] = {{"directional", LitScene::kDirectionalShadow},
                          {"spot", LitScene::kSpotShadow},
                          {"point", LitScene::kPointShadow}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.light);
        Picture on, off;
        std::string output;
        ASSERT_TRUE(RenderWrittenLevel({"--scene", "shadowed", "--light", c.light}, on, output)) << output;
        ASSERT_TRUE(RenderWrittenLevel({"--scene", "shadowed", "--light", c.light, "--shadows-off"}, off, output)) << output;
        const int openOn = Grey(on, LitScene::kOpen), shadowOn = Grey(on, c.shadow);
        const int openOff = Grey(off, LitScene::kOpen), shadowOff = Grey(off, c.shadow);
        ASSERT_GT(shadowOff, 80) << "the wall is lit where the shadow falls";
        EXPECT_NEAR(openOn, openOff, 3) << "the open wall is the same either way";
        // No ambient light: in the shadow the light reaches the wall times (1 - strength); a
        // rounding step of the 8-bit frame either way, and a few more for the shadow map's
        // sampling.
        EXPECT_NEAR(shadowOn, (1.0f - LitScene::kShadowStrength) * shadowOff, 6);
        // With shadows off the two points differ only by the light's angle and distance.
        EXPECT_NEAR(shadowOff, openOff, 0.12f * openOff);
    }
}

TEST(LitScenesPlayerTest, EachProbeLitSphereTakesTheColourOfTheNearerProbes)
{
    Picture picture;
    std::string output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", "probe-lit"}, picture, output)) << output;
    const auto at = [&](LitScene::WallPoint p) { return PixelAtWorld(picture, LitScene::kOrthographicSize, p.x, p.y); };
    const FirstScene::Colour8 left = at(LitScene::kRedSideSphere), right = at(LitScene::kBlueSideSphere);
    // Two thirds of the way to one side's probes: that side's colour leads by about two to one.
    EXPECT_GT(left.r, 100);
    EXPECT_GT(int(left.r), int(left.b) * 3 / 2) << "nearer the red probes";
    EXPECT_GT(right.b, 100);
    EXPECT_GT(int(right.b), int(right.r) * 3 / 2) << "nearer the blue probes";
    EXPECT_LT(left.g + right.g, 10) << "no probe holds green";
}

TEST(LitScenesPlayerTest, AHaloBrightensAroundItsLightAndTheFlareElementsSitOnTheLineToTheCentre)
{
    Picture picture;
    std::string output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", "flares-halos"}, picture, output, 5)) << output;
    using namespace LitScene;
    const auto at = [&](float x, float y) { return Grey(picture, {x, y}); };
    // The halo: bright at its light, fading towards its rim, dark beyond it.
    const int centre = at(kHaloLight.x, kHaloLight.y);
    EXPECT_GT(centre, 60) << "the halo's centre";
    EXPECT_GT(at(kHaloLight.x + 0.4f * kHaloRadius, kHaloLight.y), 20) << "inside the halo";
    EXPECT_LT(at(kHaloLight.x + 0.4f * kHaloRadius, kHaloLight.y), centre);
    EXPECT_LT(at(kHaloLight.x, kHaloLight.y - 1.5f * kHaloRadius), 5) << "beyond the halo";
    const FirstScene::Colour8 halo = PixelAtWorld(picture, kOrthographicSize, kHaloLight.x, kHaloLight.y);
    EXPECT_GT(int(halo.r), int(halo.b) + 40) << "the light's orange";

    // The flare: each element's centre lies (1 - t) of the way from the screen centre to the light,
    // and the points halfway between two elements, off their discs, stay dark; so do points beside
    // the line.
    const float dx = kFlareLight.x, dy = kFlareLight.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    for (float t : kFlareElementPositions)
    {
        SCOPED_TRACE(t);
        const float x = (1 - t) * dx, y = (1 - t) * dy;
        EXPECT_GT(at(x, y), 60) << "an element on the line";
        EXPECT_LT(at(x - dy / length * 3 * kFlareElementRadius, y + dx / length * 3 * kFlareElementRadius), 5)
            << "beside the line";
    }
    EXPECT_LT(at(0.25f * dx, 0.25f * dy), 5) << "between the elements at 0.5 and 1";
}

TEST(LitScenesPlayerTest, TheMirrorSphereShowsEachWallOfTheRoomFromItsProbe)
{
    Picture picture;
    std::string output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", "reflection-box"}, picture, output)) << output;
    using namespace LitScene;
    // Towards the sphere's rim each side mirrors the wall beyond it; its middle mirrors the open
    // side (black); off the sphere the view meets the white back wall.
    const float rim = 0.8f * kMirrorRadius;
    const struct
    {
        const char* what;
        WallPoint at;
        int r, g, b;
    } cases[] = {{"left: red wall", {-rim, 0}, 255, 0, 0},     {"right: green wall", {rim, 0}, 0, 255, 0},
                 {"top: blue ceiling", {0, rim}, 0, 0, 255},   {"bottom: yellow floor", {0, -rim}, 255, 255, 0},
                 {"middle: open side", {0, 0}, 0, 0, 0},       {"off the sphere: back wall", {0, 2 * kMirrorRadius}, 255, 255, 255}};
    for (const auto& c : cases)
    {
        const FirstScene::Colour8 seen = PixelAtWorld(picture, kOrthographicSize, c.at.x, c.at.y);
        EXPECT_NEAR(int(seen.r), c.r, 40) << c.what;
        EXPECT_NEAR(int(seen.g), c.g, 40) << c.what;
        EXPECT_NEAR(int(seen.b), c.b, 40) << c.what;
    }
}

TEST(LitScenesPlayerTest, TheRealtimeLitBoxesTakeTheColourOfTheLightTheGISolveWasGiven)
{
    // The same level with a white and then a red light: only the kit's solve, through the
    // realtime lightmap, lights the boxes. The solve runs on the kit's thread and is committed by
    // a later frame: 60 frames leave it ample turns.
    Picture white, red;
    std::string output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", "realtime-gi", "--light", "white"}, white, output, 60)) << output;
    EXPECT_EQ(output.find("Failed opening GI file"), std::string::npos) << output;
    EXPECT_EQ(output.find("Failed to update GI systems"), std::string::npos) << output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", "realtime-gi", "--light", "red"}, red, output, 60)) << output;
    for (const LitScene::WallPoint& box : LitScene::kRealtimeGIBoxes)
    {
        SCOPED_TRACE(box.x);
        const FirstScene::Colour8 w = PixelAtWorld(white, LitScene::kOrthographicSize, box.x, box.y);
        const FirstScene::Colour8 r = PixelAtWorld(red, LitScene::kOrthographicSize, box.x, box.y);
        // The light meets the faces head-on with intensity 1: the full white, where sampling the
        // atlas's empty half once gave a quarter of it.
        EXPECT_GE(w.r, 250) << "lit by the white light's solve";
        EXPECT_NEAR(w.g, w.r, 3);
        EXPECT_NEAR(w.b, w.r, 3);
        EXPECT_NEAR(r.r, w.r, 3) << "the red channel is the same light";
        EXPECT_LT(r.g + r.b, 4) << "no green or blue in the red light's solve";
    }
    // Beside the boxes: black background either way.
    EXPECT_LT(Grey(white, {0.0f, -2.0f}), 3);
}

TEST(LitScenesPlayerTest, TheRealtimeLitBoxesShowAPointLightsFalloffAndASpotsCone)
{
    using namespace LitScene;
    Picture point, spot;
    std::string output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", "realtime-gi", "--light", "point"}, point, output, 60)) << output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", "realtime-gi", "--light", "spot"}, spot, output, 60)) << output;
    const WallPoint near = kRealtimeGIBoxes[0], far = kRealtimeGIBoxes[1];
    const auto grey = [](const Picture& picture, float x, float y) {
        return int(PixelAtWorld(picture, kOrthographicSize, x, y).g);
    };
    // The point light stands one unit before the first box's middle: the light falls off towards
    // its corners, and further on the second box, brighter on its side nearer the light.
    const int middle = grey(point, near.x, near.y), corner = grey(point, near.x + 0.4f, near.y + 0.4f);
    EXPECT_GT(middle, 200);
    EXPECT_LT(corner, middle - 30);
    EXPECT_GT(corner, 100);
    const int farNear = grey(point, far.x - 0.4f, far.y), farAway = grey(point, far.x + 0.4f, far.y);
    EXPECT_LT(farNear, corner);
    EXPECT_GT(farNear, farAway);
    // The spot's cone reaches 0.44 from the first box's middle: its middle is lit, its corners
    // and the second box are not.
    EXPECT_GT(grey(spot, near.x, near.y), 200);
    EXPECT_LT(grey(spot, near.x + 0.45f, near.y + 0.45f), 10);
    EXPECT_LT(grey(spot, far.x, far.y), 3);
}

TEST(LitScenesPlayerTest, TheWriterRefusesAnUnknownSceneOrLight)
{
    const std::string folder = "/tmp/velto-lit-scene-refused-" + std::to_string(getpid());
    const ProcessResult scene = RunProcess(VELTO_WRITE_DATA_FOLDER, {"--scene", "moonlit", folder});
    EXPECT_EQ(scene.exitCode, 1);
    EXPECT_NE(scene.output.find("unknown scene 'moonlit' (vertex-lit, realtime-gi, realtime-gi-damaged, shadowed, probe-lit, flares-halos, deferred-lighting, deferred-shading or reflection-box)"), std::string::npos) << scene.output;
    const ProcessResult light = RunProcess(VELTO_WRITE_DATA_FOLDER, {"--scene", "shadowed", "--light", "area", folder});
    EXPECT_EQ(light.exitCode, 1);
    EXPECT_NE(light.output.find("unknown light 'area'"), std::string::npos) << light.output;
    EXPECT_FALSE(std::filesystem::exists(folder + "/Data/mainData"));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
