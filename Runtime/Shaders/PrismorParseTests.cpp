/*
 * Checks ParseShaderText from shader text to model, messages and cleaned-up state. The local Parse
 * helper runs a text, keeps the resulting shader with its messages and also checks that the state
 * stack is empty afterwards, so this is covered on success and on failure. InPass wraps a body in
 * a small shader with one pass. The expected numbers are the encodings that the model stores, so a
 * change to an encoding shows up here.
 */
#include "Runtime/Shaders/PrismorParse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace Prismor;

namespace
{
struct Parsed
{
    std::unique_ptr<ParserShader> shader;
    ShaderErrors errors;

    // Both the whole text and the warning flag must match, so an error does not pass for a
    // warning.
    bool HasMessage(const std::string& message, bool warning) const
    {
        for (const ShaderError& e : errors.GetErrors())
            if (e.message == message && e.warning == warning)
                return true;
        return false;
    }
    int Count(const std::string& message) const
    {
        int n = 0;
        for (const ShaderError& e : errors.GetErrors())
            n += e.message == message;
        return n;
    }
    // The cast is unchecked: the pass must be a normal one, not a UsePass or GrabPass. An index
    // out of range throws, but shader must not be null.
    const ParserPass& Pass(size_t sub, size_t pass) const
    {
        return static_cast<const ParserPass&>(*shader->subShaders.at(sub)->passes.at(pass));
    }
};

// Renderer 2 is the one whose platform text is "d3d11", which decides the sub-programs kept in the
// program tests.
std::unique_ptr<Parsed> Parse(const std::string& text, int renderer = 2)
{
    auto result = std::make_unique<Parsed>();
    result->shader.reset(ParseShaderText(text.data(), text.size(), renderer, result->errors));
    EXPECT_EQ(ParserStateStack::Size(), 0u);
    return result;
}

std::string InPass(const std::string& body) { return "Shader \"T\" { SubShader { Pass { " + body + " } } }"; }
} // namespace

TEST(PrismorParse, EmptyAndMinimalTexts)
{
    // An empty text, a missing Shader line, a sub-shader without a pass and a Blend with one
    // factor are all syntax errors and give no shader.
    for (const char* text : {"", "SubShader { }", "Shader \"X\" { SubShader { ZWrite Off } }",
                             "Shader \"X\" { SubShader { Pass { Blend One } } }"})
    {
        auto p = Parse(text);
        EXPECT_FALSE(p->shader) << text;
        EXPECT_TRUE(p->HasMessage("Parse error: syntax error", false)) << text;
    }
    // The byte order mark must not make the parse fail. The last escape ends before S, which is
    // not a hex digit.
    auto p = Parse("\xEF\xBB\xBFShader \"X\" { }");
    ASSERT_TRUE(p->shader);
    EXPECT_EQ(p->shader->name, "X");
    // The name is left set after the parse; ParseShaderText clears it at the start of the next
    // one.
    EXPECT_EQ(CurrentShaderName(), "X");
    EXPECT_TRUE(p->shader->properties.empty());
    EXPECT_TRUE(p->shader->subShaders.empty());
    EXPECT_TRUE(p->errors.empty());
}

