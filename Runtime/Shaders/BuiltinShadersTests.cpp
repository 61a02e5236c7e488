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
    TestConsoleCapture console;
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
    {
        CreatedProgramSources().clear();
        Shader* s = MakeShader(t.text);
        ASSERT_TRUE(s->IsSupported()) << t.resourceName << "\n" << console.Text();
        EXPECT_EQ(s->GetParsedName(), t.shaderName);
        Velto::Material* m = Keep(Velto::Material::CreateMaterial(s, 0));
        ASSERT_GT(m->GetPassCount(), 0) << t.resourceName;
        for (int pass = 0; pass < m->GetPassCount(); ++pass)
        {
            ShaderTestDevice().calls.clear();
            EXPECT_NE(m->SetPass(pass, GetGlobalShaderState()), nullptr) << t.resourceName << " pass " << pass;
            EXPECT_EQ(ShaderTestDevice().CountCalls("SetBlendState"), 1) << t.resourceName;
        }
        ASSERT_FALSE(CreatedProgramSources().empty()) << t.resourceName;
        const std::string& vp = CreatedProgramSources()[0];
        EXPECT_NE(vp.find("#ifdef VERTEX"), std::string::npos) << t.resourceName;
        EXPECT_NE(vp.find("#ifdef FRAGMENT"), std::string::npos) << t.resourceName;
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
const ParserSubProgram* MetalSubProgram(const ParserPass& pass, int slot)
{
    const ParserProgram* p = pass.programs[slot].get();
    const ParserSubProgram* found = nullptr;
    if (!p)
        return nullptr;
    for (const auto& sub : p->subPrograms)
        if (sub->source.rfind("metal_", 0) == 0)
        {
            EXPECT_EQ(found, nullptr) << "one Metal program per slot";
            found = sub.get();
        }
    return found;
}
// The sprite shader's Metal layout: attributes in the engine's input order, the matrix before
// the scale-offset vector in the vertex constants, the tint and the texture in the fragment's.
void ExpectSpriteLayout(const ParserSubProgram& vp, const ParserSubProgram& fp)
{
    ASSERT_EQ(vp.constantBuffers.size(), 1u);
    const ParserConstantBuffer& vcb = vp.constantBuffers[0];
    EXPECT_EQ(vcb.name, "$Globals");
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
    EXPECT_EQ(fp.constantBuffers[0].size, 16);
    ASSERT_EQ(fp.constantBuffers[0].values.size(), 1u);
    EXPECT_EQ(fp.constantBuffers[0].values[0].name, "_Color");
    ASSERT_EQ(fp.textures.size(), 1u);
    EXPECT_EQ(fp.textures[0].name, "_MainTex");
    EXPECT_EQ(fp.textures[0].index, 0);
    EXPECT_EQ(fp.textures[0].dimension, 2);
    EXPECT_NE(fp.source.find("texture2d<float> _MainTex [[texture(0)]], sampler _mtlsmp__MainTex [[sampler(0)]]"),
              std::string::npos)
        << fp.source;
    EXPECT_NE(fp.source.find("_mtl_o._glesFragData_0 = c;"), std::string::npos) << fp.source;
}
} // namespace

using namespace Prismor;

// Read for the Metal device, every pass of the built-in shaders has a Metal vertex and fragment
// program with the entry point, except the keyword-variant passes of the lit shaders and of the
// deferred light pass (none yet).
TEST_F(BuiltinShadersTest, EveryPassButTheLitVariantsHasMetalPrograms)
{
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
    {
        ShaderErrors errors;
        std::unique_ptr<ParserShader> parsed(ParseShaderText(t.text.c_str(), t.text.size(), kGfxRendererMetal, errors));
        ASSERT_NE(parsed, nullptr) << t.resourceName;
        EXPECT_FALSE(errors.HasErrors()) << t.resourceName;
        const bool lit = t.resourceName == "Normal-Diffuse.shader" || t.resourceName == "Normal-VertexLit.shader" ||
                         t.resourceName == "Internal-PrePassLighting.shader" ||
                         t.resourceName == "Internal-DeferredShading.shader";
        for (const auto& sub : parsed->subShaders)
            for (const auto& base : sub->passes)
            {
                ASSERT_EQ(base->kind, kPassNormal) << t.resourceName;
                const ParserPass& pass = static_cast<const ParserPass&>(*base);
                const ParserSubProgram* vp = MetalSubProgram(pass, 1);
                const ParserSubProgram* fp = MetalSubProgram(pass, 2);
                if (lit && !vp)
                    continue;
                ASSERT_TRUE(vp && fp) << t.resourceName;
                EXPECT_EQ(vp->source.rfind("metal_vs\n", 0), 0u) << t.resourceName;
                EXPECT_EQ(fp->source.rfind("metal_fs\n", 0), 0u) << t.resourceName;
                EXPECT_NE(vp->source.find("xlatMtlMain("), std::string::npos) << t.resourceName;
                EXPECT_NE(fp->source.find("xlatMtlMain("), std::string::npos) << t.resourceName;
                EXPECT_EQ(fp->source.find("FRAGCOLOR"), std::string::npos) << t.resourceName;
                if (t.resourceName == "Sprites-Default.shader")
                    ExpectSpriteLayout(*vp, *fp);
            }
    }
}
