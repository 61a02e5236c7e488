// Fuzz target of GPU program texts as shader assets deliver them. Input: byte 0 picks the device
// (renderer and OpenGL ES level); the rest is the program text. The text goes through the
// unsupported-text check, program creation and the three stage cuts. Metal texts ("metal_vs",
// "metal_fs") are built by the Metal device's own program creation over the recording stand-in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Platform/Metal/MetalObjects.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"

namespace
{
class TextProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// Stands in for the OpenGL ES program: cuts the stages as it would.
GpuProgram* MakeProgram(const char* text, GpuProgramCreationOutput& output)
{
    std::string rest;
    PreprocessShaderSource("VERTEX", text, &rest);
    PreprocessShaderSource("FRAGMENT", text, nullptr);
    output.GetChannelBindings();
    return new TextProgram();
}

RecordingGfxDevice* s_Devices[4];
const int kRenderers[4] = {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal, kGfxRendererOpenGLCore};
const int kLevels[4] = {1, 2, 0, 12};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetMemoryManager().ThreadInitialize(0);
    QuietFuzzLog();
    for (int i = 0; i < 4; ++i)
        s_Devices[i] = new RecordingGfxDevice(kRenderers[i], kLevels[i]);
    SetGLESGpuProgramFactory(&MakeProgram);
    // Messages are neither recorded nor counted: the stand-in only compiles.
    mtl::SetRecordMode(mtl::kRecordOff);
    GetMetalDeviceState().device = mtl::GetStandInSystem().device;
    SetMetalGpuProgramFactory(&CreateGpuProgramMetal);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int pick = data[0] & 3;
    SetGfxDevice(s_Devices[pick]);
    GetGfxCaps().glesLevel = kLevels[pick];
    GetGfxCaps().canRunES3Programs = (data[0] & 4) != 0;
    GetGfxCaps().canRunES31Programs = (data[0] & 8) != 0;
    const std::string text((const char*)data + 1, size - 1);

    IsGpuProgramSourceUnsupported(text.c_str());
    GpuProgramCreationOutput output;
    GpuProgram* program = CreateGpuProgramFromSource(text.c_str(), output);
    s_Devices[pick]->DestroyGpuProgram(program);

    for (const char* keyword : {"VERTEX", "FRAGMENT", "GEOMETRY"})
    {
        std::string rest;
        const std::string stage = PreprocessShaderSource(keyword, text, &rest);
        VELTO_FUZZ_CHECK(stage.size() <= text.size(), "a stage is part of its text");
        VELTO_FUZZ_CHECK(rest.size() <= text.size(), "the rest is part of its text");
    }
    return 0;
}
