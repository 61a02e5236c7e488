// Camera capture on the synthetic camera: the preset and frame-rate choices, the permission
// check, and frames reaching the camera texture record.
#include <gtest/gtest.h>

#include "Classes/CameraCaptureController.h"
#include "Classes/VeltoAppController.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
TEST(CameraCaptureController, PresetsFollowTheNearestWidthTheSessionCanSet)
{
    ShellCaptureDevice device;
    CameraCaptureController controller;
    // A width of 1000 is 280 away from 1280 and 360 away from 640, so the wider preset is chosen.
    ASSERT_TRUE(controller.InitCapture(&device, 1000, 720, 30, nullptr));
    EXPECT_EQ(controller.captureSession->sessionPreset, kShellCapturePreset1280x720);
    // 496 is exactly 144 from both 352 and 640, and the tie goes to the entry that comes first in
    // the table.
    EXPECT_EQ(controller.PickPresetFromWidth(496, 0), kShellCapturePreset352x288);
    EXPECT_EQ(controller.PickPresetFromWidth(4000, 0), kShellCapturePreset1920x1080);
    // With 1280 refused, the next nearest to 1000 is 640 at 360, ahead of 352 at 648 and 1920 at
    // 920.
    controller.captureSession->refusedPresets = {kShellCapturePreset1280x720};
    EXPECT_EQ(controller.PickPresetFromWidth(1000, 0), kShellCapturePreset640x480);
    controller.captureSession->refusedPresets = {kShellCapturePreset352x288, kShellCapturePreset640x480,
                                                 kShellCapturePreset1280x720, kShellCapturePreset1920x1080};
    EXPECT_EQ(controller.PickPresetFromWidth(640, 0), kShellCapturePresetHigh);
}

TEST(CameraCaptureController, TheFrameRateRangeNearestTheRateIsTheDevicesActiveOne)
{
    ShellCaptureDevice device;
    device.frameRateRanges = {{2, 30}, {2, 60}};
    CameraCaptureController controller;
    ASSERT_TRUE(controller.InitCapture(&device, 640, 480, 60, nullptr));
    // The addresses are compared, so the result has to be the device's own element and stays valid
    // only as long as that list is unchanged.
    EXPECT_EQ(controller.PickFrameRateRange(60), &device.frameRateRanges[1]);
    // 24 lies inside both ranges, each at distance 0, and the first one is kept.
    EXPECT_EQ(controller.PickFrameRateRange(24), &device.frameRateRanges[0]);
    EXPECT_DOUBLE_EQ(device.activeVideoMinFrameDuration, 1.0 / 60);
    EXPECT_DOUBLE_EQ(device.activeVideoMaxFrameDuration, 1.0 / 2);
    EXPECT_TRUE(controller.captureOutput->alwaysDiscardsLateVideoFrames);
    EXPECT_EQ(controller.captureOutput->pixelFormat, 0x42475241u);

    // Without ranges the output's frame duration follows the whole rate.
    ShellCaptureDevice plain;
    // Without an active format PickFrameRateRange returns null whatever ranges there are, which
    // leads to the output's own frame duration. There 24.9 is cut to 24 before the division.
    plain.hasActiveFormat = false;
    CameraCaptureController other;
    ASSERT_TRUE(other.InitCapture(&plain, 640, 480, 24.9f, nullptr));
    EXPECT_DOUBLE_EQ(other.captureOutput->minFrameDuration, 1.0 / 24);
}

TEST(CameraCaptureController, ADeniedPermissionOrAMissingInputAnswersNo)
{
    ShellCaptureDevice device;
    CameraCaptureController controller;
    ShellSetMediaAuthorization(1, 2);
    EXPECT_FALSE(controller.InitCapture(&device, 640, 480, 30, nullptr));
    EXPECT_EQ(controller.captureOutput, nullptr);
    EXPECT_EQ(controller.captureDevice, nullptr);
    // The status has to change before the second half, or the permission check would refuse first
    // and the missing input would not be reached.
    ShellSetMediaAuthorization(1, -1);
    device.inputAvailable = false;
    EXPECT_FALSE(controller.InitCapture(&device, 640, 480, 30, nullptr));
    // The session is made only after the input check, so this refusal leaves none, although the
    // device and the output are set by then.
    EXPECT_EQ(controller.captureSession, nullptr);
}

// Names every texture 1000 above its identifier, as a device would give it a name of its own.
class NamingGfxDevice : public RecordingGfxDevice
{
public:
    // A registered handle takes precedence, and any other texture gets its identifier plus 1000,
    // so identifier 1 is named 1001. With handle and identifier different, the test below can tell
    // which of the two reached the record.
    int32_t GetNativeTextureID(TextureID texture) override
    {
        const int32_t registered = GfxDevice::GetNativeTextureID(texture);
        return registered ? registered : int32_t(texture + 1000);
    }
};

TEST(CameraCaptureController, RunningFramesReachTheCameraTextureRecord)
{
    NamingGfxDevice gfx;
    GfxDevice* saved = GetGfxDevice();
    // The controller reaches the device through the global pointer, also when its destructor
    // deletes the texture. The inner scope therefore ends, and the controller with it, before the
    // saved device is put back.
    SetGfxDevice(&gfx);
    {
        ShellCaptureDevice device;
        CameraTextureRecord record;
        record.textureID = gfx.CreateTextureID();
        CameraCaptureController controller;
        ASSERT_TRUE(controller.InitCapture(&device, 640, 480, 30, &record));
        // This delivery comes before Start, so the frame must not get through to the record.
        controller.captureSession->DeliverFrameForTests(ShellMakeTestPatternFrame(8, 4, 0));
        EXPECT_FALSE(record.updated) << "not started";
        controller.Start();
        controller.captureSession->DeliverFrameForTests(ShellMakeTestPatternFrame(8, 4, 1));
        EXPECT_TRUE(record.updated);
        EXPECT_NE(record.nativeTexture, 0);
        EXPECT_NE(record.nativeTexture, intptr_t(record.textureID));
        // The record's texture now stands for the frame's native texture.
        EXPECT_EQ(intptr_t(gfx.GetNativeTextureID(record.textureID)), record.nativeTexture);
        // The size reported is that of the delivered frame, 8 by 4, not the 640 by 480 asked for
        // at setup.
        EXPECT_EQ(controller.width, 8u);
        EXPECT_EQ(controller.height, 4u);
        // A frame whose bytes do not match its size gives no texture.
        ShellSampleBuffer broken = ShellMakeTestPatternFrame(8, 4, 2);
        // An 8 by 4 frame needs 8 * 4 * 4 = 128 bytes, so 10 bytes fail the size check and the
        // handle becomes 0.
        broken.bgra.resize(10);
        record.updated = false;
        controller.captureSession->DeliverFrameForTests(broken);
        EXPECT_EQ(record.nativeTexture, 0);
        EXPECT_NE(gfx.GetNativeTextureID(record.textureID), 0) << "no handle leaves the last binding";
        controller.Stop();
        EXPECT_EQ(controller.captureSession, nullptr);
        // Stop does not touch the record or its registration, so the test removes the binding
        // itself.
        gfx.UnregisterNativeTexture(record.textureID);
    }
    SetGfxDevice(saved);
}
} // namespace
