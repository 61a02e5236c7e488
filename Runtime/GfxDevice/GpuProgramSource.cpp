// API tags of GPU program texts, the selection rules, and the stage preprocessor.
#include "Runtime/GfxDevice/GpuProgramSource.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// Picks the factory for a GPU program from the tag its text starts with, and cuts keyword blocks
// out of shader source. CreateGpuProgramFromSource checks the tag against the device's renderer
// and capabilities and returns null when they do not fit or the factory is not installed, so
// factories must be set before programs are created. IsGpuProgramSourceUnsupported judges a tag
// without creating anything. PreprocessShaderSource works on text alone and shares no state with
// them.
GpuProgramFactory s_GLESFactory = nullptr;
GpuProgramFactory s_MetalFactory = nullptr;

const char* const kOtherPlatformTags[] = {
    "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0", "vs_5_0",
    "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "vs_360", "ps_360", "sce_vp_rsx",
    "sce_fp_rsx", "agal_vs", "agal_ps", "sce_vp_psp2", "sce_fp_psp2", "sce_vp_psm", "sce_fp_psm", "sce_vs",
    "sce_ps", "sce_hs", "sce_ds", "sce_gs"};
const char* const kARBTags[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0"};

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool IsOtherPlatformTag(const char* text)
{
    for (const char* tag : kOtherPlatformTags)
        if (StartsWith(text, tag))
            return true;
    return false;
}

bool IsARBTag(const char* text)
{
    for (const char* tag : kARBTags)
        if (StartsWith(text, tag))
            return true;
    return false;
}

int RendererOf(GfxDevice* device) { return device ? device->GetRenderer() : kGfxRendererNull; }

GpuProgram* MakeGLES(const char* afterTag, GpuProgramCreationOutput& output)
{
    // This factory receives the text after the tag, whereas the Metal factory receives the whole
    // text with its tag.
    return s_GLESFactory ? s_GLESFactory(afterTag, output) : nullptr;
}

bool IsWhitespace(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }
} // namespace

void SetGLESGpuProgramFactory(GpuProgramFactory factory) { s_GLESFactory = factory; }
void SetMetalGpuProgramFactory(GpuProgramFactory factory) { s_MetalFactory = factory; }

GpuProgram* CreateGpuProgramFromSource(const char* source, GpuProgramCreationOutput& output)
{
    // A null source takes the same path as an empty one and ends in the empty-string error.
    if (source == nullptr)
        source = "";
    const int renderer = RendererOf(GetRealGfxDevice());
    const bool gles = IsGfxRendererGLES(renderer);
    const GfxCaps& caps = GetGfxCaps();
    const int level = caps.glesLevel;

    if (StartsWith(source, "!!GLSL"))
        return nullptr;
    // Longer tags have to be tested first, because each shorter one is a prefix of them: a
    // "!!GLES31" text tested against "!!GLES" first would match there and pass on "31" as program
    // text. A capability flag can stand in for the level range, but not for the GLES renderer.
    if (StartsWith(source, "!!GLES31AEP"))
        return gles && ((level >= 4 && level <= 5) || caps.canRunES31Programs) ? MakeGLES(source + 11, output) : nullptr;
    if (StartsWith(source, "!!GLES31"))
        return gles && ((level >= 3 && level <= 5) || caps.canRunES31Programs) ? MakeGLES(source + 8, output) : nullptr;
    if (StartsWith(source, "!!GLES3"))
        return gles && ((level >= 2 && level <= 5) || caps.canRunES3Programs) ? MakeGLES(source + 7, output) : nullptr;
    if (StartsWith(source, "!!GLES"))
        return gles && (level == 1 || caps.canRunES2Programs) ? MakeGLES(source + 6, output) : nullptr;
    if (StartsWith(source, "!!GL3x") || StartsWith(source, "!!GL2x"))
        return gles && level >= 7 ? MakeGLES(source + 6, output) : nullptr;
    if (StartsWith(source, "!!GL4x"))
        return gles && level >= 12 ? MakeGLES(source + 6, output) : nullptr;
    // Tags known to belong elsewhere return null without a message; only texts that match no tag
    // reach the logging below.
    if (IsOtherPlatformTag(source) || IsARBTag(source))
        return nullptr;
    if (StartsWith(source, "metal_vs") || StartsWith(source, "metal_fs"))
        return renderer == kGfxRendererMetal && s_MetalFactory ? s_MetalFactory(source, output) : nullptr;

    // This compares the whole text, so "!!error" followed by anything else is logged as an unknown
    // variant.
    if (strcmp(source, "!!error") == 0)
        PrintConsole("Shader had programs with errors, disabling subshader\n");
    else if (source[0] == '\0')
        ErrorString("GpuProgram creation error: empty shader string");
    else
    {
        // At most ten characters are quoted, and strnlen stops at the terminator of a shorter
        // text.
        std::string start(source, strnlen(source, 10));
        ErrorString(FormatString("Failed to create a shader variant (starts with '%s'). You probably have precompiled "
                                 "shader asset from an old Velto version.",
                                 start.c_str()));
    }
    return nullptr;
}

