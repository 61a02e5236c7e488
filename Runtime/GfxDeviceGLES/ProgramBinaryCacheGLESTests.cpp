// Tests of the binary program cache on Mesa: a program created again in a new device loads from
// its file without compiling; short, corrupted and foreign files are misses that compile and
// rewrite the file; a driver without binary formats never creates the directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Files/ShellFolders.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDeviceGLES/ProgramBinaryCacheGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace
{
// The two programs share their input but name different uniforms. That difference matters: B's
// binary can link under A's key, and only the absence of _ScaleB from A's texts gives it away.
const char* const kProgramA = "#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nuniform vec4 _OffsetA;\n"
                              "void main() { gl_Position = in_POSITION0 + _OffsetA; }\n#endif\n"
                              "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                              "void main() { c = vec4(1.0, 0.0, 0.0, 1.0); }\n#endif\n";
const char* const kProgramB = "#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nuniform vec4 _ScaleB;\n"
                              "void main() { gl_Position = in_POSITION0 * _ScaleB; }\n#endif\n"
                              "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                              "void main() { c = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";

// Names come in directory order, unsorted. A directory that does not exist gives an empty list,
// which TearDown needs for tests that never made one.
std::vector<std::string> ListFiles(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(directory.c_str()))
    {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// A missing file reads as an empty vector, so comparisons with it fail rather than crash.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Gives each test a caches folder of its own, so no file left by another test or run can turn an
// expected miss into a hit.
class ProgramBinaryCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/velto-program-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Caches = pattern;
        // Set before the test body creates a device, since InitProgramBinaryCache asks for this
        // folder.
        ShellSetCachesPath(m_Caches.c_str());
    }
    void TearDown() override
    {
        ShellSetCachesPath(nullptr);
        const std::string directory = m_Caches + "/VeltoShaderCache";
        // rmdir removes only empty directories, so the files go first, then the cache directory,
        // then its parent.
        for (const std::string& name : ListFiles(directory))
            remove((directory + "/" + name).c_str());
        rmdir(directory.c_str());
        rmdir(m_Caches.c_str());
    }
    std::string Directory() const { return m_Caches + "/VeltoShaderCache/"; }

    // Creates the program on a fresh device; answers the GL calls made while creating it.
    std::vector<std::string> CreateOnNewDevice(const char* text, bool* supported = nullptr)
    {
        // The device lives only for this call, so two calls have nothing but the files on disk in
        // common.
        GLESTestDevice gles(16, 16);
        if (!gles)
            return {"no GL"};
        EXPECT_TRUE(gles.GL().caps.hasProgramBinaryCache);
        std::vector<const char*> calls;
        // Logging covers program creation alone, not device start-up or shutdown. The pointer is
        // reset below because the vector is destroyed before the device.
        gles.GL().callLog = &calls;
        GpuProgramCreationOutput output;
        std::unique_ptr<GpuProgram> program(CreateGlslGpuProgramGLES(text, output));
        gles.GL().callLog = nullptr;
        if (supported)
            *supported = program && program->IsSupported();
        return std::vector<std::string>(calls.begin(), calls.end());
    }
    static int Count(const std::vector<std::string>& calls, const char* name)
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == name;
        return n;
    }

    std::string m_Caches;
};
} // namespace

TEST_F(ProgramBinaryCacheTest, ASecondCreationLoadsTheStoredBinaryWithoutCompiling)
{
    {
        // The probe is scoped so it is gone before the measured devices start. The skip has to
        // come first, because CreateOnNewDevice expects the cache to be usable.
        GLESTestDevice probe(16, 16);
        VELTO_REQUIRE_GL(probe, "no headless EGL context");
        if (!probe.GL().caps.hasProgramBinaryCache)
            GTEST_SKIP() << "the driver reports no program binary format";
    }
    bool supported = false;
    std::vector<std::string> first = CreateOnNewDevice(kProgramA, &supported);
    EXPECT_TRUE(supported);
    // One compile for each of the two stages, and one binary fetched for storing.
    EXPECT_EQ(Count(first, "glCompileShader"), 2);
    EXPECT_EQ(Count(first, "glGetProgramBinary"), 1);
    const std::vector<std::string> files = ListFiles(Directory());
    ASSERT_EQ(files.size(), 1u);
    // A bare 32-digit key as the only name also shows that the temporary file was renamed and not
    // left behind.
    EXPECT_EQ(files[0].size(), 32u);
    const std::vector<uint8_t> stored = ReadFile(Directory() + files[0]);
    ASSERT_GT(stored.size(), 4u);

    std::vector<std::string> second = CreateOnNewDevice(kProgramA, &supported);
    EXPECT_TRUE(supported);
    EXPECT_EQ(Count(second, "glCompileShader"), 0);
    EXPECT_EQ(Count(second, "glLinkProgram"), 0);
    EXPECT_EQ(Count(second, "glProgramBinary"), 1);
    // A hit must not write the file again.
    EXPECT_EQ(Count(second, "glGetProgramBinary"), 0);

    // Another program has a key of its own.
    CreateOnNewDevice(kProgramB);
    EXPECT_EQ(ListFiles(Directory()).size(), 2u);
}

