// The UI text generator's mesh on the OpenGL ES device (Mesa, headless): its quads, drawn with
// their glyph-texture coordinates, put glyph coverage inside the laid-out bounds and none outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/GfxDeviceGLES/GLESTestQuad.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Text/FontTestSupport.h"
#include "Runtime/Text/TextGenerator.h"

using namespace FontTest;

namespace
{
constexpr int kSide = 256;

// Generator space (y up, the box's centre at the origin) onto the whole target, one unit a
// pixel; the glyph texture's coverage (its alpha) in every colour channel.
const char* kCoverageProgram =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "varying vec2 uv;\n"
    "void main() { gl_Position = vec4(_glesVertex.xy / 128.0, 0.0, 1.0); uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision mediump float;\n"
    "uniform sampler2D _MainTex;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(texture2D(_MainTex, uv).a); }\n"
    "#endif\n";

TEST(TextGeneratorGLESTest, GlyphCoverageStaysInsideTheLaidOutBounds)
{
    GLESTestDevice gles(kSide, kSide);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    Font* font = MakeDynamicFont(32);
    font->Awake(kDefaultAwake);
    Texture2D* texture = PPtr<Texture2D>(font->GetTextureReference().GetInstanceID());
    ASSERT_NE(nullptr, texture);

    TextGenerator generator;
    TextGenerationParams params;
    params.anchor = 4;
    params.extents = Vector2f(float(kSide), float(kSide));
    TextGeneratorOps::Populate(generator, "Golf\nputt", font, ColorRGBA32(255, 255, 255, 255), params);
    ASSERT_TRUE(generator.hasGenerated);
    ASSERT_EQ(2u, generator.lines.size());
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();

    // The laid-out bounds from the character and line records, in pixels: pens and advances
    // across, line tops and heights down. Glyph bearings may reach past a pen by a pixel or two.
    const float margin = 2.0f;
    float left = 1e9f, right = -1e9f;
    for (const UICharInfo& c : generator.characters)
        if (c.charWidth > 0.0f)
        {
            left = std::min(left, c.cursorPos.x + 128.0f - margin);
            right = std::max(right, c.cursorPos.x + c.charWidth + 128.0f + margin);
        }
    const float top = generator.characters[0].cursorPos.y + 128.0f + margin;
    const float bottom = generator.characters[5].cursorPos.y - float(generator.lines[1].height) + 128.0f - margin;
    std::vector<uint16_t> indices;
    const size_t quads = size_t(generator.vertexCount) / 4;
    for (size_t q = 0; q < quads; ++q)
    {
        const uint16_t at = uint16_t(q * 4);
        indices.insert(indices.end(), {at, uint16_t(at + 1), uint16_t(at + 2), uint16_t(at + 2), uint16_t(at + 3), at});
    }
    ASSERT_GT(left, 0.0f);
    ASSERT_LT(right, float(kSide));
    ASSERT_LT(top - bottom, 100.0f) << "two lines of size 32";

    GfxDeviceGLES& device = gles.Device();
    TexturedQuad quad(device);
    quad.program.reset(static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kCoverageProgram, quad.output)));
    ASSERT_TRUE(quad.program->IsSupported());
    device.DeleteTexture(quad.texture);
    quad.texture = texture->GetTextureID();
    VertexBuffer* vb = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(vb, 0, 0, uint32_t(generator.vertices.size() * sizeof(UIVertex)),
                              generator.vertices.data(), 0);
    IndexBuffer* ib = device.CreateIndexBuffer();
    device.UpdateIndexBuffer(ib, 0, 0, uint32_t(indices.size() * sizeof(uint16_t)), indices.data(), 0);
    VertexChannelLayout layout = {};
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = {0, uint8_t(offsetof(UIVertex, uv0)), kChannelFormatFloat, 2};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);

    const float black[4] = {0, 0, 0, 0};
    gles->BeginFrame();
    gles->SetViewport({0, 0, kSide, kSide});
    gles->Clear(kGfxClearAll, black, 1.0f, 0);
    device.SetRasterState(device.CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
    std::vector<uint8_t> values = quad.Values(black);
    GpuProgram* programs[kShaderStageCount] = {quad.program.get()};
    const GpuProgramParameters* parameters[kShaderStageCount] = {quad.output.parameters};
    const uint8_t* streams[kShaderStageCount] = {values.data()};
    device.SetShadersThreadable(programs, parameters, streams);
    VertexStreamSource stream = {vb, sizeof(UIVertex)};
    DrawBuffersRange range = {kPrimitiveTriangles, 0, uint32_t(indices.size()), 0, 0, uint32_t(quads * 4), 1};
    device.DrawBuffers(ib, &stream, 1, &range, 1, declaration, *quad.output.channels);
    const std::vector<uint8_t> screen = gles.ReadPixels(0, 0, kSide, kSide);
    gles->EndFrame();

    int inside = 0, outside = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            if (screen[(size_t(y) * kSide + size_t(x)) * 4] < 64)
                continue;
            const bool in = x + 1 >= left && x <= right && y + 1 >= bottom && y <= top;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 400) << "the eight glyphs' ink";
    EXPECT_EQ(0, outside);
    // Both lines are inked: the upper one above the box's centre, the lower one below it.
    int upper = 0, lower = 0;
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y)
            if (screen[(size_t(y) * kSide + size_t(x)) * 4] >= 64)
                (y >= kSide / 2 ? upper : lower) += 1;
    EXPECT_GT(upper, 100);
    EXPECT_GT(lower, 100);

    device.DeleteVertexBuffer(vb);
    device.DeleteIndexBuffer(ib);
    // The quad deletes its own texture; the font's texture is deleted with the font.
    quad.texture = device.CreateTextureID();
    DeleteFont(font);
}
} // namespace