TEST(PrismorParse, StateInheritsFromSubShaderToPasses)
{
    auto p = Parse("Shader \"T\" { Category { ZWrite Off SubShader { Blend One One Tags { \"Queue\"=\"Transparent\" } "
                   "LOD 300 Pass { Tags { \"Queue\"=\"Geometry\" \"A\"=\"B\" } } Pass { Blend Off Name \"base\" } } } "
                   "SubShader { Pass { } } Fallback \"A\" Fallback \"B\", 2 }");
    ASSERT_TRUE(p->shader);
    ASSERT_EQ(p->shader->subShaders.size(), 2u);
    const ParserPass& first = p->Pass(0, 0);
    const ParserPass& second = p->Pass(0, 1);
    EXPECT_EQ(first.state.srcBlend.value, 1);
    EXPECT_EQ(first.state.dstBlend.value, 1);
    // Without factors after a comma, alpha takes the colour factors.
    EXPECT_EQ(first.state.dstBlendAlpha.value, 1);
    EXPECT_EQ(first.state.zWrite.value, 0);
    // The sub-shader's Queue wins over the pass's own Geometry, and the tag name matches
    // regardless of case.
    EXPECT_EQ(first.state.tags.at(GetTagID("QUEUE")), GetTagID("Transparent"));
    EXPECT_EQ(first.state.tags.at(GetTagID("A")), GetTagID("B"));
    EXPECT_EQ(first.state.lod, 300);
    // Blend Off changes just this pass's copy; its sibling above keeps 1.
    EXPECT_EQ(second.state.dstBlend.value, 0);
    EXPECT_EQ(second.state.name, "BASE");
    EXPECT_EQ(p->shader->subShaders[0]->lod, 300);
    // The pass's "A" tag must not reach the sub-shader.
    EXPECT_EQ(p->shader->subShaders[0]->tags.size(), 1u);
    // The category's state does not leak into the next sub-shader.
    EXPECT_EQ(p->Pass(1, 0).state.zWrite.value, 1);
    EXPECT_EQ(p->Pass(1, 0).state.dstBlend.value, 0);
    // The later Fallback line replaces the earlier one, and the number after it is accepted.
    EXPECT_EQ(p->shader->fallback, "B");
}

TEST(PrismorParse, StateCommandsAndValues)
{
    auto p = Parse(InPass("ZTest Off Cull Off ColorMask Off AlphaTest Greater [_Cut] Blend SrcAlpha Zero, One "
                          "DstAlpha BlendOp Sub, [_Op] Offset -1, [_Units] Color (1, 0.5, 0.25) Lighting On "
                          "Material { Diffuse [_Color] Shininess 0.5 } Fog { Mode Exp2 Range 1, 2 Color (0,0,0,0) } "
                          "Stencil { Ref 3 Comp Equal PassFront Replace ZFailBack [_ZF] } GpuProgramID 7.9 "
                          "ColorMaterial Emission"));
    ASSERT_TRUE(p->shader);
    const ParserState& s = p->Pass(0, 0).state;
    EXPECT_EQ(s.zTest.value, 0);
    EXPECT_EQ(s.cull.value, 0);
    EXPECT_EQ(s.colorMask.value, 0);
    EXPECT_EQ(s.alphaTestFunc.value, 5);
    EXPECT_STREQ(s.alphaTestRef.ref.GetName(), "_Cut");
    EXPECT_EQ(s.srcBlend.value, 5);
    EXPECT_EQ(s.dstBlend.value, 0);
    // The pair after the comma sets alpha alone: One is 1 and DstAlpha is 7.
    EXPECT_EQ(s.srcBlendAlpha.value, 1);
    EXPECT_EQ(s.dstBlendAlpha.value, 7);
    EXPECT_EQ(s.blendOp.value, 1);
    EXPECT_STREQ(s.blendOpAlpha.ref.GetName(), "_Op");
    EXPECT_EQ(s.offsetFactor.value, -1);
    EXPECT_STREQ(s.offsetUnits.ref.GetName(), "_Units");
    EXPECT_EQ(s.color.z.value, 0.25f);
    // Three components were given, so the fourth becomes 1.
    EXPECT_EQ(s.color.w.value, 1);
    EXPECT_TRUE(s.lighting);
    EXPECT_STREQ(s.matDiffuse.ref.GetName(), "_Color");
    // Binding the vector as a whole leaves its components at zero.
    EXPECT_EQ(s.matDiffuse.x.value, 0);
    EXPECT_EQ(s.shininess.value, 0.5f);
    EXPECT_EQ(s.fogMode, 3);
    EXPECT_EQ(s.fogStart.value, 1);
    // A literal must also remove the default property reference, or evaluation would ignore the
    // number.
    EXPECT_FALSE(s.fogStart.ref.IsValid());
    EXPECT_STREQ(s.fogDensity.ref.GetName(), "velto_FogDensity"); // untouched default
    EXPECT_FALSE(s.fogColor.ref.IsValid());
    EXPECT_EQ(s.stencilRef.value, 3);
    // Equal is 3 in the shared set, Replace is 2 in the front set, and the back set keeps its
    // default comparison 8.
    EXPECT_EQ(s.stencil[0].comp.value, 3);
    EXPECT_EQ(s.stencil[1].passOp.value, 2);
    EXPECT_STREQ(s.stencil[2].zFailOp.ref.GetName(), "_ZF");
    EXPECT_EQ(s.stencil[2].comp.value, 8);
    // 7.9 is truncated, not rounded.
    EXPECT_EQ(s.gpuProgramID, 7);
    EXPECT_EQ(s.colorMaterial, 1);
}

