// Tests of the scratch string's storage rules and of the scratch buffer.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/ScratchString.h"

namespace
{
int g_LoggedErrors = 0;

void CountErrors(const char*, std::string&, std::string&, int, std::string&, int&, uint32_t mode, int32_t)
{
    if (mode & kLogModeError)
        ++g_LoggedErrors;
}
}

TEST(ScratchString, KeepsUpTo22CharactersInlineAndSizesHeapBlocksInSixteens)
{
    ScratchString inlineText(std::string(22, 'a'));
    EXPECT_TRUE(inlineText.IsInline());
    EXPECT_EQ(22u, inlineText.capacity());

    // (length + 16) rounded down to 16 bytes, one of them the terminator.
    struct Case { size_t length; size_t capacity; };
    for (Case c : { Case { 23, 31 }, Case { 31, 31 }, Case { 32, 47 }, Case { 100, 111 } })
    {
        ScratchString text(std::string(c.length, 'x'));
        EXPECT_FALSE(text.IsInline());
        EXPECT_EQ(c.capacity, text.capacity()) << c.length;
        EXPECT_EQ(std::string(c.length, 'x'), text.c_str());
    }
}

TEST(ScratchString, GrowsToTwiceTheCapacityOrTheNeededLength)
{
    ScratchString text("0123456789");
    text.Append("abcdefghijklm", 13); // 23 needed, 44 from doubling the inline 22
    EXPECT_EQ("0123456789abcdefghijklm", text);
    EXPECT_EQ(47u, text.capacity());

    text.append(std::string(200, 'z'));
    EXPECT_EQ(223u, text.size());
    EXPECT_EQ(223u, text.capacity()); // needed length wins over 2 x 47
    EXPECT_EQ('z', text.back());
    EXPECT_EQ('\0', text.c_str()[223]);
}

TEST(ScratchString, AppendsAndAssignsFromItsOwnText)
{
    ScratchString text("abcdefghijklmnopqrstu"); // 21 characters, inline
    text.append(std::string_view(text)); // forces the move to the heap mid-copy
    EXPECT_EQ("abcdefghijklmnopqrstuabcdefghijklmnopqrstu", text);
    text.append(std::string_view(text));
    EXPECT_EQ(84u, text.size());
    EXPECT_EQ("abcdefghijklmnopqrstuabcdefghijklmnopqrstu", std::string_view(text).substr(42));

    text.assign(text.data() + 80, 4);
    EXPECT_EQ("rstu", text);
}

TEST(ScratchString, CopiesAndMovesKeepTheirOwnStorage)
{
    ScratchString small("short");
    ScratchString longText(std::string(40, 'L'));

    ScratchString smallCopy(small);
    ScratchString movedSmall(std::move(small));
    EXPECT_EQ("short", smallCopy);
    EXPECT_EQ("short", movedSmall);
    EXPECT_TRUE(movedSmall.IsInline());
    EXPECT_TRUE(small.empty());

    const char* heap = longText.c_str();
    ScratchString movedLong(std::move(longText));
    EXPECT_EQ(heap, movedLong.c_str()); // the block changes hands
    EXPECT_TRUE(longText.empty());
    EXPECT_TRUE(longText.IsInline());

    smallCopy = movedLong;
    EXPECT_EQ(std::string(40, 'L'), smallCopy.c_str());
    movedLong = std::move(movedSmall);
    EXPECT_EQ("short", movedLong);
}

TEST(ScratchString, ReserveResizeAndClear)
{
    ScratchString text("abc");
    text.reserve(100);
    EXPECT_EQ(111u, text.capacity());
    EXPECT_EQ("abc", text);
    text.reserve(0); // back inline, text kept
    EXPECT_TRUE(text.IsInline());
    EXPECT_EQ("abc", text);

    text.resize(6, '!');
    EXPECT_EQ("abc!!!", text);
    text.resize(2);
    EXPECT_EQ("ab", text);
    text.clear();
    EXPECT_TRUE(text.empty());
    EXPECT_STREQ("", text.c_str());
}

TEST(ScratchString, RefusesTextOverTheLengthLimit)
{
    g_LoggedErrors = 0;
    SetLogPreprocessHook(CountErrors);
    ScratchString text("kept");
    text.resize(ScratchString::kMaxLength + 1);
    text.reserve(ScratchString::kMaxLength + 1);
    text.Append("x", ScratchString::kMaxLength);
    SetLogPreprocessHook(nullptr);

    EXPECT_EQ(3, g_LoggedErrors);
    EXPECT_EQ("kept", text);
}

TEST(ScratchBuffer, HoldsABlockAndHandsItOver)
{
    ScratchBuffer buffer(64);
    ASSERT_NE(nullptr, buffer.data());
    buffer.As<char>()[63] = 'x';
    ScratchBuffer taken(std::move(buffer));
    EXPECT_EQ(nullptr, buffer.data());
    EXPECT_EQ('x', taken.As<char>()[63]);
    ScratchBuffer empty;
    EXPECT_EQ(nullptr, empty.data());
}
