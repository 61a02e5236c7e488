// The image-effects level of the data-folder writer through the headless player: the camera's glow
// and grayscale run as its image filters, so the written frame is grey everywhere, each bar at its
// colour's luminance, with a halo around the bright spot only. The frame is kept beside the
// effects' own pictures in the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/ClassesTestSupport.h"
#include "Tools/DataFolder/ImageEffectsScene.h"

namespace
{
using namespace ImageEffectsScene;

FirstScene::Colour8 At(const Picture& picture, float x, float y)
{
    // The view's height spans twice the orthographic size, centred on the camera's axis.
    const float pixelsPerUnit = float(picture.height) / (2.0f * kOrthographicSize);
    return picture.At(int(float(picture.width) / 2 + x * pixelsPerUnit), int(float(picture.height) / 2 - y * pixelsPerUnit));
}

TEST(ImageEffectsPlayerTest, TheCamerasGlowAndGrayscaleShapeTheWrittenFrame)
{
    TemporaryBundle bundle({"--scene", kImageEffectsSceneName});
    ASSERT_TRUE(bundle.Written());
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (bundle.Path() + "/data").c_str(), 1);
    const std::string frames = bundle.Path() + "/frames";
    const ProcessResult run =
        RunProcess(VELTO_PLAYER_PROGRAM, {"-bundlePath", bundle.Path(), "-headless", "-frames", "3", "-writeFrames", frames});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    Picture picture;
    ASSERT_TRUE(ReadPNG(frames + "/frame.png", picture)) << run.output;
    std::error_code ignored;
    std::filesystem::create_directories(VELTO_EFFECT_FRAMES_DIR, ignored);
    std::filesystem::copy_file(frames + "/frame.png", std::string(VELTO_EFFECT_FRAMES_DIR) + "/player-image-effects.png",
                               std::filesystem::copy_options::overwrite_existing, ignored);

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
