/*
 * Checks the registry that turns keyword names into indexes, and the bit sets built from those
 * indexes. The fixture rebuilds the registry before each test, so the first new name a test
 * registers gets index 31 and the expected numbers do not depend on test order. The tests follow
 * the indexes through the word count, the limit of 128, text parsing and the scoped union with the
 * global keywords.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

// Every test starts from the 31 built-ins.
class ShaderKeywordsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CleanupShaderKeywords();
        // Zeroed before the built-ins are registered, because registering raises it: 31 keywords
        // fit in one 64-bit word, so a test starts with a count of 1.
        GetGlobalShaderState().keywordWordCount = 0;
        InitBuiltinShaderKeywords();
    }
};

TEST_F(ShaderKeywordsTest, BuiltinsHaveFixedIndexes)
{
    EXPECT_EQ(GetShaderKeywordCount(), 31);
    EXPECT_EQ(ShaderKeyword::Create("SPOT"), 0);
    EXPECT_EQ(ShaderKeyword::Create("SOFTPARTICLES_ON"), 25);
    EXPECT_EQ(ShaderKeyword::Create("LOD_FADE_CROSSFADE"), 30);
    EXPECT_EQ(GetGlobalShaderState().keywordWordCount, 1);
    EXPECT_EQ(ShaderKeyword::Create("MY_FIRST"), 31);
    EXPECT_EQ(ShaderKeyword::Create("MY_FIRST"), 31);
    EXPECT_EQ(ShaderKeyword::Create("fog_exp"), 32); // case-sensitive
}

TEST_F(ShaderKeywordsTest, WordCountGrowsAtIndex64)
{
    // These 33 names take indexes 31..63. Index 63 is the last bit of word 0, so the second word
    // is counted from index 64 on.
    for (int i = 31; i < 64; ++i)
        EXPECT_EQ(ShaderKeyword::Create(("K" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(GetGlobalShaderState().keywordWordCount, 1);
    EXPECT_EQ(ShaderKeyword::Create("K64"), 64);
    EXPECT_EQ(GetGlobalShaderState().keywordWordCount, 2);
}

TEST_F(ShaderKeywordsTest, KeywordPastTheLimitIsNotRegisteredLogsOnceAndAnswersTheLastIndex)
{
    for (int i = 31; i < 128; ++i)
        ShaderKeyword::Create(("K" + std::to_string(i)).c_str());
    ASSERT_EQ(GetShaderKeywordCount(), 128);
    // Forgets messages logged earlier in the process, so the count of 1 below does not depend on
    // what ran before.
    ClearLogMessageOnceSet();
    TestConsoleCapture console;
    EXPECT_EQ(ShaderKeyword::Create("ONE_TOO_MANY"), 127);
    EXPECT_EQ(ShaderKeyword::Create("ONE_TOO_MANY"), 127);
    EXPECT_EQ(console.CountContaining("Maximum number (128) of shader keywords exceeded, keyword ONE_TOO_MANY"), 1);
    EXPECT_TRUE(console.Contains("Keywords used in project now: DIRECTIONAL"));
    EXPECT_EQ(GetShaderKeywordCount(), 128);

    ShaderKeywordSet set;
    // Parsing registers names too, so a name over the limit sets bit 127, the bit that K127
    // already owns.
    ShaderKeywordSet::FromString("ONE_TOO_MANY", set);
    ShaderKeywordSet last;
    last.Enable(127);
    EXPECT_EQ(set, last);
}

TEST_F(ShaderKeywordsTest, FromStringSplitsAtSingleSpaces)
{
    ShaderKeywordSet set;
    ShaderKeywordSet::FromString("  SPOT  FOG_EXP2 ", set);
    ShaderKeywordSet expected;
    expected.Enable(kKeywordSpot);
    expected.Enable(kKeywordFogExp2);
    EXPECT_EQ(set, expected);
    // The output set is replaced, not added to: the two bits from the call above are gone.
    ShaderKeywordSet::FromString("", set);
    EXPECT_EQ(set, ShaderKeywordSet());
    ShaderKeywordSet::FromString("A\tB", set);
    EXPECT_TRUE(set.IsEnabled(ShaderKeyword::Create("A\tB")));
    // A piece of 3000 characters is registered whole and does not hide the keyword after it.
    std::string longText(3000, 'X');
    ShaderKeywordSet::FromString((longText + " SPOT").c_str(), set);
    EXPECT_TRUE(set.IsEnabled(kKeywordSpot));
    EXPECT_TRUE(set.IsEnabled(ShaderKeyword::Create(longText.c_str())));
}

TEST_F(ShaderKeywordsTest, SetBitsAndScopedUnion)
{
    ShaderKeywordSet set;
    set.Enable(63);
    set.Enable(64);
    EXPECT_EQ(set.words[0], uint64_t(1) << 63);
    EXPECT_EQ(set.words[1], 1u);
    GlobalShaderState& state = GetGlobalShaderState();
    state.globalKeywords.Reset();
    state.globalKeywords.Enable(kKeywordPoint);
    {
        ScopedGlobalKeywordUnion scope(set); // one word in use: bit 64 stays out
        EXPECT_TRUE(state.globalKeywords.IsEnabled(63));
        EXPECT_FALSE(state.globalKeywords.IsEnabled(64));
        EXPECT_TRUE(state.globalKeywords.IsEnabled(kKeywordPoint));
    }
    EXPECT_FALSE(state.globalKeywords.IsEnabled(63));
    EXPECT_TRUE(state.globalKeywords.IsEnabled(kKeywordPoint));
    // The global set outlives the test, so it is left empty.
    state.globalKeywords.Reset();
}
