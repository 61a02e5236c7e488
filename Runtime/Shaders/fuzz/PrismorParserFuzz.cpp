// Fuzz target of the Prismor parser: any bytes are shader text. A parse either builds a result or
// reports why not; it leaves no state behind for the next parse.
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Shaders/PrismorParse.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    InitBuiltinShaderKeywords();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GuardedBuffer text(data, size, GuardedBuffer::kGuardEnd);
    ShaderErrors errors;
    // Renderer 2 keeps only "d3d11" sub-programs, so both sides of the platform check run.
    Prismor::ParserShader* shader =
        Prismor::ParseShaderText(reinterpret_cast<const char*>(text.Data()), size, 2, errors);
    VELTO_FUZZ_CHECK(Prismor::ParserStateStack::Size() == 0, "the parse left states on the stack");
    if (!shader)
    {
        bool reported = false;
        for (const ShaderError& e : errors.GetErrors())
            reported |= strncmp(e.message.c_str(), "Parse error: ", 13) == 0;
        VELTO_FUZZ_CHECK(reported, "a parse failed without a parse error");
        return 0;
    }
    for (const auto& sub : shader->subShaders)
    {
        VELTO_FUZZ_CHECK(!sub->passes.empty(), "a sub-shader without passes was accepted");
        for (const auto& pass : sub->passes)
        {
            VELTO_FUZZ_CHECK(pass->kind >= 0 && pass->kind <= 2, "a pass of unknown kind");
            if (pass->kind != Prismor::kPassNormal)
                continue;
            const auto& normal = static_cast<const Prismor::ParserPass&>(*pass);
            VELTO_FUZZ_CHECK(!normal.programs[0], "program slot 0 was filled");
            for (const auto& stage : normal.textureStages)
                (void)stage.texture.GetName();
        }
    }
    for (const auto& property : shader->properties)
        VELTO_FUZZ_CHECK(property.type >= 0 && property.type <= 4, "a property of unknown type");
    delete shader;
    return 0;
}
