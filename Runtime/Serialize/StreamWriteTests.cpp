// Tests of the stream kinds: the byte layout StreamWrite produces and what StreamRead and StreamReadSwapped make of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Checks the exact bytes StreamWrite produces, then reads them back through StreamRead and
// StreamReadSwapped. Most tests fill a value, write it to a byte array, compare sizes or offsets,
// and read it from a blocked stream whose block size can split a value. The swapped cases reverse
// the written bytes with the help of a generated type tree. Corrupt input is built by hand and
// judged by the result and the captured log. One test installs a global identity service and must
// remove it again.
struct Mixed
{
    VELTO_DECLARE_SERIALIZE(Mixed)
    uint8_t flag = 0;
    EngineString name;
    int16_t small = 0;
    float value = 0;
    int64_t big = 0;
    dynamic_array<int32_t> numbers;
    std::vector<EngineString> words;
    bool enabled = false;
    double precise = 0;

    bool operator==(const Mixed& o) const
    {
        // The float and double are compared exactly because a round trip must restore the same
        // bits.
        return flag == o.flag && name == o.name && small == o.small && value == o.value && big == o.big &&
               std::vector<int32_t>(numbers.begin(), numbers.end()) == std::vector<int32_t>(o.numbers.begin(), o.numbers.end()) &&
               words == o.words && enabled == o.enabled && precise == o.precise;
    }
};

template<class TransferFunction>
void Mixed::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(flag, "flag");
    // The flag takes one byte, so this puts the count of the name at offset 4.
    transfer.Align();
    transfer.Transfer(name, "name");
    // This field aligns through its meta flag, while the flag and enabled fields call Align, so
    // both routes are covered.
    transfer.Transfer(small, "small", AlignAfter);
    transfer.Transfer(value, "value");
    transfer.Transfer(big, "big");
    transfer.Transfer(numbers, "numbers");
    transfer.Transfer(words, "words");
    transfer.Transfer(enabled, "enabled");
    transfer.Align();
    transfer.Transfer(precise, "precise");
}

Mixed MakeMixed()
{
    Mixed m;
    m.flag = 7;
    m.name = "hello";
    m.small = -300;
    m.value = 2.5f;
    // The value needs more than 32 bits, so losing or misplacing the upper half changes it.
    m.big = -(int64_t(1) << 40);
    m.numbers.push_back(1);
    m.numbers.push_back(-2);
    m.numbers.push_back(0x01020304);
    m.words = {"a", "", "three"};
    m.enabled = true;
    m.precise = 1.0 / 3.0;
    return m;
}

struct Labelled
{
    VELTO_DECLARE_SERIALIZE(Labelled)
    EngineString text;
    int32_t after = 0;
};
template<class TransferFunction>
void Labelled::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(text, "text");
    transfer.Transfer(after, "after");
}

// Copies the bytes instead of casting the pointer, so any offset works; the caller must leave four
// bytes after it.
int32_t ReadInt32(const Bytes& bytes, uint64_t at)
{
    int32_t v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}
} // namespace

TEST(StreamTransfer, StringTakesLengthBytesAndPaddingAndTheReaderLandsOnTheNextField)
{
    Labelled in;
    in.text = "abcde";
    in.after = 0x11223344;
    Bytes bytes = WriteToBytes(in);
    ASSERT_EQ(4u + 5 + 3 + 4, bytes.size());
    EXPECT_EQ(5, ReadInt32(bytes, 0));
    EXPECT_EQ(0, memcmp(bytes.data() + 4, "abcde", 5));
    EXPECT_EQ(0, bytes[9] | bytes[10] | bytes[11]);
    EXPECT_EQ(0x11223344, ReadInt32(bytes, 12));

    Labelled out;
    // The end position equals the size only if the reader also stepped over the three padding
    // bytes; otherwise the next field would start at 9 instead of 12.
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamRead>(bytes, out));
    EXPECT_EQ("abcde", out.text);
    EXPECT_EQ(0x11223344, out.after);
}

TEST(StreamTransfer, MixedFieldsRoundTripInBothByteOrdersAcrossBlockEdges)
{
    Mixed in = MakeMixed();
    Bytes bytes = WriteToBytes(in);
    // Alignment counts from each block's begin, so blocks are multiples of 4 as the providers' are.
    for (uint64_t blockSize : {4, 12, 16, 4096})
    {
        Mixed out;
        // With blocks of 4 bytes, every eight-byte value spans at least two blocks.
        EXPECT_EQ(bytes.size(), ReadFromBytes<StreamRead>(bytes, out, 0, blockSize)) << blockSize;
        EXPECT_TRUE(out == in) << blockSize;
    }

    TypeTree tree;
    GenerateTree(in, tree);
    Bytes swapped = SwappedCopy(tree, bytes);
    // Proves the swap changed something; with identical bytes the swapped read below would be
    // tested against the wrong input.
    ASSERT_NE(0, memcmp(swapped.data(), bytes.data(), bytes.size()));
    Mixed out;
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamReadSwapped>(swapped, out, ByteSwapped));
    EXPECT_TRUE(out == in);
}

