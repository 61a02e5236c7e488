/*
 * Both tests walk the whole list from GetBuiltinShaderTexts(), so a newly added built-in shader is
 * covered without touching this code. The first builds each text into a shader and material and
 * sets its passes on the test device, then looks at the captured program source. The second needs
 * no material: it parses the same texts for the Metal renderer and compares keyword sets between
 * the sub-programs tagged for OpenGL ES 3 and those tagged for Metal. One sprite shader also has
 * its exact Metal constant layout and bindings checked.
 */
#include "Runtime/Shaders/BuiltinShaders.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

namespace
{
class BuiltinShadersTest : public ShaderTest
{
};
} // namespace

// Each built-in text parses, builds on an OpenGL ES 3 device, and every pass goes on the device
// with a vertex program that carries both stages.
TEST_F(BuiltinShadersTest, EveryBuiltinShaderBuildsAndSetsItsPasses)
{
    // Capturing starts before the loop, so the warning check after it covers the messages of all
    // shaders.
    TestConsoleCapture console;
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
    {
        // Emptied for each shader so that element 0 below belongs to this shader and not to an
        // earlier one.
        CreatedProgramSources().clear();
        Shader* s = MakeShader(t.text);
        ASSERT_TRUE(s->IsSupported()) << t.resourceName << "\n" << console.Text();
        EXPECT_EQ(s->GetParsedName(), t.shaderName);
        Velto::Material* m = Keep(Velto::Material::CreateMaterial(s, 0));
        ASSERT_GT(m->GetPassCount(), 0) << t.resourceName;
        for (int pass = 0; pass < m->GetPassCount(); ++pass)
        {
            // Cleared for each pass, so a count of one means that this SetPass call set the blend
            // state exactly once.
            ShaderTestDevice().calls.clear();
            EXPECT_NE(m->SetPass(pass, GetGlobalShaderState()), nullptr) << t.resourceName << " pass " << pass;
            EXPECT_EQ(ShaderTestDevice().CountCalls("SetBlendState"), 1) << t.resourceName;
        }
        ASSERT_FALSE(CreatedProgramSources().empty()) << t.resourceName;
        // Only the first captured program is inspected; the later ones are just required to have
        // built.
        const std::string& vp = CreatedProgramSources()[0];
        EXPECT_NE(vp.find("#ifdef VERTEX"), std::string::npos) << t.resourceName;
        EXPECT_NE(vp.find("#ifdef FRAGMENT"), std::string::npos) << t.resourceName;
        // Position 1, not 0: exactly one character comes before the version line.
        EXPECT_EQ(vp.find("#version 300 es"), 1u) << t.resourceName;
    }
    EXPECT_FALSE(console.Contains("WARNING")) << console.Text();
    EXPECT_NE(FindBuiltinShaderText(kErrorShaderResource), nullptr);
    EXPECT_EQ(FindBuiltinShaderText("Internal-Nothing.shader"), nullptr);
}

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ParserModel.h"
#include "Runtime/Shaders/PrismorParse.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
using namespace Prismor;

// The Metal device keeps every sub-program and picks its own by the tag.
std::vector<const ParserSubProgram*> SubProgramsTagged(const ParserPass& pass, int slot, const char* tag)
{
    // The result holds plain pointers into the pass, valid only while the parsed shader lives. A
    // slot without a program gives an empty list. The rfind call with position 0 can match only at
    // the start of the source, so it is a prefix test.
    std::vector<const ParserSubProgram*> found;
    if (const ParserProgram* p = pass.programs[slot].get())
        for (const auto& sub : p->subPrograms)
            if (sub->source.rfind(tag, 0) == 0)
                found.push_back(sub.get());
    return found;
}

const ParserSubProgram* MetalSubProgram(const ParserPass& pass, int slot)
{
    const std::vector<const ParserSubProgram*> found = SubProgramsTagged(pass, slot, "metal_");
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a function
    // that returns a value. With several matches the failure is recorded and the first is still
    // returned.
    EXPECT_EQ(found.size(), 1u) << "one Metal program per slot";
    return found.empty() ? nullptr : found[0];
}

using KeywordSet = std::pair<uint64_t, uint64_t>;
// Packs both keyword words into a pair, so whole lists of variants can be compared with ==.
KeywordSet KeywordsOf(const ParserSubProgram& sub) { return {sub.keywords[0], sub.keywords[1]}; }

