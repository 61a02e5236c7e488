// The skybox captured into the GI environment cube on the headless OpenGL ES device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GI/GILightConversion.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// A pass painting one constant colour.
std::string ColorPass(const std::string& color)
{
    // One text holds both stages, split by VERTEX and FRAGMENT, so the fragment program entries
    // below carry just the language header. The ES 2 text repeats it with the older attribute and
    // output names, so the pass works at either shader level.
    const std::string es3 = "!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 "
                            "glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
                            "}\n#endif\n#ifdef FRAGMENT\nout mediump vec4 fragColor;\nvoid main() { fragColor = vec4(" +
                            color + "); }\n#endif\n";
    const std::string es2 = "!!GLES\n#ifdef VERTEX\nattribute highp vec4 _glesVertex;\nuniform highp mat4 "
                            "glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
                            "}\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(" +
                            color + "); }\n#endif\n";
    // With culling and depth writes off, the pass paints whichever way the sky geometry is wound
    // and leaves no depth behind.
    return "Pass {\nZWrite Off ZTest LEqual Cull Off\nProgram \"vp\" { SubProgram \"gles3 \" { \"" + es3 +
           "\" } SubProgram \"gles \" { \"" + es2 +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n}\n";
}

// One channel lit per pass: pass p paints red (p + 1) / 8, so a face tells which pass drew it.
float PassRed(int pass) { return float(pass + 1) / 8.0f; }

// Gives each test its own render settings and a skybox built with a chosen number of passes, then
// offers the captured cube for reading. The device frame is left closed, so the capture has to
// open and end one itself.
class GIEnvironmentSkyboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELTO_REQUIRE_GL(m_Gles, "no headless EGL context");
        RegisterGLESDevice();
        InitShaderRuntime();
        InvalidateMeshVertexDeclarations();
        GetGlobalShaderState().keywordWordCount = 2;
        m_Saved = GetManagerByIndexPtr(kRenderSettingsSlot);
        m_Settings = Object::Produce<RenderSettings>();
        m_Settings->Reset();
        SetManagerPtrByIndex(kRenderSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        if (!m_Gles)
            return;
        GetRenderBufferManager().ReleaseAll();
        ReleaseSkyboxMeshes();
        InvalidateMeshVertexDeclarations();
        // The saved settings return to the slot before the test's own are deleted, so the slot
        // never holds a deleted object.
        SetManagerPtrByIndex(kRenderSettingsSlot, m_Saved);
        DeleteObject(m_Settings);
        for (Object* o : m_Assets)
            DeleteObject(o);
    }
    void UseSkybox(int passes)
    {
        std::string text = "Shader \"Test/GISky\" {\nSubShader {\n";
        // Passes are appended in index order, so pass p in the shader is the one painting
        // PassRed(p). Their number also picks the path: six passes are drawn face by face, other
        // counts as a whole sky.
        for (int p = 0; p < passes; ++p)
            text += ColorPass(std::to_string(PassRed(p)) + ",0,0,1");
        text += "}\nFallback Off\n}\n";
        Shader* shader = Shader::CreateFromText(text.c_str());
        m_Assets.push_back(shader);
        Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
        m_Assets.push_back(material);
        m_Settings->m_SkyboxMaterial = PPtr<MaterialReference>(material->GetInstanceID());
        // Mode 0 is the one in which the capture looks at the skybox material.
        m_Settings->m_AmbientMode = 0;
    }
    // Red of a texel near the centre of a face.
    float FaceRed(int face) const
    {
        // Row 4, column 4 of an 8 by 8 face. For face 1 that is texel 64 + 36 = 100, whose red is
        // float 400.
        const size_t texel = size_t(face) * 64 + 4 * 8 + 4;
        return m_Cube[texel * 4];
    }

    GLESTestDevice m_Gles;
    GameManager* m_Saved = nullptr;
    RenderSettings* m_Settings = nullptr;
    std::vector<Object*> m_Assets;
    // Six faces of 64 texels with four floats each. No captured colour is negative, so a texel
    // left unwritten fails the comparisons.
    std::vector<float> m_Cube = std::vector<float>(6 * 64 * 4, -1.0f);
};
}  // namespace

TEST_F(GIEnvironmentSkyboxTest, SixSidedSkyboxDrawsOnePassPerFaceInItsOrder)
{
    UseSkybox(6);
    ASSERT_TRUE(CaptureGIEnvironment(8, m_Cube.data()));
    // Face 0 must show pass 2, red 0.375, which is about 0.116 when linear. The closest two passes
    // are 0.014 and 0.051, so the tolerance of 0.01 still tells them apart.
    const int passes[6] = { 2, 3, 4, 5, 0, 1 };
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_NEAR(GammaToLinear(PassRed(passes[face])), FaceRed(face), 0.01f) << face;
        // Alpha is exact because the conversion writes 1 itself instead of reading it back from
        // the target.
        EXPECT_EQ(1.0f, m_Cube[(size_t(face) * 64) * 4 + 3]);
    }
    EXPECT_FALSE(m_Gles->IsInsideFrame());  // the frame it began is ended
}

TEST_F(GIEnvironmentSkyboxTest, OtherSkyboxesDrawWholeForEveryFace)
{
    UseSkybox(1);
    // Intensity goes through the gamma curve as well: 0.5 becomes about 0.214, so red 0.125 ends
    // near 0.0144 * 0.214 = 0.0031. An unscaled 0.0144 would fall outside the tolerance.
    m_Settings->m_AmbientIntensity = 0.5f;
    ASSERT_TRUE(CaptureGIEnvironment(8, m_Cube.data()));
    for (int face = 0; face < 6; ++face)
        EXPECT_NEAR(GammaToLinear(PassRed(0)) * GammaToLinear(0.5f), FaceRed(face), 0.01f) << face;
}
