// The binary program cache: switching on, keys, loading and storing program binaries.
#include "Runtime/GfxDeviceGLES/ProgramBinaryCacheGLES.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/ShellFolders.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/GfxDeviceGLES/GlLayer.h"

namespace
{
// Empty means the cache is off, which is what load and store test first. It is shared by the whole
// process, so the latest InitProgramBinaryCache call decides for every device. When set it ends in
// a slash, so a key is appended directly.
std::string s_Directory;
// A cache file larger than this is not a program binary of ours.
constexpr long long kLargestBinary = 64ll << 20;
} // namespace

bool InitProgramBinaryCache(GlLayerGLES& gl)
{
    // Cleared before any check, so each early return leaves the cache off even if an earlier call
    // had switched it on.
    s_Directory.clear();
    if (gl.caps.rendererString.find("Immersion") != std::string::npos || gl.caps.isVivante)
        return false;
    if (!gl.functions.glGetProgramBinary || !gl.functions.glProgramBinary)
        return false;
    GLint formats = 0;
    GLES_CALL(gl, glGetIntegerv, GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats < 1)
        return false;
    // Without a caches folder the directory would land at the file system's root.
    const char* caches = ShellGetCachesPath();
    if (!caches || !*caches)
        return false;
    s_Directory = std::string(caches) + "/VeltoShaderCache/";
    // A directory that cannot be made is not reported: the later fopen calls fail, giving a miss
    // on load and a skipped store.
    if (!IsDirectoryCreated(s_Directory.c_str()))
        CreateDirectoryRecursive(s_Directory.c_str());
    return true;
}

const std::string& GetProgramBinaryCacheDirectory() { return s_Directory; }

std::string MakeProgramBinaryKey(const GlLayerGLES& gl, const std::string& vertex, const std::string& fragment,
                                 const std::string& geometry)
{
    // Lengths ahead of each part keep two different splits of the same characters apart.
    std::string text;
    // With no geometry text, "vertex" and "fragment" start the digest input as
    // "6:vertex8:fragment0:", while "vertexf" and "ragment" start it as "7:vertexf7:ragment0:".
    for (const std::string* part : {&vertex, &fragment, &geometry, &gl.caps.rendererString, &gl.caps.versionString,
                                    &gl.caps.vendorString, &gl.caps.driverVersionString})
    {
        text += std::to_string(part->size());
        text += ':';
        text += *part;
    }
    return Hash128ToString(ComputeHash128(text.data(), text.size()));
}

bool LoadProgramBinaryBytes(GlLayerGLES& gl, uint32_t program, const uint8_t* bytes, size_t size)
{
    // The lower bound keeps size - 4 from wrapping around, the upper one keeps the GLsizei cast
    // from overflowing. A size of exactly 4 passes and leaves the driver to judge an empty binary.
    if (size < 4 || size - 4 > size_t(0x7FFFFFFF))
        return false;
    uint32_t format = 0;
    memcpy(&format, bytes, 4);
    GLES_CALL(gl, glProgramBinary, program, format, bytes + 4, GLsizei(size - 4));
    GLint linked = 0;
    // The link status is the driver's verdict on the binary; glProgramBinary itself returns
    // nothing.
    GLES_CALL(gl, glGetProgramiv, program, GL_LINK_STATUS, &linked);
    return linked != 0;
}

bool LoadCachedProgramBinary(GlLayerGLES& gl, const std::string& key, uint32_t program)
{
    if (s_Directory.empty() || key.empty())
        return false;
    FILE* file = fopen((s_Directory + key).c_str(), "rb");
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    struct stat info;
    // The size comes from the open file, not the path, so it still describes the bytes being read
    // if another process renames a new file over the key. Anything refused here leaves bytes
    // empty, which is a miss.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 4 && info.st_size <= kLargestBinary)
    {
        bytes.resize(size_t(info.st_size));
        if (fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
    }
    fclose(file);
    return !bytes.empty() && LoadProgramBinaryBytes(gl, program, bytes.data(), bytes.size());
}

void StoreProgramBinary(GlLayerGLES& gl, const std::string& key, uint32_t program)
{
    if (s_Directory.empty() || key.empty())
        return;
    GLint length = 0;
    GLES_CALL(gl, glGetProgramiv, program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || length > kLargestBinary)
        return;
    // The first four bytes are reserved for the format word: a length of 1000 gives a 1004-byte
    // buffer with the binary starting at offset 4.
    std::vector<uint8_t> bytes(size_t(length) + 4);
    GLenum format = 0;
    GLsizei written = 0;
    GLES_CALL(gl, glGetProgramBinary, program, length, &written, &format, bytes.data() + 4);
    if (written <= 0 || written > length)
        return;
    const uint32_t word = format;
    memcpy(bytes.data(), &word, 4);
    // Written aside and renamed over the key, so another process never reads half a file.
    const std::string path = s_Directory + key;
    // The process id keeps two processes storing the same key from writing one temporary file. It
    // lies in the same directory because rename replaces a file atomically only within one file
    // system.
    const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file)
        return;
    const bool complete = fwrite(bytes.data(), 1, size_t(written) + 4, file) == size_t(written) + 4;
    // fclose comes first in the condition so the file is closed even after a short write, and its
    // result counts because buffered bytes may fail to reach the disk only then.
    if (fclose(file) == 0 && complete && rename(temporary.c_str(), path.c_str()) == 0)
        return;
    remove(temporary.c_str());
}

bool ProgramMatchesTexts(GlLayerGLES& gl, uint32_t program, const std::string& vertex, const std::string& fragment)
{
    // Every active input and uniform of the loaded program must be named in the texts: a binary of
    // another program under this key (a copied or stale file) is then a miss.
    char name[512];
    // Reduces a reported name to the identifier the text declares, then looks for it as a
    // substring. "_Lights[0].color" is cut at the bracket to "_Lights", and "block.member[0]"
    // becomes "block.member", then "member".
    auto named = [&](const char* n) {
        std::string base(n);
        const size_t bracket = base.find('[');
        if (bracket != std::string::npos)
            base.resize(bracket);
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos)
            base = base.substr(dot + 1);
        return base.empty() || vertex.find(base) != std::string::npos || fragment.find(base) != std::string::npos;
    };
    for (GLenum kind : {GLenum(GL_ACTIVE_ATTRIBUTES), GLenum(GL_ACTIVE_UNIFORMS)})
    {
        GLint count = 0;
        GLES_CALL(gl, glGetProgramiv, program, kind, &count);
        for (GLint i = 0; i < count; ++i)
        {
            GLint size = 0;
            GLenum type = 0;
            // Emptied on each pass, so a query that writes nothing leaves an empty name, which
            // passes, instead of the previous one.
            name[0] = '\0';
            if (kind == GL_ACTIVE_ATTRIBUTES)
                GLES_CALL(gl, glGetActiveAttrib, program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
            else
                GLES_CALL(gl, glGetActiveUniform, program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
            // Built-in names belong to the language and are not declared in the texts, so they
            // skip the lookup.
            if (strncmp(name, "gl_", 3) != 0 && !named(name))
                return false;
        }
    }
    return true;
}
