// Fixed-function emulation: key building and cache sharing, the generated texts, and every
// program of the keys the built-in materials use compiling and linking on Mesa; draws without a
// GLSL program going through the emulation; a static device with programs exiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDeviceGLES/FixedFunctionGLES.h"
#include "Runtime/GfxDeviceGLES/GLESTestQuad.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserModel.h"
#include "Runtime/Shaders/PrismorParse.h"
#include "Runtime/Shaders/ShaderErrors.h"

using namespace Prismor;

namespace
{
// Combiner words: replace texture, modulate texture by primary, previous by texture.
const uint32_t kReplaceTexture = 0x01010000u | (1u << 16);
// The word packs its fields by position: scale in the top byte, first source from bit 16,
// operation from bit 8, second source in the low bits. This one is 0x01010103: scale 1, source 1
// (texture), operation 1 (modulate), source 3 (primary). With operation 0, as in the word above,
// the first source passes through. Source 0 is the previous stage's result and source 2 the
// constant.
const uint32_t kModulate = 0x01000000u | (1u << 16) | (1u << 8) | 3u;

// Gives lighting state whose first lights are all type 1, directional; the remaining slots keep
// type 0, a spot light. The array holds eight types, so the argument must not exceed 8.
FixedFunctionStateGLES LitState(int lights)
{
    FixedFunctionStateGLES s;
    s.lighting = true;
    s.lightCount = lights;
    for (int i = 0; i < lights; ++i)
        s.lightTypes[i] = 1;
    return s;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Pins how the builder normalises state, so that settings which draw the same way end in the same
// key.
TEST(FixedFunctionKey, BuildsFromTheDeviceState)
{
    FixedFunctionKeyGLES lit = BuildFixedFunctionKey(LitState(0), -1);
    // Each light takes four bits, and a slot past the light count is filled with 0xF whatever type
    // the state holds there. With no lights all eight slots are filled.
    EXPECT_EQ(lit.lightTypes, 0xFFFFFFFFu);
    // With no light to contradict it, the all-directional flag is set.
    EXPECT_EQ(lit.flags & FixedFunctionKeyGLES::kAllLightsDirectional, FixedFunctionKeyGLES::kAllLightsDirectional);
    EXPECT_EQ(lit.fogMode, 0);
    EXPECT_NE(lit.flags & FixedFunctionKeyGLES::kNoVertexColor, 0);

    // Light 0 is directional and light 1 a spot, so the low byte becomes 0x01, light 0 in the low
    // nibble, and the six unused slots give 0xFFFFFF01. The spot also clears the all-directional
    // flag, and the vertex colour clears kNoVertexColor, which is why the flags can be compared
    // for exact equality.
    FixedFunctionStateGLES s = LitState(2);
    s.lightTypes[1] = 0;
    s.colorMaterial = 2;
    s.vertexHasColor = true;
    s.stageCount = 5;
    s.textureDimension[1] = 4;
    s.alphaTestFunc = 5;
    FixedFunctionKeyGLES k = BuildFixedFunctionKey(s, 2);
    EXPECT_EQ(k.lightTypes, 0xFFFFFF01u);
    EXPECT_EQ(k.flags, FixedFunctionKeyGLES::kLighting | FixedFunctionKeyGLES::kColorMaterialAmbientDiffuse);
    // Five stages are cut to four, the size of the key's combiner arrays.
    EXPECT_EQ(k.unitCount, 4);
    // Dimension 4 is a cube map and sets the bit of its unit: unit 1 gives 1 << 1 = 2.
    EXPECT_EQ(k.cubeBits, 2);
    EXPECT_EQ(k.alphaFunc, 5);
    EXPECT_EQ(k.combinerA[3], 0u);
    // With the QCOM alpha test the key carries no function, so states that differ only in it can
    // share a program. Function 8 always passes and is folded to 0 in the same way.
    s.hasQcomAlphaTest = true;
    EXPECT_EQ(BuildFixedFunctionKey(s, 2).alphaFunc, 0);
    s.hasQcomAlphaTest = false;
    s.alphaTestFunc = 8;
    EXPECT_EQ(BuildFixedFunctionKey(s, 2).alphaFunc, 0);
}

// A map treats two keys as the same entry when neither orders before the other, so each check asks
// both directions. This is what lets one compiled shader serve several programs.
TEST(FixedFunctionKey, CachesCompareOnlyTheirFields)
{
    FixedFunctionStateGLES s;
    s.stageCount = 1;
    s.colorCombiner[0] = s.alphaCombiner[0] = kModulate;
    s.alphaTestFunc = 2;
    const FixedFunctionKeyGLES a = BuildFixedFunctionKey(s, 0);
    // Only the alpha function changes, and only the fragment text uses it: the vertex shader is
    // shared while the fragment shader and the program are not.
    s.alphaTestFunc = 5;
    const FixedFunctionKeyGLES b = BuildFixedFunctionKey(s, 0);
    FFVertexKeyLess vertexLess;
    FFFragmentKeyLess fragmentLess;
    FFProgramKeyLess programLess;
    EXPECT_FALSE(vertexLess(a, b) || vertexLess(b, a));
    EXPECT_TRUE(fragmentLess(a, b) || fragmentLess(b, a));
    EXPECT_TRUE(programLess(a, b) || programLess(b, a));

    // The reverse case: a different light type alters the vertex text alone, so the fragment
    // shader is shared.
    FixedFunctionStateGLES p = LitState(1), q = LitState(1);
    q.lightTypes[0] = 2;
    const FixedFunctionKeyGLES c = BuildFixedFunctionKey(p, 0), d = BuildFixedFunctionKey(q, 0);
    EXPECT_FALSE(fragmentLess(c, d) || fragmentLess(d, c));
    EXPECT_TRUE(vertexLess(c, d) || vertexLess(d, c));
}

// The default state has no stage, no lighting and no alpha test, so the vertex colour passes
// straight to the output. The version 100 vertex text must open with the matrix uniform, and the
// fragment text must carry no version directive.
TEST(FixedFunctionText, PlainVersion100)
{
    const FixedFunctionKeyGLES key = BuildFixedFunctionKey(FixedFunctionStateGLES(), 0);
    const std::string vs = GenerateFFVertexText(key, 100, false);
    EXPECT_EQ(vs.substr(0, vs.find('\n')), "    uniform highp mat4 glstate_matrix_mvp;");
    EXPECT_TRUE(Contains(vs, "attribute highp vec4 _glesVertex;\n"));
    EXPECT_TRUE(Contains(vs, "    v_color = vertexColor;\n"));
    const std::string fs = GenerateFFFragmentText(key, 100);
    EXPECT_TRUE(Contains(fs, "    gl_FragColor = color;\n"));
    EXPECT_FALSE(Contains(fs, "#version"));
}

TEST(FixedFunctionText, LightsStagesAndAlphaTest)
{
    FixedFunctionStateGLES s = LitState(2);
    s.lightTypes[1] = 0;
    FixedFunctionKeyGLES k = BuildFixedFunctionKey(s, 0);
    std::string vs = GenerateFFVertexText(k, 300, true);
    EXPECT_TRUE(Contains(vs, "color += computeDirLight(light0, eyeNormal, vertexColor);"));
    EXPECT_TRUE(Contains(vs, "color += computeSpotLight(light1, eyePosition, eyeNormal, vertexColor);"));
    EXPECT_TRUE(Contains(vs, "uniform _ffTransform {\n"));
    // Type 0 is a spot and type 1 directional; every other value that fits the four-bit slot, 2 to
    // 15, must fall back to the point light function.
    for (int type = 2; type < 16; ++type)
    {
        s.lightTypes[1] = type;
        EXPECT_TRUE(Contains(GenerateFFVertexText(BuildFixedFunctionKey(s, 0), 100, false),
                             "computePointLight(light1, eyePosition"))
            << type;
    }

    // Stage 0 has equal colour and alpha words, so one assignment writes the whole colour. Stage 1
    // has different words and must write rgb and alpha separately. Stage 0 also takes the vertex
    // colour as its previous value, while stage 1 takes the running result.
    FixedFunctionStateGLES t;
    t.stageCount = 2;
    t.colorCombiner[0] = t.alphaCombiner[0] = kReplaceTexture;
    t.colorCombiner[1] = kModulate;
    t.alphaCombiner[1] = kReplaceTexture;
    t.alphaTestFunc = 1;
    const std::string fs = GenerateFFFragmentText(BuildFixedFunctionKey(t, 0), 100);
    EXPECT_TRUE(Contains(fs, "/* Combiner 0 */\n        lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"
                             "        lowp vec4 prev = v_color;\n        color = "));
    EXPECT_TRUE(Contains(fs, "lowp vec4 prev = color;\n        color.rgb = "));
    EXPECT_TRUE(Contains(fs, "        color.a = "));
    // Function 1 never passes, so the discard has to be the last statement before the closing
    // brace.
    EXPECT_TRUE(Contains(fs, "        discard;\n}"));
    // Function 8 always passes: neither the discard nor the reference uniform may remain in the
    // text.
    t.alphaTestFunc = 8;
    const std::string always = GenerateFFFragmentText(BuildFixedFunctionKey(t, 0), 100);
    EXPECT_FALSE(Contains(always, "discard"));
    EXPECT_FALSE(Contains(always, "_glesAlphaTestReference"));
    // The text tests the opposite of the function: 5 passes when alpha is greater than the
    // reference, so the fragment is discarded when it is less or equal.
    t.alphaTestFunc = 5;
    EXPECT_TRUE(Contains(GenerateFFFragmentText(BuildFixedFunctionKey(t, 0), 100),
                         "    if (color.a <=_glesAlphaTestReference)\n        discard;\n"));
}

// The fixed-function passes of every built-in shader, each as the states a draw may give it.
std::vector<FixedFunctionKeyGLES> BuiltinMaterialKeys(size_t& passCount)
{
    // The registry is created only when absent, since an earlier test or device in the same
    // process may already have made it.
    if (!PropertyNameRegistry::Exists())
        PropertyNameRegistry::Create();
    std::vector<FixedFunctionKeyGLES> keys;
    std::set<std::string> seen;
    passCount = 0;
    auto add = [&](const FixedFunctionKeyGLES& k) {
        // The key's raw bytes serve as its identity, so a key is dropped only when every byte
        // matches an earlier one. A repeat that stays in the list does no harm: the cache lookup
        // finds the same program for it.
        const std::string bytes(reinterpret_cast<const char*>(&k), sizeof(k));
        if (seen.insert(bytes).second)
            keys.push_back(k);
    };
    for (const BuiltinShaderText& builtin : GetBuiltinShaderTexts())
    {
        ShaderErrors errors;
        std::unique_ptr<ParserShader> parsed(Prismor::ParseShaderText(builtin.text.data(), builtin.text.size(),
                                                                      kGfxRendererOpenGLES3x, errors));
        // A text that does not parse for this renderer is passed over here without failing the
        // test.
        if (!parsed)
            continue;
        for (const auto& sub : parsed->subShaders)
            for (const auto& base : sub->passes)
            {
                if (base->kind != kPassNormal)
                    continue;
                const ParserPass& pass = static_cast<const ParserPass&>(*base);
                // One non-null program in any stage is enough to take the pass out of the
                // emulation.
                bool hasProgram = false;
                for (const auto& program : pass.programs)
                    hasProgram = hasProgram || program != nullptr;
                if (hasProgram)
                    continue;
                ++passCount;
                FixedFunctionStateGLES s;
                s.lighting = pass.state.lighting;
                s.separateSpecular = pass.state.separateSpecular;
                s.colorMaterial = pass.state.colorMaterial;
                s.stageCount = int(pass.textureStages.size());
                // The state holds eight stages, so the copy stops there while the stage count
                // keeps the parsed number; the key builder limits it further.
                for (int i = 0; i < s.stageCount && i < 8; ++i)
                {
                    s.colorCombiner[i] = uint32_t(pass.textureStages[i].colorCombiner);
                    s.alphaCombiner[i] = uint32_t(pass.textureStages[i].alphaCombiner);
                    s.textureDimension[i] = 2;
                }
                // A property-driven alpha test may take any function.
                std::vector<int> alphaFuncs;
                if (pass.state.alphaTestFunc.ref.IsValid())
                    alphaFuncs = {0, 1, 2, 3, 4, 5, 6, 7, 8};
                else
                    alphaFuncs = {int(pass.state.alphaTestFunc.value)};
                // A fog mode of -1 leaves the mode open in the pass, so all four are tried.
                std::vector<int> fogModes;
                if (pass.state.fogMode == -1)
                    fogModes = {0, 1, 2, 3};
                else
                    fogModes = {pass.state.fogMode};
                static const int kLightSets[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {0, 1, 2, 3}};
                // The product grows quickly. A lit pass with a property-driven alpha test and open
                // fog mode gives 9 * 4 * 2 * 16 = 1152 states, an unlit one 9 * 4 * 2 = 72.
                for (int alpha : alphaFuncs)
                    for (int fog : fogModes)
                        for (int color = 0; color < 2; ++color)
                        {
                            s.alphaTestFunc = alpha;
                            s.vertexHasColor = color != 0;
                            if (!s.lighting)
                            {
                                // Light count and types do not matter without lighting, so one key
                                // per combination is enough.
                                add(BuildFixedFunctionKey(s, fog));
                                continue;
                            }
                            for (int count : {0, 1, 4, 8})
                                for (const auto& set : kLightSets)
                                {
                                    s.lightCount = count;
                                    // All eight types are written even for a smaller count,
                                    // because the builder overwrites the slots past it. The 16 lit
                                    // states therefore hold only 12 different keys by value: one
                                    // for no lights, three for one light, since the first and last
                                    // sets both begin with a spot, and four each for 4 and 8
                                    // lights.
                                    for (int i = 0; i < 8; ++i)
                                        s.lightTypes[i] = set[i % 4];
                                    add(BuildFixedFunctionKey(s, fog));
                                }
                        }
            }
    }
    return keys;
}

// Every combiner operation, source and operand, with cube maps, for texts the materials may not reach.
std::vector<FixedFunctionKeyGLES> CombinerCoverageKeys()
{
    // The seven combiner words run with a 2D and a cube texture, giving 14 keys, and the lighting
    // loops add 3 * 4 * 2 * 3 = 72, so 86 in all.
    std::vector<FixedFunctionKeyGLES> keys;
    const uint32_t words[] = {
        kReplaceTexture, kModulate,
        0x01000000u | (2u << 8) | (0u << 16) | 1u,              // add previous, texture
        0x02000000u | (4u << 8) | (2u << 16) | 3u,              // subtract constant, primary, scale 2
        0x01000000u | 0x8000u | (2u << 8) | (1u << 16) | 0u,    // interpolate by the constant
        0x04000000u | 0x8000u | 0x2000u | (3u << 8) | (1u << 16) | (1u << 2) | (2u << 18), // multiply-add
        0x01000000u | (1u << 8) | (1u << 16) | (3u << 2) | (2u << 18), // one-minus operands
    };
    for (uint32_t a : words)
        for (int cube = 0; cube < 2; ++cube)
        {
            FixedFunctionStateGLES s;
            s.stageCount = 2;
            // Stage 0 pairs the tested word with a modulating alpha, which makes colour and alpha
            // differ for every word but kModulate. Stage 1 uses the word for both, so each
            // operation is compiled in the split and in the joined form.
            s.colorCombiner[0] = a;
            s.alphaCombiner[0] = kModulate;
            s.colorCombiner[1] = s.alphaCombiner[1] = a;
            s.textureDimension[0] = cube ? 4 : 2;
            s.alphaTestFunc = 6;
            keys.push_back(BuildFixedFunctionKey(s, 1));
        }
    // Vertex lighting: light counts and types, specular, colour material and each fog mode.
    static const int kLightSets[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {0, 1, 2, 3}};
    for (int count : {0, 1, 8})
        for (const auto& set : kLightSets)
            for (int specular = 0; specular < 2; ++specular)
                for (int colorMaterial = 0; colorMaterial < 3; ++colorMaterial)
                {
                    FixedFunctionStateGLES s = LitState(count);
                    // Replaces the directional types LitState wrote with the mixed set being
                    // tested.
                    for (int i = 0; i < 8; ++i)
                        s.lightTypes[i] = set[i % 4];
                    s.separateSpecular = specular != 0;
                    s.colorMaterial = colorMaterial;
                    s.vertexHasColor = colorMaterial != 0;
                    s.stageCount = 1;
                    s.colorCombiner[0] = s.alphaCombiner[0] = kModulate;
                    // The fog mode is spread over the other loops instead of multiplying the keys
                    // by four. Sums from 0 to 3 already occur with no lights, so every mode is
                    // reached; 8 lights with specular and colour material 2 give 11 % 4 = 3.
                    keys.push_back(BuildFixedFunctionKey(s, (count + specular + colorMaterial) % 4));
                }
    return keys;
}

// Runs all keys through the device's cache on one API level. The ASSERT macros return from the
// function they stand in, so this helper has to return void.
void CompileEveryKey(int api)
{
    GLESTestDevice gles(16, 16, api);
    VELTO_REQUIRE_GL(gles, "no OpenGL ES context");
    GlLayerGLES& gl = gles.GL();
    size_t passes = 0;
    std::vector<FixedFunctionKeyGLES> keys = BuiltinMaterialKeys(passes);
    // Every built-in shader of this build has programs; a draw without one starts from the
    // device's default state (no lighting, no stage, or one stage with the default combiners).
    FixedFunctionStateGLES defaults;
    for (int stages = 0; stages < 2; ++stages)
        for (int color = 0; color < 2; ++color)
        {
            defaults.stageCount = stages;
            // The words come from a default-constructed parser stage, so these keys follow the
            // parser if its defaults change.
            defaults.colorCombiner[0] = uint32_t(ParserTextureStage().colorCombiner);
            defaults.alphaCombiner[0] = uint32_t(ParserTextureStage().alphaCombiner);
            defaults.vertexHasColor = color != 0;
            keys.push_back(BuildFixedFunctionKey(defaults, 0));
        }
    // Keys before this index come from materials or default state, later ones from the coverage
    // list; a failure message uses it to tell them apart.
    const size_t materialKeys = keys.size();
    for (const FixedFunctionKeyGLES& k : CombinerCoverageKeys())
        keys.push_back(k);
    // Starts from an empty cache, so the sizes compared below count only what these keys created.
    gles->GetFixedFunctionCache().Clear(gl);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        FixedFunctionProgramGLES* program = gles->GetFixedFunctionCache().GetProgram(gl, keys[i], &gles.Device());
        // A null program means a shader did not compile, and the message then prints both texts. A
        // program object whose GL name is 0 has compiled shaders but did not link, so the two
        // cases are asserted separately.
        ASSERT_NE(program, nullptr) << "key " << i << (i < materialKeys ? " (material)" : " (coverage)") << "\n"
                                    << GenerateFFVertexText(keys[i], gl.caps.glslVersion, false) << "\n"
                                    << GenerateFFFragmentText(keys[i], gl.caps.glslVersion);
        ASSERT_NE(program->GetProgram(), 0u) << "key " << i << " failed to link";
        // The second lookup is the cached program.
        EXPECT_EQ(gles->GetFixedFunctionCache().GetProgram(gl, keys[i], &gles.Device()), program);
    }
    size_t programs, vertex, fragment;
    gles->GetFixedFunctionCache().GetSizes(programs, vertex, fragment);
    EXPECT_LE(programs, keys.size()); // equal states give one key
    // Each program uses one vertex and one fragment shader, and different programs may share them,
    // so neither shader count can exceed the program count.
    EXPECT_LE(vertex, programs);
    EXPECT_LE(fragment, programs);
    // The uniform-block form of the transforms compiles under ES 3.
    if (gl.caps.glslVersion >= 300)
        for (const FixedFunctionKeyGLES& k : keys)
        {
            // The cache may have used the plain uniform form, so the block form is compiled here
            // directly. These shaders do not belong to the cache and have to be deleted by the
            // loop itself.
            uint32_t shader = gl.CreateShader(0, GenerateFFVertexText(k, gl.caps.glslVersion, true).c_str());
            ASSERT_TRUE(gl.CheckShader(shader));
            gl.DeleteShader(shader);
        }
    gles->GetFixedFunctionCache().Clear(gl);
    gles->GetFixedFunctionCache().GetSizes(programs, vertex, fragment);
    EXPECT_EQ(programs + vertex + fragment, 0u);
}

TEST(FixedFunctionGLES, EveryBuiltinMaterialKeyCompilesAndLinksOnES3)
{
    CompileEveryKey(3);
}

TEST(FixedFunctionGLES, EveryBuiltinMaterialKeyCompilesAndLinksOnES2)
{
    CompileEveryKey(2);
}

// Two guarantees: a combiner word with an unknown operation still gives a program, and finding a
// known key makes no GL call, which matters because the lookup can happen for every draw.
TEST(FixedFunctionGLES, AnUnknownOperationStillCompilesAndASeenKeyCostsNoGLCall)
{
    GLESTestDevice gles(16, 16, 3);
    VELTO_REQUIRE_GL(gles, "no OpenGL ES context");
    GlLayerGLES& gl = gles.GL();
    gles->GetFixedFunctionCache().Clear(gl);
    FixedFunctionStateGLES s;
    s.stageCount = 1;
    // An operation the generator does not know writes a constant and still compiles.
    s.colorCombiner[0] = s.alphaCombiner[0] = 0x01000000u | (7u << 8);
    const FixedFunctionKeyGLES key = BuildFixedFunctionKey(s, 0);
    FixedFunctionProgramGLES* program = gles->GetFixedFunctionCache().GetProgram(gl, key);
    ASSERT_NE(program, nullptr);
    // The layer counts its GL calls; an unchanged count across the second lookup proves that
    // nothing was compiled or queried again.
    const uint64_t calls = gl.callCount;
    EXPECT_EQ(gles->GetFixedFunctionCache().GetProgram(gl, key), program);
    EXPECT_EQ(gl.callCount, calls);
    gles->GetFixedFunctionCache().Clear(gl);
}
} // namespace

