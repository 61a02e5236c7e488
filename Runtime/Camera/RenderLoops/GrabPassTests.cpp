// Grab passes on the headless OpenGL ES device: what an object's next pass sees of the scene behind
// it, and the pooled textures unnamed and named grabs keep.
#include <gtest/gtest.h>

#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/GrabPass.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Pass 0 grabs the screen (unnamed, or into the named texture); pass 1 draws the grab inverted.
std::string GrabShaderText(const char* grab)
{
    std::string programs;
    for (bool es3 : {true, false})
    {
        // The IN and TEX macros cover the differences between the two GLSL dialects, so the rest
        // of the source is shared.
        std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define TEX texture\n"
                            : "!!GLES\n#define IN attribute\n#define TEX texture2D\n";
        t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
             "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _GrabTexture;\n";
        t += es3 ? "out mediump vec4 fragColor;\n#define FRAG fragColor\n" : "#define FRAG gl_FragColor\n";
        // Dividing the fragment position by 32, the size of the target, gives the texture
        // coordinate of the same pixel in the grab: a fragment at 16.5 reads 0.516.
        t += "void main() { vec4 c = TEX(_GrabTexture, gl_FragCoord.xy / 32.0); FRAG = vec4(1.0 - c.rgb, 1.0); }\n#endif\n";
        programs += std::string(es3 ? "SubProgram \"gles3 \" { \"" : " SubProgram \"gles \" { \"") + t + "\" }";
    }
    // The grab text is placed ahead of the drawing pass, so its grabs take the first pass indices.
    // Both stages' source sits in the vertex program; the fragment entries carry only the language
    // header.
    return std::string("Shader \"Test/Grab\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n") +
           "SubShader {\nTags { \"Queue\"=\"Geometry\" }\n" + grab + "\nPass {\n" + kOpaqueState +
           "Program \"vp\" {" + programs +
           " }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n}\n}\n"
           "Fallback Off\n}\n";
}
} // namespace

// Goes through the whole camera render: the first pass copies the red background, the second
// samples that copy and inverts it. A grab that came too late or stayed empty would give another
// colour.
TEST_F(RenderLoopTest, AGrabPassShowsTheSceneBehindTheObjectToItsNextPass)
{
    if (!GetGfxCaps().hasRenderToTexture)
        GTEST_SKIP() << "no render textures";
    // The render loop reaches the grab code through this hook. It is taken out again at the end so
    // that other tests do not inherit it.
    SetGrabPassFunction(&ApplyGrabPass);
    Shader& shader = MakeShader(GrabShaderText("GrabPass { }"));
    Velto::Material& material = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(0, 0, 0), {material.GetInstanceID()});
    m_Camera->SetBackgroundColor(ColorRGBA(1, 0, 0, 1));
    GetCameraRegistry().SetCurrentCamera(m_Camera);
    TestConsoleCapture capture;
    RenderCamera();
    // Inverting red (1, 0, 0) gives (0, 1, 1), opaque: 0x00FFFFFF. The pixel at (2, 2) lies
    // outside the quad and keeps the background.
    EXPECT_EQ(Pixel(16, 16), 0x00FFFFFFu) << "the red behind it, inverted";
    EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);
    EXPECT_FALSE(capture.Contains("could not be set up")) << "a grab pass is no failed pass";
    // Textures go back to the pool before the hook and the current camera are taken away.
    ReleaseGrabPassTextures();
    GetCameraRegistry().SetCurrentCamera(nullptr);
    SetGrabPassFunction(nullptr);
}

