// Fuzz target of binary program cache files: any whole file goes to the cache's load step over a
// GL layer whose program-binary entry point records what it is handed (never a length beyond the
// file) and whose link status follows the input, so both the refused and the accepted paths run.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDeviceGLES/GlLayer.h"
#include "Runtime/GfxDeviceGLES/ProgramBinaryCacheGLES.h"

namespace
{
struct Seen
{
    bool called = false;
    GLuint program = 0;
    GLenum format = 0;
    const void* binary = nullptr;
    GLsizei length = -1;
    uint8_t first = 0, last = 0;
} s_Seen;

void GL_APIENTRY RecordProgramBinary(GLuint program, GLenum format, const void* binary, GLsizei length)
{
    s_Seen.called = true;
    s_Seen.program = program;
    s_Seen.format = format;
    s_Seen.binary = binary;
    s_Seen.length = length;
    // Touch the ends of what was handed over, as a driver would read it.
    if (length > 0)
    {
        s_Seen.first = static_cast<const uint8_t*>(binary)[0];
        s_Seen.last = static_cast<const uint8_t*>(binary)[length - 1];
    }
}

void GL_APIENTRY LinkStatusFromFormat(GLuint, GLenum name, GLint* value)
{
    // A format word with its low bit set "links".
    *value = name == GL_LINK_STATUS ? GLint(s_Seen.called && (s_Seen.format & 1u)) : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GlLayerGLES gl;
    gl.functions.glProgramBinary = &RecordProgramBinary;
    gl.functions.glGetProgramiv = &LinkStatusFromFormat;
    s_Seen = Seen();
    GuardedBuffer file(data, size, GuardedBuffer::kGuardEnd);
    const bool loaded = LoadProgramBinaryBytes(gl, 7, file.Data(), file.Size());
    if (size < 4)
    {
        VELTO_FUZZ_CHECK(!s_Seen.called && !loaded, "a file shorter than the format word is a miss");
        return 0;
    }
    uint32_t format = 0;
    memcpy(&format, data, 4);
    VELTO_FUZZ_CHECK(s_Seen.called, "a file with a format word reaches the driver");
    VELTO_FUZZ_CHECK(s_Seen.program == 7 && s_Seen.format == format, "program and format as stored");
    VELTO_FUZZ_CHECK(s_Seen.length == GLsizei(size - 4), "the binary is the file less the format word");
    VELTO_FUZZ_CHECK(s_Seen.binary == file.Data() + 4, "the binary starts after the format word");
    VELTO_FUZZ_CHECK(loaded == ((format & 1u) != 0), "the link status decides");
    return 0;
}
