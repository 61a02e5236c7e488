// The image-effects level of the data-folder writer through the headless player: the camera's glow
// and grayscale run as its image filters, so the written frame is grey everywhere, each bar at its
// colour's luminance, with a halo around the bright spot only. The frame is kept beside the
// effects' own pictures in the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/ClassesTestSupport.h"
#include "Tools/DataFolder/ImageEffectsScene.h"

namespace
{
using namespace ImageEffectsScene;

FirstScene::Colour8 At(const Picture& picture, float x, float y)
{
    return PixelAtWorld(picture, kOrthographicSize, x, y);
}

TEST(ImageEffectsPlayerTest, TheCamerasGlowAndGrayscaleShapeTheWrittenFrame)
{
    Picture picture;
    std::string output;
    ASSERT_TRUE(RenderWrittenLevel({"--scene", kImageEffectsSceneName}, picture, output, 3,
                                   std::string(VELTO_EFFECT_FRAMES_DIR) + "/player-image-effects.png"))
        << output;

    // Grey everywhere: no pixel keeps a hue.
    int coloured = 0;
    for (int y = 0; y < picture.height; y += 3)
        for (int x = 0; x < picture.width; x += 3)
        {
            const FirstScene::Colour8 c = picture.At(x, y);
            coloured += std::abs(int(c.r) - int(c.g)) > 2 || std::abs(int(c.g) - int(c.b)) > 2;
        }
    EXPECT_EQ(coloured, 0);

    // Each bar at its colour's luminance (the ramp is the identity; the bars stay under the glow's
    // threshold, so it adds nothing to them).
    const float weights[3] = {0.2126f, 0.7152f, 0.0722f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(At(picture, kBarX[i], kBarY).r, weights[i] * kBarStrength * 255.0f, 4.0f) << "bar " << i;

    // The spot stays white and glows just past its edge, while the black beyond stays black.
    const float edge = kSpotSize / 2;
    EXPECT_GT(At(picture, kSpotX, kSpotY).r, 250);
    EXPECT_GT(At(picture, kSpotX + edge + 0.04f, kSpotY).r, 40) << "beside the spot";
    EXPECT_GT(At(picture, kSpotX, kSpotY - edge - 0.04f).r, 40) << "below the spot";
    EXPECT_LT(At(picture, kSpotX + edge + 0.5f, kSpotY).r, 3) << "well away from the spot";
    EXPECT_LT(At(picture, kBarX[2] + 0.8f, kBarY).r, 3) << "the background beside the bars";
}
} // namespace