TEST(PrismorParse, Properties)
{
    auto p = Parse("Shader \"P\" { Properties { [Gamma] [hdr] [Foo] _C (\"Col\", Color) = (1,2,3) "
                   "_V (\"Vec\", Float) = (1,2,3,4) _F (\"F\", Int) = 2 [sRGB] _R (\"R\", Range(0.5, 2)) = 1 "
                   "_T (\"Tex\", Cube) = \"white\" { TexGen CubeNormal Matrix [m] LightmapMode 2D } } }");
    ASSERT_TRUE(p->shader);
    const auto& props = p->shader->properties;
    ASSERT_EQ(props.size(), 5u);
    EXPECT_EQ(props[0].type, kPropColor);
    // 32 | 16 = 48; the lower-case hdr matches too.
    EXPECT_EQ(props[0].flags, kPropFlagGamma | kPropFlagHDR);
    EXPECT_EQ(props[0].attributes, std::vector<std::string>{"Foo"});
    EXPECT_EQ(props[0].defaultValue[3], 1);
    EXPECT_EQ(props[0].description, "Col");
    // The four-component default decides the type here, although the text says Float.
    EXPECT_EQ(props[1].type, kPropVector);
    EXPECT_EQ(props[1].defaultValue[3], 4);
    EXPECT_EQ(props[2].type, kPropFloat);
    EXPECT_EQ(props[2].defaultValue[0], 2);
    EXPECT_EQ(props[3].type, kPropRange);
    EXPECT_EQ(props[3].flags, kPropFlagGamma);
    // The default comes first, then the limits 0.5 and 2.
    EXPECT_EQ(props[3].defaultValue[0], 1);
    EXPECT_EQ(props[3].defaultValue[1], 0.5f);
    EXPECT_EQ(props[3].defaultValue[2], 2);
    EXPECT_EQ(props[4].type, kPropTexture);
    EXPECT_EQ(props[4].textureDimension, 4);
    EXPECT_EQ(props[4].defaultTexture, "white");
    EXPECT_EQ(props[2].textureDimension, 5);
    EXPECT_TRUE(p->HasMessage("Fixed function TexGen used; it doesn't do anything now", true));
    EXPECT_TRUE(p->HasMessage("Fixed function texture matrix 'm' used; they don't do anything now", true));

    // Without an option block the scanner stays in the stage vocabulary, where Color is a name.
    auto q = Parse("Shader \"P\" { Properties { _T (\"Tex\", 2D) = \"white\" _C (\"C\", Color) = (1,1,1,1) } }");
    EXPECT_FALSE(q->shader);
}

