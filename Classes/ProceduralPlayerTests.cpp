// The procedural level of the data-folder writer through the headless player: the stored
// procedural material is linked and generated while the level loads, and its output texture
// shows the package's checker on the square, kCells cells a side, the first cell dark.
#include <gtest/gtest.h>

#include <string>

#include "Classes/ClassesTestSupport.h"
#include "Tools/DataFolder/ProceduralScene.h"

using namespace ProceduralScene;

TEST(ProceduralPlayerTest, TheLoadedMaterialGeneratesTheCheckerItsSquareShows)
{
    Picture picture;
    std::string output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", kProceduralSceneName}, picture, output, 3,
                                   std::string(VELTO_PLAYER_FRAMES_DIR) + "/player-procedural.png"))
        << output;
    const float cell = 2 * kHalfSize / kCells;
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells; ++column)
        {
            const float x = -kHalfSize + (column + 0.5f) * cell, y = -kHalfSize + (row + 0.5f) * cell;
            const FirstScene::Colour8 c = PixelAtWorld(picture, kOrthographicSize, x, y);
            const bool lit = ((row + column) & 1) != 0;
            EXPECT_EQ(lit ? 255 : 0, int(c.r)) << row << ", " << column;
            EXPECT_EQ(int(c.r), int(c.g)) << row << ", " << column;
        }
    // Outside the square: the camera's black.
    const FirstScene::Colour8 outside = PixelAtWorld(picture, kOrthographicSize, 0, kHalfSize + 0.3f);
    EXPECT_LT(int(outside.r) + int(outside.g) + int(outside.b), 10);
}
