// Tests of the local handler's positioned reads: the stream stands after the bytes read, and
// bytes still buffered for writing are seen.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileTestSupport.h"

namespace
{
TEST(LocalFileSystemPosixTest, PositionedReadsLeaveTheStreamAfterTheBytesRead)
{
    TemporaryDirectory temporary;
    std::string path = temporary / "digits";
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::ReadWrite));
    uint64_t count = 0;
    // Still in the stream's buffer when the positioned read comes.
    ASSERT_TRUE(accessor.Write(10, "0123456789", &count));
    char buffer[16] = {};

    ASSERT_TRUE(accessor.ReadAt(2, 3, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "234");
    EXPECT_EQ(accessor.Position(), 5u);
    ASSERT_TRUE(accessor.Read(2, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "56");

    ASSERT_TRUE(accessor.ReadAt(1, 2, buffer, &count));
    ASSERT_TRUE(accessor.Seek(1, FileOrigin::Current));
    ASSERT_TRUE(accessor.Read(1, buffer, &count));
    EXPECT_EQ(buffer[0], '4');

    ASSERT_TRUE(accessor.ReadAt(6, 1, buffer, &count));
    ASSERT_TRUE(accessor.Write(2, "ab", &count));
    ASSERT_TRUE(accessor.ReadAt(0, 10, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "0123456ab9");

    // Past the end: what was there, and the stream at the end.
    ASSERT_TRUE(accessor.ReadAt(9, 8, buffer, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(accessor.Position(), 10u);
    EXPECT_FALSE(accessor.Read(1, buffer, &count));

    // An absolute seek wins over where the last positioned read left the stream.
    ASSERT_TRUE(accessor.ReadAt(0, 1, buffer, &count));
    ASSERT_TRUE(accessor.Seek(8, FileOrigin::Begin));
    ASSERT_TRUE(accessor.Read(1, buffer, &count));
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_TRUE(accessor.Close());
}

TEST(LocalFileSystemPosixTest, PositionedReadOfAWriteOnlyFileFails)
{
    TemporaryDirectory temporary;
    std::string path = temporary / "out";
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), FileOpenMode::Write));
    uint64_t count = 0;
    ASSERT_TRUE(accessor.Write(4, "data", &count));
    char buffer[4];
    EXPECT_FALSE(accessor.ReadAt(0, 4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(accessor.Close());
}
} // namespace
