// The skinned-bar level of the data-folder writer through the headless player: the stored skinned
// mesh renderer deforms its mesh by its two bones and its "bulge" channel, so the written frame
// shows the far half bent up by the second bone's turn, the bar widened upwards by the channel's
// offset, and nothing where the straight bar would end. The frame is kept in the build folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Classes/ClassesTestSupport.h"
#include "Tools/DataFolder/SkinnedBarScene.h"

namespace
{
using namespace SkinnedBarScene;

// The bar's own frame (x along it from its start, y across), bent or not, to world x and y.
struct Point
{
    float x, y;
};
Point OnBar(float x, float y)
{
    if (x <= kLength / 2)
        return {kOriginX + x, y};
    const float a = kBendDegrees * 3.14159265f / 180.0f, u = x - kLength / 2;
    return {kOriginX + kLength / 2 + u * std::cos(a) - y * std::sin(a), u * std::sin(a) + y * std::cos(a)};
}

int Grey(const Picture& picture, Point p)
{
    const FirstScene::Colour8 c = PixelAtWorld(picture, kOrthographicSize, p.x, p.y);
    return (int(c.r) + int(c.g) + int(c.b)) / 3;
}
} // namespace

TEST(SkinnedBarPlayerTest, TheBentBarDrawsItsEndWhereTheBonesPutItAndTheBulgeWidensIt)
{
    Picture picture;
    std::string output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", kSkinnedBarSceneName}, picture, output, 3,
                                   std::string(VELTO_PLAYER_FRAMES_DIR) + "/player-skinned-bar.png"))
        << output;

    // The middle of the width: the bulge moved the top edge up by kBulge.
    const float middle = kBulge / 2;
    EXPECT_GT(Grey(picture, OnBar(0.5f, middle)), 250) << "the straight half";
    EXPECT_GT(Grey(picture, OnBar(kLength - 0.1f, middle)), 250) << "the bent end";
    EXPECT_GT(Grey(picture, OnBar(kLength / 2 + 0.5f, middle)), 250) << "the bent half's middle";
    EXPECT_LT(Grey(picture, {kOriginX + kLength - 0.1f, 0.0f}), 5) << "where the straight bar would end";

    // Widened upwards only: the top edge is kHalfWidth + kBulge above the middle line.
    EXPECT_GT(Grey(picture, OnBar(0.5f, kHalfWidth + kBulge - 0.04f)), 250) << "inside the bulge";
    EXPECT_LT(Grey(picture, OnBar(0.5f, kHalfWidth + kBulge + 0.04f)), 5) << "above the bulge";
    EXPECT_GT(Grey(picture, OnBar(0.5f, -kHalfWidth + 0.04f)), 250);
    EXPECT_LT(Grey(picture, OnBar(0.5f, -kHalfWidth - 0.04f)), 5) << "the bottom edge stays";
    EXPECT_LT(Grey(picture, {-2.5f, 2.5f}), 5) << "the background";
}
