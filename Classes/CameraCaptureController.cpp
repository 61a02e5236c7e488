/*
 * Configures a capture session for a device and passes its frames to a camera texture record.
 * InitCapture builds the output and the session, Start and Pause switch the session's running
 * flag, and Stop takes everything apart. A delivered frame goes through the output's delegate to
 * CaptureOutput, which samples it into a texture and gives the native handle to
 * EngineOnCameraFrame. The record travels as an untyped pointer, so it has to be a
 * CameraTextureRecord that lives as long as frames can arrive.
 */
#include "Classes/CameraCaptureController.h"

#include <cmath>
#include <cstdlib>

#include "Classes/VeltoAppController.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
struct Preset
{
    int width;
    const char* name;
};
const Preset kPresets[] = {{352, kShellCapturePreset352x288},
                           {640, kShellCapturePreset640x480},
                           {1280, kShellCapturePreset1280x720},
                           {1920, kShellCapturePreset1920x1080}};
// 'BGRA'.
constexpr uint32_t kPixelFormatBGRA = 0x42475241;
} // namespace

void EngineOnCameraFrame(intptr_t nativeTexture, void* record)
{
    CameraTextureRecord* camera = static_cast<CameraTextureRecord*>(record);
    if (!camera)
        return;
    camera->nativeTexture = nativeTexture;
    camera->updated = true;
    if (camera->textureID && nativeTexture && IsGfxDevice())
        GetGfxDevice()->RegisterNativeTexture(camera->textureID, nativeTexture);
}

CameraCaptureController::~CameraCaptureController()
{
    Stop();
}

bool CameraCaptureController::InitCapture(ShellCaptureDevice* device, int requestedWidth, int requestedHeight,
                                          float fps, void* userData)
{
    if (ShellGetMediaAuthorization(1) == 2)
        return false;
    // Set before the frame-rate choice because PickFrameRateRange reads the ranges from this
    // member.
    captureDevice = device;
    captureInput = device && device->inputAvailable;
    captureOutput = std::make_unique<ShellVideoDataOutput>();
    if (!captureInput)
        return false;
    captureOutput->alwaysDiscardsLateVideoFrames = true;
    if (device->canLockForConfiguration)
    {
        if (const ShellFrameRateRange* range = PickFrameRateRange(fps))
        {
            // The device gets the limits of the whole range, not the requested rate: a range of 2
            // to 60 gives durations of 1/60 and 1/2 second.
            device->activeVideoMinFrameDuration = range->MinFrameDuration();
            device->activeVideoMaxFrameDuration = range->MaxFrameDuration();
        }
        else if (int(fps) > 0)
            captureOutput->minFrameDuration = 1.0 / int(fps);
    }
    captureOutput->sampleBufferDelegate = [this](const ShellSampleBuffer& frame) { CaptureOutput(frame); };
    captureOutput->pixelFormat = kPixelFormatBGRA;
    captureSession = std::make_unique<ShellCaptureSession>();
    captureSession->hasInput = true;
    captureSession->output = captureOutput.get();
    // The session must already exist here, or the choice could not leave out presets it refuses.
    captureSession->sessionPreset = PickPresetFromWidth(requestedWidth, requestedHeight);
    m_UserData = userData;
    InitVideoSampling(m_Sampling);
    width = height = 0;
    return true;
}

std::string CameraCaptureController::PickPresetFromWidth(int requestedWidth, int) const
{
    const char* best = nullptr;
    int bestWidth = -10000;
    // For a width of 1000 the distances are 648, 360, 280 and 920, so 1280 wins. The strict
    // comparison keeps the earlier entry on a tie, which makes the table's order count.
    for (const Preset& preset : kPresets)
        if (std::abs(requestedWidth - preset.width) < std::abs(requestedWidth - bestWidth) &&
            (!captureSession || captureSession->CanSetSessionPreset(preset.name)))
        {
            best = preset.name;
            bestWidth = preset.width;
        }
    return best ? best : kShellCapturePresetHigh;
}

const ShellFrameRateRange* CameraCaptureController::PickFrameRateRange(float fps) const
{
    if (!captureDevice || !captureDevice->hasActiveFormat)
        return nullptr;
    const ShellFrameRateRange* best = nullptr;
    double bestDistance = 0.0;
    for (const ShellFrameRateRange& range : captureDevice->frameRateRanges)
    {
        // A rate of 60 clamps to 30 in a range of 2 to 30, a distance of 30. A rate inside the
        // range has distance 0.
        const double clamped = fps > range.maxFrameRate ? range.maxFrameRate
                               : fps > range.minFrameRate ? double(fps)
                                                          : range.minFrameRate;
        const double distance = std::fabs(fps - clamped);
        if (!best || distance < bestDistance)
        {
            best = &range;
            bestDistance = distance;
        }
    }
    return best;
}

// A frame that gives no texture still reaches the record, with handle 0, and leaves width and
// height at the previous frame's values.
void CameraCaptureController::CaptureOutput(const ShellSampleBuffer& frame)
{
    const TextureID texture = SampleVideoFrame(m_Sampling, frame, width, height);
    const intptr_t native = texture && IsGfxDevice() ? intptr_t(GetGfxDevice()->GetNativeTextureID(texture)) : 0;
    EngineOnCameraFrame(native, m_UserData);
}

void CameraCaptureController::Start()
{
    if (captureSession)
        captureSession->running = true;
}

void CameraCaptureController::Pause()
{
    if (captureSession)
        captureSession->running = false;
}

void CameraCaptureController::Stop()
{
    // The session lets go of its plain pointer to the output before the output is destroyed.
    // Repeating the call, as the destructor does after an explicit Stop, finds nothing left to
    // release.
    if (captureSession)
    {
        captureSession->running = false;
        captureSession->hasInput = false;
        captureSession->output = nullptr;
    }
    captureDevice = nullptr;
    captureSession.reset();
    captureInput = false;
    captureOutput.reset();
    ReleaseVideoSampling(m_Sampling);
}
