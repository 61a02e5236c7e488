// Tests of the built-in type strings: stored offsets and lookup by content or by pointer.
#include "Runtime/Serialize/CommonTypeStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Checks that the name table keeps its stored offsets, finds names by content or by pointer, and
// can be walked from start to end as back-to-back zero-terminated strings.
TEST(CommonTypeStrings, OffsetsAreThoseFilesStore)
{
    const struct
    {
        const char* name;
        int32_t offset;
    } cases[] = {{"AABB", 0}, {"Array", 49}, {"Base", 55}, {"int", 222}, {"m_Script", 490},
                 {"string", 840}, {"TypelessData", 894}, {"m_ScriptingClassIdentifier", 1015}, {"", 1042}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.offset, CommonTypeStrings::FindOffset(c.name)) << c.name;
        EXPECT_STREQ(c.name, CommonTypeStrings::GetBuffer() + c.offset);
    }
}

TEST(CommonTypeStrings, FindAnswersTheBufferCopyThePointerItselfOrNull)
{
    std::string copy = "PPtr<GameObject>";
    const char* found = CommonTypeStrings::Find(copy.c_str());
    ASSERT_NE(nullptr, found);
    // A caller's own string gets the table's address back, not its own.
    EXPECT_NE(copy.c_str(), found);
    EXPECT_STREQ("PPtr<GameObject>", found);
    EXPECT_EQ(found, CommonTypeStrings::Find(found));
    EXPECT_EQ(nullptr, CommonTypeStrings::Find("PPtr<Mesh>"));
    // A prefix of "int" is no match: whole names are compared.
    EXPECT_EQ(nullptr, CommonTypeStrings::Find("in"));
    EXPECT_EQ(nullptr, CommonTypeStrings::AtOffset(CommonTypeStrings::kBufferSize));
}

TEST(CommonTypeStrings, EveryEntryIsFoundAtItsOwnOffset)
{
    const char* buffer = CommonTypeStrings::GetBuffer();
    int entries = 0;
    // Each step passes one name and its terminator; the std::string copy keeps FindOffset from
    // being handed a pointer into the buffer.
    for (int32_t at = 0; at < CommonTypeStrings::kBufferSize; at += int32_t(strlen(buffer + at)) + 1, ++entries)
        EXPECT_EQ(at, CommonTypeStrings::FindOffset(std::string(buffer + at).c_str())) << buffer + at;
    EXPECT_EQ(CommonTypeStrings::kEntryCount, entries);
}
