// Camera capture into a texture: a capture session configured for a requested width and frame
// rate, each frame turned into a texture (CMVideoSampling) and handed to the engine's camera
// texture record. The camera is the shell's synthetic stand-in. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Classes/CMVideoSampling.h"
#include "Platform/Shell/ShellCapture.h"

// The engine's camera-texture record.
struct CameraTextureRecord
{
    TextureID textureID = 0;
    // The newest frame's native texture handle (the device's name for it).
    intptr_t nativeTexture = 0;
    bool updated = false;
};
// Stores the handle, flags the record updated and binds the handle to the record's texture
// identifier in the graphics device (when the record has one and there is a handle).
void EngineOnCameraFrame(intptr_t nativeTexture, void* record);

class CameraCaptureController
{
public:
    ~CameraCaptureController();
    // False when the camera permission is denied (before anything is made) or the device gives
    // no input.
    bool InitCapture(ShellCaptureDevice* device, int width, int height, float fps, void* userData);
    void Start();
    void Pause();
    void Stop();

    // The preset whose width is nearest the requested one among those the session can set (the
    // first of two as near); the high preset when it can set none.
    std::string PickPresetFromWidth(int width, int height) const;
    // The first range nearest the rate (the rate clamped into each range); null without ranges.
    const ShellFrameRateRange* PickFrameRateRange(float fps) const;

    void CaptureOutput(const ShellSampleBuffer& frame);

    ShellCaptureDevice* captureDevice = nullptr;
    std::unique_ptr<ShellCaptureSession> captureSession;
    bool captureInput = false;
    std::unique_ptr<ShellVideoDataOutput> captureOutput;
    uint64_t width = 0, height = 0;

private:
    CMVideoSampling m_Sampling;
    void* m_UserData = nullptr;
};
