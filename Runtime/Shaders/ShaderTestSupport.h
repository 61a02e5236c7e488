// Test support for the runtime shader, shader assets and materials: one recording device for the
// whole test program (device states made on it are kept by shaders between tests), OpenGL ES 3
// capabilities, a GLSL program factory that records what it builds, a shader name registry in its
// manager slot and the built-in shaders as resources. Header only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// A program of the GLSL kind; a text containing "FAILS" does not compile.
class RecordingGpuProgram : public GpuProgram
{
public:
    explicit RecordingGpuProgram(const char* text) : source(text)
    {
        m_ProgramType = 6;
        m_ShaderApiKind = 6;
        m_CreationFailed = source.find("FAILS") != std::string::npos;
    }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    std::string source;
};

inline std::vector<std::string>& CreatedProgramSources()
{
    static std::vector<std::string> s_Sources;
    return s_Sources;
}

inline GpuProgram* CreateRecordingGpuProgram(const char* source, GpuProgramCreationOutput& output)
{
    CreatedProgramSources().push_back(source);
    output.GetChannelBindings().Init();
    output.GetChannelBindings().Bind(0, 0);
    return new RecordingGpuProgram(source);
}

inline void SetShaderTestCaps()
{
    GfxCaps& caps = GetGfxCaps();
    caps.ResetToDefaults();
    caps.fixedFunctionSupported = false;
    caps.glesLevel = 2;
    caps.canRunES2Programs = true;
    caps.canRunES3Programs = true;
    caps.hasRenderToTexture = true;
    caps.imageEffectLevel = 1;
    caps.grabPassSupported = true;
    caps.blendColorFactorsSupported = caps.separateAlphaBlendSupported = true;
    caps.blendSubtractSupported = caps.blendMinMaxSupported = true;
    caps.shaderApiNames = {"gles3 ", "gles "};
}

inline RecordingGfxDevice& ShaderTestDevice()
{
    static RecordingGfxDevice* s_Device = new RecordingGfxDevice(kGfxRendererOpenGLES3x, 2);
    return *s_Device;
}

inline ScriptMapper& ShaderTestScriptMapper()
{
    static ScriptMapper* s_Mapper = Object::Produce<ScriptMapper>();
    return *s_Mapper;
}

// Installs everything above; the error shader is loaded once for the whole program.
class ShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetShaderTestCaps();
        SetGfxDevice(&ShaderTestDevice());
        SetRealGfxDevice(&ShaderTestDevice());
        SetGLESGpuProgramFactory(&CreateRecordingGpuProgram);
        SetManagerPtrByIndex(kScriptMapperSlot, &ShaderTestScriptMapper());
        GetGlobalShaderState().keywordWordCount = 2;
        ASSERT_NE(Shader::GetErrorShader(), nullptr);
    }
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DeleteObject(o);
        m_Objects.clear();
        Shader::ApplyScheduledChanges();
        SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
    }

    // A shader made from text, destroyed with the test; registered under its name when asked.
    Shader* MakeShader(const std::string& text, bool registerName = false)
    {
        Shader* s = Shader::CreateFromText(text.c_str());
        m_Objects.push_back(s);
        if (registerName)
            ShaderTestScriptMapper().AddShader(s, s->GetName());
        return s;
    }
    Velto::Material* Keep(Velto::Material* m)
    {
        m_Objects.push_back(m);
        return m;
    }

    std::vector<Object*> m_Objects;
};

// A program block both OpenGL ES levels accept; extra goes before the text (keywords, bindings).
inline std::string GlesPrograms(const std::string& extra = "", const std::string& marker = "")
{
    return "Program \"vp\" { SubProgram \"gles3 \" { " + extra + " \"!!GLES3\n" + marker +
           "\" } } Program \"fp\" { SubProgram \"gles3 \" { " + extra + " \"!!GLES3\" } }";
}
