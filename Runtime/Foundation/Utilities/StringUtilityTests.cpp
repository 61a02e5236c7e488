// Tests of conversions, comparisons, splitting, version numbers and the name hash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/StringUtility.h"

// Checks the string helpers against fixed expected values, with attention to where parsing stops
// and to bytes at the edge of a range. Tests with many inputs loop over a local table of cases and
// print the input on failure, so a new case is one more row. No state is shared, so the tests can
// run in any order. The packed versions and name hashes are written out as literals, so a change
// to either format shows up here.
TEST(StringUtility, ConvertsIntegers)
{
    EXPECT_EQ(-123, StringToInt("  -123xyz"));
    EXPECT_EQ(0, StringToInt("abc"));
    EXPECT_EQ(5000000000ll, StringToInt("+5000000000"));
    EXPECT_EQ("-2147483648", IntToString(INT32_MIN));
    EXPECT_EQ("0", IntToString(0));
}

TEST(StringUtility, StringToFloatReadsSignDigitsAndFractionOnly)
{
    struct Case { const char* text; float value; int count; };
    const Case cases[] = {
        { "-12.5abc", -12.5f, 5 },
        { "7.", 7.0f, 2 },
        { "", 0.0f, 0 },
        { "+0.25", 0.25f, 5 },
        { "1e5", 1.0f, 1 }, // no exponent
        { ".5", 0.5f, 2 },
    };
    for (const Case& c : cases)
    {
        // Starting at -1 shows that count is written even when nothing is consumed, as for the
        // empty text.
        int count = -1;
        EXPECT_FLOAT_EQ(c.value, StringToFloat(c.text, &count)) << c.text;
        EXPECT_EQ(c.count, count) << c.text;
    }
}

TEST(StringUtility, HexStringsRoundTripInEitherLetterCase)
{
    const uint8_t bytes[] = { 0x00, 0xAB, 0x7f };
    EXPECT_EQ("00ab7f", HexStringFromBytes(bytes, 3));

    // The '#' filler reveals any write beyond the two digits of the one byte converted.
    char out[4] = { '#', '#', '#', '#' };
    BytesToHexString(bytes + 1, 1, out);
    EXPECT_EQ(0, std::memcmp(out, "ab##", 4)); // no terminator written

    for (const char* text : { "00AB", "00ab" })
    {
        // Starts as ones so that a 0x00 result must have been written.
        uint8_t read[2] = { 1, 1 };
        HexStringToBytes(text, 2, read);
        EXPECT_EQ(0x00, read[0]);
        EXPECT_EQ(0xAB, read[1]);
    }

    // A short text is not read past its end.
    uint8_t read[3] = { 9, 9, 9 };
    // Three pairs are asked for but only three digits exist: the lone 2 becomes the high half of
    // 0x20 and the last byte is 0.
    HexStringToBytes("1f2", 3, read);
    EXPECT_EQ(0x1f, read[0]);
    EXPECT_EQ(0x20, read[1]);
    EXPECT_EQ(0x00, read[2]);
}

TEST(StringUtility, ConcatenatesAndTrims)
{
    EXPECT_EQ("ab", ConcatCStrings("a", "b"));
    EXPECT_EQ("path/file", ConcatStringAndCString(std::string("path/"), "file"));
    EXPECT_EQ("prefix-rest", StringConcat("prefix-", "rest"));
    // '[' comes right after 'Z' in ASCII and 0xC9 lies above ASCII, so both must pass through
    // unchanged.
    EXPECT_EQ("abc_z\xC9[", ToLower("ABc_Z\xC9["));
    EXPECT_EQ("x y", TrimCharacters("  x y  ", " "));
    EXPECT_EQ("", TrimCharacters("    ", " "));
    EXPECT_EQ("a-b", TrimCharacters("\t-a-b\n", "\t\n-"));
    EXPECT_EQ("abc", TrimCharacters("abc", ""));
}

