// Process-wide state of the one running parse, shared by the driver and the parser's actions.
#pragma once

#include <memory>

#include "Runtime/Shaders/ParserModel.h"

namespace Prismor
{
struct ParseContext
{
    ParserShader* result = nullptr;
    std::unique_ptr<ParserProgram> programs[kParserProgramSlots];
    bool skipSubProgram = false;
    int renderer = 0;

    void ClearPrograms()
    {
        for (auto& p : programs)
            p.reset();
    }
};
ParseContext& GetParseContext();
} // namespace Prismor
