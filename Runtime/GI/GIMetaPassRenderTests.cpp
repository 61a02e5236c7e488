// The meta pass drawing mesh renderers into UV space on the headless OpenGL ES device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/GI/GIMetaPass.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// A Meta pass painting one colour over the quad it is given.
std::string MetaPass(const std::string& color, const char* lightMode = "Meta")
{
    // The colour is pasted in as the arguments of vec4, so it must be four comma-separated
    // numbers. The same pass is written for ES 3 and ES 2, which differ in how inputs and the
    // output colour are declared.
    const std::string es3 = "!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 "
                            "glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
                            "}\n#endif\n#ifdef FRAGMENT\nout mediump vec4 fragColor;\nvoid main() { fragColor = vec4(" +
                            color + "); }\n#endif\n";
    const std::string es2 = "!!GLES\n#ifdef VERTEX\nattribute highp vec4 _glesVertex;\nuniform highp mat4 "
                            "glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
                            "}\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(" +
                            color + "); }\n#endif\n";
    // Both stages sit in the vertex program's text, divided by the VERTEX and FRAGMENT blocks, so
    // the fragment program holds only its header. Depth test and culling are off so that neither
    // can drop the quad.
    return "Pass {\nTags { \"LightMode\"=\"" + std::string(lightMode) + "\" }\nZWrite Off ZTest Always Cull Off\nProgram \"vp\" { SubProgram "
           "\"gles3 \" { \"" + es3 + "\" } SubProgram \"gles \" { \"" + es2 +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n}\n";
}

class GIMetaPassRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELTO_REQUIRE_GL(m_Gles, "no headless EGL context");
        InitShaderRuntime();
        InvalidateMeshVertexDeclarations();
        GetGlobalShaderState().keywordWordCount = 2;
        // The unit square of UV space, which the pass's orthographic view fills.
        m_Mesh = Object::Produce<Mesh>();
        const Vector3f quad[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
        // Two triangles sharing the diagonal from corner 0 to corner 2 cover the square.
        const int32_t triangles[6] = { 0, 1, 2, 0, 2, 3 };
        m_Mesh->SetVertices(quad, 4);
        m_Mesh->SetTriangles(triangles, 6, 0, kPrimitiveTriangles);
        m_Renderer = Object::Produce<MeshRenderer>();
        m_Renderer->SetSharedMesh(PPtr<Mesh>(m_Mesh->GetInstanceID()));
    }
    void TearDown() override
    {
        // Without a device SetUp may not have made the objects, so there is nothing to take down.
        if (!m_Gles)
            return;
        // The pooled targets belong to this test's device.
        GetRenderBufferManager().ReleaseAll();
        // The renderer goes first, since it refers to the mesh and the materials.
        DeleteObject(m_Renderer);
        DeleteObject(m_Mesh);
        for (Object* o : m_Assets)
            DeleteObject(o);
        InvalidateMeshVertexDeclarations();
    }
    // May be called several times in a test: slot 0 is replaced, while earlier materials and
    // shaders stay alive in m_Assets until TearDown. With the fallback off, only the passes given
    // here can supply a Meta pass.
    Velto::Material& UseMaterial(const std::string& passes, uint32_t giFlags)
    {
        const std::string text = "Shader \"Test/GIMetaDraw\" {\nSubShader {\n" + passes + "}\nFallback Off\n}\n";
        Shader* shader = Shader::CreateFromText(text.c_str());
        Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
        material->SetLightmapFlags(giFlags);
        // The material is listed before its shader, so it is also deleted before it.
        m_Assets.push_back(material);
        m_Assets.push_back(shader);
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterial(material->GetInstanceID(), 0);
        return *material;
    }
    // The red and alpha of the image's first texel.
    std::pair<int, int> Render(GIMetaPass::Kind kind, uint32_t flags)
    {
        std::vector<uint8_t> image;
        GIMetaRenderer entry;
        entry.rendererID = m_Renderer->GetInstanceID();
        EXPECT_TRUE(GIMetaPass::RenderObjects(kind, 4, 4, { entry }, flags, image));
        // -1 is no byte value, so an empty image cannot pass for a real colour.
        return { image.empty() ? -1 : image[0], image.empty() ? -1 : image[3] };
    }

    // Being a member, the device exists before SetUp and outlives TearDown, so the deletions there
    // still run with it alive.
    GLESTestDevice m_Gles{ 16, 16 };
    Mesh* m_Mesh = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    std::vector<Object*> m_Assets;
};
}  // namespace

TEST_F(GIMetaPassRenderTest, TheLaterOfTwoMetaPassesDraws)
{
    Velto::Material& plain = UseMaterial(MetaPass("1,1,1,1", "ForwardBase"), 0);
    EXPECT_EQ(-1, FindMetaPass(&plain));
    // Pass 2 is not a Meta pass, so the search from the end stops at pass 1.
    Velto::Material& two =
        UseMaterial(MetaPass("0.2,0,0,1") + MetaPass("1,0,0,1") + MetaPass("0,0,1,1", "ForwardBase"), 0);
    EXPECT_EQ(1, FindMetaPass(&two));
    // Red tells the passes apart: pass 0 would give about 51 and pass 2 would give 0.
    EXPECT_EQ(std::make_pair(255, 255), Render(GIMetaPass::kAlbedo, kGIMetaAlbedo));
    EXPECT_FALSE(m_Gles->GetWireframe());  // put back after the wireframe draw
}

// Materials carry 1 for realtime, 2 for baked and 4 for black emission, and the draw is asked for
// by the pass flags 2 and 4. The same number therefore means different things in the two columns:
// material 2 with pass flag 2 is baked against realtime, and is not drawn.
TEST_F(GIMetaPassRenderTest, EmissionDrawsOnlyTheEmissiveKindsAsked)
{
    struct Case
    {
        uint32_t giFlags, passFlags;
        bool drawn;
    };
    const Case cases[] = {
        { 2, kGIMetaRealtimeEmissive, false },                        // baked only, realtime asked
        { 2, kGIMetaRealtimeEmissive | kGIMetaBakedEmissive, true },  // baked asked too
        { 1, kGIMetaRealtimeEmissive, true },
        { 1 | 4, kGIMetaRealtimeEmissive | kGIMetaBakedEmissive, false },  // black emission
    };
    for (const Case& c : cases)
    {
        UseMaterial(MetaPass("1,0,0,1"), c.giFlags);
        // The target is cleared to alpha 0 and the pass writes alpha 1, so alpha alone shows
        // whether anything was drawn.
        EXPECT_EQ(c.drawn ? 255 : 0, Render(GIMetaPass::kEmission, c.passFlags).second)
            << c.giFlags << " " << c.passFlags;
    }
}
