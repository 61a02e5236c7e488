// Fuzz target of GLSL program texts as shader assets deliver them: the five stage cuts and the
// header split that the OpenGL ES program runs before compiling (no GL context needed).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const GlslStageTexts stages = SplitGlslStages(text);
    for (const std::string* stage : {&stages.vertex, &stages.fragment, &stages.geometry, &stages.hull, &stages.domain})
    {
        // Trimmed texts never start or end with a blank.
        if (!stage->empty())
        {
            const char first = stage->front(), last = stage->back();
            VELTO_FUZZ_CHECK(first != ' ' && first != '\n' && first != '\t', "stage text trimmed at the front");
            VELTO_FUZZ_CHECK(last != ' ' && last != '\n' && last != '\t', "stage text trimmed at the end");
        }
        std::string header, body;
        SplitGlslHeader(*stage, header, body);
        VELTO_FUZZ_CHECK(header + body == *stage, "header and body make the stage text");
    }
    return 0;
}
