// A texture uploaded through the OpenGL ES device (Mesa, headless) and drawn reads back its texels.
#include "Runtime/GfxDeviceGLES/GLESTestQuad.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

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

// A new texture nothing has written: the device fills it when it is first drawn, and its CPU copy
// when first read, each with the fill byte; a texel written later lands among the filled ones.
TEST(TextureGLESTest, ANewTextureDrawsAndReadsItsFillBytes)
{
    GLESTestDevice gles(64, 64);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    TexturedQuad quad(gles.Device());
    ASSERT_TRUE(quad.program->IsSupported());
    struct Case
    {
        int format, width, height;
    } cases[] = {{kTexFormatRGB24, 3, 5}, {kTexFormatRGBA32, 2, 2}, {kTexFormatARGB32, 5, 1}};
    const uint32_t kFill = SharedTextureData::kFillByte;
    for (const Case& c : cases)
    {
        Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
        texture->Reset();
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format));
        texture->GetSettings().m_FilterMode = 0;
        texture->GetSettings().m_WrapMode = 1;
        texture->Apply(false, false);
        ASSERT_TRUE(texture->IsUploaded());
        const auto drawn = [&]() {
            gles->BeginFrame();
            gles->SetViewport({0, 0, 64, 64});
            quad.Draw();
            // Colour only: the back buffer may keep no alpha.
            const uint32_t first = gles.ReadPixel(1, 1) | 0xFF, last = gles.ReadPixel(63, 63) | 0xFF;
            gles->EndFrame();
            return std::make_pair(first, last);
        };
        gles.Device().DeleteTexture(quad.texture);
        quad.texture = texture->GetTextureID();
        const uint32_t filled = kFill << 24 | kFill << 16 | kFill << 8 | 0xFF;
        EXPECT_EQ(drawn(), std::make_pair(filled, filled)) << c.format;

        const SharedTextureData* data = texture->GetTextureData();
        ASSERT_NE(data, nullptr);
        const uint64_t bytes = data->GetDataSize();
        EXPECT_EQ(std::count(data->GetData(), data->GetData() + bytes, uint8_t(kFill)), int64_t(bytes)) << c.format;
        const ColorRGBA red(1, 0, 0, 1);
        texture->SetPixel(0, c.width - 1, c.height - 1, red);
        texture->Apply(false, false);
        EXPECT_EQ(drawn(), std::make_pair(filled, 0xFF0000FFu)) << c.format;
        quad.texture = gles.Device().CreateTextureID();
        DeleteObject(texture);
    }
}
} // namespace
