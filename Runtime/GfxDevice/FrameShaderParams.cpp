// Writes the per-frame built-in vectors into the global device's table.
#include "Runtime/GfxDevice/FrameShaderParams.h"

#include <cmath>

#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
FrameTimeProvider s_TimeProvider = nullptr;

float ClampDelta(float dt) { return dt < 0.005f ? 0.005f : (dt > 0.2f ? 0.2f : dt); }
} // namespace

void SetFrameTimeProvider(FrameTimeProvider provider) { s_TimeProvider = provider; }

void SetFrameShaderParams(float t)
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    FrameTimeValues time = {0.0, 0.0, 0.0f, 0.0f};
    if (s_TimeProvider)
        s_TimeProvider(time);
    if (t < 0.0f)
        t = (float)(time.frameTime + time.levelLoadOffset);
    const float dt = ClampDelta(time.deltaTime);
    const float sdt = ClampDelta(time.smoothDeltaTime);
    const float pi = 3.1415927f;

    BuiltinShaderParamValues& v = device->GetBuiltinParamValues();
    v.SetVectorParam(kShaderVecTime, Vector4f(t * 0.05f, t, 2.0f * t, 3.0f * t));
    v.SetVectorParam(kShaderVecSinTime, Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    v.SetVectorParam(kShaderVecCosTime, Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    v.SetVectorParam(kShaderVecPiTime, Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
                                                std::fmod(4.0f * t, pi)));
    v.SetVectorParam(kShaderVecDeltaTime, Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));

    const int colorSpace = GetActiveColorSpace();
    const bool linear = colorSpace == kLinearColorSpace;
    const float g = linear ? 0.21404114f : 0.5f;
    const float d = linear ? 4.5947938f : 2.0f;
    const float s = linear ? 0.04000205f : 0.22092226f;
    v.SetVectorParam(kShaderVecColorSpaceGrey, Vector4f(g, g, g, 0.5f));
    v.SetVectorParam(kShaderVecColorSpaceDouble, Vector4f(d, d, d, 2.0f));
    v.SetVectorParam(kShaderVecColorSpaceDielectricSpec, Vector4f(s, s, s, 1.0f - s));
    v.SetVectorParam(kShaderVecColorSpaceLuminance, linear ? Vector4f(0.039681915f, 0.45802179f, 0.0060965396f, 1.0f)
                                                           : Vector4f(0.22f, 0.707f, 0.071f, 0.0f));
    v.SetVectorParam(kShaderVecLightGammaCorrectionConsts,
                     colorSpace == kGammaColorSpace ? Vector4f(0.57937318f, 0.021774162f, 97.005867f, 0.60024792f)
                                                    : Vector4f(0.78539819f, 0.15915494f, 8.0f, 0.79788452f));
}
