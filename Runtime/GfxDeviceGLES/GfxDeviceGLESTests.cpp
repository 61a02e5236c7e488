/*
 * Checks the OpenGL ES device mostly from the outside: a case sets state or draws, then looks at
 * pixels read back, at the log or count of GL calls, or at the console text. Fixture cases each
 * get a fresh 64 by 64 device, while the start cases build their own because creation is what they
 * watch. The function table and blend table cases need no context. A case that turns on the call
 * log or changes the command line has to put it back, since both outlast the local data they are
 * given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/GfxDeviceGLES/GLESTestQuad.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// ReadPixel packs red into the top byte and alpha into the lowest, so this is opaque black and
// 0xFF0000FF is opaque red.
const uint32_t kBlack = 0x000000FF;
const float kRed[4] = {1, 0, 0, 1};

// gtest builds a new fixture for each case, so no GL state or interned object of the device
// carries over from one to the next.
class GLESDeviceTest : public testing::Test
{
protected:
    GLESDeviceTest() : gles(64, 64) {}
    void SetUp() override
    {
        VELTO_REQUIRE_GL(gles, "no headless EGL context");
    }
    GLESTestDevice gles;
};

} // namespace

TEST_F(GLESDeviceTest, HeadlessBackBufferIsCompleteAndClearsReadBack)
{
    EXPECT_EQ(GLES_CALL(gles.GL(), glCheckFramebufferStatus, GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    EXPECT_EQ(gles->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(gles->GetDeviceLevel(), 2);
    gles->BeginFrame();
    gles->Clear(kGfxClearAll, kRed, 1.0f, 0);
    EXPECT_EQ(gles.ReadPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(gles.ReadPixel(63, 63), 0xFF0000FFu);
    gles->EndFrame();
}

TEST_F(GLESDeviceTest, FirstDrawAfterBeginFrameClearsTheBackBuffer)
{
    // Leave red behind, then start a frame: the first draw clears to (0, 0, 0, 1) first.
    gles->BeginFrame();
    gles->Clear(kGfxClearAll, kRed, 1.0f, 0);
    gles->EndFrame();
    // BeginFrame alone must not clear; the clear stays pending until BeforeDrawCall does it.
    gles->BeginFrame();
    // Starts at zero, so a read that fails cannot pass for the red left by the previous frame.
    uint8_t raw[4] = {};
    GLES_CALL(gles.GL(), glReadPixels, 5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, raw);
    EXPECT_EQ(raw[0], 255) << "nothing drawn yet, contents untouched";
    // Takes the place of a real draw: it does the pending clear without putting any geometry on
    // the target.
    gles->BeforeDrawCall();
    EXPECT_EQ(gles.ReadPixel(5, 5), kBlack);
    gles->EndFrame();
}

TEST_F(GLESDeviceTest, ExplicitFullClearReplacesTheImplicitOne)
{
    gles->BeginFrame();
    const uint64_t before = gles.GL().callCount;
    std::vector<const char*> calls;
    // GL call names are written through this pointer into a local vector, so it is reset to null
    // before the checks that follow.
    gles.GL().callLog = &calls;
    gles->Clear(kGfxClearColor, kRed, 1.0f, 0);
    gles.GL().callLog = nullptr;
    int clears = 0;
    for (const char* c : calls)
        clears += strcmp(c, "glClear") == 0;
    // Only colour is asked for, yet the clear pending from BeginFrame must not come on top of it:
    // that would log two glClear calls.
    EXPECT_EQ(clears, 1);
    EXPECT_GT(gles.GL().callCount, before);
    EXPECT_EQ(gles.ReadPixel(1, 1), 0xFF0000FFu);
}

TEST_F(GLESDeviceTest, SecondIdenticalStateSetIssuesNoGLCall)
{
    BlendStateDesc alphaBlend;
    alphaBlend.srcBlend = alphaBlend.srcBlendAlpha = kBlendSrcAlpha;
    alphaBlend.dstBlend = alphaBlend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    DeviceBlendState* blend = gles->CreateBlendState(alphaBlend);
    EXPECT_EQ(blend, gles->CreateBlendState(alphaBlend)) << "equal descriptions intern to one object";
    DeviceDepthState* depth = gles->CreateDepthState(DepthStateDesc{false, kFuncLess});
    DeviceRasterState* raster = gles->CreateRasterState(RasterStateDesc{kCullFront, 1, 1.0f});
    StencilStateDesc stencilDesc;
    stencilDesc.enabled = true;
    DeviceStencilState* stencil = gles->CreateStencilState(stencilDesc);

    // BeforeDrawCall belongs to the set, so calls that the device puts off until the draw are
    // counted as well.
    auto setAll = [&] {
        gles->SetBlendState(blend, 0.5f);
        gles->SetDepthState(depth);
        gles->SetRasterState(raster);
        gles->SetStencilState(stencil, 3);
        gles->SetViewport({0, 0, 32, 32});
        gles->SetScissorRect({1, 1, 8, 8});
        gles->BeforeDrawCall();
    };
    uint64_t before = gles.GL().callCount;
    setAll();
    EXPECT_GT(gles.GL().callCount, before);
    before = gles.GL().callCount;
    setAll();
    EXPECT_EQ(gles.GL().callCount, before);

    // After InvalidateState a non-default state costs its calls again.
    gles->InvalidateState();
    before = gles.GL().callCount;
    // The same pointer and reference as last time would return early in SetBlendState; a rise in
    // the count shows that InvalidateState made the device forget them.
    gles->SetBlendState(blend, 0.5f);
    EXPECT_GT(gles.GL().callCount, before);
}

TEST_F(GLESDeviceTest, ZeroWriteMaskAndNearZeroAlphaTest)
{
    BlendStateDesc noWrite;
    noWrite.colorWriteMask = 0;
    // This factor would blend by itself. SetBlendState swaps the state for m_NoColorWrite because
    // of the zero mask, which is why blending is expected to be off below.
    noWrite.srcBlend = kBlendSrcAlpha;
    gles->SetBlendState(gles->CreateBlendState(noWrite), 0.0f);
    GLint mask[4] = {1, 1, 1, 1};
    GLES_CALL(gles.GL(), glGetIntegerv, GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] + mask[1] + mask[2] + mask[3], 0);
    EXPECT_FALSE(GLES_CALL(gles.GL(), glIsEnabled, GL_BLEND)) << "the no-colour-write state does not blend";

    // Alpha test "greater" with a reference of at most 0.01 is dropped; 0.011 keeps it.
    BlendStateDesc alphaTest;
    alphaTest.alphaTestFunc = kFuncGreater;
    DeviceBlendState* state = gles->CreateBlendState(alphaTest);
    const uint64_t before = gles.GL().callCount;
    gles->SetBlendState(state, 0.01f);
    gles->SetBlendState(gles->CreateBlendState(BlendStateDesc()), 0.01f);
    // The state before had its colour writes masked off, so going back to writing colour takes at
    // least one GL call.
    EXPECT_GT(gles.GL().callCount, before);
}

TEST_F(GLESDeviceTest, TransformsAndMaterial)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    gles->SetWorldMatrix(m.GetPtr());
    // The view has to come after the world matrix, since SetViewMatrix is what resets the world to
    // identity.
    gles->SetViewMatrix(m.GetPtr());
    EXPECT_TRUE(gles->GetWorldMatrix().IsIdentity()) << "a new view resets the world matrix";
    InitBuiltinShaderParamNames();
    auto material = [&](const char* name) {
        int index = -1;
        if (!FindBuiltinVectorParam(name, &index))
        {
            ADD_FAILURE() << name << " is no built-in vector";
            // An unknown name gives -1 in all four parts, a value that none of the checks expects,
            // instead of a read at index -1.
            return Vector4f(-1, -1, -1, -1);
        }
        return gles->GetBuiltinParamValues().GetVectorParam(index);
    };
    // An alpha of 0.5 tells a colour that keeps its alpha from one forced to 1.
    const float c[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    gles->SetMaterial(c, c, c, c, 2.0f);
    EXPECT_EQ(material("_glesFrontMaterial.diffuse").x, 0.5f);
    EXPECT_EQ(material("_glesFrontMaterial.diffuse").w, 0.5f) << "the diffuse colour keeps its alpha";
    for (const char* opaque : {"_glesFrontMaterial.ambient", "_glesFrontMaterial.specular", "_glesFrontMaterial.emission"})
        EXPECT_EQ(material(opaque).w, 1.0f) << opaque;
    EXPECT_EQ(material("_glesFrontMaterial.shininess").x, 128.0f) << "shininess is clamped to 1, in units of 128";
    gles->SetMaterial(c, c, c, c, -1.0f);
    EXPECT_EQ(material("_glesFrontMaterial.shininess").x, 0.0f);
    gles->DisableLights(3);
    EXPECT_EQ(gles->GetBuiltinParamValues().GetVectorParam(kShaderVecLightPosition0 + 3).z, 1.0f);
}

TEST_F(GLESDeviceTest, TexturedQuadThroughDrawBuffersReadsBack)
{
    TexturedQuad quad(gles.Device());
    ASSERT_TRUE(quad.program->IsSupported());
    ASSERT_EQ(quad.output.parameters->GetTextureParams().size(), 1u);
    gles->BeginFrame();
    gles->SetViewport({0, 0, 64, 64});
    quad.Draw();
    EXPECT_EQ(gles.ReadPixel(8, 8), 0xFF0000FFu);    // bottom left: red
    EXPECT_EQ(gles.ReadPixel(56, 8), 0x00FF00FFu);   // bottom right: green
    EXPECT_EQ(gles.ReadPixel(8, 56), 0x0000FFFFu);   // top left: blue
    EXPECT_EQ(gles.ReadPixel(56, 56), 0xFFFFFFFFu);  // top right: white
    EXPECT_EQ(gles->GetFrameStats().drawCalls, 1);
    EXPECT_EQ(gles->GetFrameStats().triangles, 2);

    // Uniform values go through the value cache: the same tint twice uploads once.
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    std::vector<const char*> calls;
    gles.GL().callLog = &calls;
    // The first draw with this tint changes the value and uploads it; the second finds it in the
    // cache.
    quad.Draw(half);
    quad.Draw(half);
    gles.GL().callLog = nullptr;
    int uploads = 0;
    for (const char* c : calls)
        uploads += strcmp(c, "glUniform4fv") == 0;
    EXPECT_EQ(uploads, 1);
    const uint32_t p = gles.ReadPixel(56, 56);
    // The white corner times 0.5 is 127.5, so the red byte may round either way within the
    // tolerance of 2.
    EXPECT_NEAR((int)(p >> 24), 128, 2);
    gles->EndFrame();
}

TEST_F(GLESDeviceTest, ShaderSyntaxErrorPrintsSourceAndLog)
{
    // The vertex stage lacks a semicolon before the closing brace, while the fragment stage is
    // valid, so the message has to name the vertex shader.
    const char* broken = "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0) }\n#endif\n"
                         "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    TestConsoleCapture console;
    GpuProgramCreationOutput output;
    std::unique_ptr<GpuProgram> program(CreateGlslGpuProgramGLES(broken, output));
    EXPECT_FALSE(program->IsSupported());
    const char* text = console.Text();
    const char* failed = strstr(text, "-------- Shader compilation failed\n");
    ASSERT_NE(failed, nullptr);
    const char* source = strstr(failed, "gl_Position = vec4(0.0) }");
    const char* compiling = strstr(failed, "-------- failed compiling:\n");
    const char* log = strstr(failed, "-------- GLSL error:\n\n");
    // A null here would make the order checks and the later search from compiling meaningless, so
    // it stops the case.
    ASSERT_TRUE(source && compiling && log);
    EXPECT_LT(source, compiling);
    EXPECT_LT(compiling, log);
    EXPECT_NE(strstr(compiling, "vertex shader"), nullptr);
    EXPECT_TRUE(console.Contains("Note: Creation of internal variant of shader '<unknown>' failed.\n"));
}

TEST_F(GLESDeviceTest, StageSplitAndHeader)
{
    // VERTEXLIGHT_ON begins with VERTEX but must not count as a vertex block, and a HULL block
    // holding only a blank line counts as no hull stage.
    GlslStageTexts t = SplitGlslStages("common;\n#ifdef VERTEXLIGHT_ON\nx;\n#endif\n#ifdef HULL\n\n#endif\n");
    EXPECT_EQ(t.vertex, t.fragment) << "without a VERTEX block both stages get the whole text";
    EXPECT_NE(t.vertex.find("VERTEXLIGHT_ON"), std::string::npos);
    EXPECT_TRUE(t.hull.empty());
    std::string header, body;
    // The leading blank line, #version and #define go to the header; the precision line is the
    // first that does not, and starts the body. Joined again, the two give the input text.
    SplitGlslHeader("\n#version 100\n#define A 1\nprecision mediump float;\n", header, body);
    EXPECT_EQ(header, "\n#version 100\n#define A 1\n");
    EXPECT_EQ(body, "precision mediump float;\n");
}

TEST_F(GLESDeviceTest, RenderTextureTargetAndDestroyingTheActiveOne)
{
    TextureID texture = gles->CreateTextureID();
    RenderSurfaceBase* color = gles->CreateRenderColorSurface(texture, 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = gles->CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 2, 0);
    RenderTargetDesc desc;
    desc.color[0] = color;
    desc.depth = depth;
    desc.colorCount = 1;
    gles->SetRenderTargets(desc);
    gles->SetRenderTargets(desc);
    const float green[4] = {0, 1, 0, 1};
    gles->Clear(kGfxClearAll, green, 1.0f, 0);
    EXPECT_EQ(gles.ReadPixel(3, 3), 0x00FF00FFu);
    EXPECT_TRUE(gles.GL().CheckFramebufferStatus(gles->GetFramebufferLayer().BoundFramebuffer(), true));
    // Taken while the surface is attached, so the drop after its destruction shows that
    // framebuffers made for it are removed too.
    const size_t framebuffers = gles->GetFramebufferLayer().FramebufferCount();

    TestConsoleCapture console;
    // The surface is still the current target here, so the device has to warn and bind the back
    // buffer in its place.
    gles->DestroyRenderSurface(color);
    EXPECT_TRUE(console.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(gles->GetFramebufferLayer().BoundFramebuffer(), 0u) << "the back buffer is bound again";
    EXPECT_LT(gles->GetFramebufferLayer().FramebufferCount(), framebuffers);
    gles->DestroyRenderSurface(depth);
}

TEST_F(GLESDeviceTest, ShaderLinkHelpersAreSafeTwice)
{
    uint32_t shader = gles.GL().CreateShader(0, "void main() { gl_Position = vec4(0.0); }");
    EXPECT_TRUE(gles.GL().CheckShader(shader));
    // Takes the name by reference and overwrites it with kGlNoObject, which is what lets the
    // second call return without touching GL.
    gles.GL().DeleteShader(shader);
    EXPECT_EQ(shader, (uint32_t)kGlNoObject);
    const uint64_t before = gles.GL().callCount;
    gles.GL().DeleteShader(shader);
    EXPECT_EQ(gles.GL().callCount, before);
}

TEST(GLESDeviceStartTest, StartPrintsDriverTextAndNoExtensionsTurnsQueriesOff)
{
    TestConsoleCapture console;
    {
        // The inner scope ends the first device before the command line changes and the second one
        // starts.
        GLESTestDevice gles(16, 16, 3, false);
        VELTO_REQUIRE_GL(gles, "no headless EGL context");
        EXPECT_TRUE(console.Contains("Renderer: "));
        EXPECT_TRUE(console.Contains("Vendor:   "));
        EXPECT_TRUE(console.Contains("Version:  OpenGL ES 3"));
        EXPECT_TRUE(console.Contains("GLES:     3"));
        EXPECT_TRUE(console.Contains("OPENGL LOG: Creating OpenGL ES 3."));
        // HasExtension accepts part of a name: this prefix matches when the driver lists some
        // GL_EXT_ extension.
        EXPECT_TRUE(gles.GL().HasExtension("GL_EXT_"));
        // The extension list is one line, whole, however long.
        EXPECT_TRUE(console.Contains(("\n" + gles.GL().GetExtensionString() + "\n").c_str()));
    }
    // The command line copies the arguments, and takes its own copy back afterwards.
    const char* argv[] = {"test", "-no-extensions"};
    // The command line is shared by the whole process; left as it is set below, it would turn
    // extensions off for cases that run later.
    const int previousArgc = GetCommandLineArgc();
    const char* const* previousArgv = GetCommandLineArgv();
    // Has to come before the device is built, since the extensions are dealt with while it starts.
    SetupCommandLine(2, argv);
    {
        GLESTestDevice gles(16, 16, 3, false);
        EXPECT_FALSE(gles.GL().HasExtension("GL_EXT_"));
    }
    SetupCommandLine(previousArgc, previousArgv);
}

TEST(GLESDeviceStartTest, ES2ContextGivesLevel1AndVersion20)
{
    TestConsoleCapture console;
    GLESTestDevice gles(16, 16, 2, false);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    EXPECT_EQ(gles->GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_EQ(gles.GL().GetVersion(), 20);
    EXPECT_TRUE(console.Contains("OPENGL LOG: Creating OpenGL ES 2.0 graphics device"));
    // A driver that gives a later context than asked for is named on the same line.
    const std::string& version = gles.GL().caps.versionString;
    if (version.rfind("OpenGL ES 2.", 0) != 0)
    {
        // The first 13 characters hold the name and version, such as "OpenGL ES 3.2", without the
        // driver text behind them.
        EXPECT_TRUE(console.Contains(("OpenGL ES 2.0 graphics device on an " + version.substr(0, 13) + " context\n").c_str()))
            << version;
    }
}

TEST_F(GLESDeviceTest, FogParametersOfTheDrawStep)
{
    InitBuiltinShaderParamNames();
    int fogParams = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_glesFogParams", &fogParams));
    // z and w are the linear fog terms, -1/(end - start) and end/(end - start). From 0 to 10 they
    // are -0.1 and 1; with start equal to end both have to be 0 instead of the result of a
    // division by zero.
    struct Case
    {
        float start, end, z, w;
    } cases[] = {{10.0f, 10.0f, 0.0f, 0.0f}, {0.0f, 10.0f, -0.1f, 1.0f}};
    for (const Case& c : cases)
    {
        GfxFogParams fog = {};
        fog.fogMode = 1;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = 2.0f;
        gles->EnableFog(fog);
        gles->BeforeDrawCall();
        const Vector4f& v = gles->GetBuiltinParamValues().GetVectorParam(fogParams);
        // The vertex program fogs with exp2(-(x z)^2) and exp2(-y z); they must be the
        // exp2 and exp fog of the density.
        for (float z : {0.25f, 1.0f, 3.0f})
        {
            // For density 2, x has to be 2 / sqrt(ln 2), about 2.402, and y has to be 2 / ln 2,
            // about 2.885, to turn the base 2 powers into powers of e.
            EXPECT_NEAR(std::exp2(-(v.x * z) * (v.x * z)), std::exp(-(fog.density * z) * (fog.density * z)), 1e-6f);
            EXPECT_NEAR(std::exp2(-v.y * z), std::exp(-fog.density * z), 1e-6f);
        }
        EXPECT_NEAR(v.z, c.z, 1e-6f);
        EXPECT_NEAR(v.w, c.w, 1e-6f);
    }
}

TEST_F(GLESDeviceTest, ProgramMatricesInAUniformBlockUploadOnlyWhenChanged)
{
    const char* text = "#ifdef VERTEX\n#version 300 es\n"
                       "layout(std140) uniform PerDraw { mat4 glstate_matrix_mvp; };\n"
                       "in vec4 in_POSITION0;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                       "void main() { c = vec4(1.0); }\n#endif\n";
    GpuProgramCreationOutput output;
    std::unique_ptr<GlslGpuProgramGLES> program(
        static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(text, output)));
    ASSERT_TRUE(program->IsSupported());
    ASSERT_EQ(output.parameters->GetConstantBuffers().size(), 1u);
    std::vector<uint8_t> values((size_t)output.parameters->GetValuesSize() + 16, 0);
    // Only the first stage slot is given; the rest are null by the rules of aggregate
    // initialization, so the setter has to accept empty stages.
    GpuProgram* programs[kShaderStageCount] = {program.get()};
    const GpuProgramParameters* params[kShaderStageCount] = {output.parameters};
    const uint8_t* streams[kShaderStageCount] = {values.data()};
    gles->SetShadersThreadable(programs, params, streams);
    std::vector<const char*> calls;
    gles.GL().callLog = &calls;
    // Two draws with nothing changed in between: the first uploads the matrix block and binds it,
    // the second must do neither.
    gles->BeforeDrawCall();
    gles->BeforeDrawCall();
    gles.GL().callLog = nullptr;
    int uploads = 0, binds = 0;
    for (const char* c : calls)
    {
        uploads += strcmp(c, "glBufferSubData") == 0;
        binds += strcmp(c, "glBindBufferBase") == 0;
    }
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(binds, 1);
}

TEST_F(GLESDeviceTest, UniformArraysAndIntegerValues)
{
    const char* text = "#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "uniform vec4 _Offsets[3];\n"
                       "uniform vec4 _Single[1];\n"
                       "uniform int _Count;\n"
                       "void main() { gl_Position = _glesVertex + _Offsets[0] + _Offsets[1] + _Offsets[2]"
                       " + _Single[0] + vec4(float(_Count)); }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    GpuProgramCreationOutput output;
    std::unique_ptr<GlslGpuProgramGLES> program(
        static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(text, output)));
    ASSERT_TRUE(program->IsSupported());
    auto has = [&](const char* name, int columns) {
        const int32_t id = ResolveShaderPropertyName(name);
        for (const ValueParameter& v : output.parameters->GetValueParams())
            if (v.name == id && v.cols == columns)
                return true;
        return false;
    };
    EXPECT_TRUE(has("_Offsets", 0)) << "an array's base name has no columns";
    EXPECT_TRUE(has("_Offsets0", 4));
    EXPECT_TRUE(has("_Offsets2", 4));
    EXPECT_TRUE(has("_Single0", 4)) << "foo[0] of size 1 is foo0";
    EXPECT_TRUE(has("_Count", 1));

    // Integer uniforms take the value rounded toward zero.
    gles.GL().UseProgram(program->GetGLProgram());
    const GLint location = GLES_CALL(gles.GL(), glGetUniformLocation, program->GetGLProgram(), "_Count");
    // The negative value tells truncation from rounding down: -2.7 must give -2, where floor would
    // give -3. For 2.7 the result is 2, where rounding to nearest would give 3.
    for (float value : {2.7f, -2.7f})
    {
        const float v[4] = {value, 0, 0, 0};
        program->GetValueCache().SetVector(gles.GL(), location, 1, 1, v);
        GLint read = 0;
        GLES_CALL(gles.GL(), glGetUniformiv, program->GetGLProgram(), location, &read);
        EXPECT_EQ(read, value > 0 ? 2 : -2);
    }
    gles->SetGpuProgramName(program.get(), "arrays");
    if (gles.GL().caps.hasDebugLabel)
    {
        char label[32];
        int length = 0;
        gles.GL().GetObjectLabel(2, program->GetGLProgram(), sizeof(label), &length, label);
        EXPECT_STREQ(label, "arrays");
    }
}

TEST_F(GLESDeviceTest, PropertyBlockValuesReachTheCurrentProgram)
{
    TexturedQuad quad(gles.Device());
    gles->BeginFrame();
    gles->SetViewport({0, 0, 64, 64});
    // The block goes to whichever program is current, so one draw comes first to make the quad's
    // program current.
    quad.Draw();
    // A block tints through the program's own value list; names it lacks are skipped.
    // Names as the device's parameter lists know them (no shader name registry in this test).
    auto name = [](const char* text) {
        FastPropertyName n;
        n.index = ResolveShaderPropertyName(text);
        return n;
    };
    ShaderPropertyBlock block;
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    block.AddVector(name("_Tint"), half);
    block.AddFloat(name("_NotInTheProgram"), 3.0f);
    gles->SetShaderProperties(block);
    VertexStreamSource stream = {quad.vb, sizeof(QuadVertex)};
    DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
    // Draws directly because quad.Draw takes a tint of its own; here only the block may supply it.
    gles->DrawBuffers(quad.ib, &stream, 1, &range, 1, quad.declaration, *quad.output.channels);
    EXPECT_NEAR((int)(gles.ReadPixel(56, 56) >> 24), 128, 2);
    gles->EndFrame();
}

namespace
{
// The replacement GL functions are lambdas turned into plain function pointers. Those cannot
// capture, so the record and the real functions have to be globals.
std::vector<std::string> g_AlphaTestCalls;
PFNGLENABLEPROC g_RealEnable;
PFNGLDISABLEPROC g_RealDisable;
} // namespace

TEST_F(GLESDeviceTest, TheVendorAlphaTestFollowsTheFunctionAndReferenceOfTheBlendState)
{
    GlLayerGLES& gl = gles.GL();
    const GlesFunctionTable saved = gl.functions;
    g_RealEnable = gl.functions.glEnable;
    g_RealDisable = gl.functions.glDisable;
    g_AlphaTestCalls.clear();
    gl.functions.glAlphaFuncQCOM = [](GLenum function, GLclampf reference) {
        g_AlphaTestCalls.push_back("alpha " + std::to_string(function) + " " + std::to_string(reference));
    };
    gl.functions.glEnable = [](GLenum capability) {
        // Only the alpha test switch is recorded and held back, as a driver without the extension
        // would reject it; other capabilities reach the real function.
        capability == GL_ALPHA_TEST_QCOM ? g_AlphaTestCalls.push_back("enable") : g_RealEnable(capability);
    };
    gl.functions.glDisable = [](GLenum capability) {
        capability == GL_ALPHA_TEST_QCOM ? g_AlphaTestCalls.push_back("disable") : g_RealDisable(capability);
    };
    BlendStateDesc greater;
    greater.alphaTestFunc = kFuncGreater;
    DeviceBlendState* tested = gles->CreateBlendState(greater);
    DeviceBlendState* untested = gles->CreateBlendState(BlendStateDesc());

    // Without the extension (as on Mesa) the vendor call is never made.
    gles->SetBlendState(tested, 0.5f);
    gles->SetBlendState(untested, 0.5f);
    EXPECT_TRUE(g_AlphaTestCalls.empty());

    gl.caps.hasQcomAlphaTest = true;
    gles->SetBlendState(tested, 0.5f);
    gles->SetBlendState(tested, 0.5f);
    gles->SetBlendState(tested, 0.25f);
    gles->SetBlendState(untested, 0.25f);
    // The second identical call adds nothing. A new reference sends the function again but no
    // second enable, since the switch is already on, and the untested state only switches it off.
    // std::to_string prints six decimals, hence 0.500000.
    EXPECT_EQ((std::vector<std::string>{"alpha " + std::to_string(GL_GREATER) + " 0.500000", "enable",
                                        "alpha " + std::to_string(GL_GREATER) + " 0.250000", "disable"}),
              g_AlphaTestCalls);
    gl.caps.hasQcomAlphaTest = false;
    gl.functions = saved;
    // The driver never saw the alpha test switches, so the device's record of GL state is dropped.
    gles->InvalidateState();
}

TEST(GlesFunctionTableTest, ExtensionEntryPointsFallBackToTheirVendorNamesInOrder)
{
    // A driver that knows the extension entry points only by their suffixed names.
    static const char* const kKnown[] = {"glGenQueriesEXT", "glMapBufferRangeEXT", "glUnmapBufferOES",
                                         "glDiscardFramebufferEXT", "glTexStorage2DEXT", "glBlendBarrierNV",
                                         "glBindVertexArrayOES", "glRenderbufferStorageMultisampleEXT",
                                         "glRenderbufferStorageMultisampleAPPLE", "glAlphaFuncQCOM",
                                         "glDrawElementsInstancedBaseVertexEXT"};
    // Static so that a lambda without captures can use it; cleared because it lives on when the
    // case runs again in the same process.
    static std::vector<std::string> s_Asked;
    s_Asked.clear();
    // Returns the address of the known name itself in place of a function, so a table entry shows
    // which name it was loaded from. Such entries are only compared, never called.
    auto lookup = [](const char* name) -> void* {
        s_Asked.push_back(name);
        for (const char* known : kKnown)
            if (strcmp(known, name) == 0)
                return (void*)known;
        return nullptr;
    };
    // Every extension is reported except those with _NV_ in the name, so glBlendBarrierNV has to
    // be reached as a fall-back of another extension's entry point.
    auto vendorExtensions = [](const char* name) { return strstr(name, "_NV_") == nullptr; };
    GlesFunctionTable table;
    table.Load(1, vendorExtensions, lookup);
    EXPECT_EQ((void*)table.glGenQueries, (void*)kKnown[0]);
    EXPECT_EQ((void*)table.glMapBufferRange, (void*)kKnown[1]);
    EXPECT_EQ((void*)table.glUnmapBuffer, (void*)kKnown[2]);
    EXPECT_EQ((void*)table.glInvalidateFramebuffer, (void*)kKnown[3]);
    EXPECT_EQ((void*)table.glTexStorage2D, (void*)kKnown[4]);
    EXPECT_EQ((void*)table.glBlendBarrier, (void*)kKnown[5]);
    EXPECT_EQ((void*)table.glBindVertexArray, (void*)kKnown[6]);
    // The later extension of the two replaces the earlier one's entry point.
    EXPECT_EQ((void*)table.glRenderbufferStorageMultisample, (void*)kKnown[8]);
    EXPECT_EQ((void*)table.glAlphaFuncQCOM, (void*)kKnown[9]);
    EXPECT_EQ((void*)table.glDrawElementsInstancedBaseVertex, (void*)kKnown[10]);
    EXPECT_EQ(nullptr, (void*)table.glReadBuffer);
    // A core name is asked for before its suffixed fall-back.
    const auto at = [](const char* name) {
        return std::find(s_Asked.begin(), s_Asked.end(), name) - s_Asked.begin();
    };
    EXPECT_LT(at("glBlendBarrierKHR"), at("glBlendBarrierNV"));
    EXPECT_LT(at("glTexStorage2DEXT"), at("glTexStorage2D"));

    // Without the extensions their entry points stay empty, even where a driver has them.
    GlesFunctionTable plain;
    // The lookup still knows the vendor names; the refusal of every extension is what keeps the
    // entries empty.
    plain.Load(1, [](const char*) { return false; }, lookup);
    EXPECT_EQ(nullptr, (void*)plain.glAlphaFuncQCOM);
    EXPECT_EQ(nullptr, (void*)plain.glBindVertexArray);
}

TEST(GLESBlendTranslation, TablesAndExtensionMask)
{
    struct Case
    {
        int color, alpha;
        uint32_t mask;
    };
    // The mask is the union of both operations: 21 brings value 2 and 4 brings value 1, so
    // together they give 3. Either position counts, as (3, 0) and (0, 4) both give 1.
    const Case cases[] = {{3, 0, 1}, {21, 4, 3}, {0, 35, 2}, {5, 20, 0}, {0, 4, 1}, {1, 2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GlLayerGLES::BlendExtensionMask(c.color, c.alpha), c.mask) << c.color << " and " << c.alpha;
    EXPECT_EQ(uint16_t(GlLayerGLES::BlendEquation(5)), 0xBEEF);
    EXPECT_EQ(uint16_t(GlLayerGLES::BlendEquation(20)), 0xBEEF);
    EXPECT_EQ(GlLayerGLES::BlendEquation(30), 0x929Eu);
    EXPECT_EQ(GlLayerGLES::BlendFactor(2), 0x306u) << "codes are not in the order of the GL values";
    EXPECT_EQ(GlLayerGLES::BlendFactor(3), 0x300u);
    EXPECT_EQ(GlLayerGLES::CompareFunction(0), GlLayerGLES::CompareFunction(8));
}

TEST_F(GLESDeviceTest, BlendEquationsFollowTheExtensionMaskAndTheDevice)
{
    struct Case
    {
        int color, alpha;
        bool minMax, advanced;
        const char* call; // null: the equations stay
    };
    // Advanced is looked at first: multiply with max needs no min/max support and sends one
    // equation for both. Where the needed support is missing, nothing is sent; the remaining rows
    // send a separate pair.
    const Case cases[] = {
        {kBlendOpMultiply, kBlendOpMax, true, true, "glBlendEquation"},
        {kBlendOpMultiply, kBlendOpMax, false, true, "glBlendEquation"},
        {kBlendOpMultiply, kBlendOpAdd, true, false, nullptr},
        {kBlendOpAdd, kBlendOpMin, false, false, nullptr},
        {kBlendOpAdd, kBlendOpMin, true, false, "glBlendEquationSeparate"},
        {kBlendOpSub, kBlendOpAdd, false, false, "glBlendEquationSeparate"},
    };
    for (const Case& c : cases)
    {
        gles.GL().caps.hasBlendMinMax = c.minMax;
        gles.GL().caps.hasAdvancedBlend = c.advanced;
        BlendStateDesc desc;
        // Factors other than one and zero, since equations are only sent for a state that blends.
        desc.srcBlend = desc.srcBlendAlpha = kBlendSrcAlpha;
        desc.dstBlend = desc.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        desc.blendOp = c.color;
        desc.blendOpAlpha = c.alpha;
        // Without the default state in between, the second row would set the very state of the
        // first and return early, with nothing logged.
        gles->SetBlendState(gles->CreateBlendState(BlendStateDesc()), 0.0f);
        std::vector<const char*> calls;
        gles.GL().callLog = &calls;
        gles->SetBlendState(gles->CreateBlendState(desc), 0.0f);
        gles.GL().callLog = nullptr;
        std::vector<std::string> equations;
        for (const char* call : calls)
            if (strncmp(call, "glBlendEquation", 15) == 0)
                equations.push_back(call);
        SCOPED_TRACE(std::to_string(c.color) + " and " + std::to_string(c.alpha));
        if (c.call)
            EXPECT_EQ(equations, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(equations.empty());
    }
}
