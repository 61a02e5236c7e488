#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/GI/VeltoGeoStream.h"

namespace
{
// Byte i of the test files is i mod 251.
std::string WriteFile(const TemporaryDirectory& dir, const char* name, size_t size)
{
    std::string path = dir / name;
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i % 251);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, size, f);
    fclose(f);
    return path;
}
}  // namespace

TEST(VeltoGeoStreamTest, SmallReadsComeFromTheWindowAndCrossingReadsFromTheFile)
{
    TemporaryDirectory dir;
    const std::string path = WriteFile(dir, "big", 10000);
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), FileOpenMode::Read));
    VeltoGeoStream stream(file);

    uint8_t none = 7;
    EXPECT_EQ(0u, stream.Read(&none, 4, 0));
    EXPECT_EQ(0u, stream.GetWindowLength());
    EXPECT_EQ(7, none);

    uint8_t b[4];
    ASSERT_EQ(1u, stream.Read(b, 4, 1));
    EXPECT_EQ(0u, stream.GetWindowStart());
    EXPECT_EQ(4096u, stream.GetWindowLength());

    // Change the file under the window: the window keeps serving what it read, while a read
    // across its end goes to the file.
    FileAccessor writer;
    ASSERT_TRUE(writer.Open(path.c_str(), FileOpenMode::ReadWrite));
    const uint8_t changed[4] = { 1, 2, 3, 4 };
    uint64_t written = 0;
    ASSERT_TRUE(writer.WriteAt(4094, 4, changed, &written));
    writer.Close();

    EXPECT_TRUE(stream.SetPosition(4092));
    ASSERT_EQ(1u, stream.Read(b, 2, 1));
    EXPECT_EQ(4092 % 251, b[0]);
    EXPECT_EQ(4093 % 251, b[1]);
    ASSERT_EQ(4u, stream.Read(b, 1, 4));  // 4094..4097
    EXPECT_EQ(0, memcmp(b, changed, 4));
    EXPECT_EQ(0u, stream.GetWindowStart());
    EXPECT_EQ(4098u, stream.GetPosition());

    // The next read inside the following block moves the window there.
    ASSERT_EQ(1u, stream.Read(b, 2, 1));
    EXPECT_EQ(4096u, stream.GetWindowStart());
    EXPECT_EQ(4096u, stream.GetWindowLength());
    EXPECT_TRUE(stream.IsOk());
    EXPECT_FALSE(stream.IsAtEnd());
    file.Close();
}

TEST(VeltoGeoStreamTest, ShortReadAtTheEndReturnsWholeElementsAndClearsOk)
{
    TemporaryDirectory dir;
    const std::string path = WriteFile(dir, "small", 100);
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), FileOpenMode::Read));
    VeltoGeoStream stream(file);
    uint8_t b[8];
    ASSERT_EQ(1u, stream.Read(b, 4, 1));
    EXPECT_EQ(100u, stream.GetWindowLength());

    struct Case
    {
        uint64_t position;
        size_t elementSize, elementCount, expected;
    };
    // 4 of 8 bytes left: one whole element of 4, none of 3 (3 of 6 bytes left after 97).
    for (Case c : {Case{96, 4, 2, 1}, Case{97, 3, 2, 1}, Case{98, 3, 2, 0}, Case{200, 1, 1, 0}})
    {
        VeltoGeoStream fresh(file);
        fresh.SetPosition(c.position);
        EXPECT_EQ(c.expected, fresh.Read(b, c.elementSize, c.elementCount)) << c.position;
        EXPECT_FALSE(fresh.IsOk());
        EXPECT_EQ(c.position, fresh.GetPosition());
    }
    // Once cleared, the flag stays cleared even after good reads.
    VeltoGeoStream failed(file);
    failed.SetPosition(99);
    failed.Read(b, 2, 1);
    failed.SetPosition(0);
    EXPECT_EQ(1u, failed.Read(b, 2, 1));
    EXPECT_FALSE(failed.IsOk());
    file.Close();
}

TEST(VeltoGeoStreamTest, WritesGatherInTheWindowUntilItMoves)
{
    TemporaryDirectory dir;
    const std::string path = dir / "out";
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), FileOpenMode::ReadWrite));
    {
        VeltoGeoStream stream(file);
        std::vector<uint8_t> block(5000, 0xAB);
        const uint32_t word = 0x11223344;
        ASSERT_EQ(1u, stream.Write(&word, 4, 1));
        EXPECT_EQ(0u, file.Size());  // pending
        ASSERT_EQ(1u, stream.Write(block.data(), block.size(), 1));  // too big: pending out, then direct
        EXPECT_EQ(5004u, file.Size());
        ASSERT_EQ(2u, stream.Write(&word, 2, 2));
        EXPECT_EQ(5004u, file.Size());
        stream.SetPosition(0);
        ASSERT_EQ(1u, stream.Write(&word, 4, 1));  // before the window: the pending word goes out
        EXPECT_EQ(5008u, file.Size());
        EXPECT_TRUE(stream.IsOk());
    }
    file.Close();
}