TEST(StringUtility, SplitStringKeepsTheRestAfterTheLimit)
{
    struct Case { const char* text; int atMost; std::vector<std::string> parts; };
    // In the first case the limit of 2 is reached after "a", so the rest starts at the second
    // comma and keeps it. Without a limit the same empty run vanishes. A text of separators alone
    // gives no parts at all.
    const Case cases[] = {
        { "a,,b,c", 2, { "a", ",b,c" } },
        { "a,,b,c", 0, { "a", "b", "c" } },
        { "a,,b,c", -1, { "a", "b", "c" } },
        { "a,,b,c", 1, { "a,,b,c" } },
        { ",,a,b,", 0, { "a", "b" } },
        { ",,,", 0, {} },
        { "", 3, {} },
        { "a,b", 5, { "a", "b" } },
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> parts;
        SplitString(c.text, ',', parts, c.atMost);
        EXPECT_EQ(c.parts, parts) << c.text << " at most " << c.atMost;
    }

    // Parts are added behind what the vector already holds; it is not cleared.
    std::vector<std::string> appended { "kept" };
    SplitString("x y", ' ', appended);
    EXPECT_EQ((std::vector<std::string> { "kept", "x", "y" }), appended);
}

TEST(StringUtility, JoinWithSeparatorOnlyBetweenNonEmptyTexts)
{
    EXPECT_EQ("a, b", JoinWithSeparator("a", ", ", "b"));
    EXPECT_EQ("b", JoinWithSeparator("", ", ", "b"));
    EXPECT_EQ("a", JoinWithSeparator("a", ", ", ""));
}

TEST(StringUtility, ComparesBytesUnsignedAndFoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(StartsWith("abcdef", "abc"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWith("ab", "abc"));

    EXPECT_EQ(0, StrCmp("abc", "abc"));
    EXPECT_LT(StrCmp("abc", "abd"), 0);
    EXPECT_GT(StrCmp("abc", "ab"), 0);
    // As a signed char 0xE9 would be -23 and sort before 'a'.
    EXPECT_GT(StrCmp("\xE9", "a"), 0); // unsigned: 0xE9 sorts after letters

    EXPECT_LT(StrICmp("ABC", "abd"), 0);
    EXPECT_EQ(0, StrICmp("ABC", "abc"));
    // These two bytes differ by 0x20, just like a letter's two cases, and so do '[' and '{' below.
    // Folding by that bit without a range check would make both pairs equal.
    EXPECT_NE(0, StrICmp("\xC9", "\xE9")); // no folding outside A-Z
    EXPECT_NE(0, StrICmp("[", "{"));
    EXPECT_GT(StrICmp("abc", "AB"), 0);
}

TEST(StringUtility, VersionNumbersPackDecimalFields)
{
    struct Case { const char* text; uint32_t number; };
    // The rows cover a missing stage (8 is assumed), trailing dots, a two-digit major, a build cut
    // to three digits, a stage with no build, and an unknown letter, which gives stage 0. In
    // "4.6.9b12" the b becomes 6 and the build fills three digits as 012.
    const Case cases[] = {
        { "5.1.1p4", 0x0511A004u },
        { "2.6.1f3", 0x02618003u },
        { "5", 0x05008000u },
        { "19.1.0f1", 0x19108001u },
        { "", 0u },
        { "5.", 0x05008000u },
        { "5.1.", 0x05108000u },
        { "4.6.9b12", 0x04696012u },
        { "5.0.0a123456", 0x05004123u },
        { "5.3.2d", 0x05322000u },
        { "5.3.2R1", 0x05328001u },
        { "5.3.2x1", 0x05320001u },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.number, VersionStringToNumber(c.text)) << c.text;

    // Compared as signed numbers: the order holds while the major version is below 80, since 80
    // would set the top bit.
    int32_t older = (int32_t)VersionStringToNumber("5.1.0f1");
    int32_t current = (int32_t)VersionStringToNumber("5.1.1p4");
    int32_t newer = (int32_t)VersionStringToNumber("5.2.0f1");
    EXPECT_LT(older, current);
    EXPECT_LT(current, newer);
}

TEST(StringUtility, HashStringTakesCharactersAsSignedBytes)
{
    // These characters are below 0x80, so this value does not depend on how signs are treated; the
    // 0xE9 case does.
    EXPECT_EQ(0x02062503u, HashString("abc"));
    EXPECT_EQ(0x5902879Eu, HashString(""));
    EXPECT_EQ(0xF0A9D8ECu, HashString("\xE9"));

    // The same byte taken as 233 unsigned.
    uint32_t h = (0x811C9DC5u ^ 233u) * 16777619u;
    // Repeats HashString's closing steps by hand, so the two results differ through the sign of
    // the one character and nothing else.
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    EXPECT_NE(h, HashString("\xE9"));
}
