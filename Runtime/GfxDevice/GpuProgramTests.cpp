// Tests of GPU program text selection, the stage preprocessor, parameter lists, the value block,
// the capability checks and the per-frame built-in values.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/FrameShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"

#include <map>

namespace
{
// Checks which program texts a device accepts, how parameters are laid out and written, and what
// the capability and per-frame code computes. The fake factories return a program that keeps the
// text it was given, so a test can compare what was left after tag selection. The fixture installs
// a recording device, clean caps and the factories as globals, then takes them down again. Tests
// outside the fixture that change globals put them back by hand, so the order of setup and cleanup
// matters in both kinds.
class FakeProgram : public GpuProgram
{
public:
    explicit FakeProgram(const char* text) : source(text) {}
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    std::string source;
};

// The caller owns the new program; Create hands it back through DestroyGpuProgram. The creation
// output is left untouched.
GpuProgram* MakeFake(const char* text, GpuProgramCreationOutput&) { return new FakeProgram(text); }

// A global device of the given renderer at the given OpenGL ES level, with fake program factories.
class ProgramSourceTest : public testing::Test
{
protected:
    // Replaces the device in the middle of a test, so one test can walk through several renderers.
    // It sets only glesLevel in the caps: a flag such as canRunES31Programs is not cleared here
    // and has to be considered when a test calls Use again.
    void Use(int renderer, int level)
    {
        m_Device.reset(new RecordingGfxDevice(renderer, level));
        SetGfxDevice(m_Device.get());
        GetGfxCaps().glesLevel = level;
    }
    void SetUp() override
    {
        GetGfxCaps().ResetToDefaults();
        SetGLESGpuProgramFactory(&MakeFake);
        SetMetalGpuProgramFactory(&MakeFake);
    }
    // The global pointer is cleared before the device is destroyed, so it is not left pointing at
    // a dead object. Factories and caps are process-wide too and would otherwise leak into later
    // tests.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
        SetGLESGpuProgramFactory(nullptr);
        SetMetalGpuProgramFactory(nullptr);
        GetGfxCaps().ResetToDefaults();
    }
    // Returns the text that reached the factory, or "<null>" when the device refused it, which
    // keeps a refusal apart from an empty body. The cast relies on both factories being MakeFake,
    // and the text is copied out before the program is destroyed.
    std::string Create(const char* text)
    {
        GpuProgramCreationOutput output;
        GpuProgram* program = GetGfxDevice()->CreateGpuProgram(text, output);
        std::string result = program ? static_cast<FakeProgram*>(program)->source : "<null>";
        GetGfxDevice()->DestroyGpuProgram(program);
        return result;
    }
    std::unique_ptr<RecordingGfxDevice> m_Device;
};

// A result of "body" proves two things: the tag was accepted, and it was cut off before the
// factory saw the text.
TEST_F(ProgramSourceTest, OpenGLESLevelsPickTheirTags)
{
    Use(kGfxRendererOpenGLES3x, 2);
    EXPECT_EQ("body", Create("!!GLES3body"));
    EXPECT_EQ("<null>", Create("!!GLES31body"));
    EXPECT_EQ("<null>", Create("!!GLES31AEPbody"));
    EXPECT_EQ("<null>", Create("!!GLESbody"));
    EXPECT_TRUE(IsGpuProgramSourceUnsupported("!!GLES31x"));
    EXPECT_FALSE(IsGpuProgramSourceUnsupported("!!GLES3x"));
    // One flag opens both the GLES31 and the GLES31AEP tags; the device and its level stay the
    // same.
    GetGfxCaps().canRunES31Programs = true;
    EXPECT_EQ("body", Create("!!GLES31body"));
    EXPECT_EQ("body", Create("!!GLES31AEPbody"));

    Use(kGfxRendererOpenGLES20, 1);
    EXPECT_EQ("<null>", Create("!!GLES3body"));
    GetGfxCaps().canRunES3Programs = true;
    EXPECT_EQ("body", Create("!!GLES3body"));
    EXPECT_EQ("body", Create("!!GLESbody"));
    // Being refused and being reported as unsupported are separate answers: this text creates no
    // program, yet it is not called unsupported.
    EXPECT_FALSE(IsGpuProgramSourceUnsupported("!!GL2xbody"));
    EXPECT_EQ("<null>", Create("!!GL2xbody"));
    EXPECT_EQ("<null>", Create("!!GLSLbody"));
    EXPECT_EQ("<null>", Create("vs_3_0body"));
    EXPECT_TRUE(IsGpuProgramSourceUnsupported("metal_vs x"));

    Use(kGfxRendererOpenGLCore, 12);
    EXPECT_EQ("b", Create("!!GL4xb"));
    EXPECT_EQ("b", Create("!!GL3xb"));
}