TEST(PrismorParse, Programs)
{
    auto p = Parse(InPass("Program \"vp\" { SubProgram \"d3d11\" { Keywords { \"SPOT\" \"MY_KEY\" } "
                          "Bind \"normal\" Normal Vector 1 [_V] Matrix 2 [_M] 3 ConstBuffer \"cb\" 32 Float 4 [_F] "
                          "BindCB \"cb\" 1 SetBuffer 2 [_B] SetTexture [_T] 2D SetTexture 3 [_U] Cube 5 \"first\" "
                          "\"code\" } SubProgram \"gles \" { Keywords { \"SKIPPED_KEY\" } Bind \"x\" Vertex } } "
                          "Program \"vp\" { SubProgram { \"second\" } } Program \"fp\" { } Program \"xp\" { }"));
    ASSERT_TRUE(p->shader);
    // The second vp program is reported as a duplicate but still takes the slot, so its source is
    // the one found below.
    EXPECT_EQ(p->Count("Shader program of type 'vp' already exists"), 1);
    EXPECT_TRUE(p->HasMessage("Shader program had errors", false));
    const ParserPass& pass = p->Pass(0, 0);
    EXPECT_FALSE(pass.programs[0]);
    ASSERT_TRUE(pass.programs[1]);
    ASSERT_EQ(pass.programs[1]->subPrograms.size(), 1u);
    EXPECT_EQ(pass.programs[1]->subPrograms[0]->source, "second");
    // An empty program block still fills its slot.
    ASSERT_TRUE(pass.programs[2]);
    EXPECT_FALSE(pass.programs[3]);

    // The first vp program, seen alone.
    auto q = Parse(InPass("Program \"vp\" { SubProgram \"d3d11\" { Keywords { \"SPOT\" } Bind \"normal\" Normal "
                          "Vector 1 [_V] Matrix 2 [_M] 3 ConstBuffer \"cb\" 32 Float 4 [_F] BindCB \"cb\" 1 "
                          "SetBuffer 2 [_B] SetTexture [_T] 2D SetTexture 3 [_U] Cube 5 \"first\" \"code\" } "
                          "SubProgram \"gles \" { \"other\" } }"));
    ASSERT_TRUE(q->shader);
    const auto& subs = q->Pass(0, 0).programs[1]->subPrograms;
    // The "gles " sub-program is dropped for renderer 2.
    ASSERT_EQ(subs.size(), 1u);
    const ParserSubProgram& sub = *subs[0];
    // With two strings at the end, the last one is the source.
    EXPECT_EQ(sub.source, "code");
    EXPECT_EQ(sub.keywords[0], 1u << kKeywordSpot);
    // Target Normal is 2 and source normal is 1, one of the swapped pairs that CheckBinding
    // allows.
    EXPECT_EQ(sub.channels.source[2], 1);
    // Vector came before ConstBuffer and stays in the sub-program; Float came after it and goes
    // into the buffer.
    ASSERT_EQ(sub.values.size(), 1u);
    EXPECT_EQ(sub.values[0].dim, 4);
    ASSERT_EQ(sub.matrices.size(), 1u);
    EXPECT_EQ(sub.matrices[0].rows, 3);
    ASSERT_EQ(sub.constantBuffers.size(), 1u);
    EXPECT_EQ(sub.constantBuffers[0].values.size(), 1u);
    EXPECT_EQ(sub.constantBuffers[0].size, 32);
    EXPECT_EQ(sub.cbBindings.at(0).index, 1);
    EXPECT_EQ(sub.buffers.at(0).name, "_B");
    ASSERT_EQ(sub.textures.size(), 2u);
    EXPECT_EQ(sub.textures[0].index, 0);
    EXPECT_EQ(sub.textures[0].dimension, 2);
    EXPECT_EQ(sub.textures[1].index, 3);
    EXPECT_EQ(sub.textures[1].samplerIndex, 5);
}

TEST(PrismorParse, TextureStagesAndCombiners)
{
    auto p = Parse(InPass("SetTexture [_A] { Combine texture * primary Double, texture } "
                          "SetTexture [_B] { Combine previous +- texture, one - constant alpha lerp(texture) primary Quad "
                          "ConstantColor (1,1,1,1) Matrix [velto_LightmapMatrix] } "
                          "SetTexture [_C] { Combine texture * primary + previous Matrix [other] } "
                          "SetTexture [_D] { Combine texture * primary +- previous } SetTexture [_E]"));
    ASSERT_TRUE(p->shader);
    const auto& stages = p->Pass(0, 0).textureStages;
    ASSERT_EQ(stages.size(), 5u);
    // Double, texture, multiply and primary are the bytes 2, 1, 1 and 3, or 0x02010103.
    EXPECT_EQ(stages[0].colorCombiner, (2 << 24) | (1 << 16) | 0x100 | 3);
    // A lone texture source equals the default: scale 1, texture 1 | 4 = 5, operation 0, and 4 in
    // the last byte.
    EXPECT_EQ(stages[0].alphaCombiner, 0x01050004);
    EXPECT_EQ(stages[1].colorCombiner, (1 << 24) | (0 << 16) | (2 << 8) | 1);
    // Constant 2 gains 4 for alpha and 8 for one-minus, making 14; lerp by texture is 0x80 | 1,
    // and primary 3 gains 4, making 7. Together with scale 4 this is 0x040E8107.
    EXPECT_EQ(stages[1].alphaCombiner, ((4 << 24) | ((6 | 8) << 16) | ((0x80 | 1) << 8) | 3) | 0x00040004);
    EXPECT_TRUE(stages[1].hasConstantColor);
    EXPECT_TRUE(stages[1].usesLightmapMatrix);
    EXPECT_EQ(stages[2].colorCombiner, (1 << 24) | (1 << 16) | ((0xA0 | 3) << 8) | 0);
    // The removed *+- form is stored like *+ after its warning.
    EXPECT_EQ(stages[3].colorCombiner, stages[2].colorCombiner);
    EXPECT_STREQ(stages[4].texture.GetName(), "_E");
    EXPECT_EQ(stages[4].colorCombiner, 0x01010000);
    EXPECT_TRUE(p->HasMessage("Support for SetTexture combiner +- has been removed", true));
    EXPECT_TRUE(p->HasMessage("Support for SetTexture combiner *+- has been removed", true));
    EXPECT_TRUE(p->HasMessage("Fixed function texture matrix 'other' used; they don't do anything now", true));
    EXPECT_FALSE(p->errors.HasErrors());
}

