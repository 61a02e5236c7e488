// Parsing Prismor shader text into the parsed shader model.
#pragma once

#include <cstddef>

#include "Runtime/Shaders/ParserModel.h"

class ShaderErrors;

namespace PrismorParser
{
// Reads tokens from PrismorScanner::Lex; 0 accepted, 1 syntax error, 2 stack exhausted.
int Parse();
} // namespace PrismorParser

namespace Prismor
{
// A new parse result, or null when the text is not in the language. Messages go to errors.
ParserShader* ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors);
} // namespace Prismor

// 1 when a sub-program named with this platform text is for another renderer.
int ShouldSkipSubProgram(int renderer, const char* platform);
