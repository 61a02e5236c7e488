/*
 * Exercises the cube map storage handed to the GI kit, first through the allocator and updater
 * directly, then through a kit cube map that writes and uploads. Ownership runs in a chain: the
 * kit texture releases its updater, and the updater deletes the engine cube map.
 */
#include <gtest/gtest.h>

#include "Platform/GIKit/GIKitCubeMap.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GI/VeltoGPUTexture.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture/Cubemap.h"

TEST(VeltoGPUTextureTest, AllocatorMakesOnlyCubeMapsOfTheEngineFormat)
{
    VeltoGPUTextureAllocator allocator;
    EXPECT_EQ(nullptr, allocator.CreateTexture2D(4, 4, GIKit::kTextureFormatRGBA8));
    EXPECT_EQ(nullptr, allocator.CreateTexture3D(4, 4, 4, GIKit::kTextureFormatRGBA8));
    EXPECT_EQ(nullptr, allocator.CreateTextureArray(4, 4, 2, GIKit::kTextureFormatRGBA8));

    GIKit::IGpuTexture* texture = allocator.CreateCubeTexture(8, GIKit::kTextureFormatRGBA8);
    ASSERT_NE(nullptr, texture);
    Cubemap* cubemap = GetEngineCubemap(texture);
    ASSERT_NE(nullptr, cubemap);
    EXPECT_EQ(kTexFormatRGBA32, cubemap->GetTextureFormat());
    GIKit::IGpuTextureUpdater* updater = texture->GetUpdater();
    // One row of 8 texels at 4 bytes each.
    EXPECT_EQ(32, updater->GetRowBytes());
    EXPECT_EQ(cubemap->CountMipmaps(), updater->GetMipCount());
    EXPECT_EQ(-1, updater->GetNativeIdentifier());
    EXPECT_EQ(cubemap->GetTextureData()->GetImageData(3), updater->GetFaceData(3));
    // Compatibility means equality with the kit format given at creation.
    EXPECT_TRUE(updater->IsFormatCompatible(GIKit::kTextureFormatRGBA8));
    EXPECT_FALSE(updater->IsFormatCompatible(GIKit::kTextureFormatRGBA16F));
    texture->Release();
}

TEST(VeltoGPUTextureTest, KitCubeMapWritesUploadsAndDeletesTheEngineTexture)
{
    VeltoGPUTextureAllocator allocator;
    GIKit::IGpuTexture* mismatched = allocator.CreateCubeTexture(4, GIKit::kTextureFormatRGBA8);
    int32_t id = 0;
    {
        GIKit::CubeMap cube(Hash128(1, 2), 4, GIKit::kTextureFormatRGBA16F);
        {
            TestConsoleCapture console;
            EXPECT_FALSE(cube.SetGpuTexture(mismatched));
            EXPECT_TRUE(console.Contains("SetGpuTexture: incompatible cube map texture format"));
        }
        EXPECT_EQ(nullptr, cube.GetGpuTexture());
        // The refused texture was not taken over by the kit cube map, so it is released here.
        mismatched->Release();

        GIKit::CubeMap matching(Hash128(3, 4), 4, GIKit::kTextureFormatRGBA8);
        GIKit::IGpuTexture* texture = allocator.CreateCubeTexture(4, GIKit::kTextureFormatRGBA8);
        ASSERT_TRUE(matching.SetGpuTexture(texture));
        Cubemap* cubemap = GetEngineCubemap(texture);
        // Kept as a number because the cube map itself is gone by the time of the last check.
        id = cubemap->GetInstanceID();
        // Nothing has been written yet, so there is nothing to upload.
        EXPECT_FALSE(matching.UploadIfWritten());
        const uint8_t orange[4] = { 255, 128, 0, 255 };
        matching.WriteFaces(orange);
        const uint8_t* face = cubemap->GetTextureData()->GetImageData(5);
        // Texel 15 is the last of the 4 by 4 face, and byte 1 is its second channel, 128 in the
        // colour written.
        EXPECT_EQ(128, face[4 * 15 + 1]);
        EXPECT_TRUE(matching.UploadIfWritten());
        // The upload before this one used up the written state, so a repeat does nothing until the
        // next write.
        EXPECT_FALSE(matching.UploadIfWritten());
    }
    // The kit cube map is gone, and the engine cube map with it.
    EXPECT_EQ(nullptr, PPtr<Cubemap>(id).Get());
}