TEST(PrismorParse, ChannelsPassesAndShaderLines)
{
    auto p = Parse("Shader \"T\" { SubShader { BindChannels { Bind \"Normal\", Color Bind \"Tangent\", TexCoord2 "
                   "Bind \"vertex\", vertex } Pass { } UsePass \"Other/Base\" GrabPass { Name \"grab\" \"_Tex\" "
                   "Tags { \"LightMode\" = \"Always\" } } } Dependency \"A\" = \"B\" CustomEditor \"E\" "
                   "Fallback Off }");
    ASSERT_TRUE(p->shader);
    ASSERT_EQ(p->errors.size(), 1u);
    EXPECT_EQ(p->errors.GetErrors().begin()->message, "Invalid channel binding (1 to 1)");
    EXPECT_EQ(p->errors.GetErrors().begin()->line, 0);
    const ParserChannels& c = p->Pass(0, 0).state.channels;
    EXPECT_EQ(c.source[1], -1);
    // Tangent is source 7 and TexCoord2 is target 6. The refused binding left no bit, so the mask
    // is 0x40 | 1 = 0x41.
    EXPECT_EQ(c.source[6], 7);
    EXPECT_EQ(c.source[0], 0);
    EXPECT_EQ(c.targetMask, (1u << 6) | 1u);
    const auto& passes = p->shader->subShaders[0]->passes;
    ASSERT_EQ(passes.size(), 3u);
    // The casts rely on the passes keeping their order in the text. A UsePass name keeps its case,
    // while a GrabPass name is upper-cased.
    EXPECT_EQ(static_cast<const ParserUsePass&>(*passes[1]).name, "Other/Base");
    const auto& grab = static_cast<const ParserGrabPass&>(*passes[2]);
    EXPECT_EQ(grab.name, "GRAB");
    EXPECT_EQ(grab.textureName, "_Tex");
    EXPECT_EQ(grab.tags.at(kTagLightMode), GetTagID("Always"));
    EXPECT_EQ(p->shader->dependencies.at(0), std::make_pair(std::string("A"), std::string("B")));
    EXPECT_EQ(p->shader->customEditor, "E");
    EXPECT_TRUE(p->shader->fallbackOff);
}

TEST(PrismorParse, DeepNestingExhaustsTheStack)
{
    // The text is also unfinished, but 2500 open blocks use up the parser stack before the end is
    // reached, so the message is about memory.
    std::string text = "Shader \"Deep\" { ";
    for (int i = 0; i < 2500; ++i)
        text += "Category { ";
    auto p = Parse(text);
    EXPECT_FALSE(p->shader);
    EXPECT_TRUE(p->HasMessage("Parse error: memory exhausted", false));
}

TEST(PrismorParse, ErrorLineIsTheScannersLine)
{
    auto p = Parse("Shader \"X\" {\n\n  Bogus\n}");
    ASSERT_EQ(p->errors.size(), 1u);
    EXPECT_EQ(p->errors.GetErrors().begin()->line, 3);
}
