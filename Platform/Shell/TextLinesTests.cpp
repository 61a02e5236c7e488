// The shell's line splitter: where lines start and end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Shell/TextLines.h"

TEST(TextLines, LinesEndAtNewlinesAndALastLineNeedsNone)
{
    const struct
    {
        // A std::string, not a char pointer, so that the last case can hold a zero byte: its 5
        // counted bytes split into a 3-byte line and "c".
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"\n\nb", {"", "", "b"}},
        {"a\r\nb\n", {"a\r", "b"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> lines;
        // The line is only a view into c.text; the vector gets its own copy.
        ForEachTextLine(c.text, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.text);
    }
}
