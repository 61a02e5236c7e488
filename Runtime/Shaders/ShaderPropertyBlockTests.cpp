/*
 * Checks that a property block keeps the shape of each stored name, that its hash depends on
 * values alone, and how colors are converted in linear space. Each test fills its own blocks, but
 * the color space provider is shared by the process, so the last test installs one and takes it
 * away again.
 */
#include "Runtime/Shaders/ShaderPropertyBlock.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/ColorSpace.h"

namespace
{
int LinearSpace() { return kLinearColorSpace; }
}

TEST(ShaderPropertyBlock, AddAndSetKeepShapes)
{
    FastPropertyName color("_BlockColor"), f("_BlockFloat"), tex("_BlockTex");
    ShaderPropertyBlock block;
    float v[4] = {1, 2, 3, 4};
    block.AddVector(color, v);
    {
        TestConsoleCapture console;
        // One column is asked for but the name holds four, so the error is logged and the first
        // component stays 1.
        block.SetFloat(color, 9);
        EXPECT_EQ(console.CountContaining("The material property is different from already stored property."), 1);
    }
    EXPECT_EQ(block.GetEntries().size(), 1u);
    EXPECT_EQ(block.FindVector(color)[0], 1);
    EXPECT_EQ(block.FindFloat(color), nullptr); // the name is there, with another shape

    block.AddFloat(f, 1);
    // Add does not search, so the name now has two entries. Find and Set both work on the first,
    // which goes from 1 to 5.
    block.AddFloat(f, 2);
    EXPECT_EQ(block.GetEntries().size(), 3u);
    EXPECT_EQ(*block.FindFloat(f), 1);
    block.SetFloat(f, 5);
    EXPECT_EQ(*block.FindFloat(f), 5);

    FastPropertyName part("_BlockPart");
    block.SetVectorComponent(part, 4, 2, 7);
    const float* p = block.FindVector(part);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 7);
    EXPECT_EQ(p[3], 0);

    // This handle needs more than 32 bits, so replacing it with 77 must overwrite both slots.
    block.AddTexture(tex, 2, TextureID(0x123456789));
    block.SetTexture(tex, 4, TextureID(77));
    const ShaderPropertyEntry& e = block.GetEntries()[block.GetEntries().size() - 1];
    EXPECT_EQ(e.textureDimension, 4);
    EXPECT_EQ(e.count, 2);
    TextureID stored;
    memcpy(&stored, block.GetValues().data() + e.offset, sizeof(stored));
    EXPECT_EQ(stored, 77);
}

TEST(ShaderPropertyBlock, HashCoversValuesOnly)
{
    ShaderPropertyBlock a, b;
    EXPECT_EQ(a.GetHash(), a.ComputeHash());
    a.AddFloat(FastPropertyName("_HashA"), 3);
    b.AddFloat(FastPropertyName("_HashB"), 3);
    EXPECT_EQ(a.ComputeHash(), b.ComputeHash());
    EXPECT_NE(a.GetHash(), GetEmptyPropertyBlockHash());
    a.Clear();
    EXPECT_EQ(a.GetHash(), GetEmptyPropertyBlockHash());
    EXPECT_EQ(a.GetHash(), a.ComputeHash());

    // The view takes writable pointers, hence the casts; it is only read here, while b still owns
    // the memory.
    ShaderPropertyBlock view = ShaderPropertyBlock::CreateView(
        const_cast<ShaderPropertyEntry*>(b.GetEntries().data()), b.GetEntries().size(),
        const_cast<float*>(b.GetValues().data()), b.GetValues().size());
    EXPECT_EQ(view.GetHash(), 0u);
    EXPECT_EQ(*view.FindFloat(FastPropertyName("_HashB")), 3);
}

TEST(ShaderPropertyBlock, ColorsInLinearSpace)
{
    SetActiveColorSpaceProvider(&LinearSpace);
    FastPropertyName c("_LinearColor");
    ShaderPropertyBlock block;
    for (int i = 0; i < 4; ++i)
        block.SetColorComponent(c, 4, i, 0.5f);
    // Every component went through the conversion, alpha included: 0.5 is stored as about 0.214.
    EXPECT_NEAR(block.FindVector(c)[3], 0.214f, 0.001f);
    ColorRGBA color;
    ASSERT_TRUE(block.GetColor(c, color));
    EXPECT_NEAR(color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(color.b, 0.5f, 1e-4f);
    EXPECT_NEAR(color.a, 0.214f, 0.001f);
    EXPECT_FALSE(block.GetColor(FastPropertyName("_NoSuchColor"), color));
    // Removes the provider so that later tests do not run in linear space.
    SetActiveColorSpaceProvider(nullptr);
}