// Calls ApplyGrabPass directly on three parsed passes, without a camera render, so the test
// controls what is on the screen at each grab. The pool's count of taken textures shows how many
// are held at each stage.
TEST_F(RenderLoopTest, UnnamedGrabsShowTheLatestNamedOnesGrabOnceAndHdrCamerasGrabInHdr)
{
    if (!GetGfxCaps().hasRenderToTexture)
        GTEST_SKIP() << "no render textures";
    Shader& shader = MakeShader(GrabShaderText("GrabPass { }\nGrabPass { \"_Named\" }\nGrabPass { \"_Bright\" }"));
    const Prismor::SubShader& sub = *shader.GetShaderData()->subShaders[0];
    const Prismor::Pass& unnamed = *sub.passes[0];
    const Prismor::Pass& named = *sub.passes[1];
    const Prismor::Pass& bright = *sub.passes[2];
    Velto::Material& copy = MakeMaterial(MakeShader(BlitShaderText("Test/GrabCopy", false)), ColorRGBA(1, 1, 1, 1));
    GfxDevice& device = m_GLES->Device();
    // Makes the screen the active target and clears it to one colour, which is the picture the
    // next grab copies.
    const auto fill = [&](float r, float g, float b) {
        const float color[4] = {r, g, b, 1};
        RenderTexture::SetActive(nullptr);
        device.SetViewport(RectInt{0, 0, 32, 32});
        device.Clear(kGfxClearAll, color, 1.0f, 0);
    };
    // What a texture holds, drawn onto the screen.
    const auto shown = [&](RenderTexture* texture) {
        // This overwrites the screen, so a grab made after shown() needs a fresh fill first. The
        // black also makes a blit that draws nothing visible as a wrong colour.
        fill(0, 0, 0);
        GraphicsBlit(texture, nullptr, copy, -1, true, -1);
        return Pixel(16, 16);
    };
    // Reads the texture ID from the global properties, as a shader would find it; 0 stands for a
    // property that is missing or has no texture.
    const auto published = [](const char* name) -> TextureID {
        const auto& envs = GetGlobalShaderState().globalProperties->GetTexEnvs();
        const auto it = envs.find(FastPropertyName(name));
        return it == envs.end() || it->second.texEnv == nullptr ? TextureID(0) : it->second.texEnv->textureID;
    };
    // All later counts are relative to this, so textures already held by the fixture do not
    // matter.
    const int takenBefore = GetRenderBufferManager().GetTakenCount();

    GetCameraRegistry().SetCurrentCamera(nullptr);
    // Without a current camera the call returns before it takes a texture or publishes anything.
    ApplyGrabPass(unnamed);
    EXPECT_EQ(GetUnnamedGrabTexture(), nullptr) << "no camera rendering";

    GetCameraRegistry().SetCurrentCamera(m_Camera);
    fill(1, 0, 0);
    ApplyGrabPass(unnamed);
    fill(0, 1, 0);
    ApplyGrabPass(unnamed);
    RenderTexture* latest = GetUnnamedGrabTexture();
    ASSERT_NE(latest, nullptr);
    // Two grabs but only one texture more: the second call returned the first one's texture before
    // taking its own.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore + 1) << "the first went back to the pool";
    EXPECT_EQ(published("_GrabTexture"), latest->GetTextureID());
    EXPECT_EQ(shown(latest), 0x00FF00FFu) << "the second grab";

    fill(1, 0, 0);
    ApplyGrabPass(named);
    const TextureID first = published("_Named");
    fill(0, 0, 1);
    ApplyGrabPass(named);
    EXPECT_EQ(published("_Named"), first);
    // One for the unnamed grab and one for the name. The second named call added nothing.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore + 2) << "one texture for the name";
    RenderTexture* namedTexture = GetNamedGrabTexture(FastPropertyName("_Named"));
    ASSERT_NE(namedTexture, nullptr);
    // The screen was blue at the second call, so red proves that the copy was not repeated.
    EXPECT_EQ(shown(namedTexture), 0xFF0000FFu) << "grabbed once, before the blue";

    m_Camera->SetHDR(true);
    // The grab asks GetUsingHDR and not the plain setting, so the camera is set up for rendering
    // first. Where HDR stays off, the format check is skipped.
    m_Camera->SetupRender(nullptr, 0);
    if (m_Camera->GetUsingHDR())
    {
        ApplyGrabPass(bright);
        RenderTexture* hdr = GetNamedGrabTexture(FastPropertyName("_Bright"));
        ASSERT_NE(hdr, nullptr);
        EXPECT_EQ(hdr->GetColorFormat(), device.GetDefaultHDRRTFormat());
    }
    m_Camera->SetHDR(false);
    ReleaseGrabPassTextures();
    // The count returns to its start only if the unnamed texture and every named one were
    // released.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore);
    GetCameraRegistry().SetCurrentCamera(nullptr);
}