TEST(StreamTransfer, TypelessDataCountsThenBytesThenPadsExceptWhenEmpty)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite writer;
    writer.GetCachedWriter().InitWrite(blocks);
    uint32_t empty = 0, three = 3;
    const uint8_t data[3] = {9, 8, 7};
    uint8_t one = 1;
    // One leading byte makes the rest unaligned: the empty count fills offsets 1 to 4, the second
    // count 5 to 8, and the three data bytes 9 to 11.
    writer.Transfer(one, "one");
    writer.TransferTypeless(&empty, "empty");
    writer.TransferTypelessData(0, nullptr);
    const uint64_t afterEmpty = writer.GetCachedWriter().GetPosition();
    writer.TransferTypeless(&three, "three");
    writer.TransferTypelessData(3, data);
    writer.GetCachedWriter().CompleteWriting();
    EXPECT_EQ(5u, afterEmpty); // count only, no padding
    ASSERT_EQ(5u + 4 + 3 + 0, blocks.GetFileLength()); // 12 is already a multiple of 4

    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.assign(blocks.GetCacheBlocks()[0], blocks.GetCacheBlocks()[0] + blocks.GetFileLength());
    // Blocks of 4 bytes split both counts across a block edge.
    BlockedByteStream stream(bytes, 4);
    StreamRead reader;
    reader.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    uint8_t readOne = 0;
    uint32_t count = 99;
    reader.Transfer(readOne, "one");
    reader.TransferTypeless(&count, "empty");
    EXPECT_EQ(0u, count);
    reader.TransferTypelessData(count, nullptr);
    reader.TransferTypeless(&count, "three");
    uint8_t out[3] = {};
    reader.TransferTypelessData(count, out);
    EXPECT_EQ(3u, count);
    EXPECT_EQ(7, out[2]);
    EXPECT_EQ(bytes.size(), reader.GetCachedReader().End());
}

TEST(StreamTransfer, NullDestinationSkipsTypelessBytes)
{
    Bytes bytes(MemoryLabel::TempAlloc);
    // A count of 5, five data bytes, three bytes of padding, then 42 at offset 12.
    const uint8_t raw[] = {5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 42, 0, 0, 0};
    bytes.assign(raw, raw + sizeof(raw));
    BlockedByteStream stream(bytes);
    StreamRead reader;
    reader.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    uint32_t count = 0;
    reader.TransferTypeless(&count, "blob");
    // Skipping must still consume data and padding, 4 + 5 rounded up to 12, or the next read would
    // not find 42.
    reader.TransferTypelessData(count, nullptr);
    int32_t next = 0;
    reader.Transfer(next, "next");
    EXPECT_EQ(42, next);
}

TEST(StreamTransfer, TypelessCountBeyondTheBytesLeftIsReportedAndReadAsZero)
{
    // Counts of 5 and of two billion in a window with 8 bytes behind the count, in both byte orders.
    struct Case
    {
        uint8_t count[4];
        bool swapped;
        uint32_t expected;
    } cases[] = {
        {{5, 0, 0, 0}, false, 5},
        {{0x00, 0x94, 0x35, 0x77}, false, 0},
        {{0x77, 0x35, 0x94, 0x00}, true, 0},
        {{0, 0, 0, 8}, true, 8},
    };
    // The four bytes 00 94 35 77 are 2,000,000,000 in little-endian order, and the third case
    // holds the same number reversed. The last case claims exactly the 8 bytes left, which is
    // still accepted.
    for (const Case& c : cases)
    {
        Bytes bytes(MemoryLabel::TempAlloc);
        bytes.assign(c.count, c.count + 4);
        bytes.resize_initialized(12, 0);
        TestConsoleCapture log;
        BlockedByteStream stream(bytes);
        // Starts at a value no case expects, so a zero must come from the rejected count.
        uint32_t count = 99;
        if (c.swapped)
        {
            StreamReadSwapped reader;
            reader.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
            reader.TransferTypeless(&count, "blob");
        }
        else
        {
            StreamRead reader;
            reader.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
            reader.TransferTypeless(&count, "blob");
        }
        EXPECT_EQ(c.expected, count);
        // An expected zero also marks the corrupt cases, so a valid empty blob cannot be added to
        // this table without another field.
        EXPECT_EQ(c.expected == 0 ? 1 : 0, log.CountContaining("is corrupted")) << c.expected;
    }
}