// Metal texts have no tag to strip, so "metal_fs main" must come back whole, prefix included.
TEST_F(ProgramSourceTest, MetalTakesOnlyMetalTexts)
{
    Use(kGfxRendererMetal, 0);
    for (const char* text : {"!!GLESx", "!!GLES3x", "!!GLES31x", "!!GLES31AEPx"})
    {
        EXPECT_EQ("<null>", Create(text)) << text;
        EXPECT_TRUE(IsGpuProgramSourceUnsupported(text)) << text;
    }
    EXPECT_EQ("metal_fs main", Create("metal_fs main"));
    EXPECT_FALSE(IsGpuProgramSourceUnsupported("metal_fs main"));
}

TEST_F(ProgramSourceTest, UnknownTextsAreReported)
{
    Use(kGfxRendererOpenGLES3x, 2);
    TestConsoleCapture console;
    EXPECT_EQ("<null>", Create("!!error"));
    EXPECT_TRUE(console.Contains("Shader had programs with errors, disabling subshader\n"));
    EXPECT_EQ("<null>", Create(""));
    EXPECT_TRUE(console.Contains("GpuProgram creation error: empty shader string"));
    EXPECT_EQ("<null>", Create("x"));
    EXPECT_TRUE(console.Contains("Failed to create a shader variant (starts with 'x'). You probably have precompiled shader asset from an old Velto version."));
    // The message quotes at most the first ten characters: this 30-character text is cut to
    // 'abcdefghij', while the single 'x' above is quoted as it is.
    EXPECT_EQ("<null>", Create("abcdefghijklmnopqrstuvwxyz0123"));
    EXPECT_TRUE(console.Contains("(starts with 'abcdefghij')"));
    // With no global device there is nothing to judge the tag against, and the answer is false.
    SetGfxDevice(nullptr);
    EXPECT_FALSE(IsGpuProgramSourceUnsupported("!!GLSL"));
}

// The source holds a nested #if and a keyword that merely starts with VERTEX, the two cases a
// plain text search would get wrong.
TEST(PreprocessShaderSource, CutsStageBlocks)
{
    std::string rest;
    const std::string source =
        "common\n#ifdef VERTEX\nvs\n#if A\ninner\n#endif\nmore\n#endif\nmid\n#ifdef VERTEXLIT\nno\n#endif\n"
        "#ifdef FRAGMENT\nfs\n#endif\ntail";
    // The first #endif closes the inner #if A, so the block runs on to the second one. It keeps
    // the newline after the keyword and stops just before its own #endif.
    EXPECT_EQ("\nvs\n#if A\ninner\n#endif\nmore\n", PreprocessShaderSource("VERTEX", source, &rest));
    // The directive lines and the newline after #endif go with the block, which joins "common"
    // directly to "mid". VERTEXLIT stays because the keyword must match as a whole word.
    EXPECT_EQ("common\nmid\n#ifdef VERTEXLIT\nno\n#endif\n#ifdef FRAGMENT\nfs\n#endif\ntail", rest);
    EXPECT_EQ("\nfs\n", PreprocessShaderSource("FRAGMENT", source, nullptr));
    // When no block matches, the result is empty and rest receives the full source.
    EXPECT_EQ("", PreprocessShaderSource("GEOMETRY", source, &rest));
    EXPECT_EQ(source, rest);
    // A block that is never closed yields an empty string, not the text up to the end.
    EXPECT_EQ("", PreprocessShaderSource("VERTEX", "a\n#ifdef VERTEX\nopen", &rest));
}

