// Tests of formatting into standard and scratch strings.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Utilities/FormatString.h"

// Checks formatting into both string types, the cut at the stack buffer's size, and the uncut
// length that FormatToBuffer answers. The last needs a variadic helper, since FormatToBuffer takes
// a va_list.
TEST(FormatString, FormatsLikePrintf)
{
    EXPECT_EQ("id 42 name 'cube' 0x1f 1.50", FormatString("id %d name '%s' 0x%x %.2f", 42, "cube", 31, 1.5));
    EXPECT_EQ("", FormatString("%s", ""));
    ScratchString scratch = FormatScratchString("%s/%s", "a", "b");
    EXPECT_EQ("a/b", scratch);
}

TEST(FormatString, CutsTextAtTheBufferSize)
{
    std::string big(20000, 'q');
    std::string result = FormatString("%s", big.c_str());
    EXPECT_EQ(kFormatBufferSize - 1, result.size());
    EXPECT_EQ(std::string(10239, 'q'), result);
    // The exclamation mark would be character 20001, far past the cut, so the scratch form shows
    // the same limit as the standard one.
    EXPECT_EQ(10239u, FormatScratchString("%s!", big.c_str()).size());
    EXPECT_EQ(10239u, FormatString("%10239d", 7).size()); // exactly fits
}

static int CallFormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = FormatToBuffer(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

TEST(FormatString, FormatToBufferAnswersTheFullLength)
{
    char buffer[4];
    // Six characters are needed, but four bytes hold three and the terminator.
    EXPECT_EQ(6, CallFormatToBuffer(buffer, sizeof(buffer), "%s", "abcdef"));
    EXPECT_STREQ("abc", buffer);
}