bool IsGpuProgramSourceUnsupported(const char* source)
{
    if (source == nullptr)
        return false;
    const int renderer = RendererOf(GetGfxDevice());
    // With no device or a null renderer nothing is called unsupported. Null, empty and
    // unrecognised texts also give false, so false does not promise that creation will succeed.
    if (renderer == kGfxRendererNull)
        return false;
    const bool gles = IsGfxRendererGLES(renderer);
    const GfxCaps& caps = GetGfxCaps();
    const int level = caps.glesLevel;

    if (StartsWith(source, "!!GLSL"))
        return true;
    if (StartsWith(source, "!!GLES31AEP"))
        return !(gles && ((level >= 4 && level <= 5) || caps.canRunES31Programs));
    if (StartsWith(source, "!!GLES31"))
        return !(gles && ((level >= 3 && level <= 5) || caps.canRunES31Programs));
    if (StartsWith(source, "!!GLES3"))
        return !(gles && ((level >= 2 && level <= 5) || caps.canRunES3Programs));
    if (StartsWith(source, "!!GLES"))
        return !(gles && level == 1);
    if (StartsWith(source, "!!GL3x"))
        return !(gles && level >= 7);
    if (StartsWith(source, "!!GL4x"))
        return !(gles && level >= 12);
    if (IsOtherPlatformTag(source) || IsARBTag(source))
        return true;
    if (StartsWith(source, "metal_vs") || StartsWith(source, "metal_fs"))
        return renderer != kGfxRendererMetal;
    return false;
}

// Returns the joined contents of the blocks under "#ifdef keyword", while rest receives the text
// outside them. For keyword K, "A\n#ifdef K\nB\n#endif\nC" gives "\nB\n" and a rest of "A\nC". The
// rest string must not be the source itself, as it is cleared before the search.
std::string PreprocessShaderSource(const std::string& keyword, const std::string& source, std::string* rest)
{
    const std::string directive = "#ifdef " + keyword;
    std::string result;
    if (rest)
        rest->clear();
    size_t searchFrom = 0;
    size_t lastBlockEnd = 0; // position of the last matching "#endif"'s '#' plus one
    bool anyBlock = false;

    for (;;)
    {
        size_t found = source.find(directive, searchFrom);
        if (found == std::string::npos)
            break;
        size_t contentStart = found + directive.size();
        // The keyword must end here: a search for "FOG" skips "#ifdef FOG_EXP", and also a
        // directive that ends the source with nothing after it.
        if (contentStart >= source.size() || !IsWhitespace(source[contentStart]))
        {
            searchFrom = found + 1;
            continue;
        }
        // Find the matching "#endif", counting nested "#if" directives.
        int depth = 1;
        size_t pos = contentStart;
        size_t endif = std::string::npos;
        while (depth > 0)
        {
            size_t nextEndif = source.find("#endif", pos);
            if (nextEndif == std::string::npos)
                break;
            // "#if" also matches "#ifdef" and "#ifndef", so all three raise the depth. With one
            // nested block the depth goes 1, 2, 1, 0, and only the "#endif" that reaches 0 closes
            // the outer block. This is a plain text search, so directives inside comments count
            // too.
            size_t nextIf = source.find("#if", pos);
            if (nextIf != std::string::npos && nextIf < nextEndif)
            {
                ++depth;
                pos = nextIf + 3;
            }
            else
            {
                --depth;
                pos = nextEndif + 6;
                if (depth == 0)
                    endif = nextEndif;
            }
        }
        // An unterminated block and everything after it stay out of the result.
        if (endif == std::string::npos)
            break;
        result.append(source, contentStart, endif - contentStart);
        if (rest)
        {
            // lastBlockEnd is one past the '#', so adding 6 skips "#endif" and the one character
            // after it, usually the line break.
            size_t from = anyBlock ? lastBlockEnd + 6 : 0;
            // When the next block follows an "#endif" directly, from lies past found, and the
            // unsigned subtraction would wrap without this test.
            if (from < found)
                rest->append(source, from, found - from);
        }
        anyBlock = true;
        lastBlockEnd = endif + 1;
        searchFrom = lastBlockEnd;
    }

    if (rest)
    {
        // A matched block adds at least the whitespace after its keyword, so an empty result means
        // that no complete block was found and the whole source is the rest.
        if (result.empty())
            *rest = source;
        else
        {
            size_t from = lastBlockEnd + 6;
            // A source that ends right at "#endif" puts from one past its size, where append would
            // throw.
            if (from < source.size())
                rest->append(source, from, std::string::npos);
        }
    }
    return result;
}