TEST_F(ProgramSourceTest, ParameterListsAndPerObjectMatrices)
{
    Use(kGfxRendererOpenGLES3x, 2);
    GpuProgramParameters params;
    PropertyNameSet names;
    // A built-in matrix is recorded as a binding at index 3 and takes no room in the value block,
    // hence the size of 0 and the empty parameter list.
    params.AddMatrixParam(3, 0, "glstate_matrix_mvp", 4, 4, -1, &names);
    EXPECT_EQ(3, params.GetBuiltinMatrixBindings()[kShaderInstanceMatMVP].index);
    EXPECT_EQ(0, params.GetValuesSize());
    EXPECT_TRUE(params.GetValueParams().empty());

    // The buffer list needs three entries first, because the next call adds a parameter to buffer
    // 2.
    params.GetConstantBuffers().resize(3);
    params.AddVectorParam(16, 0, 4, "_InBuffer", 2, &names);
    params.AddVectorParam(0, 0, 4, "_Color", -1, &names);
    params.AddVectorParam(1, 0, 4, "_Time", -1, &names);
    EXPECT_EQ(1u, names.names.count(ResolveShaderPropertyName("_Color")));
    EXPECT_EQ(0u, names.names.count(ResolveShaderPropertyName("_Time")));
    // _InBuffer and _Color count 4 floats of 4 bytes each, 16 + 16 = 32. The built-in _Time and
    // the built-in matrix add nothing.
    EXPECT_EQ(32, names.byteCount);
    params.Finalize();
    // Starts at a value that neither lookup should return, so the 2 and the -1 below must both
    // have been written by FindParam. -1 means the parameter is in no constant buffer.
    int cb = -9;
    const ValueParameter* inBuffer = params.FindParam(ResolveShaderPropertyName("_InBuffer"), &cb);
    ASSERT_NE(nullptr, inBuffer);
    EXPECT_EQ(2, cb);
    EXPECT_EQ(16, inBuffer->index);
    EXPECT_NE(nullptr, params.FindParam(ResolveShaderPropertyName("_Color"), &cb));
    EXPECT_EQ(-1, cb);

    GpuProgramParameters buffers;
    // Adding at index 3 grows the list to four slots. The skipped ones get -1 as name and value,
    // and they still take space: 4 slots of 8 bytes give 32.
    buffers.AddBufferParam(3, "_Buf", nullptr, 7);
    ASSERT_EQ(4u, buffers.GetBufferParams().size());
    EXPECT_EQ(-1, buffers.GetBufferParams()[0].name);
    EXPECT_EQ(-1, buffers.GetBufferParams()[2].value);
    EXPECT_EQ(7, buffers.GetBufferParams()[3].value);
    EXPECT_EQ(32, buffers.GetValuesSize());

    bool isArray = false;
    // The return value says whether the parameter is an array, by a "[0]" suffix or by a size
    // above 1; the flag reports the suffix alone. A bare "[0]" has no name in front and is
    // refused.
    EXPECT_TRUE(IsArrayParamName("a[0]", 4, 1, &isArray));
    EXPECT_TRUE(isArray);
    EXPECT_FALSE(IsArrayParamName("[0]", 3, 1, &isArray));
    EXPECT_TRUE(IsArrayParamName("a", 1, 4, &isArray));
    EXPECT_FALSE(isArray);

    FakeProgram failed("");
    failed.m_CreationFailed = true;
    EXPECT_FALSE(failed.IsSupported());
}

// Lookups return pointers into the maps, or null for an absent name. The pointers stay valid while
// the entry exists, as std::map does not move its nodes.
class MapSheet : public ShaderValueSheet
{
public:
    const float* FindFloat(int32_t name) const override { auto it = floats.find(name); return it == floats.end() ? nullptr : &it->second; }
    const Vector4f* FindVector(int32_t name) const override { auto it = vectors.find(name); return it == vectors.end() ? nullptr : &it->second; }
    const Matrix4x4f* FindMatrix(int32_t name) const override { auto it = matrices.find(name); return it == matrices.end() ? nullptr : &it->second; }
    const BuiltinTexEnvSlot* FindTexture(int32_t name, int) const override { auto it = textures.find(name); return it == textures.end() ? nullptr : &it->second; }
    const int64_t* FindBuffer(int32_t) const override { return nullptr; }
    std::map<int32_t, float> floats;
    std::map<int32_t, Vector4f> vectors;
    std::map<int32_t, Matrix4x4f> matrices;
    std::map<int32_t, BuiltinTexEnvSlot> textures;
};

// Encodes the dimension in the id, so the test can tell a default texture from the 42 it sets
// itself and see which dimension was asked for.
TextureID DefaultTexture(int dim) { return 1000 + dim; }

