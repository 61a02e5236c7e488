// The GUI sample level through the player: its panel is laid out and drawn with the built-in skin,
// a scripted tap on the text field opens the touch keyboard and a scripted drag moves the slider.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "Classes/ClassesTestSupport.h"

namespace
{
struct Box
{
    float x = 0, y = 0, width = 0, height = 0;
    int CentreX() const { return int(x + width / 2); }
    int CentreY() const { return int(y + height / 2); }
};

// The rectangles the sample logs ("GUI sample: name field (8, 49, 264, 25)") by control.
std::map<std::string, Box> LoggedRects(const std::string& log)
{
    std::map<std::string, Box> rects;
    const std::string prefix = "GUI sample: ";
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
    {
        const size_t open = log.find(" (", at), end = log.find('\n', at);
        if (open == std::string::npos || open > end)
            continue;
        Box box;
        if (std::sscanf(log.c_str() + open, " (%f, %f, %f, %f)", &box.x, &box.y, &box.width, &box.height) == 4)
            rects[log.substr(at + prefix.size(), open - at - prefix.size())] = box;
    }
    return rects;
}

int Grey(const Picture& picture, int x, int y)
{
    const FirstScene::Colour8 c = picture.At(x, y);
    return (int(c.r) + int(c.g) + int(c.b)) / 3;
}

std::vector<std::string> SampleArguments(const TemporaryBundle& bundle, std::vector<std::string> more)
{
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (bundle.Path() + "/data").c_str(), 1);
    std::vector<std::string> arguments = {"-bundlePath", bundle.Path(), "-headless"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}
} // namespace

TEST(GUISamplePlayerTest, ThePanelDrawsWithTheBuiltinSkinAndTakesATapAndADrag)
{
    TemporaryBundle bundle(std::vector<std::string>{"--gui-sample"});
    ASSERT_TRUE(bundle.Written());
    const std::string frames = bundle.Path() + "/frames";

    // Laid out and drawn: the window, the field, the toggle and the slider each with its image.
    const ProcessResult still = RunProcess(VELTO_PLAYER_PROGRAM, SampleArguments(bundle, {"-frames", "5", "-writeFrames", frames}));
    ASSERT_EQ(0, still.exitCode) << still.output;
    EXPECT_EQ(std::string::npos, still.output.find("The built-in GUI skin could not be loaded")) << still.output;
    std::map<std::string, Box> rects = LoggedRects(still.output);
    for (const char* control : {"name label", "name field", "sound toggle", "volume label", "volume slider"})
        ASSERT_TRUE(rects.count(control)) << control << "\n" << still.output;
    Picture picture;
    ASSERT_TRUE(ReadPNG(frames + "/frame.png", picture));
    const Box field = rects["name field"], toggle = rects["sound toggle"], slider = rects["volume slider"];
    // The screen is in pixels; touches are in view points.
    const float scale = float(picture.width) / 320.0f;
    ASSERT_GT(scale, 0.0f);
    EXPECT_LT(Grey(picture, field.CentreX(), field.CentreY()), 40) << "the text field's dark inside";
    EXPECT_GT(Grey(picture, int(toggle.x) + 6, int(toggle.y) + 6), 80) << "the toggle's box";
    const FirstScene::Colour8 background = picture.At(picture.width / 2, picture.height / 2);
    const FirstScene::Colour8 inWindow = picture.At(int(field.x) + 2, int(field.y) - 2);
    EXPECT_NE(background.r, inWindow.r) << "the window's frame lies behind the controls";
    // The thumb sits a quarter along the track (volume 0.25).
    const int thumbX = int(slider.x + 0.25f * (slider.width - 10.0f)) + 5, trackY = slider.CentreY();
    EXPECT_GT(Grey(picture, thumbX, trackY), 140) << "the slider's thumb";
    EXPECT_LT(Grey(picture, int(slider.x + slider.width) - 20, trackY - 4), Grey(picture, thumbX, trackY - 4));
    // The name label's text is glyph shapes with smoothed edges, not one solid box per glyph.
    const Box label = rects["name label"];
    int edge = 0, ink = 0;
    for (int y = int(label.y); y < int(label.y + label.height); ++y)
        for (int x = int(label.x); x < int(label.x + label.width); ++x)
        {
            const int grey = Grey(picture, x, y);
            edge += grey > 60 && grey < 150;
            ink += grey >= 150;
        }
    EXPECT_GT(edge, 50) << "the label's glyph edges";
    EXPECT_GT(ink, 20) << "the label's ink";

    // A tap on the field, then a drag of the thumb to three quarters of the track.
    const std::string script = bundle.Path() + "/touches.txt";
    const float toX = slider.x + 0.75f * (slider.width - 10.0f) + 5;
    {
        std::ofstream out(script);
        out << "5 touch 0 began " << field.CentreX() / scale << " " << field.CentreY() / scale << "\n"
            << "7 touch 0 ended " << field.CentreX() / scale << " " << field.CentreY() / scale << "\n"
            << "12 touch 0 began " << thumbX / scale << " " << trackY / scale << "\n";
        for (int step = 1; step <= 4; ++step)
            out << 12 + 2 * step << " touch 0 moved " << (thumbX + (toX - thumbX) * step / 4) / scale << " "
                << trackY / scale << "\n";
        out << "22 touch 0 ended " << toX / scale << " " << trackY / scale << "\n";
    }
    const ProcessResult touched =
        RunProcess(VELTO_PLAYER_PROGRAM, SampleArguments(bundle, {"-frames", "30", "-inputScript", script, "-writeFrames", frames}));
    ASSERT_EQ(0, touched.exitCode) << touched.output;
    EXPECT_NE(std::string::npos, touched.output.find("GUI sample: the keyboard is shown")) << touched.output;
    const size_t last = touched.output.rfind("GUI sample: volume 0.");
    ASSERT_NE(std::string::npos, last) << touched.output;
    float volume = 0;
    ASSERT_EQ(1, std::sscanf(touched.output.c_str() + last, "GUI sample: volume %f", &volume));
    EXPECT_NEAR(volume, 0.75f, 0.03f);
    ASSERT_TRUE(ReadPNG(frames + "/frame.png", picture));
    EXPECT_GT(Grey(picture, int(toX), trackY), 140) << "the thumb moved along";
    EXPECT_LT(Grey(picture, thumbX, trackY - 4), 140) << "and left its old place";
}