TEST_F(ProgramBinaryCacheTest, ShortCorruptedAndForeignFilesAreMissesThatCompileAndRewrite)
{
    {
        GLESTestDevice probe(16, 16);
        VELTO_REQUIRE_GL(probe, "no headless EGL context");
        if (!probe.GL().caps.hasProgramBinaryCache)
            GTEST_SKIP() << "the driver reports no program binary format";
    }
    // B is stored first to obtain a binary this driver really accepts. Its file is then removed,
    // so the single file found after creating A is A's.
    CreateOnNewDevice(kProgramB);
    ASSERT_EQ(ListFiles(Directory()).size(), 1u);
    const std::vector<uint8_t> foreign = ReadFile(Directory() + ListFiles(Directory())[0]);
    remove((Directory() + ListFiles(Directory())[0]).c_str());
    CreateOnNewDevice(kProgramA);
    ASSERT_EQ(ListFiles(Directory()).size(), 1u);
    const std::string path = Directory() + ListFiles(Directory())[0];
    const std::vector<uint8_t> good = ReadFile(path);

    std::vector<uint8_t> wrongFormat = good;
    // XOR with a nonzero value changes the byte whatever it was, so the format word is sure to
    // differ.
    wrongFormat[0] ^= 0x5A;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"format word only", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
        {"wrong format word", wrongFormat},
        {"truncated", truncated},
        {"another program's binary", foreign},
    };
    // The cases fail at different depths. The empty file stops at the size check, the bare format
    // word reaches the driver with a zero-length binary, and B's binary can link but is refused by
    // the name check. Each pass finds the good file that the previous one restored.
    for (const Case& c : cases)
    {
        WriteFile(path, c.bytes);
        bool supported = false;
        const std::vector<std::string> calls = CreateOnNewDevice(kProgramA, &supported);
        EXPECT_TRUE(supported) << c.what;
        EXPECT_EQ(Count(calls, "glCompileShader"), 2) << c.what;
        // Byte equality relies on the driver producing the same binary each time it compiles this
        // program.
        EXPECT_EQ(ReadFile(path), good) << c.what << ": rewritten by the compiled program";
    }
}

TEST_F(ProgramBinaryCacheTest, NoBinaryFormatOrAnExcludedRendererLeavesTheCacheOff)
{
    GLESTestDevice gles(16, 16);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    GlLayerGLES& gl = gles.GL();
    // Device creation may already have made the directory, so it is removed for the stat below to
    // mean something.
    rmdir(Directory().c_str());
    // The driver's answer for the number of formats, replaced by 0.
    static PFNGLGETINTEGERVPROC s_Real;
    // Static because the replacement must convert to a plain function pointer, which a lambda with
    // captures cannot do.
    s_Real = gl.functions.glGetIntegerv;
    gl.functions.glGetIntegerv = [](GLenum name, GLint* out) {
        // The real query runs first, so every other value stays true and only the format count is
        // changed.
        s_Real(name, out);
        if (name == GL_NUM_PROGRAM_BINARY_FORMATS)
            *out = 0;
    };
    EXPECT_FALSE(InitProgramBinaryCache(gl));
    gl.functions.glGetIntegerv = s_Real;
    struct stat info;
    EXPECT_NE(stat(Directory().c_str(), &info), 0) << "the directory is never created";
    EXPECT_EQ(GetProgramBinaryCacheDirectory(), "");

    const std::string renderer = gl.caps.rendererString;
    // The renderer is matched by substring, so a prefix on the real name is enough to exclude it.
    gl.caps.rendererString = "Immersion " + renderer;
    EXPECT_FALSE(InitProgramBinaryCache(gl));
    gl.caps.rendererString = renderer;

    // No caches folder: off, rather than a folder at the root.
    ShellSetCachesPath("");
    EXPECT_FALSE(InitProgramBinaryCache(gl));
    ShellSetCachesPath(m_Caches.c_str());
    // With everything restored the cache comes back on, unless the driver itself offers no format,
    // in which case there is nothing to compare.
    if (gl.functions.glGetProgramBinary && InitProgramBinaryCache(gl))
    {
        EXPECT_EQ(GetProgramBinaryCacheDirectory(), Directory());
    }
}

TEST_F(ProgramBinaryCacheTest, KeysFollowTheTextsAndTheDriver)
{
    GLESTestDevice gles(16, 16);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    GlLayerGLES& gl = gles.GL();
    const std::string a = MakeProgramBinaryKey(gl, "vertex", "fragment");
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a, MakeProgramBinaryKey(gl, "vertex", "fragment"));
    // Both pairs join to the same characters, so this fails if the part lengths are dropped from
    // the digest.
    EXPECT_NE(a, MakeProgramBinaryKey(gl, "vertexf", "ragment"));
    EXPECT_NE(a, MakeProgramBinaryKey(gl, "vertex", "fragment "));
    const std::string driver = gl.caps.driverVersionString;
    // The texts are unchanged here, so only the driver string can make the key differ.
    gl.caps.driverVersionString += "-next";
    EXPECT_NE(a, MakeProgramBinaryKey(gl, "vertex", "fragment"));
    gl.caps.driverVersionString = driver;
}
