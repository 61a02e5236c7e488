// Tests of the GUI's UTF-16 texts: what they make of UTF-8, and copies that own their units.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/IMGUI/Utf16Text.h"

namespace
{
std::u16string Units(const Utf16Text& text) { return std::u16string(text.text, text.text + text.length); }

TEST(Utf16Text, ConvertsUtf8AndRefusesIllFormedTextAsAWhole)
{
    const struct
    {
        std::string utf8;
        std::u16string units;
    } cases[] = {
        {"abc", u"abc"},
        {"\xE2\x82\xAC\xF0\x9F\x8F\x8C", u"\u20AC\U0001F3CC"},
        {"ab\xE2\x82", u"ab"},           // ends inside a sequence: the characters before it stay
        {"ok \xED\xA0\x80", u""},        // an encoded surrogate refuses the whole text
        {"ok \xF4\x90\x80\x80", u""},    // so does a value past U+10FFFF
        {"ok \xC3(", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        Utf16Text text(c.utf8);
        EXPECT_EQ(Units(text), c.units);
        Utf16Text copy(text);
        EXPECT_TRUE(copy == text);
        EXPECT_EQ(copy.owns, c.units.size() > 0);
    }
}
} // namespace
