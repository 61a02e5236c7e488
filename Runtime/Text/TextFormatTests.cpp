// Rich-text markup: records of nested tags, colour values, quad attributes, texts whose markup is
// dropped as a whole, and the format stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Text/TextFormat.h"

namespace
{
// These tests turn plain ASCII literals into UTF-16 units, one unit per character, parse them and
// compare the records or feed them to a format stack. Because of the one-to-one widening, a
// record's start and length can be counted directly in the literal.
std::vector<uint16_t> Units(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

TextFormatTags Parse(const std::string& text)
{
    std::vector<uint16_t> units = Units(text);
    TextFormatTags tags;
    ParseFormatTags(units.data(), int32_t(units.size()), tags);
    return tags;
}

// Red goes into the top byte, so expected values read like the markup: "#ff000080" is 0xff000080.
uint32_t Rgba(ColorRGBA32 c)
{
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

TEST(TextFormatTest, NestedTagsGiveRecordsAtTheirPositions)
{
    // The names mix upper and lower case, so "<i>" has to be closed by "</I>".
    TextFormatTags tags = Parse("a<B>b<i>c</I></b><size=20>d</size><material=3>e</material>");
    ASSERT_EQ(8u, tags.size());
    // Each row holds start, length and kind. "<size=20>" begins at index 17, has 9 characters and
    // kind 8; its closing record at 27 has kind 0x8000 | 8 = 0x8008.
    const int32_t expected[8][3] = {{1, 3, 1},      {5, 3, 2},       {9, 4, 0x8002},  {13, 4, 0x8001},
                                    {17, 9, 8},     {27, 7, 0x8008}, {34, 12, 16},    {47, 11, 0x8010}};
    for (size_t i = 0; i < tags.size(); ++i)
    {
        EXPECT_EQ(expected[i][0], tags[i].start) << i;
        EXPECT_EQ(expected[i][1], tags[i].length) << i;
        EXPECT_EQ(expected[i][2], tags[i].kind) << i;
    }
    EXPECT_EQ(20, tags[4].format.size);
    EXPECT_EQ(3, tags[6].format.material);
    // A tag that sets no colour still carries the default, white.
    EXPECT_EQ(0xFFFFFFFFu, Rgba(tags[0].format.color));
}

TEST(TextFormatTest, ColourValues)
{
    const struct
    {
        const char* value;
        uint32_t rgba;
    } cases[] = {
        {"#f00", 0xff0000ff},  {"#ff000080", 0xff000080}, {"#ff00", 0xffff0000}, {"#00ff00", 0x00ff00ff},
        {"#12345", 0xffffffff}, {"RED", 0xff0000ff},      {"lightblue", 0xadd8e6ff}, {"nosuch", 0xffffffff},
        {"", 0xffffffff},      {"magenta", 0xff00ffff},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rgba, Rgba(ParseColorValue(c.value))) << c.value;

    // A colour tag reads up to the '>', spaces and quotes included; a two-character value keeps
    // its quotes.
    EXPECT_EQ(0x00ff00ffu, Rgba(Parse("<color=\"lime\">x</color>")[0].format.color));
    // The whole of "red blue" is looked up, not its first word, so no name matches and the result
    // is white.
    EXPECT_EQ(0xffffffffu, Rgba(Parse("<color=red blue>x</color>")[0].format.color));
    EXPECT_EQ(0xffffffffu, Rgba(Parse("<color=''>x</color>")[0].format.color));
    EXPECT_EQ(0xffffffffu, Rgba(Parse("<color>x</color>")[0].format.color));
}

TEST(TextFormatTest, QuadTagsCarryTheirAttributesAndCloseThemselves)
{
    // The attributes stand in another order than in the parser's table, and the quoted y value
    // loses its quotes before it is read as a number.
    TextFormatTags tags = Parse("ab<quad material=2 size=30 color=red x=0.5 y='0.25' width=0.5 height=x>c");
    ASSERT_EQ(2u, tags.size());
    EXPECT_EQ(2, tags[0].start);
    EXPECT_EQ(69, tags[0].length);
    // 32 + 16 + 8 + 4 = 60. The position and size attributes add no bit of their own.
    EXPECT_EQ(kFormatImage | kFormatMaterial | kFormatSize | kFormatColor, tags[0].kind);
    EXPECT_EQ(2, tags[0].format.material);
    EXPECT_EQ(30, tags[0].format.size);
    EXPECT_EQ(0xff0000ffu, Rgba(tags[0].format.color));
    EXPECT_FLOAT_EQ(0.5f, tags[0].format.quadX);
    EXPECT_FLOAT_EQ(0.25f, tags[0].format.quadY);
    EXPECT_FLOAT_EQ(0.5f, tags[0].format.quadWidth);
    EXPECT_FLOAT_EQ(1.0f, tags[0].format.quadHeight); // "x" is no number: the default stays
    EXPECT_EQ(tags[0].kind | kFormatClosing, tags[1].kind);
    EXPECT_EQ(0, tags[1].length);

    // Without attributes: the whole texture.
    tags = Parse("<quad>");
    ASSERT_EQ(2u, tags.size());
    EXPECT_EQ(kFormatImage, tags[0].kind);
    EXPECT_EQ(0.0f, tags[0].format.quadX);
    EXPECT_EQ(1.0f, tags[0].format.quadWidth);
}

TEST(TextFormatTest, MarkupThatIsNotNestedIsDroppedAsAWhole)
{
    // These tags are all recognised but do not balance. A quad has already closed itself, so
    // "</quad>" finds nothing open, and the attribute name "x" used as a tag takes the valid "<b>"
    // pair down with it.
    for (const char* text : {"<b>open", "</b>", "<b><i>x</b></i>", "<quad></quad>", "<b>a</b><x>y</x>",
                             "<width=2>", "<i>a</I></i>"})
        EXPECT_EQ(0u, Parse(text).size()) << text;
    // Stray brackets and unknown names are text.
    for (const char* text : {"a < b > c", "<bold>", "<image=1>", "<", "<b", "<quad"})
        EXPECT_EQ(0u, Parse(text).size()) << text;
}

TEST(TextFormatTest, TheStackPushesTagValuesAndPopsOnClosing)
{
    // The base format is italic with size 12, so the checks can tell values inherited from below
    // from those a tag has set: bold on top gives style 3, and size 12 must return after the size
    // tag closes.
    TextFormat base;
    base.style = 2;
    base.size = 12;
    TextFormatStack stack(base);
    TextFormatTags tags = Parse("<b><color=#00f><size=40><material=5>x</material></size></color></b>");
    ASSERT_EQ(8u, tags.size());
    for (int i = 0; i < 4; ++i)
        stack.Apply(tags[i]);
    EXPECT_EQ(3, stack.Top().style);
    EXPECT_EQ(0x0000ffffu, Rgba(stack.Top().color));
    EXPECT_EQ(40, stack.Top().size);
    EXPECT_EQ(5, stack.Top().material);
    // Records 4 and 5 close material and size, in that order, the reverse of their opening; colour
    // and bold are still in effect.
    stack.Apply(tags[4]);
    stack.Apply(tags[5]);
    EXPECT_EQ(12, stack.Top().size);
    stack.Apply(tags[6]);
    stack.Apply(tags[7]);
    EXPECT_EQ(2, stack.Top().style);
    // A closing record beyond the run's own format leaves it in place.
    stack.Apply(tags[7]);
    // Depth 1 means that only the base entry is left, so Top still has a format to return.
    EXPECT_EQ(1u, stack.Depth());
    EXPECT_EQ(12, stack.Top().size);
}
} // namespace
