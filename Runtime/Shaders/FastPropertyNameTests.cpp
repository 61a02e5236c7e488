/*
 * Checks how property names turn into integer indices: equal text shares one index, built-in names
 * get an index whose top two bits give their kind, and values that stand for no name read back as
 * a marker text. The tests share one static registry, so its size is compared with a count taken
 * just before, and a file-level handle covers names made before that registry exists.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

namespace
{
// Queued during static initialisation, before the registry exists.
FastPropertyName s_StaticName("_StaticQueuedName");
} // namespace

TEST(FastPropertyName, SameTextSameIndexAndCaseMatters)
{
    int before = PropertyNameRegistry::GetRegisteredCount();
    FastPropertyName a("_TestColorA"), b("_TestColorA"), c("_testcolora");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Three handles add two names: the second reuses the first one's entry, and the lower-case
    // text gets its own.
    EXPECT_EQ(PropertyNameRegistry::GetRegisteredCount(), before + 2);
    EXPECT_STREQ(a.GetName(), "_TestColorA");
    EXPECT_STREQ(c.GetName(), "_testcolora");
    EXPECT_FALSE(a.IsBuiltin());
    EXPECT_EQ(FastPropertyName::GetOrCreateIndex("_TestColorA"), a.index);
}

TEST(FastPropertyName, BuiltinNamesCarryTheirKindAndDoNotAdvanceTheRegistry)
{
    int vectorIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("velto_LightColor0", &vectorIndex));
    int before = PropertyNameRegistry::GetRegisteredCount();
    FastPropertyName light("velto_LightColor0");
    // Bits 30 and 31 hold the kind: 01 for a vector, 10 for a matrix, 11 for a texture. The rest
    // is the position in that kind's table.
    EXPECT_EQ(uint32_t(light.index), 0x40000000u | uint32_t(vectorIndex));
    EXPECT_TRUE(light.IsBuiltin());
    EXPECT_STREQ(light.GetName(), "velto_LightColor0");
    EXPECT_EQ(PropertyNameRegistry::GetRegisteredCount(), before);

    FastPropertyName matrix;
    matrix.Init(GetBuiltinMatrixParamName(kShaderMatView));
    EXPECT_EQ(uint32_t(matrix.index), 0x80000000u | kShaderMatView);
    FastPropertyName texture;
    texture.Init(GetBuiltinTexEnvParamName(0));
    EXPECT_EQ(uint32_t(texture.index), 0xC0000000u);
    EXPECT_STREQ(texture.GetName(), GetBuiltinTexEnvParamName(0));
}

TEST(FastPropertyName, UnknownValuesReadAsNoninit)
{
    // In order: the unset value, a plain index far past the registry, then a vector and a texture
    // position beyond their tables.
    for (int32_t value : {-1, 0x3FFFFFF0, int32_t(0x40000000u | 0x3FFFFFFFu), int32_t(0xC0000000u | 5000)})
    {
        FastPropertyName name;
        name.index = value;
        EXPECT_STREQ(name.GetName(), "<noninit>") << value;
    }
}

TEST(FastPropertyName, StaticHandleResolvesWhenRegistryIsCreated)
{
    EXPECT_NE(s_StaticName.index, -1);
    EXPECT_STREQ(s_StaticName.GetName(), "_StaticQueuedName");
}

TEST(FastPropertyName, HashIsCrc32LowBitsAndFindsLastInNameOrder)
{
    // The hash keeps the low 28 bits of the checksum, so 0xCBF43926 becomes 0x0BF43926.
    EXPECT_EQ(GetPropertyNameHash(""), 0u);
    // CRC-32 of "123456789" is 0xCBF43926.
    EXPECT_EQ(GetPropertyNameHash("123456789"), 0xCBF43926u & 0x0FFFFFFFu);
    FastPropertyName color("_HashedColor");
    EXPECT_EQ(FastPropertyName::FindByHash(GetPropertyNameHash("_HashedColor")), color.index);
    FastPropertyName light("velto_LightColor0");
    EXPECT_EQ(FastPropertyName::FindByHash(GetPropertyNameHash("velto_LightColor0")), light.index);
    EXPECT_EQ(FastPropertyName::FindByHash(GetPropertyNameHash("_NeverRegisteredName")), -1);
}
