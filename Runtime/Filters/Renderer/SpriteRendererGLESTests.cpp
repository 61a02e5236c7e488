// Draw-and-read-back test of the sprite renderer on the headless OpenGL ES device (Mesa): the
// single draw and a dynamic batch of two sprites reach the screen with their tint.
#include <memory>

#include "Runtime/Filters/Renderer/RendererTestSupport.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"

namespace
{
// Draws sprites on a real headless 32 by 32 OpenGL ES device and checks single pixels of the
// result. The shader takes a vertex position's x and y directly as clip coordinates and uses no
// matrix, so a sprite lands where its streamed vertices say. The test draws one sprite through
// Render, clears, then draws two through RenderMultiple. Since the shader ignores matrices, the
// two can only come apart if batching writes each node's world matrix into the vertices.
const char* kTintProgram = "#ifdef VERTEX\n"
                           "attribute vec4 _glesVertex;\n"
                           "attribute vec4 _glesColor;\n"
                           "varying lowp vec4 tint;\n"
                           "void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); tint = _glesColor; }\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "varying lowp vec4 tint;\n"
                           "void main() { gl_FragColor = tint; }\n"
                           "#endif\n";

class SpriteRendererGLES : public RendererFixture
{
};

TEST_F(SpriteRendererGLES, SpritesDrawnThroughTheRendererReadBack)
{
    GLESTestDevice gles(32, 32);
    VELTO_REQUIRE_GL(gles, "no headless EGL context");
    GpuProgramCreationOutput output;
    // Declared after the device, so it is destroyed before it.
    std::unique_ptr<GlslGpuProgramGLES> program(
        static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kTintProgram, output)));
    ASSERT_NE(program, nullptr);
    // The 16 extra bytes keep data() a real pointer even when the program has no parameter values.
    std::vector<uint8_t> values((size_t)output.parameters->GetValuesSize() + 16, 0);
    // One program object holds both the vertex and the fragment section, so the remaining stage
    // slots stay null.
    GpuProgram* programs[kShaderStageCount] = {program.get()};
    const GpuProgramParameters* params[kShaderStageCount] = {output.parameters};
    const uint8_t* streams[kShaderStageCount] = {values.data()};

    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    r.SetSprite(&MakeSprite(100, 100));
    r.SetColor(ColorRGBA(1, 0, 0, 1));

    const float black[4] = {0, 0, 0, 1};
    gles->BeginFrame();
    gles->SetShadersThreadable(programs, params, streams);
    // With culling off, the winding of the sprite's triangles cannot hide it.
    gles->SetRasterState(gles->CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
    gles->Clear(kGfxClearAll, black, 1.0f, 0);
    r.Render(0, *output.channels);
    // 100 pixels make one unit here, so the sprite spans -0.5 to 0.5 in clip space, which is
    // pixels 8 to 24 of 32. Pixels read back with red in the highest byte and alpha in the lowest.
    EXPECT_EQ(gles.ReadPixel(16, 16), 0xFF0000FFu) << "the sprite covers the middle";
    EXPECT_EQ(gles.ReadPixel(2, 2), 0x000000FFu);

    // Two sprites in one dynamic batch, each placed by its node's world matrix.
    SpriteRenderer& green = MakeRenderer<SpriteRenderer>();
    green.SetSprite(&MakeSprite(100, 100));
    green.SetColor(ColorRGBA(0, 1, 0, 1));
    RenderNode nodes[2];
    nodes[0].renderer = &r;
    nodes[0].worldMatrix.SetTranslate(Vector3f(-0.5f, -0.5f, 0));
    nodes[1].renderer = &green;
    nodes[1].worldMatrix.SetTranslate(Vector3f(0.5f, 0.5f, 0));
    gles->Clear(kGfxClearAll, black, 1.0f, 0);
    r.RenderMultiple(nodes, 2, *output.channels);
    // Two quads of six indices each in a single batch; separate draws would give two entries of 6.
    EXPECT_EQ(SpriteRenderer::GetLastBatchIndexTotals(), (std::vector<uint32_t>{12}));
    // Moved by -0.5, the red sprite covers pixels 0 to 16 on both axes and the green one 16 to 32,
    // which leaves the corner at (28, 4) black.
    EXPECT_EQ(gles.ReadPixel(4, 4), 0xFF0000FFu);
    EXPECT_EQ(gles.ReadPixel(28, 28), 0x00FF00FFu);
    EXPECT_EQ(gles.ReadPixel(28, 4), 0x000000FFu);
    gles->EndFrame();
    InvalidateMeshVertexDeclarations();
}
} // namespace
