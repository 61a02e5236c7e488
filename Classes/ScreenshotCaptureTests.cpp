// Screenshot capture over a device whose read-back is scripted: the pending request, the PNG the
// writer thread stores, the interleaving of a super-sized capture, and the two failures.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "Classes/ClassesTestSupport.h"
#include "Classes/ScreenshotCapture.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
// Each read fills the rectangle with (x, y, read number, 255), or fails when told to.
class PatternDevice : public RecordingGfxDevice
{
public:
    bool fail = false;
    int reads = 0;
    bool CaptureScreenshot(int, int, int width, int height, uint8_t* rgba) override
    {
        if (fail)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = rgba + (size_t(y) * width + x) * 4;
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = uint8_t(reads);
                p[3] = 255;
            }
        ++reads;
        return true;
    }
};

class ScreenshotCaptureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/shell-screenshot-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        m_Folder = folder;
        m_SavedDevice = GetGfxDevice();
        m_SavedRealDevice = GetRealGfxDevice();
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
        m_SavedWindow = GetCameraRegistry().GetWindowRect();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 4, 3));
        // The running level's cameras stay off the scripted device.
        SetScreenshotTileRendererForTests([] { ++s_Renders; });
        s_Renders = 0;
    }
    void TearDown() override
    {
        WaitForScreenshotWriter();
        RequestScreenshot(nullptr, 0);
        SetScreenshotTileRendererForTests(nullptr);
        GetCameraRegistry().SetWindowRect(m_SavedWindow);
        SetGfxDevice(m_SavedDevice);
        SetRealGfxDevice(m_SavedRealDevice);
        system(("rm -rf '" + m_Folder + "'").c_str());
    }
    // Captures the request and reads back the file the writer stored.
    bool Capture(const std::string& name, int factor, Picture& picture)
    {
        RequestScreenshot((m_Folder + "/" + name).c_str(), factor);
        EXPECT_TRUE(IsScreenshotRequested());
        CaptureRequestedScreenshot();
        EXPECT_FALSE(IsScreenshotRequested());
        WaitForScreenshotWriter();
        return ReadPNG(m_Folder + "/" + name, picture);
    }

    static inline int s_Renders = 0;
    PatternDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    GfxDevice* m_SavedRealDevice = nullptr;
    Rectf m_SavedWindow;
    std::string m_Folder;
};

TEST_F(ScreenshotCaptureTest, FactorsZeroAndOneGiveOneReadAtTheWindowsSize)
{
    for (int factor : {0, 1})
    {
        m_Device.reads = 0;
        Picture picture;
        ASSERT_TRUE(Capture("one.png", factor, picture)) << factor;
        EXPECT_EQ(1, m_Device.reads);
        ASSERT_EQ(4, picture.width);
        ASSERT_EQ(3, picture.height);
        // The file's top row is the frame's last; colour only, so opaque.
        EXPECT_EQ(3, picture.At(3, 0).r);
        EXPECT_EQ(2, picture.At(3, 0).g);
        EXPECT_EQ(0, picture.At(0, 2).g);
        EXPECT_EQ(255, picture.AlphaAt(1, 1));
    }
}

TEST_F(ScreenshotCaptureTest, FactorTwoInterleavesFourReadsIntoTwiceTheSize)
{
    Picture picture;
    ASSERT_TRUE(Capture("two.png", 2, picture));
    EXPECT_EQ(4, m_Device.reads);
    EXPECT_EQ(4, s_Renders);
    ASSERT_EQ(8, picture.width);
    ASSERT_EQ(6, picture.height);
    // Frame pixel (x, y) of read (i, m), rows outer, lands at (2x + i, 2y + m).
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 2; ++i)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const FirstScene::Colour8 c = picture.At(2 * x + i, 5 - (2 * y + m));
                    ASSERT_EQ(x, c.r);
                    ASSERT_EQ(y, c.g);
                    ASSERT_EQ(m * 2 + i, c.b);
                }
}

TEST_F(ScreenshotCaptureTest, AFailedReadAndAnUnwritableFileAreLoggedAndWriteNothing)
{
    Picture picture;
    {
        TestConsoleCapture console;
        m_Device.fail = true;
        EXPECT_FALSE(Capture("failed.png", 1, picture));
        EXPECT_TRUE(console.Contains("Failed to capture screen shot"));
        EXPECT_EQ(-1, access((m_Folder + "/failed.png").c_str(), F_OK));
        m_Device.fail = false;
    }
    TestConsoleCapture console;
    RequestScreenshot((m_Folder + "/missing/shot.png").c_str(), 1);
    CaptureRequestedScreenshot();
    WaitForScreenshotWriter();
    EXPECT_TRUE(console.Contains("Failed to store screen shot"));
    // A later request replaces a pending one; an empty name clears it.
    RequestScreenshot("a.png", 1);
    RequestScreenshot("", 1);
    EXPECT_FALSE(IsScreenshotRequested());
}
} // namespace
