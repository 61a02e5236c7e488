// Tests of the built-in textures: created once, texel rules, and the default-by-dimension table.
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <cmath>

namespace
{
// The scope supplies a fresh recording device, and 3D support is switched off before the textures
// are made, so dimension 3 must give ID 0 and VeltoDefault3D must not be found.
TEST(BuiltinTexturesTests, CreatedOnceWithTheirTexels)
{
    TextureDeviceScope scope;
    GetGfxCaps().texture3DSupported = false;
    ResetBuiltinTexturesForTests();
    InitializeBuiltinTextures();
    // The count is taken between the two initialisations: a second call that rebuilt anything
    // would raise it.
    const size_t uploads = scope.device->uploads.size();
    InitializeBuiltinTextures();
    EXPECT_EQ(scope.device->uploads.size(), uploads);

    ASSERT_NE(GetWhiteTexture(), nullptr);
    EXPECT_EQ(GetWhiteTexture()->GetTextureData()->GetData()[0], 255);
    EXPECT_EQ(GetWhiteTexture()->GetHideFlags(), 61);
    EXPECT_EQ(GetBlackCubeTexture()->GetImageCount(), 6);
    EXPECT_EQ(GetDefaultTextureIDForDimension(3), 0);
    EXPECT_NE(GetDefaultTextureIDForDimension(2), 0);
    // Dimension 5 has no texture of its own and shares the 2D default.
    EXPECT_EQ(GetDefaultTextureIDForDimension(5), GetDefaultTextureIDForDimension(2));

    const uint8_t* halo = GetHaloTexture()->GetTextureData()->GetData();
    // Row 32, column 32 of a 64-wide image is byte 2080, the middle of the halo; byte 0 is its
    // dark corner.
    EXPECT_EQ(halo[32 * 64 + 32], 255);
    EXPECT_EQ(halo[0], 0);
    const uint8_t* attenuation = GetAttenuationTexture()->GetTextureData()->GetData();
    EXPECT_EQ(attenuation[0], 255);
    // Texel i holds the attenuation at i / 1024; adding 0.5 before the cast rounds to the nearest
    // byte.
    EXPECT_EQ(attenuation[1023], int(LightAttenuationNormalized(1023.0f / 1024.0f) * 255.0f + 0.5f));

    Texture2D* dither = static_cast<Texture2D*>(FindBuiltinTexture("VeltoDitherMask2D"));
    ASSERT_NE(dither, nullptr);
    auto layerCount = [&](int layer) {
        int n = 0;
        for (int j = 0; j < 16; ++j)
            n += dither->GetTextureData()->GetData()[layer * 16 + j] == 255;
        return n;
    };
    EXPECT_EQ(layerCount(7), 7);
    // Sixteen texels need seventeen counts but there are sixteen layers, so one count is skipped:
    // layer 7 lights 7 texels, layer 8 lights 9.
    EXPECT_EQ(layerCount(8), 9);
    EXPECT_EQ(layerCount(15), 16);

    // The random rotation's first texel comes from the first draw after the fixed seed.
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    // With x = 0, t is 0 too, so w becomes 0x714ACB3F ^ 0xE29 = 0x714AC516.
    uint32_t t = x ^ (x << 11);
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    (void)y;
    (void)z;
    // The low 23 bits become a fraction of a full turn: 0x4AC516 / 8388608 is about 0.584, or 3.67
    // radians.
    const float a = float(w & 0x7FFFFF) * (1.0f / 8388608.0f) * 2.0f * 3.14159265f;
    Texture2D* rotation = static_cast<Texture2D*>(FindBuiltinTexture("VeltoRandomRotation"));
    // The cosine's range of -1 to 1 maps to 0 to 255; here about -0.863 gives 17.
    EXPECT_EQ(rotation->GetTextureData()->GetData()[0], int(std::cos(a) * 0.5f * 255.0f + 0.5f * 255.0f + 0.5f));
    EXPECT_EQ(FindBuiltinTexture("VeltoDefault3D"), nullptr);

    // The device's built-in slots show the textures, with their texel-size vectors.
    int slot = -1, texelSize = -1;
    ASSERT_TRUE(FindBuiltinTexEnvParam("white", &slot));
    EXPECT_EQ(Prismor::GetBuiltinTexEnv(slot).textureID, GetWhiteTexture()->GetTextureID());
    ASSERT_TRUE(FindBuiltinTexEnvParam("_DitherMaskLOD2D", &slot));
    EXPECT_EQ(Prismor::GetBuiltinTexEnv(slot).textureID, dither->GetTextureID());
    if (FindBuiltinVectorParam("white_TexelSize", &texelSize))
    {
        EXPECT_EQ(Prismor::GetBuiltinValues().GetVectorParam(texelSize).z, 4.0f);
    }
    EXPECT_EQ(GetDefaultTextureID(2), GetDefaultTextureIDForDimension(2));
}
} // namespace
