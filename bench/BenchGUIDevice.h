// Start-up shared by the GUI benchmarks: the class system with the GUI's classes, a recording
// device with OpenGL ES 3 capabilities and a program factory that keeps nothing, so the GUI
// shaders are made from their built-in text. Call once per program.
#pragma once

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace BenchGUI
{
class Program : public GpuProgram
{
public:
    Program()
    {
        m_ProgramType = 6;
        m_ShaderApiKind = 6;
    }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

inline GpuProgram* CreateProgram(const char*, GpuProgramCreationOutput& output)
{
    output.GetChannelBindings().Init();
    output.GetChannelBindings().Bind(0, 0);
    return new Program();
}

inline RecordingGfxDevice& Device()
{
    static RecordingGfxDevice* s_Device = new RecordingGfxDevice(kGfxRendererOpenGLES3x, 2);
    return *s_Device;
}

// classes: the benchmark's own registrations beyond the shared ones.
inline void StartDevice()
{
    GfxCaps& caps = GetGfxCaps();
    caps.ResetToDefaults();
    caps.fixedFunctionSupported = false;
    caps.glesLevel = 2;
    caps.canRunES2Programs = true;
    caps.canRunES3Programs = true;
    caps.hasRenderToTexture = true;
    caps.blendColorFactorsSupported = caps.separateAlphaBlendSupported = true;
    caps.shaderApiNames = {"gles3 ", "gles "};
    SetGfxDevice(&Device());
    SetRealGfxDevice(&Device());
    SetGLESGpuProgramFactory(&CreateProgram);
    SetManagerPtrByIndex(kScriptMapperSlot, Object::Produce<ScriptMapper>());
    GetGlobalShaderState().keywordWordCount = 2;
    Shader::GetErrorShader();
}

// Empties what the recording device keeps of each call, so its logs do not grow with the run.
inline void ClearRecords()
{
    RecordingGfxDevice& device = Device();
    device.calls.clear();
    device.draws.clear();
    device.endWriteVertexBytes.clear();
    RecordingDynamicVBO& vbo = *device.GetRecordingVBO();
    vbo.releasedVertices.clear();
    vbo.releasedIndices.clear();
}

inline Texture2D* MakeTexture(int width, int height)
{
    Texture2D* t = Object::Produce<Texture2D>();
    t->InitTexture(width, height, kTexFormatRGBA32, 0);
    return t;
}
} // namespace BenchGUI
