// The glyph texture on the OpenGL ES device (Mesa, headless): a cached glyph's coverage, drawn
// texel for texel, reads back where the packer put it.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDeviceGLES/GLESTestQuad.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/FontTestSupport.h"

using namespace FontTest;
using namespace TextRenderingPrivate;

namespace
{
// The textured quad's program with the texture's coverage (its alpha) in every colour channel.
std::string CoverageProgram()
{
    std::string text = kTexturedProgram;
    const std::string sample = "texture2D(_MainTex, uv)";
    text.replace(text.find(sample), sample.size(), "vec4(texture2D(_MainTex, uv).a)");
    return text;
}

TEST(FontGLESTest, TheGlyphTextureHoldsTheCoverageOfItsGlyphs)
{
    GLESTestDevice gles(256, 256);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    Font* font = MakeDynamicFont(48);
    font->SetCharacterPadding(2);
    font->Awake(kDefaultAwake);
    Texture2D* texture = PPtr<Texture2D>(font->GetTextureReference().GetInstanceID());
    ASSERT_NE(nullptr, texture);
    texture->GetSettings().m_FilterMode = 0;
    texture->GetSettings().m_WrapMode = 1;
    texture->ApplySettings();

    const std::vector<uint16_t> text = Units("@g");
    ASSERT_TRUE(font->CacheFontForText(text.data(), 2, 0, 0));
    ASSERT_EQ(2u, font->GetPlacedRects().size());

    TexturedQuad quad(gles.Device());
    quad.program.reset(static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(CoverageProgram().c_str(), quad.output)));
    ASSERT_TRUE(quad.program->IsSupported());
    gles.Device().DeleteTexture(quad.texture);
    quad.texture = texture->GetTextureID();
    gles->BeginFrame();
    gles->SetViewport({0, 0, 256, 256});
    quad.Draw();
    const std::vector<uint8_t> screen = gles.ReadPixels(0, 0, 256, 256);
    gles->EndFrame();

    for (size_t i = 0; i < 2; ++i)
    {
        RenderedGlyph glyph;
        ASSERT_TRUE(DynamicFontFace::RenderGlyph(*font, text[i], 0, 0, glyph));
        ASSERT_LE(glyph.width, glyph.rows);
        const PackedRect& cell = font->GetPlacedRects()[i];
        int matching = 0, inked = 0;
        for (uint32_t y = 0; y < glyph.rows; ++y)
            for (uint32_t x = 0; x < glyph.width; ++x)
            {
                const uint8_t want = glyph.bitmap[y * glyph.pitch + x];
                const uint8_t got = screen[(size_t(cell.y + 2 + y) * 256 + size_t(cell.x + 2 + x)) * 4];
                matching += std::abs(int(want) - int(got)) <= 1;
                inked += want > 128;
            }
        EXPECT_EQ(int(glyph.width * glyph.rows), matching) << char(text[i]);
        EXPECT_GT(inked, 20);
        // The padding around it stays empty.
        EXPECT_EQ(0, screen[(size_t(cell.y) * 256 + size_t(cell.x)) * 4]);
    }
    // The quad deletes its own texture; the font's texture is deleted with the font.
    quad.texture = gles.Device().CreateTextureID();
    DeleteFont(font);
}

// The font and its texture read from a file the way the player reads the built-in font on first
// use: the read queues the texture for upload, both wake, glyphs go to the device, and the loading
// step of the next frame drains the queue. The glyph cells must still hold glyph shapes, with ink
// and empty texels, and not the texture's CPU copy.
TEST(FontGLESTest, GlyphsSurviveTheUploadQueueOfTheFontReadFromAFile)
{
    GLESTestDevice gles(256, 256);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    Font* font = MakeDynamicFont(16);
    Texture2D* texture = PPtr<Texture2D>(font->GetTextureReference().GetInstanceID());
    ASSERT_NE(nullptr, texture);
    texture->AwakeOnLoadingThread();
    texture->Awake(kDidLoadFromDisk);
    font->Awake(kDidLoadFromDisk);
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();
    const std::vector<uint16_t> text = Units("NSo");
    ASSERT_TRUE(font->CacheFontForText(text.data(), int(text.size()), 0, 0));
    ASSERT_EQ(text.size(), font->GetPlacedRects().size());
    Texture2D::UploadPendingTextures();

    TexturedQuad quad(gles.Device());
    quad.program.reset(static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(CoverageProgram().c_str(), quad.output)));
    ASSERT_TRUE(quad.program->IsSupported());
    gles.Device().DeleteTexture(quad.texture);
    quad.texture = texture->GetTextureID();
    gles->BeginFrame();
    gles->SetViewport({0, 0, 256, 256});
    quad.Draw();
    const std::vector<uint8_t> screen = gles.ReadPixels(0, 0, 256, 256);
    gles->EndFrame();

    for (size_t i = 0; i < text.size(); ++i)
    {
        const PackedRect& cell = font->GetPlacedRects()[i];
        int ink = 0, empty = 0;
        for (int y = cell.y; y < cell.y + cell.height && y < 256; ++y)
            for (int x = cell.x; x < cell.x + cell.width && x < 256; ++x)
            {
                const uint8_t coverage = screen[(size_t(y) * 256 + size_t(x)) * 4];
                ink += coverage > 200;
                empty += coverage == 0;
            }
        EXPECT_GT(ink, 8) << char(text[i]);
        EXPECT_GT(empty, 8) << char(text[i]);
    }
    quad.texture = gles.Device().CreateTextureID();
    DeleteFont(font);
}
} // namespace