TEST_F(ProgramSourceTest, ValueBlockLayoutAndPatches)
{
    Use(kGfxRendererOpenGLES3x, 2);
    SetDefaultTextureProvider(&DefaultTexture);
    GpuProgramParameters params;
    params.AddVectorParam(0, 0, 1, "_Gloss", -1, nullptr);
    params.AddMatrixParam(1, 0, "_Custom", 4, 4, -1, nullptr);
    params.AddTextureParam(0, 0, "_MainTex", kTexDim2D, nullptr);
    params.AddTextureParam(1, 1, "_Missing", kTexDim2D, nullptr);
    // The one-component _Gloss takes a full 16 bytes, the matrix 4 + 64, and the two textures 32
    // together: 16 + 68 + 32 = 116.
    EXPECT_EQ(116, params.GetValuesSize());

    MapSheet material, global;
    material.floats[ResolveShaderPropertyName("_Gloss")] = 0.25f;
    Matrix4x4f custom;
    custom[0] = 5.0f;
    global.matrices[ResolveShaderPropertyName("_Custom")] = custom;
    BuiltinTexEnvSlot mainTex;
    mainTex.texture = 42;
    global.textures[ResolveShaderPropertyName("_MainTex")] = mainTex;

    uint8_t block[116] = {};
    GfxPatchInfo patches;
    bool missing = false;
    // The order of the sheets matters. _Gloss is found in the first one and is fixed, while
    // _Custom and _MainTex come from the second and are recorded as patches. _Missing is in
    // neither, so it sets the flag and gets the default texture without a patch.
    uint8_t* end = WriteProgramParameterValues(params, {&material, &global}, block, block, &patches, &missing);
    EXPECT_EQ(block + 116, end);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(patches.floats.empty()); // from the material: fixed
    ASSERT_EQ(1u, patches.matrices.size());
    ASSERT_EQ(1u, patches.textures.size());
    TextureBinding bindings[2];
    memcpy(bindings, block + 84, sizeof(bindings));
    EXPECT_EQ(42, bindings[0].texture);
    EXPECT_EQ(1000 + kTexDim2D, bindings[1].texture);
    float floats[4];
    // Works with either order of vector and matrix. A matrix at offset 20 has the 16-byte vector
    // before it, at 0; otherwise the matrix part fills bytes 0 to 67 and the vector follows at 68.
    memcpy(floats, block + (patches.matrices[0].offset == 20 ? 0 : 68), 16);
    EXPECT_EQ(0.25f, floats[0]);
    EXPECT_EQ(0.0f, floats[1]);

    // A name of -1 stands for a plain constant, so there is nothing to look up and no patch may be
    // recorded.
    FloatVal unset = {3.0f, -1};
    uint8_t small[4];
    std::vector<GfxValuePatch> floatPatches;
    WriteFloatValue(&floatPatches, unset, small, small, {&material, &global});
    EXPECT_TRUE(floatPatches.empty());
    ClearPatchInfo(patches);
    EXPECT_TRUE(patches.matrices.empty());
    SetDefaultTextureProvider(nullptr);
}

// An empty string means the requirements are met; otherwise the result is the message for the
// user.
TEST(GfxCaps, GpuRequirements)
{
    GfxCaps& caps = GetGfxCaps();
    caps.ResetToDefaults();
    caps.rendererName = "TestGPU";
    caps.glesLevel = 1;
    caps.driverVersionMajor = 2;
    caps.driverVersionMinor = 0;
    EXPECT_EQ("", CheckGpuRequirements(kGfxRendererOpenGLES20));
    caps.driverVersionMajor = 1;
    caps.driverVersionMinor = 9;
    EXPECT_EQ("OpenGL ES 2.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 1.9",
              CheckGpuRequirements(kGfxRendererOpenGLES20));
    caps.glesLevel = 2;
    caps.driverVersionMajor = 3;
    caps.driverVersionMinor = 0;
    EXPECT_EQ("", CheckGpuRequirements(kGfxRendererOpenGLES3x));
    // Level 3 raises the demand: driver version 3.0, enough at level 2, now fails and 3.1 passes.
    caps.glesLevel = 3;
    EXPECT_NE("", CheckGpuRequirements(kGfxRendererOpenGLES3x));
    caps.driverVersionMinor = 1;
    EXPECT_EQ("", CheckGpuRequirements(kGfxRendererOpenGLES3x));
    caps.glesLevel = 2;
    caps.driverVersionMajor = caps.driverVersionMinor = 0;
    EXPECT_EQ("Your GPU (TestGPU) or driver doesn't support OpenGL ES 3", CheckGpuRequirements(kGfxRendererOpenGLES3x));
    EXPECT_EQ("", CheckGpuRequirements(kGfxRendererMetal));
    EXPECT_NE("", CheckGpuRequirements(kGfxRendererOpenGLCore));
    caps.ResetToDefaults();
}

