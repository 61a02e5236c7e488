/*
 * Builds Metal shader programs from text and feeds them their parameter values. Source is compiled
 * into a library, an entry point is looked up by name, and the resulting function is stored on the
 * program object. When values are applied, the device first writes the constants into its ring of
 * buffers, then the textures are read from the bytes that follow in the same stream. The snippet
 * path reports failure through a flag on the program it returns, while the source and library
 * paths return null.
 */
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"

mtl::Ref<mtl::Library> CompileMetalLibrary(const std::string& source)
{
    mtl::Ref<mtl::Error> error;
    mtl::Ref<mtl::Library> library = GetMetalDeviceState().device->newLibraryWithSource(source, nullptr, &error);
    // Metal can return a usable library together with an error object that holds only warnings, so
    // callers test the library and not whether something was logged here.
    if (error)
    {
        const std::string description = error->localizedDescription();
        PrintConsoleError("%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(),
                          error->localizedFailureReason().c_str());
        PrintLongText(source.c_str());
    }
    return library;
}

GpuProgramMetal::GpuProgramMetal(int stage) : m_Stage(stage)
{
    m_ProgramType = stage;
    m_ShaderApiKind = 2;
}

GpuProgramMetal::~GpuProgramMetal() {}

bool GpuProgramMetal::LoadFunction(GpuProgramMetal& program, const mtl::Ref<mtl::Library>& library, const char* entry)
{
    program.m_Function = library->newFunctionWithName(entry);
    if (!program.m_Function)
        PrintConsoleError("Metal: Failed to get shader entry point '%s'\n", entry);
    return (bool)program.m_Function;
}

GpuProgramMetal* GpuProgramMetal::CreateFromSnippet(const char* snippet)
{
    const size_t length = snippet ? strlen(snippet) : 0;
    const bool vertex = length >= 8 && strncmp(snippet, "metal_vs", 8) == 0;
    GpuProgramMetal* program = new GpuProgramMetal(vertex ? kStageVertex : kStageFragment);
    // An 8-character tag and one separator come before the text.
    if (length < 9)
    {
        PrintConsoleError("Metal: shader snippet of %d characters has no text after its tag\n", (int)length);
        program->m_CreationFailed = true;
        return program;
    }
    // Text starts at index 9, so a snippet of exactly nine characters passes the length check and
    // compiles an empty string.
    mtl::Ref<mtl::Library> library = CompileMetalLibrary(snippet + 9);
    if (!library || !LoadFunction(*program, library, "xlatMtlMain"))
        program->m_CreationFailed = true;
    return program;
}

GpuProgramMetal* GpuProgramMetal::CreateFromSource(int stage, const std::string& source, const char* entry)
{
    mtl::Ref<mtl::Library> library = CompileMetalLibrary(source);
    return library ? CreateFromLibrary(stage, library, entry) : nullptr;
}

GpuProgramMetal* GpuProgramMetal::CreateFromLibrary(int stage, const mtl::Ref<mtl::Library>& library,
                                                    const char* entry)
{
    GpuProgramMetal* program = new GpuProgramMetal(stage);
    if (!LoadFunction(*program, library, entry))
    {
        delete program;
        return nullptr;
    }
    return program;
}

void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values)
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (!device)
        return;
    device->MetalApplyProgramValues(*this, params, values);
    if (!values)
        return;
    // The stream's texture entries follow its value entries.
    const uint8_t* cursor = values;
    // A matrix entry takes a 4-byte count plus 64 bytes of floats, a vector 16 bytes. One matrix
    // and two vectors put the first texture entry at 68 + 32 = 100.
    if (!params.GetConstantBuffers().empty())
        for (const ValueParameter& v : params.GetConstantBuffers()[0].valueParams)
            cursor += v.isMatrix ? 68 : 16;
    for (const TextureParameter& t : params.GetTextureParams())
    {
        TextureBinding binding;
        // The entry is copied out because the cursor need not be aligned for the struct.
        memcpy(&binding, cursor, sizeof(binding));
        cursor += sizeof(binding);
        device->SetTexture(GetShaderStage(), t.textureUnit, t.samplerUnit, binding.texture, binding.dimension & 15,
                           m_Stage == kStageFragment ? binding.mipBias : 0.0f);
    }
}

GpuProgram* CreateGpuProgramMetal(const char* source, GpuProgramCreationOutput& output)
{
    (void)output;
    return GpuProgramMetal::CreateFromSnippet(source);
}
