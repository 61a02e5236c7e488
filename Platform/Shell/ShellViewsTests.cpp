/*
 * Checks how display size texts become screens. One test feeds single sizes to the parser; the
 * other passes a whole settings list to ShellScreen::Connected and looks at the order, sizes and
 * scales that come back and at the logged bad entry.
 */
#include "Platform/Shell/ShellViews.h"

#include <gtest/gtest.h>

#include "Platform/Shell/ShellSettings.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

TEST(ShellScreenTest, ExternalDisplaySizesParseOnlyAsTwoPositiveNumbers)
{
    struct Case
    {
        const char* text;
        bool ok;
        int width, height;
    };
    // Both ends of the range are covered: 1 and 16384 pass, 0 and 16385 fail. A number too long
    // for an int must be refused, not wrapped.
    const Case kCases[] = {
        {"1920x1080", true, 1920, 1080}, {"640X480", true, 640, 480}, {"1x1", true, 1, 1},
        {"16384x16384", true, 16384, 16384}, {"16385x10", false, 0, 0}, {"0x10", false, 0, 0},
        {"x10", false, 0, 0}, {"10x", false, 0, 0}, {"10", false, 0, 0}, {"-5x10", false, 0, 0},
        {"10x10x10", false, 0, 0}, {"99999999999x1", false, 0, 0}, {"", false, 0, 0}, {"a x b", false, 0, 0},
    };
    for (const Case& c : kCases)
    {
        int width = 0, height = 0;
        EXPECT_EQ(ParseShellPixelSize(c.text, width, height), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(width, c.width) << c.text;
            EXPECT_EQ(height, c.height) << c.text;
        }
    }
}

TEST(ShellScreenTest, ExternalDisplaysFollowTheMainScreenAtTheirPixelSizes)
{
    ShellScreen main;
    main.bounds.width = 320;
    main.bounds.height = 568;
    main.scale = 2;
    EXPECT_EQ(ShellScreen::Connected(main, ShellSettings()).size(), 1u);

    ShellSettings info;
    // The middle entry is bad, so three entries add two screens, and the blank after a comma must
    // not spoil a size.
    info.Set("ExternalDisplays", "1920x1080, wide, 1024x768");
    // Stands before the call, so that it catches what Connected logs.
    TestConsoleCapture console;
    const std::vector<ShellScreen> screens = ShellScreen::Connected(main, info);
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0].bounds.width, 320);
    EXPECT_EQ(screens[0].scale, 2);
    EXPECT_EQ(screens[1].bounds.width, 1920);
    EXPECT_EQ(screens[1].bounds.height, 1080);
    EXPECT_EQ(screens[1].scale, 1);
    EXPECT_EQ(screens[2].bounds.width, 1024);
    EXPECT_TRUE(console.Contains("\"wide\" is not <width>x<height>"));
}
