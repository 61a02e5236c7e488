// Tests of the writer's own refusals and of the tree-directed byte swap; its files are read back
// by the reader's tests.
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

TEST(SerializedFileWriter, RefusesWhatTheFormatCannotHold)
{
    RegisterWriterTestClasses();
    struct Case
    {
        uint32_t version;
        int64_t localIdentifier;
        bool written;
    };
    const Case cases[] = {
        {8, 1, false}, {16, 1, false}, {9, 1, true}, {13, 0x100000000ll, false}, {14, 0x100000000ll, true},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriteOptions options;
        options.formatVersion = c.version;
        SerializedFileWriter writer(options);
        WriterTestObject object;
        writer.AddObject(c.localIdentifier, object);
        std::vector<uint8_t> bytes;
        TestConsoleCapture console;
        EXPECT_EQ(c.written, writer.WriteToBytes(bytes)) << c.version;
        EXPECT_EQ(!c.written, !console.Empty()) << c.version;
    }
    // A file with type trees needs one for every type.
    SerializedFileWriter writer;
    writer.AddRawObject(1, 5, 5, std::vector<uint8_t>(4, 0), nullptr);
    std::vector<uint8_t> bytes;
    TestConsoleCapture console;
    EXPECT_FALSE(writer.WriteToBytes(bytes));
}

TEST(SerializedFileWriter, SwapsScalarsAndCountsByTheTree)
{
    RegisterWriterTestClasses();
    WriterTestObject object;
    object.m_Int = 0x01020304;
    object.m_Text = "ab";
    object.m_Values = {0x0A0B0C0D};
    TypeTree tree;
    GenerateTypeTreeOfObject(object, tree, 0);
    // int, float, flag + 3 padding, string count + "ab" + 2 padding, vector count + one int,
    // reference (4 + 8), int64, uint16 + 2 padding.
    std::vector<uint8_t> data(4 + 4 + 4 + 4 + 4 + 4 + 4 + 12 + 8 + 4, 0);
    memcpy(data.data(), &object.m_Int, 4);
    const int32_t two = 2;
    memcpy(data.data() + 12, &two, 4);
    memcpy(data.data() + 16, "ab", 2);
    const int32_t one = 1;
    memcpy(data.data() + 20, &one, 4);
    memcpy(data.data() + 24, &object.m_Values[0], 4);
    ASSERT_TRUE(SwapObjectDataByTypeTree(tree, data));
    const uint8_t expectedInt[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, memcmp(data.data(), expectedInt, 4));
    const uint8_t expectedCount[4] = {0, 0, 0, 2};
    EXPECT_EQ(0, memcmp(data.data() + 12, expectedCount, 4));
    EXPECT_EQ(0, memcmp(data.data() + 16, "ab", 2));
    const uint8_t expectedValue[4] = {0x0A, 0x0B, 0x0C, 0x0D};
    EXPECT_EQ(0, memcmp(data.data() + 24, expectedValue, 4));

    // Data shorter than the tree says is refused.
    std::vector<uint8_t> shortData(data.begin(), data.begin() + 30);
    EXPECT_FALSE(SwapObjectDataByTypeTree(tree, shortData));
}