TEST(StreamTransfer, ReferenceWithoutFileReferencesKeepsTheInstanceID)
{
    PPtr<Object> in(-4242);
    Bytes bytes = WriteToBytes(in);
    ASSERT_EQ(12u, bytes.size());
    EXPECT_EQ(-4242, ReadInt32(bytes, 0));
    // The path identifier fills offsets 4 to 11 and is checked as two halves.
    EXPECT_EQ(0, ReadInt32(bytes, 4) | ReadInt32(bytes, 8));
    PPtr<Object> out;
    ReadFromBytes<StreamRead>(bytes, out);
    EXPECT_EQ(-4242, out.GetInstanceID());
}

namespace
{
// File identity as (instance id / 100, instance id % 100), and back.
struct IdentityByDivision : ObjectPersistenceServices
{
    Object* ReadObject(int32_t) override { return nullptr; }
    bool IsInstanceIDLoadable(int32_t) override { return false; }
    void UnpersistObject(int32_t, int) override {}
    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t localIdentifier) override
    {
        // 1234 splits into file 12 and path 34, and 12 * 100 + 34 restores it. Multiples of 100
        // don't survive a round trip, since their path is 0 and that reads as null.
        return fileID * 100 + int32_t(localIdentifier);
    }
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& localIdentifier) override
    {
        fileID = instanceID / 100;
        localIdentifier = instanceID % 100;
    }
    Object* GetOrProduceObjectForLoading(int32_t) override { return nullptr; }
};
} // namespace

TEST(StreamTransfer, FileReferencesTravelAsFileAndPathIdentifiers)
{
    IdentityByDivision identity;
    SetObjectPersistenceServices(&identity);
    PPtr<Object> in(1234), none;
    Bytes bytes = WriteToBytes(in, FileReferences);
    Bytes nullBytes = WriteToBytes(none, FileReferences);
    EXPECT_EQ(12, ReadInt32(bytes, 0));
    EXPECT_EQ(34, ReadInt32(bytes, 4));
    EXPECT_EQ(0, ReadInt32(nullBytes, 0) | ReadInt32(nullBytes, 4));

    // The second reference starts at 5, so ending at 0 shows that the read overwrote it.
    PPtr<Object> out, outNull(5);
    ReadFromBytes<StreamRead>(bytes, out, FileReferences);
    ReadFromBytes<StreamRead>(nullBytes, outNull, FileReferences);
    // The service is a local object, so it is unregistered after the last read that needs it and
    // before it goes out of scope.
    SetObjectPersistenceServices(nullptr);
    EXPECT_EQ(1234, out.GetInstanceID());
    EXPECT_EQ(0, outNull.GetInstanceID());
}

TEST(StreamTransfer, CorruptArrayCountStopsAtTheWindowWithoutAHugeAllocation)
{
    // A count of two billion followed by 8 bytes.
    const uint8_t raw[] = {0x00, 0x94, 0x35, 0x77, 1, 0, 0, 0, 2, 0, 0, 0};
    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.assign(raw, raw + sizeof(raw));
    TestConsoleCapture log;
    dynamic_array<int32_t> numbers;
    std::vector<EngineString> words;
    ReadFromBytes<StreamRead>(bytes, numbers);
    ReadFromBytes<StreamRead>(bytes, words);
    // The bound follows the reader's chunk size, not the claimed two billion elements, which would
    // need 8 GB.
    EXPECT_LE(numbers.size(), (StreamRead::kArrayChunkBytes / 4) + 1);
    EXPECT_LE(words.size(), StreamRead::kArrayChunkBytes);
    // One message for each of the two reads.
    EXPECT_EQ(2, log.CountContaining("is corrupted"));
}

TEST(StreamTransfer, StreamedResourceRoundTripsAndComparesByContent)
{
    StreamedResource in;
    in.m_Source = "sharedassets0.resource";
    // 2 to the power of 32, the first offset that does not fit in 32 bits.
    in.m_Offset = 0x100000000ull;
    in.m_Size = 77;
    Bytes bytes = WriteToBytes(in);
    // Count 4, path 22, padding 2 to reach 28, then two eight-byte numbers, 44 in all.
    EXPECT_EQ(4u + 22 + 2 + 8 + 8, bytes.size());

    TypeTree tree;
    GenerateTree(in, tree);
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        StreamedResource out;
        if (swapped)
            ReadFromBytes<StreamReadSwapped>(SwappedCopy(tree, bytes), out, ByteSwapped);
        else
            ReadFromBytes<StreamRead>(bytes, out);
        EXPECT_TRUE(out == in);
    }
    StreamedResource other = in;
    other.m_Size = 78;
    EXPECT_FALSE(other == in);
    other = in;
    // Same length with a different last character, so the size comparison passes and only the
    // content can tell them apart.
    other.m_Source = "sharedassets0.resourcf";
    EXPECT_FALSE(other == in);
}