namespace
{
// Without a stored failure, a draw with a broken key would compile its shaders again every time it
// is issued.
TEST(FixedFunctionGLES, AFailedKeyIsCachedAsNoneAndNotRetried)
{
    GLESTestDevice gles(16, 16, 3);
    VELTO_REQUIRE_GL(gles, "no OpenGL ES context");
    GlLayerGLES& gl = gles.GL();
    gles->GetFixedFunctionCache().Clear(gl);
    // A GLSL version the driver refuses makes both texts fail to compile.
    const int version = gl.caps.glslVersion;
    gl.caps.glslVersion = 999;
    FixedFunctionStateGLES s;
    s.alphaTestFunc = 2;
    const FixedFunctionKeyGLES key = BuildFixedFunctionKey(s, 0);
    EXPECT_EQ(gles->GetFixedFunctionCache().GetProgram(gl, key), nullptr);
    const uint64_t calls = gl.callCount;
    // The null result is itself a cache entry, so the second lookup answers null with no GL call.
    EXPECT_EQ(gles->GetFixedFunctionCache().GetProgram(gl, key), nullptr);
    EXPECT_EQ(gl.callCount, calls);
    // Another alpha function shares the failed vertex shader: only its fragment text is tried.
    s.alphaTestFunc = 5;
    EXPECT_EQ(gles->GetFixedFunctionCache().GetProgram(gl, BuildFixedFunctionKey(s, 0)), nullptr);
    size_t programs, vertex, fragment;
    gles->GetFixedFunctionCache().GetSizes(programs, vertex, fragment);
    // Failures count as entries: two program keys and two fragment keys for functions 2 and 5, but
    // one vertex key, because the alpha function is not part of it.
    EXPECT_EQ(programs, 2u);
    EXPECT_EQ(vertex, 1u);
    EXPECT_EQ(fragment, 2u);
    // The real version goes back before anything else uses this layer, since the generated texts
    // depend on it.
    gl.caps.glslVersion = version;
    gles->GetFixedFunctionCache().Clear(gl);
}
} // namespace

