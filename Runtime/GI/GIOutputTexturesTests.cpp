#include <gtest/gtest.h>

#include "Runtime/GI/GIOutputTextures.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

TEST(GIOutputTexturesTest, SystemTexturesAndCubemapsStartHiddenAndBlack)
{
    Texture2D* texture = CreateGISystemTexture(8, 4, kTexFormatRGBA32, 2, "Velto GI SystemTex RGBM");
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Velto GI SystemTex RGBM", texture->GetName());
    EXPECT_EQ(kGITextureHideFlags, texture->GetHideFlags());
    EXPECT_EQ(2, texture->GetUsageMode());
    EXPECT_EQ(1, texture->CountMipmaps());
    const uint8_t* texels = texture->GetTextureData()->GetImageData(0);
    for (int i = 0; i < 8 * 4 * 4; ++i)
        ASSERT_EQ(0, texels[i]);
    DeleteObject(texture);

    Cubemap* cubemap = CreateGICubemap(16, kTexFormatRGBA32, 2, true);
    ASSERT_NE(nullptr, cubemap);
    EXPECT_STREQ("Velto GI cubemap", cubemap->GetName());
    EXPECT_EQ(6, cubemap->GetImageCount());
    EXPECT_GT(cubemap->CountMipmaps(), 1);
    const SharedTextureData* data = cubemap->GetTextureData();
    const uint8_t* last = data->GetImageData(5);
    for (int i = 0; i < data->GetImageSize(); ++i)
        ASSERT_EQ(0, last[i]);
    DeleteObject(cubemap);
}

TEST(GIOutputTexturesTest, DebugTextureFitsTheScreenShare)
{
    GIDebugTextureRects rects = ComputeGIDebugTextureRects(256, 128, 0.5f, Rectf(0, 0, 1000, 800));
    EXPECT_EQ((RectInt{5, 5, 494, 247}), rects.texture);
    EXPECT_EQ((RectInt{4, 4, 496, 249}), rects.border);
    rects = ComputeGIDebugTextureRects(256, 128, 0, Rectf(20, 0, 1000, 800));
    EXPECT_EQ((RectInt{25, 5, 256, 128}), rects.texture);
    // A tall texture is limited by the screen's height.
    rects = ComputeGIDebugTextureRects(100, 1000, 1, Rectf(0, 0, 1000, 800));
    EXPECT_EQ(790, rects.texture.height);
    EXPECT_EQ(79, rects.texture.width);
}

TEST(GIOutputTexturesTest, DebugTextureDecodeByKind)
{
    struct Case
    {
        int kind;
        bool gamma;
        float x, convert, staticUV1;
    };
    for (Case c : {Case{2, true, 97, 1, 0}, Case{2, false, 97, 0, 0}, Case{3, true, 5, 1, 0}, Case{5, true, 5, 0, 1},
                   Case{6, true, -1, 0, 1}, Case{0, true, -1, 0, 0}})
    {
        const GIDebugTextureDecode d = GetGIDebugTextureDecode(c.kind, c.gamma);
        EXPECT_EQ(Vector4f(c.x, 1, 0, 0), d.decodeHDR) << c.kind;
        EXPECT_EQ(c.convert, d.convertToLinearSpace) << c.kind;
        EXPECT_EQ(c.staticUV1, d.staticUV1) << c.kind;
    }
}
