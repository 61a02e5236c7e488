// A texture uploaded through the OpenGL ES device (Mesa, headless) and drawn reads back its texels.
#include "Runtime/GfxDeviceGLES/GLESTestQuad.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

#include <gtest/gtest.h>

namespace
{
TEST(TextureGLESTest, UploadedTextureDrawnReadsBackItsTexels)
{
    GLESTestDevice gles(64, 64);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    TexturedQuad quad(gles.Device());
    ASSERT_TRUE(quad.program->IsSupported());

    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    // Row 0 is the bottom row: (10, 200, 30) and (250, 20, 40), then (0, 60, 220) and (130, 130, 5).
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32));
    const uint8_t texels[16] = {10, 200, 30, 255, 250, 20, 40, 255, 0, 60, 220, 255, 130, 130, 5, 255};
    memcpy(texture->GetTextureData()->GetData(), texels, sizeof(texels));
    texture->GetSettings().m_FilterMode = 0;
    texture->GetSettings().m_WrapMode = 1;
    texture->Apply(false, false);
    ASSERT_TRUE(texture->IsUploaded());

    gles.Device().DeleteTexture(quad.texture);
    quad.texture = texture->GetTextureID();
    gles->BeginFrame();
    gles->SetViewport({0, 0, 64, 64});
    quad.Draw();
    EXPECT_EQ(gles.ReadPixel(8, 8), 0x0AC81EFFu);
    EXPECT_EQ(gles.ReadPixel(56, 8), 0xFA1428FFu);
    EXPECT_EQ(gles.ReadPixel(8, 56), 0x003CDCFFu);
    EXPECT_EQ(gles.ReadPixel(56, 56), 0x828205FFu);
    gles->EndFrame();
    // The quad deletes its own texture; the texture object deletes the one it uploaded.
    quad.texture = gles.Device().CreateTextureID();
    DeleteObject(texture);
}
} // namespace