// The sprite shader's Metal layout: attributes in the engine's input order, the matrix before
// the scale-offset vector in the vertex constants, the tint and the texture in the fragment's.
void ExpectSpriteLayout(const ParserSubProgram& vp, const ParserSubProgram& fp)
{
    // The ASSERT on each size guards the element access after it; on failure it leaves this helper
    // only, and the calling test goes on.
    ASSERT_EQ(vp.constantBuffers.size(), 1u);
    const ParserConstantBuffer& vcb = vp.constantBuffers[0];
    EXPECT_EQ(vcb.name, "$Globals");
    // 80 bytes are a 4x4 float matrix of 64 bytes at offset 0, followed by a four-float vector of
    // 16 bytes at offset 64. The index values checked below are these byte offsets.
    EXPECT_EQ(vcb.size, 80);
    ASSERT_EQ(vcb.matrices.size(), 1u);
    EXPECT_EQ(vcb.matrices[0].name, "glstate_matrix_mvp");
    EXPECT_EQ(vcb.matrices[0].index, 0);
    ASSERT_EQ(vcb.values.size(), 1u);
    EXPECT_EQ(vcb.values[0].name, "_MainTex_ST");
    EXPECT_EQ(vcb.values[0].index, 64);
    EXPECT_EQ(vcb.values[0].dim, 4);
    ASSERT_EQ(vp.cbBindings.size(), 1u);
    EXPECT_EQ(vp.cbBindings[0].index, 0);
    EXPECT_NE(vp.source.find("float4 _glesMultiTexCoord0 [[attribute(2)]]"), std::string::npos) << vp.source;
    EXPECT_NE(vp.source.find("_mtl_o.v_TexCoord0 = _mtl_i._glesMultiTexCoord0.xy * _mtl_u._MainTex_ST.xy"),
              std::string::npos)
        << vp.source;

    ASSERT_EQ(fp.constantBuffers.size(), 1u);
    // One four-float vector, the tint, fills the whole buffer: 4 x 4 = 16 bytes.
    EXPECT_EQ(fp.constantBuffers[0].size, 16);
    ASSERT_EQ(fp.constantBuffers[0].values.size(), 1u);
    EXPECT_EQ(fp.constantBuffers[0].values[0].name, "_Color");
    ASSERT_EQ(fp.textures.size(), 1u);
    EXPECT_EQ(fp.textures[0].name, "_MainTex");
    EXPECT_EQ(fp.textures[0].index, 0);
    EXPECT_EQ(fp.textures[0].dimension, 2);
    // The texture and its sampler must share the number 0, the same as the texture index checked
    // above.
    EXPECT_NE(fp.source.find("texture2d<float> _MainTex [[texture(0)]], sampler _mtlsmp__MainTex [[sampler(0)]]"),
              std::string::npos)
        << fp.source;
    EXPECT_NE(fp.source.find("_mtl_o._glesFragData_0 = c;"), std::string::npos) << fp.source;
}
} // namespace

using namespace Prismor;

// Read for the Metal device, every pass of the built-in shaders has, for each keyword variant of
// its OpenGL ES 3 programs, one Metal vertex and one Metal fragment program with the entry point,
// translated from the stages as that variant compiles them.
TEST_F(BuiltinShadersTest, EveryPassAndKeywordVariantHasMetalPrograms)
{
    int variants = 0;
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
    {
        ShaderErrors errors;
        std::unique_ptr<ParserShader> parsed(ParseShaderText(t.text.c_str(), t.text.size(), kGfxRendererMetal, errors));
        ASSERT_NE(parsed, nullptr) << t.resourceName;
        EXPECT_FALSE(errors.HasErrors()) << t.resourceName;
        for (const auto& sub : parsed->subShaders)
            for (const auto& base : sub->passes)
            {
                // The static_cast on the next line is valid only for a normal pass, so another
                // kind has to stop the test here.
                ASSERT_EQ(base->kind, kPassNormal) << t.resourceName;
                const ParserPass& pass = static_cast<const ParserPass&>(*base);
                // The keyword sets of the ES 3 programs in the vertex slot are the reference for
                // both Metal slots, as one GLSL program carries both stages.
                std::vector<KeywordSet> gles;
                for (const ParserSubProgram* g : SubProgramsTagged(pass, 1, "!!GLES3"))
                    gles.push_back(KeywordsOf(*g));
                // Slot 1 holds the vertex programs and slot 2 the fragment programs, which the tag
                // check below confirms.
                for (int slot : {1, 2})
                {
                    const std::vector<const ParserSubProgram*> metal = SubProgramsTagged(pass, slot, "metal_");
                    std::vector<KeywordSet> keywords;
                    for (const ParserSubProgram* m : metal)
                    {
                        keywords.push_back(KeywordsOf(*m));
                        const std::string& source = m->source;
                        // The search tag "metal_" fits both stages; the full tag with its line
                        // break proves that the program sits in the slot of its own stage.
                        EXPECT_EQ(source.rfind(slot == 1 ? "metal_vs\n" : "metal_fs\n", 0), 0u) << t.resourceName;
                        EXPECT_NE(source.find("xlatMtlMain("), std::string::npos) << t.resourceName;
                        // Any of these words left in the source means that a GLSL construct or a
                        // preprocessor branch went through untranslated.
                        for (const char* glsl : {"FRAGCOLOR", "GBUFFER", "#if", "#else", "#endif", "vec4(", "sampler2D", "inversesqrt"})
                            EXPECT_EQ(source.find(glsl), std::string::npos) << t.resourceName << ": " << glsl << "\n" << source;
                    }
                    // Vector equality covers order and number too: a missing, extra, doubled or
                    // reordered variant fails, not just a wrong keyword.
                    EXPECT_EQ(keywords, gles) << t.resourceName << " slot " << slot;
                    // Counted in the vertex slot only, so a variant with a vertex and a fragment
                    // program adds one, not two.
                    variants += slot == 1 ? int(metal.size()) : 0;
                }
                // The helper expects a single Metal program per slot, so this check holds only
                // while the sprite shader has no keyword variants.
                if (t.resourceName == "Sprites-Default.shader")
                    ExpectSpriteLayout(*MetalSubProgram(pass, 1), *MetalSubProgram(pass, 2));
            }
    }
    // Two empty lists compare equal above, so without this lower bound the test would pass even if
    // no tagged program were found at all.
    EXPECT_GT(variants, 40);
}
