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
