// Draw-and-read-back of a playing particle system on the headless OpenGL ES device (Mesa): the
// renderer's camera-space quads reach the screen where the particles are, in their colour.
// Set VELTO_PARTICLE_PNG to a path to keep the frame as a picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Particles/ParticleRenderPass.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleTestSupport.h"

namespace
{
// Camera space to clip space with a 90-degree field of view.
const char* kParticleProgram = "#ifdef VERTEX\n"
                               "attribute vec4 _glesVertex;\n"
                               "attribute vec4 _glesColor;\n"
                               "varying lowp vec4 tint;\n"
                               "void main() { gl_Position = vec4(_glesVertex.xy, 0.0, -_glesVertex.z); tint = _glesColor; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "varying lowp vec4 tint;\n"
                               "void main() { gl_FragColor = tint; }\n"
                               "#endif\n";

class ParticleRendererGLES : public ParticleTest
{
};
} // namespace

TEST_F(ParticleRendererGLES, PlayingSystemDrawsWhereItsParticlesAre)
{
    GLESTestDevice gles(64, 64);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    GpuProgramCreationOutput output;
    std::unique_ptr<GlslGpuProgramGLES> program(
        static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kParticleProgram, output)));
    ASSERT_NE(program, nullptr);
    std::vector<uint8_t> values((size_t)output.parameters->GetValuesSize() + 16, 0);
    GpuProgram* programs[kShaderStageCount] = {program.get()};
    const GpuProgramParameters* params[kShaderStageCount] = {output.parameters};
    const uint8_t* streams[kShaderStageCount] = {values.data()};

    // Orange confetti thrown up and to the right from (-4, -4, -10), falling under a force.
    ParticleSystem& system = MakeSystem("confetti");
    GameObject& gameObject = system.GetGameObject();
    gameObject.GetTransform().SetPosition(Vector3f(-4, -4, -10));
    if (gameObject.FindComponentExact(ParticleSystemRenderer::kClassID) == nullptr)
        GameObject::AddComponentByClassID(gameObject, ParticleSystemRenderer::kClassID, nullptr);
    ParticleSystemRenderer& renderer =
        *static_cast<ParticleSystemRenderer*>(gameObject.FindComponentExact(ParticleSystemRenderer::kClassID));
    system.GetSettings().moveWithTransform = false;
    InitialModule& initial = system.GetInitialModule();
    initial.startSpeed.scalar = 6.0f;
    initial.startSize.scalar = 1.2f;
    initial.startLifetime.scalar = 5.0f;
    // The fall comes from the force module: gravity would give the missing-physics warning here.
    ForceModule& force = system.GetForceModule();
    force.enabled = true;
    force.x.scalar = force.z.scalar = 0.0f;
    force.y.scalar = -3.0f;
    initial.startColor.maxColor = Color32(255, 128, 0, 255);
    gameObject.GetTransform().SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), -0.6f) *
                                          AxisAngleToQuaternion(Vector3f(1, 0, 0), -1.5707964f));
    system.GetEmissionModule().rate.scalar = 40.0f;
    system.GetEmissionModule().rate.BuildPolynomials();
    system.Play();
    for (int frame = 0; frame < 30; ++frame)
        Frame(1.0f / 30.0f);
    ASSERT_GT(system.GetParticleCount(), 20u);

    const float black[4] = {0, 0, 0, 1};
    const Matrix4x4f identity;
    gles->BeginFrame();
    gles->SetViewMatrix(identity.GetPtr());
    gles->SetShadersThreadable(programs, params, streams);
    gles->SetRasterState(gles->CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
    gles->Clear(kGfxClearAll, black, 1.0f, 0);
    GetParticleChunkLog().clear();
    renderer.Render(0, *output.channels);
    ASSERT_EQ(GetParticleChunkLog().size(), 1u);

    // Every particle's centre is covered in its colour; far from the stream stays clear.
    ParticleSystemParticles& p = system.GetParticles();
    int covered = 0;
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        const Vector3f& c = p.position[i];
        const float w = -c.z;
        const int x = int((c.x / w * 0.5f + 0.5f) * 64.0f), y = int((c.y / w * 0.5f + 0.5f) * 64.0f);
        if (x < 0 || y < 0 || x >= 64 || y >= 64)
            continue;
        const uint32_t pixel = gles.ReadPixel(x, y);
        covered += (pixel >> 24) > 200 && ((pixel >> 16) & 0xFF) > 60 && ((pixel >> 8) & 0xFF) < 40;
    }
    EXPECT_GT(covered, 10);
    EXPECT_EQ(gles.ReadPixel(60, 4), 0x000000FFu);
    if (const char* path = std::getenv("VELTO_PARTICLE_PNG"))
    {
        std::vector<uint8_t> pixels = gles.ReadPixels(0, 0, 64, 64);
        // Rows come bottom first; the picture wants the top first.
        std::vector<uint8_t> flipped(pixels.size());
        for (int row = 0; row < 64; ++row)
            memcpy(&flipped[size_t(row) * 256], &pixels[size_t(63 - row) * 256], 256);
        ImageReference image(64, 64, 256, kTexFormatRGBA32, flipped.data());
        EXPECT_TRUE(WriteImageToPNGFile(image, path));
    }
    gles->EndFrame();
    system.Stop();
    system.Clear();
    Frame(0.03f);
    InvalidateMeshVertexDeclarations();
}