TEST(GfxCaps, DeferredSupportFollowsFlagsAndMemory)
{
    GfxCaps& caps = GetGfxCaps();
    caps.ResetToDefaults();
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[1]);
    caps.shaderLevel = 30;
    caps.hasRenderToTexture = caps.hasRenderTargetStencil = caps.hasPackedDepthStencil = true;
    caps.supportsRenderTextureFormat[1] = true;
    // The limit lies between 449 and 450 MB. A figure of 0 does not count as too little memory.
    for (int memory : {449, 450, 0})
    {
        SetPhysicalMemoryMB(memory);
        DecideDeferredSupport();
        EXPECT_EQ(memory != 449, caps.supportsDeferredLighting) << memory;
        EXPECT_FALSE(caps.supportsDeferredShading);
    }
    SetPhysicalMemoryMB(-1);
    caps.ResetToDefaults();
}

// The provider copies this out at each SetFrameShaderParams call, so editing it between calls
// simulates the next frame.
FrameTimeValues s_Time;
void ProvideTime(FrameTimeValues& out) { out = s_Time; }
int s_ColorSpace = kGammaColorSpace;
int ProvideColorSpace() { return s_ColorSpace; }

TEST(FrameShaderParams, TimeDeltaAndColorSpace)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    SetFrameTimeProvider(&ProvideTime);
    SetActiveColorSpaceProvider(&ProvideColorSpace);
    // A reference to the device's live values, so later reads see each update; dt below is a copy
    // and keeps the first frame's numbers.
    const BuiltinShaderParamValues& v = device.GetBuiltinParamValues();

    s_Time = {10.0, -9.5, 0.0f, 0.0f};
    // A negative argument takes the time from the provider: 10.0 - 9.5 = 0.5 in y, and a twentieth
    // of that, 0.025, in x. The zero deltas are raised to 0.005, which keeps their reciprocals
    // finite at 200.
    SetFrameShaderParams(-1.0f);
    const Vector4f dt = v.GetVectorParam(kShaderVecDeltaTime);
    EXPECT_FLOAT_EQ(0.005f, dt.x);
    EXPECT_FLOAT_EQ(200.0f, dt.y);
    EXPECT_FLOAT_EQ(0.005f, dt.z);
    EXPECT_FLOAT_EQ(200.0f, dt.w);
    EXPECT_FLOAT_EQ(0.5f, v.GetVectorParam(kShaderVecTime).y);
    EXPECT_FLOAT_EQ(0.025f, v.GetVectorParam(kShaderVecTime).x);
    EXPECT_EQ(2.0f, v.GetVectorParam(kShaderVecColorSpaceDouble).x);
    EXPECT_FLOAT_EQ(0.57937318f, v.GetVectorParam(kShaderVecLightGammaCorrectionConsts).x);

    s_Time.deltaTime = 1.5f;
    s_ColorSpace = kLinearColorSpace;
    // A non-negative argument is used as the time itself. The delta of 1.5 is capped at 0.2, with
    // reciprocal 5.
    SetFrameShaderParams(2.0f);
    EXPECT_FLOAT_EQ(0.2f, v.GetVectorParam(kShaderVecDeltaTime).x);
    EXPECT_FLOAT_EQ(5.0f, v.GetVectorParam(kShaderVecDeltaTime).y);
    EXPECT_FLOAT_EQ(2.0f, v.GetVectorParam(kShaderVecTime).y);
    EXPECT_FLOAT_EQ(4.5947938f, v.GetVectorParam(kShaderVecColorSpaceDouble).x);
    EXPECT_FLOAT_EQ(0.78539819f, v.GetVectorParam(kShaderVecLightGammaCorrectionConsts).x);

    // An uninitialized colour space gets the gamma value for the double but the linear value for
    // the light constants, so the two cannot share one condition.
    s_ColorSpace = kUninitializedColorSpace;
    SetFrameShaderParams(2.0f);
    EXPECT_EQ(2.0f, v.GetVectorParam(kShaderVecColorSpaceDouble).x);
    EXPECT_FLOAT_EQ(0.78539819f, v.GetVectorParam(kShaderVecLightGammaCorrectionConsts).x);

    SetActiveColorSpaceProvider(nullptr);
    SetFrameTimeProvider(nullptr);
    // The device lives on the stack, so the global pointer must be cleared before the test
    // returns.
    SetGfxDevice(nullptr);
}
} // namespace
