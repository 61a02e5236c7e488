// GlslGpuProgramGLES: a GPU program built from GLSL text: stage split, compile and link through
// the GL layer, fixed attribute locations, uniform discovery into GpuProgramParameters, and the
// per-location value cache that keeps unchanged uniforms from being sent again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgram.h"

class GlLayerGLES;

enum { kGlslProgramKind = 6 };

// One 16-byte slot per uniform location, filled with 0xFF so the first upload always happens.
class UniformValueCache
{
public:
    void Init(const GpuProgramParameters& params);
    void Free() { m_Slots.clear(); }
    void SetVector(GlLayerGLES& gl, int location, int type, int columns, const float* value);
    size_t SlotCount() const { return m_Slots.size(); }

private:
    struct alignas(16) Slot { uint32_t words[4]; };
    std::vector<Slot> m_Slots;
};

class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(const char* source, GpuProgramCreationOutput& output, const char* shaderName = nullptr);
    ~GlslGpuProgramGLES() override;
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}

    // Makes the program current and uploads values, textures and buffers from the value stream.
    void ApplyParameters(const GpuProgramParameters& params, const uint8_t* values);
    uint32_t GetGLProgram() const { return m_Program; }
    bool HasStage(int stage) const { return stage >= 0 && stage < 6 && m_StagePresent[stage]; }
    UniformValueCache& GetValueCache() { return m_Cache; }

private:
    bool Build(const std::string& source, ShaderChannelBindings& channels);

    UniformValueCache m_Cache;
    uint32_t m_Shaders[6] = {};
    bool m_StagePresent[6] = {};
    uint32_t m_Program = 0;
};

// Uniform discovery over a linked program.
// A 4x4 column-major matrix to a mat4 uniform, or its upper 3x3 to a mat3 one (rows 3).
void SetMatrixUniform(GlLayerGLES& gl, int location, int rows, const float* matrix);
void GatherProgramUniforms(GlLayerGLES& gl, uint32_t program, GpuProgramParameters& params, PropertyNameSet* names,
                           bool assignTextureUnits);
// Stage split of a program text: the five stage texts, trimmed (empty when the stage is absent).
struct GlslStageTexts
{
    std::string vertex, fragment, geometry, hull, domain;
};
GlslStageTexts SplitGlslStages(const std::string& source);
// Header (leading blank lines and preprocessor lines) and body of a stage text.
void SplitGlslHeader(const std::string& text, std::string& header, std::string& body);