// Draws without a GLSL program go through the emulation: the device builds the key from its
// state, makes the cached program current and feeds it colour, combiners and matrices.

namespace
{
class FixedFunctionDrawTest : public testing::Test
{
protected:
    // The device is made for ES 3 with a 64 by 64 target; the pixel positions in the tests rely on
    // that size.
    FixedFunctionDrawTest() : gles(64, 64, 3) {}
    void SetUp() override
    {
        VELTO_REQUIRE_GL(gles, "no OpenGL ES context");
        // An empty cache per test keeps programs from earlier draws out of the counts and pointer
        // comparisons.
        gles->GetFixedFunctionCache().Clear(gles.GL());
        quad = std::make_unique<TexturedQuad>(gles.Device());
        bindings.Init();
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        bindings.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        // Culling is off, so the winding of the quad cannot decide whether it appears.
        gles->SetRasterState(gles->CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
        gles->BeginFrame();
        gles->SetViewport({0, 0, 64, 64});
    }
    void TearDown() override
    {
        // Without a context SetUp did not get as far as the quad or the frame, so there is nothing
        // to end.
        if (!gles)
            return;
        gles->EndFrame();
        // The quad's buffers and the cached programs are released while the device and its context
        // still exist; the device itself goes later, with the fixture.
        quad.reset();
        gles->GetFixedFunctionCache().Clear(gles.GL());
    }
    void Clear()
    {
        const float black[4] = {0, 0, 0, 1};
        gles->Clear(kGfxClearAll, black, 1.0f, 0);
    }
    // Passing null for every shader stage is what sends the draw to the emulation. The range
    // covers the six indices and four vertices of the quad.
    void DrawWithoutProgram()
    {
        GpuProgram* programs[kShaderStageCount] = {};
        const GpuProgramParameters* params[kShaderStageCount] = {};
        const uint8_t* values[kShaderStageCount] = {};
        gles->SetShadersThreadable(programs, params, values);
        VertexStreamSource stream = {quad->vb, sizeof(QuadVertex)};
        DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
        gles->DrawBuffers(quad->ib, &stream, 1, &range, 1, quad->declaration, bindings);
    }
    // Pixels are read with red in the top byte and alpha in the lowest, so 0x00FF00FF is opaque
    // green and 0x000000FF opaque black.
    static int Red(uint32_t pixel) { return int(pixel >> 24); }
    static int Green(uint32_t pixel) { return int((pixel >> 16) & 0xFF); }

    GLESTestDevice gles;
    std::unique_ptr<TexturedQuad> quad;
    ShaderChannelBindings bindings;
};

TEST_F(FixedFunctionDrawTest, AColourDrawReadsBackAndFollowsTheMatricesWithOneProgram)
{
    const float green[4] = {0, 1, 0, 1};
    gles->SetColor(green);
    DrawWithoutProgram();
    // Opposite corners are read, which shows that the quad fills the target before any scaling.
    EXPECT_EQ(gles.ReadPixel(2, 2), 0x00FF00FFu);
    EXPECT_EQ(gles.ReadPixel(61, 61), 0x00FF00FFu);
    ASSERT_NE(gles->GetCurrentFixedFunctionProgram(), nullptr);
    EXPECT_EQ(gles->GetFrameStats().drawCalls, 1);

    // Same state, new world matrix: the cached program draws a quad of half the size.
    size_t programs, vertex, fragment;
    gles->GetFixedFunctionCache().GetSizes(programs, vertex, fragment);
    const FixedFunctionProgramGLES* first = gles->GetCurrentFixedFunctionProgram();
    Clear();
    Matrix4x4f half;
    // At half scale the quad covers roughly pixels 16 to 48 of 64: (2, 2) shows the clear colour
    // and (32, 32) the quad.
    half.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    gles->SetWorldMatrix(half.GetPtr());
    DrawWithoutProgram();
    EXPECT_EQ(gles.ReadPixel(2, 2), 0x000000FFu);
    EXPECT_EQ(gles.ReadPixel(32, 32), 0x00FF00FFu);
    // The same pointer and unchanged cache sizes show that a matrix is uploaded as a value and is
    // not part of the key.
    EXPECT_EQ(gles->GetCurrentFixedFunctionProgram(), first);
    size_t programsAfter, vertexAfter, fragmentAfter;
    gles->GetFixedFunctionCache().GetSizes(programsAfter, vertexAfter, fragmentAfter);
    EXPECT_EQ(programsAfter, programs);
    EXPECT_EQ(vertexAfter, vertex);
    EXPECT_EQ(fragmentAfter, fragment);

    // A GLSL draw in between, then the emulation again: its program gets the matrices anew.
    quad->Draw();
    EXPECT_EQ(gles->GetCurrentFixedFunctionProgram(), nullptr);
    // The world matrix changes while a GLSL program is in use, and a GLSL draw follows. The
    // emulation's program last received the half scale, so it must notice the difference by its
    // own record. If it did not, the quad would stay half size and (2, 2) would read black instead
    // of blue.
    gles->SetWorldMatrix(Matrix4x4f().GetPtr());
    quad->Draw();
    Clear();
    const float blue[4] = {0, 0, 1, 1};
    gles->SetColor(blue);
    DrawWithoutProgram();
    EXPECT_EQ(gles.ReadPixel(2, 2), 0x0000FFFFu);
    EXPECT_EQ(gles->GetCurrentFixedFunctionProgram(), first);
}

TEST_F(FixedFunctionDrawTest, ACombinerStageModulatesItsTextureByTheColour)
{
    ParserTextureStage stage;
    stage.colorCombiner = stage.alphaCombiner = int32_t(kModulate);
    TextureCombinersHandle* combiners = gles->CreateTextureCombiners(1, &stage, nullptr, false, false);
    ASSERT_NE(combiners, nullptr);
    TextureCombinerTexture textures[4];
    // Only the first entries are filled, because the combiners have one stage; the dimension must
    // match the texture given.
    textures[0].texture = quad->texture;
    textures[0].dim = kTexDim2D;
    Vector4f colors[4];
    gles->SetTextureCombinersThreadable(combiners, textures, colors);
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    gles->SetColor(half);
    VertexStreamSource stream = {quad->vb, sizeof(QuadVertex)};
    DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
    gles->DrawBuffers(quad->ib, &stream, 1, &range, 1, quad->declaration, bindings);
    const uint32_t bottomLeft = gles.ReadPixel(8, 8);   // red texel
    const uint32_t bottomRight = gles.ReadPixel(56, 8); // green texel
    // A full texel times 0.5 is 127.5 of 255, so either rounding is accepted within the tolerance.
    // The other channel is zero in the texel and must stay exactly zero.
    EXPECT_NEAR(Red(bottomLeft), 128, 2);
    EXPECT_EQ(Green(bottomLeft), 0);
    EXPECT_NEAR(Green(bottomRight), 128, 2);
    EXPECT_EQ(Red(bottomRight), 0);

    // Too many stages for the vertex attributes: no combiners object.
    std::vector<ParserTextureStage> many((size_t)gles.GL().caps.maxVertexAttributes);
    EXPECT_EQ(gles->CreateTextureCombiners(int(many.size()), many.data(), nullptr, false, false), nullptr);
    gles->DeleteTextureCombiners(combiners);
    // The delete call also clears the caller's pointer.
    EXPECT_EQ(combiners, nullptr);
}
} // namespace

TEST_F(FixedFunctionDrawTest, InvalidatingTheStateTurnsLightingOffAndAColourSetAgainIsSent)
{
    const float green[4] = {0, 1, 0, 1};
    const float black[4] = {0, 0, 0, 1};
    // Lit without lights and with a black material the quad would come out black.
    gles->SetFFLighting(true, false, 2);
    gles->SetMaterial(black, black, black, black, 0.0f);
    gles->SetColor(green);
    // Invalidation drops the raster state and viewport along with the lighting, so both are set
    // again before the draw.
    gles->InvalidateState();
    gles->SetRasterState(gles->CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
    gles->SetViewport({0, 0, 64, 64});
    // The colour is the same as before the invalidation. A device that compared it with a
    // remembered value and skipped it would draw with the wrong colour.
    gles->SetColor(green);
    DrawWithoutProgram();
    EXPECT_EQ(gles.ReadPixel(2, 2), 0x00FF00FFu);
}

namespace
{
// A device held by a static made before its first fixed-function draw, as a benchmark's static
// scene holds one, goes at exit after everything that draw made: its programs must still be its own
// to free then. The alarm ends a destructor that would walk freed maps for ever.
[[noreturn]] void DrawFixedFunctionOnAStaticDeviceAndExit()
{
    // If the process is still running after 60 seconds, SIGALRM ends it, and the parent sees a
    // signal instead of exit code 0.
    alarm(60);
    // Static objects are destroyed in reverse order of construction. Any static first made by the
    // draw below is therefore gone before this device's destructor runs.
    static GLESTestDevice gles(16, 16, 3);
    if (!gles)
        std::exit(2);
    {
        // std::exit does not destroy automatic objects, so this block makes the quad release its
        // buffers while the device is alive.
        TexturedQuad quad(gles.Device());
        ShaderChannelBindings bindings;
        bindings.Init();
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        gles->SetRasterState(gles->CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
        gles->BeginFrame();
        gles->SetViewport({0, 0, 16, 16});
        GpuProgram* programs[kShaderStageCount] = {};
        const GpuProgramParameters* params[kShaderStageCount] = {};
        const uint8_t* values[kShaderStageCount] = {};
        gles->SetShadersThreadable(programs, params, values);
        const float green[4] = {0, 1, 0, 1};
        gles->SetColor(green);
        VertexStreamSource stream = {quad.vb, sizeof(QuadVertex)};
        DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
        gles->DrawBuffers(quad.ib, &stream, 1, &range, 1, quad.declaration, bindings);
        // Code 3 reports a wrong pixel or a draw that bypassed the emulation, code 2 a missing
        // context; both differ from the 0 the parent expects.
        if (gles.ReadPixel(8, 8) != 0x00FF00FFu || !gles->GetCurrentFixedFunctionProgram())
            std::exit(3);
        gles->EndFrame();
    }
    // The cache is left filled on purpose. Leaving through std::exit runs the static destructors,
    // so the device has to free its programs there.
    std::exit(0);
}

TEST(FixedFunctionGLESDeathTest, AStaticDeviceWithFixedFunctionProgramsExitsByItself)
{
    GLESTestDevice probe(16, 16, 3);
    VELTO_REQUIRE_GL(probe, "no OpenGL ES context");
    // In this style the child starts the test binary afresh and runs the test up to the death
    // statement, instead of continuing from a plain fork that would inherit the parent's GL state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DrawFixedFunctionOnAStaticDeviceAndExit(), testing::ExitedWithCode(0), "");
}
} // namespace
