// Tests of the UTF-8 and UTF-16 conversions: well-formed text both ways, the sequences the byte
// checks refuse, input that ends inside a sequence, lone surrogates and full targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/UTFConversion.h"

namespace
{
struct Decoded
{
    bool ok;
    std::u16string units;
};

Decoded Decode(const std::string& bytes)
{
    std::vector<uint16_t> out(bytes.size() + 1, 0xEEEE);
    size_t count = 99;
    const bool ok = Utf8ToUtf16(bytes.data(), bytes.size(), out.data(), count);
    return {ok, std::u16string(out.begin(), out.begin() + count)};
}

std::string Encode(const std::u16string& units, bool* ok = nullptr)
{
    std::vector<char> out(units.size() * 4 + 1);
    size_t count = 99;
    const bool result = Utf16ToUtf8(reinterpret_cast<const uint16_t*>(units.data()), units.size(), out.data(), count);
    if (ok)
        *ok = result;
    return std::string(out.data(), count);
}

TEST(UTFConversion, WellFormedTextGoesBothWays)
{
    struct Case
    {
        std::string utf8;
        std::u16string units;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC 5 long enough for the word loop", u"\u20AC 5 long enough for the word loop"},
        {"\xF0\x9F\x8F\x8C golf", u"\U0001F3CC golf"},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        const Decoded decoded = Decode(c.utf8);
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.units, c.units);
        bool ok = false;
        EXPECT_EQ(Encode(c.units, &ok), c.utf8);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(Decode("abc").units, (std::u16string{0x61, 0x62, 0x63}));
}

// ASCII runs convert in blocks: a character the block must hand on may sit anywhere in or after one.
TEST(UTFConversion, AnyCharacterAfterAnAsciiRunIsConvertedOrRefusedInPlace)
{
    for (size_t run = 0; run < 40; ++run)
    {
        SCOPED_TRACE(run);
        const std::string ascii(run, 'a');
        const std::u16string asciiUnits(run, u'a');
        const std::string text = ascii + "\xC3\xA9" + std::string(20, 'b');
        const std::u16string units = asciiUnits + u"\u00E9" + std::u16string(20, u'b');
        const Decoded decoded = Decode(text);
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.units, units);
        EXPECT_EQ(Encode(units), text);
        EXPECT_EQ(Decode(ascii).units, asciiUnits) << "a run ending the text, at or off a block's edge";

        const Decoded refused = Decode(ascii + "\x80" + std::string(20, 'b'));
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.units.empty());
        EXPECT_EQ(Decode(ascii + "\xE2\x82").units, asciiUnits) << "a sequence cut short after the run";
        EXPECT_EQ(Encode(asciiUnits + u"\xD800" u"z"), ascii + "\xED\xA0\x80z");
    }
}

TEST(UTFConversion, IllFormedUtf8RefusesTheWholeText)
{
    const char* cases[] = {
        "\xED\xA0\x80",       // an encoded surrogate
        "ab\xF4\x90\x80\x80", // above U+10FFFF
        "a\x80z",             // a continuation byte as lead
        "a\xC0\xAFz",         // C0 and C1 never lead
        "a\xE0\x80\xAFz",     // overlong three-byte form
        "a\xF0\x80\x80\x80",  // overlong four-byte form
        "a\xC3z",             // missing continuation
        "\xF5\x80\x80\x80",   // lead above F4
        "\xF8\x88\x80\x80\x80z", // five-byte form
        "\xED\x5D\x80",       // an ASCII byte where ED's continuation belongs
        "\xF4\x0F\x80\x80",   // the same after F4
    };
    for (const char* bytes : cases)
    {
        SCOPED_TRACE(bytes);
        const Decoded decoded = Decode(bytes);
        EXPECT_FALSE(decoded.ok);
        EXPECT_TRUE(decoded.units.empty());
    }
}

TEST(UTFConversion, InputEndingInsideASequenceKeepsWhatCameBefore)
{
    const struct
    {
        const char* bytes;
        std::u16string units;
    } cases[] = {
        {"ab\xE2\x82", u"ab"},
        {"ab\xF0\x9F\x8F", u"ab"},
        {"\xC3", u""},
        {"x\xFC", u"x"}, // a six-byte lead with nothing after it runs out before it is judged
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        const Decoded decoded = Decode(c.bytes);
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.units, c.units);
    }
}

TEST(UTFConversion, LoneSurrogatesAreWrittenAsTheyStandAndDoNotComeBack)
{
    const struct
    {
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {std::u16string(1, char16_t(0xD800)), "\xED\xA0\x80"},
        {u"a" + std::u16string(1, char16_t(0xDC00)) + u"b", "a\xED\xB0\x80"
                                                            "b"},
        {u"a" + std::u16string(1, char16_t(0xD83C)), "a\xED\xA0\xBC"}, // high surrogate at the end
        {std::u16string{char16_t(0xD800), u'x'}, "\xED\xA0\x80x"},
    };
    for (const auto& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(Encode(c.units, &ok), c.utf8);
        EXPECT_TRUE(ok);
        // The encoded surrogate is ill-formed UTF-8: the trip back refuses the text.
        EXPECT_FALSE(Decode(c.utf8).ok);
    }
}

TEST(UTFConversion, AFullTargetStopsBeforeTheCharacterThatDoesNotFit)
{
    // A pair needs two units: with one left the decoder stops before the sequence.
    const std::string text = "a\xF0\x9F\x8F\x8C";
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    uint16_t units[2] = {0, 0xEEEE};
    uint16_t* target = units;
    EXPECT_EQ(ConvertUTF8toUTF16(&source, source + text.size(), &target, units + 2), UTFConversionResult::TargetExhausted);
    EXPECT_EQ(target - units, 1);
    EXPECT_EQ(units[1], 0xEEEE);
    EXPECT_EQ(reinterpret_cast<const char*>(source) - text.data(), 1);

    const uint16_t euro[] = {u'a', 0x20AC};
    const uint16_t* from = euro;
    uint8_t bytes[3] = {0, 0xEE, 0xEE};
    uint8_t* to = bytes;
    EXPECT_EQ(ConvertUTF16toUTF8(&from, euro + 2, &to, bytes + 3), UTFConversionResult::TargetExhausted);
    EXPECT_EQ(to - bytes, 1);
    EXPECT_EQ(from - euro, 1);
    EXPECT_EQ(bytes[1], 0xEE);
}
} // namespace
