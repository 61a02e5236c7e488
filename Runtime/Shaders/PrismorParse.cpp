/*
 * Runs one parse at a time over process-wide state: a parse context, the state stack and the
 * scanner's settings. ParseShaderText resets these, runs the scanner and parser, then clears them
 * again, so two calls must not overlap. ShouldSkipSubProgram is a separate text test that tells
 * whether a sub-program belongs to another renderer.
 */
#include "Runtime/Shaders/PrismorParse.h"

#include <cstring>

#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/PrismorParseContext.h"
#include "Runtime/Shaders/PrismorScanner.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace Prismor
{
ParseContext& GetParseContext()
{
    static ParseContext context;
    return context;
}

ParserShader* ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors)
{
    // A leading byte order mark is skipped; the length test keeps memcmp inside the text.
    if (length > 2 && memcmp(text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        length -= 3;
    }
    ParseContext& context = GetParseContext();
    context.renderer = renderer;
    context.skipSubProgram = false;
    context.ClearPrograms();
    ParserStateStack::Clear();
    // The base record that nested blocks copy; PushCopy needs it.
    ParserStateStack::Push(new ParserState());
    CurrentShaderName().clear();
    PrismorScanner::SetErrors(&errors);
    ParserShader* result = new ParserShader();
    context.result = result;

    int status;
    {
        StackAllocator strings(32768, "ALLOC_TEMP_STRINGS");
        PrismorScanner::SetTextAllocator(&strings);
        PrismorScanner::BeginText(text, length);
        status = PrismorParser::Parse();
        PrismorScanner::EndText();
        // The scanner must let go of the allocator before strings ends with this block.
        PrismorScanner::SetTextAllocator(nullptr);
    }

    context.result = nullptr;
    context.ClearPrograms();
    context.skipSubProgram = false;
    PrismorScanner::SetErrors(nullptr);
    ParserStateStack::Clear();
    if (status != 0)
    {
        delete result;
        return nullptr;
    }
    return result;
}
} // namespace Prismor

int ShouldSkipSubProgram(int renderer, const char* platform)
{
    if (!platform)
        return 0;
    const char* api = nullptr;
    switch (renderer)
    {
        case 0: api = "opengl"; break;
        case 1: api = "d3d9"; break;
        case 2: api = "d3d11"; break;
        case 3: api = "ps3"; break;
        case 6: api = "xbox360"; break;
        case 12: api = "psp2"; break;
        case 13: api = "ps4"; break;
        case 14: api = "xboxone"; break;
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore:
            // One matching name is enough to keep the sub-program.
            for (const char* name : GetGfxCaps().shaderApiNames)
                if (name && strstr(platform, name))
                    return 0;
            return 1;
        default: return 0;
    }
    // A substring test: for renderer 2, "d3d11" gives 0 and "gles " gives 1.
    return strstr(platform, api) ? 0 : 1;
}
