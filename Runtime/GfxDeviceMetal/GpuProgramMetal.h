// GpuProgramMetal: one Metal shader function, vertex or fragment, from a shader's Metal snippet
// or from generated fixed-function text.
#pragma once

#include <string>

#include "Platform/Metal/MetalObjects.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class GpuProgramMetal : public GpuProgram
{
public:
    enum Stage { kStageVertex = 1, kStageFragment = 2 };
    explicit GpuProgramMetal(int stage);
    ~GpuProgramMetal() override;

    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) override;

    static bool LoadFunction(GpuProgramMetal& program, const mtl::Ref<mtl::Library>& library, const char* entry);
    // The tag "metal_vs" makes a vertex program, any other a fragment program; a failed build
    // keeps the program with its failure flag set.
    static GpuProgramMetal* CreateFromSnippet(const char* snippet);
    static GpuProgramMetal* CreateFromSource(int stage, const std::string& source, const char* entry);
    static GpuProgramMetal* CreateFromLibrary(int stage, const mtl::Ref<mtl::Library>& library, const char* entry);

    int GetStage() const { return m_Stage; }
    // The engine's stage index of the program's constants and textures.
    int GetShaderStage() const { return m_Stage == kStageVertex ? 0 : 1; }
    const mtl::Ref<mtl::Function>& GetFunction() const { return m_Function; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

private:
    std::string m_Name;
    mtl::Ref<mtl::Function> m_Function;
    int m_Stage;
};

GpuProgram* CreateGpuProgramMetal(const char* source, GpuProgramCreationOutput& output);
