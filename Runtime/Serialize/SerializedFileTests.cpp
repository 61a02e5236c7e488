// Tests of the serialized-file reader: hand-made byte fixtures for the header, metadata and error
// cases, and files from the Tools writer for every format version, both byte orders, with and
// without type trees.
#include "Runtime/Serialize/SerializedFile.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

namespace
{
typedef std::vector<uint8_t> ByteVector;

// Bytes served in small blocks, so the reader crosses block edges.
struct MemoryFile
{
    // The bytes are copied and the block pointers point into that copy, so a MemoryFile must
    // outlive the cachers made from it and must not be copied itself. With 64-byte blocks, 132
    // bytes give pointers at 0, 64 and 128; the last block is short, and the cacher learns the
    // true length separately.
    explicit MemoryFile(const ByteVector& data, uint64_t blockSize = 64) : bytes(data), blockSize(blockSize)
    {
        // The test for 0 gives an empty stream one block pointer as well: the first round passes
        // although 0 < 0 is false, and the second, at 64, stops.
        for (uint64_t at = 0; at < bytes.size() || at == 0; at += blockSize)
            blocks.push_back(bytes.data() + at);
    }
    // The cacher is made under MemoryLabel::File because InitializeRead takes ownership and
    // destroys it. Each call makes a separate cacher over the same bytes, so one MemoryFile can
    // serve several opens.
    CacheReaderBase* NewCacher()
    {
        return VELTO_NEW(MemoryCacherReadBlocks, MemoryLabel::File)(blocks.data(), bytes.size(), blockSize);
    }
    ByteVector bytes;
    uint64_t blockSize;
    std::vector<uint8_t*> blocks;
};

// The resource images stay null here, so these files have no bulk data to own.
SerializedFile::OpenResult Open(SerializedFile& file, MemoryFile& memory, uint32_t options = 0)
{
    return file.InitializeRead(memory.NewCacher(), ResourceImageGroup(), options);
}

int OpenBytes(const ByteVector& bytes, uint32_t options = 0, std::string* failure = nullptr)
{
    // Declared before the file, so it is destroyed after it: the file's cacher reads through
    // pointers into this object.
    MemoryFile memory(bytes);
    SerializedFile file;
    const int result = Open(file, memory, options);
    // The reason is copied out here because the file that holds it ends with this function. It is
    // copied after successful opens too, where it replaces what the caller's string held.
    if (failure)
        *failure = file.GetOpenFailure();
    return result;
}

// Hand-made files: every field put down explicitly, independent of the Tools writer.
struct Fixture
{
    ByteVector bytes;
    // Affects Put alone. The header words go through BE32 and SetBE32 and are big-endian in either
    // case, as the file format stores them.
    bool bigEndian = false;

    void U8(uint8_t v) { bytes.push_back(v); }
    void BE32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(v >> shift));
    }
    // Takes the value's bytes as they lie in memory, which the tests expect to be little-endian,
    // and reverses them for a big-endian file. Put<int32_t>(9) gives 09 00 00 00, or 00 00 00 09
    // with bigEndian set.
    template<class T>
    void Put(T v)
    {
        uint8_t raw[sizeof(T)];
        memcpy(raw, &v, sizeof(T));
        if (bigEndian)
        {
            for (size_t i = 0; i < sizeof(T); ++i)
                bytes.push_back(raw[sizeof(T) - 1 - i]);
        }
        else
            bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    // The terminating zero is part of the stored string, so "5.1.1p4" takes 8 bytes and "" takes
    // 1.
    void Str(const char* text) { bytes.insert(bytes.end(), text, text + strlen(text) + 1); }
    // A size smaller than what is already there would cut bytes off, so callers choose a file size
    // that covers their header and metadata.
    void PadTo(size_t size) { bytes.resize(size, 0); }
    // Overwrites four bytes that are already there. It sets header fields whose values are known
    // only once the parts behind them have been put down.
    void SetBE32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    }
};

// A header with the given fields; metadata and data are appended by the caller.
Fixture Header(uint32_t metadataSize, uint32_t fileSize, uint32_t version, uint32_t dataOffset, uint8_t endianess)
{
    Fixture f;
    // Four big-endian words, the byte order and three reserved bytes make 20 bytes. The low bytes
    // of the words are therefore at 3 (metadata size), 7 (file size), 11 (version) and 15 (data
    // offset), and the byte order is at 16; tests change single bytes by these positions.
    f.BE32(metadataSize);
    f.BE32(fileSize);
    f.BE32(version);
    f.BE32(dataOffset);
    f.U8(endianess);
    f.U8(0);
    f.U8(0);
    f.U8(0);
    return f;
}

// One row of the object table as stored. byteStart counts from the data offset, not from the start
// of the file.
struct Entry
{
    int64_t localIdentifier;
    uint32_t byteStart;
    uint32_t byteSize;
    int32_t typeID;
    uint16_t classID;
    int16_t scriptTypeIndex;
};

// A version-15 file without type trees: metadata, then the data area at dataOffset, padded up to
// fileSize. Sizes in the header are set from the parts.
ByteVector MakeV15(const char* engineVersion, int32_t buildTarget, const std::vector<Entry>& entries,
                   uint32_t dataOffset, uint32_t fileSize, bool bigEndian = false)
{
    // Both sizes start as 0 and are set at the end, when the length of the metadata is known.
    Fixture f = Header(0, 0, 15, dataOffset, bigEndian ? 1 : 0);
    f.bigEndian = bigEndian;
    const size_t metadataStart = f.bytes.size();
    f.Str(engineVersion);
    f.Put<int32_t>(buildTarget);
    f.U8(0);              // no type trees
    f.Put<int32_t>(0);    // no types
    f.Put<int32_t>(int32_t(entries.size()));
    for (const Entry& e : entries)
    {
        // Rows are aligned to 4 from the start of the metadata, not of the file. With "5.1.1p4"
        // the fields before the table take 8 + 4 + 1 + 4 + 4 = 21 bytes, so three zeros follow and
        // the first row starts at 24. A row is 25 bytes, which would put a second one at 52.
        while ((f.bytes.size() - metadataStart) % 4)
            f.U8(0);
        f.Put<int64_t>(e.localIdentifier);
        f.Put<uint32_t>(e.byteStart);
        f.Put<uint32_t>(e.byteSize);
        f.Put<int32_t>(e.typeID);
        f.Put<uint16_t>(e.classID);
        f.Put<int16_t>(e.scriptTypeIndex);
        // The object flags, a byte that rows have from version 15 on. It makes the row length odd,
        // which is why each following row needs padding again.
        f.U8(0);
    }
    f.Put<int32_t>(0);    // script types
    f.Put<int32_t>(0);    // externals
    f.Str("");
    // The header's metadata size leaves out the header's own 20 bytes. For an empty table and
    // "5.1.1p4" it is 30, so the metadata ends at 50 and fits in the 64-byte files used below.
    const uint32_t metadataSize = uint32_t(f.bytes.size() - metadataStart);
    f.SetBE32(0, metadataSize);
    f.SetBE32(4, fileSize);
    f.PadTo(fileSize);
    return f.bytes;
}

// Instance identifiers from (file, local identifier), so references can be checked.
class FakePersistence : public ObjectPersistenceServices
{
public:
    // The local identifier is cut to its low 32 bits before doubling. (0, 2) gives 4 and (2,
    // 0x7FFFFFFF1) gives 200000 - 30 = 199970, since the low half of that identifier is -15.
    static int32_t IDFor(int32_t fileID, int64_t local) { return fileID * 100000 + int32_t(local) * 2; }
    // No identifier leads to an object here. Reading a reference therefore leaves just the
    // instance identifier from IDFor in it, which is what the tests compare.
    Object* ReadObject(int32_t) override { return nullptr; }
    bool IsInstanceIDLoadable(int32_t) override { return false; }
    void UnpersistObject(int32_t, int) override {}
    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t local) override { return IDFor(fileID, local); }
    void InstanceIDToLocalIdentifier(int32_t, int32_t& fileID, int64_t& local) override
    {
        fileID = 0;
        local = 0;
    }
    Object* GetOrProduceObjectForLoading(int32_t) override { return nullptr; }
};

// Registers the test classes and the conversions the converting read needs, and puts the fake
// persistence in the global slot for the length of one test.
class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWriterTestClasses();
        RegisterBasicConversions();
        // The previous services are kept before the global is replaced, so that TearDown can put
        // them back.
        m_Previous = GetObjectPersistenceServices();
        SetObjectPersistenceServices(&m_Persistence);
    }
    // m_Persistence is a member of this fixture and goes away with it; without the restore the
    // global would point to a destroyed object.
    void TearDown() override { SetObjectPersistenceServices(m_Previous); }

    // count test objects, object i (identifier i) referring to object i + 1.
    static void AddTestObjects(SerializedFileWriter& writer, std::vector<WriterTestObject>& objects)
    {
        // Three passes, in this order: every object needs its instance identifier before the one
        // ahead of it can refer to it, and references are set before the objects are handed to the
        // writer. The identifiers are -1000, -1002, -1004 and so on.
        for (size_t i = 0; i < objects.size(); ++i)
        {
            FillWriterTestObject(objects[i], int32_t(i) + 1);
            objects[i].SetInstanceIDForRegistration(-1000 - 2 * int32_t(i));
        }
        // Stops one short, so the last object keeps the reference that FillWriterTestObject left
        // in it.
        for (size_t i = 0; i + 1 < objects.size(); ++i)
            objects[i].m_Reference = PPtr<Object>(objects[i + 1].GetInstanceID());
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(int64_t(i) + 1, objects[i]);
    }

    FakePersistence m_Persistence;
    ObjectPersistenceServices* m_Previous = nullptr;
};

ByteVector Write(const SerializedFileWriter& writer)
{
    ByteVector bytes;
    // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and cannot stand in
    // a function that returns one. After a failure the caller still gets whatever bytes were
    // written.
    EXPECT_TRUE(writer.WriteToBytes(bytes));
    return bytes;
}
} // namespace

// ---- Header and metadata from hand-made bytes ----

TEST_F(SerializedFileTest, HeaderRulesGiveTheirResults)
{
    const ByteVector good = MakeV15("5.1.1p4", 9, {}, 64, 64);
    // The base file has to open first. Most cases below are copies of it with one field changed,
    // so their failure can then be put down to that change.
    ASSERT_EQ(0, OpenBytes(good));

    struct Case
    {
        const char* what;
        ByteVector bytes;
        int expected;
        // The reason a failed open gives, as the level loading reports it.
        const char* reason;
    };
    std::vector<Case> cases;
    ByteVector v16 = good;
    // The low byte of the big-endian version word. A newer version has its own result, 1, where
    // the damaged headers give -1.
    v16[11] = 16;
    cases.push_back({"version 16 is newer than supported", v16, 1, "its format version 16 is newer than this player reads (15)"});
    ByteVector v1 = good;
    v1[11] = 1;
    cases.push_back({"version 1", v1, -1, "its header is damaged (format version 1)"});
    cases.push_back({"one byte shorter than a header", ByteVector(good.begin(), good.begin() + 19), -1, "it is too short to be a serialized file (19 bytes)"});
    ByteVector endian2 = good;
    endian2[16] = 2;
    cases.push_back({"endianness byte 2", endian2, -1, "its header is damaged"});
    ByteVector metadataAll = good;
    memset(metadataAll.data(), 0xFF, 4);
    cases.push_back({"metadata size 0xFFFFFFFF", metadataAll, -1, "its header is damaged"});
    ByteVector longFile = good;
    // The stream stays at 64 bytes while the header claims 65. This has a reason text of its own,
    // with both numbers, because it is what a truncated file looks like.
    longFile[7] = 65;
    cases.push_back({"file size beyond the stream", longFile, -1, "it is cut short or damaged: its header gives 65 bytes, 64 are there"});
    ByteVector dataPastEnd = good;
    dataPastEnd[15] = 65;
    cases.push_back({"data offset beyond the file size", dataPastEnd, -1, "its header is damaged"});
    ByteVector metadataPastEnd = good;
    metadataPastEnd[3] = 45; // 20 + 45 > 64
    cases.push_back({"metadata beyond the file", metadataPastEnd, -1, "its header is damaged"});
    ByteVector metadataShort = good;
    // The version string takes 8 of the 10 bytes, which leaves two for the four-byte target. The
    // header itself still passes, so the failure is reported for the metadata.
    metadataShort[3] = 10;   // the block ends inside the build target
    cases.push_back({"metadata block too short for its fields", metadataShort, -1, "its metadata (type trees and object table) is damaged"});
    // Before version 9 the metadata lies at the end of the file and begins with the byte order.
    // With a size of 0 there is no byte to take the order from.
    Fixture v8 = Header(0, 64, 8, 0, 0);
    v8.PadTo(64);
    cases.push_back({"version 8 with metadata size 0", v8.bytes, -1, "its header is damaged"});
    ByteVector empty;
    cases.push_back({"empty stream", empty, -1, "it is too short to be a serialized file (0 bytes)"});

    for (const Case& c : cases)
    {
        std::string failure;
        EXPECT_EQ(c.expected, OpenBytes(c.bytes, 0, &failure)) << c.what;
        EXPECT_EQ(c.reason, failure) << c.what;
    }
    // Starts non-empty, so the check below shows that a successful open reports an empty reason
    // and not merely that nothing was written.
    std::string failure = "left over";
    ASSERT_EQ(0, OpenBytes(good, 0, &failure));
    EXPECT_EQ("", failure);
}

TEST_F(SerializedFileTest, BuildTargetOtherThanNineFailsNamingIt)
{
    for (bool big : {false, true})
    {
        TestConsoleCapture console;
        EXPECT_EQ(-1, OpenBytes(MakeV15("5.1.1p4", 8, {}, 64, 64, big)));
        EXPECT_TRUE(console.Contains("created for another build target"));
        // The number in the text shows that the target was swapped before it was compared: 8 read
        // in the wrong byte order would appear as 134217728.
        EXPECT_TRUE(console.Contains("File's Build target is: 8\n")) << console.Text();
    }
}

TEST_F(SerializedFileTest, EngineVersionIsCheckedOnlyForFilesWithObjectsAndWithoutTypeTrees)
{
    // One object of 4 bytes at the start of the data area, which fills the range 128 to 132 of the
    // files below. Its contents are not looked at, since these files are opened and no object is
    // read.
    const std::vector<Entry> one = {{1, 0, 4, WriterTestObject::kClassID, WriterTestObject::kClassID, -1}};
    {
        TestConsoleCapture console;
        EXPECT_EQ(-1, OpenBytes(MakeV15("5.1.0f1", 9, one, 128, 132)));
        // A file opened over memory has no path and is named "none" in the message.
        EXPECT_TRUE(console.Contains("Invalid serialized file version. File: \"none\". Expected version: 5.1.1p4. "
                                     "Actual version: 5.1.0f1."));
    }
    struct Case
    {
        const char* version;
        uint32_t options;
        int expected;
    };
    // Without the built-in option the expected results accept the exact engine version, or a
    // different text that ends in a line break and 2. Anything behind that 2, another number or a
    // trailing space is refused. With BuiltinResourcesOption the text does not matter.
    const Case cases[] = {
        {"5.1.1p4", 0, 0},
        {"anything\n2", 0, 0},
        {"5.1.1p4\n3", 0, -1},
        {"5.1.1p4\n2\n", 0, -1},
        {"5.1.1p4 ", 0, -1},
        {"5.1.0f1", BuiltinResourcesOption, 0},
        {"x\n3", BuiltinResourcesOption, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, OpenBytes(MakeV15(c.version, 9, one, 128, 132), c.options)) << c.version;
    // An empty table skips the check.
    EXPECT_EQ(0, OpenBytes(MakeV15("5.1.0f1", 9, {}, 64, 64)));
}

TEST_F(SerializedFileTest, ObjectEndingAtTheFileEndIsAcceptedAndOneByteMoreIsRefused)
{
    const auto entry = [](uint32_t start, uint32_t size) {
        return std::vector<Entry>{{1, start, size, WriterTestObject::kClassID, WriterTestObject::kClassID, -1}};
    };
    for (bool big : {false, true})
    {
        // The data area runs from 128 to 192, 64 bytes. Start 0 with size 64 ends exactly at its
        // end, while 0 + 65 and 1 + 64 both reach one byte too far. In 32 bits 0xFFFFFFF0 + 0x20
        // would come out as 0x10 and seem to fit, so the bound has to be checked in wider
        // arithmetic or without adding.
        EXPECT_EQ(0, OpenBytes(MakeV15("5.1.1p4", 9, entry(0, 64), 128, 192, big))) << big;
        EXPECT_EQ(-1, OpenBytes(MakeV15("5.1.1p4", 9, entry(0, 65), 128, 192, big))) << big;
        EXPECT_EQ(-1, OpenBytes(MakeV15("5.1.1p4", 9, entry(1, 64), 128, 192, big))) << big;
        // Start plus size wraps 32 bits.
        EXPECT_EQ(-1, OpenBytes(MakeV15("5.1.1p4", 9, entry(0xFFFFFFF0u, 0x20), 128, 192, big))) << big;
        // Added to the absolute start 128 in 32 bits, this size would wrap to 127, which looks
        // like an end inside the file.
        EXPECT_EQ(-1, OpenBytes(MakeV15("5.1.1p4", 9, entry(0, 0xFFFFFFFFu), 128, 192, big))) << big;
    }
    // The big-endian table holds what was put there.
    MemoryFile memory(MakeV15("5.1.1p4", 9, entry(16, 48), 128, 192, true));
    SerializedFile file;
    ASSERT_EQ(0, Open(file, memory));
    EXPECT_TRUE(file.IsBigEndian());
    // The stored start is 16; the table holds it with the data offset already added, so readers
    // must not add it again.
    EXPECT_EQ(128u + 16u, file.GetObjects()[0].second.byteStart);
    EXPECT_EQ(48u, file.GetObjects()[0].second.byteSize);
    EXPECT_EQ(WriterTestObject::kClassID, file.GetClassID(1));
}

TEST_F(SerializedFileTest, Version14IdentifiersAreAlignedFromTheMetadataStartAndKept64Bit)
{
    // Metadata: "" (0), build target (1-4), flag (5), type count (6-9), object count (10-13); the
    // first entry starts at 14 and its identifier is read at 16.
    Fixture f = Header(0, 0, 14, 96, 0);
    f.Str("");
    f.Put<int32_t>(9);
    f.U8(0);
    f.Put<int32_t>(0);
    f.Put<int32_t>(2);
    // 20 header bytes and the 14 metadata bytes counted above. If this fails, the padding below is
    // in the wrong place and the rest of the test means nothing.
    EXPECT_EQ(34u, f.bytes.size());
    f.U8(0xEE);           // padding: never read as part of the identifier
    f.U8(0xEE);
    // The low half is 1, so a reader that kept 32 bits would find identifier 1 instead; the checks
    // below ask for both.
    f.Put<int64_t>(0x100000001ll);
    f.Put<uint32_t>(0);
    f.Put<uint32_t>(8);
    f.Put<int32_t>(WriterTestObject::kClassID);
    f.Put<uint16_t>(WriterTestObject::kClassID);
    f.Put<int16_t>(-1);
    // The second entry starts at 40, already aligned.
    f.Put<int64_t>(0x200000002ll);
    // Starts where the first object's 8 bytes end. Rows of version 14 have no flags byte and take
    // 24 bytes, which is why the second one, at 16 + 24 = 40, needs no padding.
    f.Put<uint32_t>(8);
    f.Put<uint32_t>(8);
    f.Put<int32_t>(241);
    f.Put<uint16_t>(241);
    f.Put<int16_t>(-1);
    f.Put<int32_t>(0);
    f.Put<int32_t>(0);
    f.Str("");
    // The metadata takes 64 + 4 + 4 + 1 = 73 bytes, so with the header it ends at 93, just before
    // the data offset 96. The file size 112 leaves room for the two 8-byte objects.
    f.SetBE32(0, uint32_t(f.bytes.size() - 20));
    f.SetBE32(4, 112);
    f.PadTo(112);

    MemoryFile memory(f.bytes);
    SerializedFile file;
    // The empty engine version passes as built-in resources.
    ASSERT_EQ(0, Open(file, memory, BuiltinResourcesOption));
    EXPECT_TRUE(file.HasObject(0x100000001ll));
    EXPECT_FALSE(file.HasObject(1));
    EXPECT_EQ(0x200000002ll, file.GetHighestLocalIdentifier());
    // Class 241 is patched to 240.
    EXPECT_EQ(240, file.GetClassID(0x200000002ll));
    EXPECT_EQ(96u + 8u, file.GetObjects()[1].second.byteStart);
}

TEST_F(SerializedFileTest, OldLayoutKeepsItsMetadataAtTheEnd)
{
    // Version 8: header of which 16 bytes count, objects from 0, metadata behind them.
    Fixture f = Header(0, 0, 8, 0, 0);
    // Object positions count from the start of the file in this layout, so the 32 bytes include
    // the header's own. The object below takes 20 to 32 and ends exactly where the metadata
    // begins.
    f.PadTo(32); // object data: 32 bytes at 0
    const size_t metadataAt = f.bytes.size();
    // The byte order stands here, as the first byte of the metadata, not in the header as in later
    // versions.
    f.U8(0); // little-endian
    f.Str("5.1.1p4");
    f.Put<int32_t>(9);
    f.Put<int32_t>(0); // no types
    f.Put<int32_t>(0); // skipped
    f.Put<int32_t>(1);
    // Identifiers are 32 bits wide before version 14, and the rows follow each other without
    // alignment.
    f.Put<int32_t>(7);
    f.Put<uint32_t>(20);
    f.Put<uint32_t>(12);
    f.Put<int32_t>(WriterTestObject::kClassID);
    f.Put<uint16_t>(WriterTestObject::kClassID);
    f.Put<int16_t>(0);
    // Follows the object table directly: the table of script types exists from version 11 on.
    f.Put<int32_t>(1); // one external reference
    f.Str("");
    uint32_t guid[4] = {1, 2, 3, 4};
    for (uint32_t word : guid)
        f.Put<uint32_t>(word);
    f.Put<int32_t>(2);
    f.Str("library/other");
    f.Str("");
    // The reader finds this metadata by counting back from the end of the file, so the size must
    // cover everything from the byte order to the last string.
    f.SetBE32(0, uint32_t(f.bytes.size() - metadataAt));
    f.SetBE32(4, uint32_t(f.bytes.size()));

    MemoryFile memory(f.bytes);
    SerializedFile file;
    ASSERT_EQ(0, Open(file, memory));
    EXPECT_EQ(8u, file.GetFormatVersion());
    EXPECT_TRUE(file.HasObject(7));
    EXPECT_EQ(20u, file.GetObjects()[0].second.byteStart);
    ASSERT_EQ(1u, file.GetExternalReferences().size());
    EXPECT_EQ("library/other", file.GetExternalReferences()[0].path);
    EXPECT_EQ(VeltoGUID(1, 2, 3, 4), file.GetExternalReferences()[0].guid);
    EXPECT_EQ(2, file.GetExternalReferences()[0].type);

    // An object reaching into the metadata is refused.
    ByteVector bad = f.bytes;
    // The sum walks from the byte order (1) over the version string (8), target, type count,
    // skipped word, object count, identifier and start (4 each) to the row's size, 33 bytes in.
    // Being little-endian, its low byte comes first, so one assignment turns 12 into 13.
    bad[metadataAt + 1 + 8 + 4 + 4 + 4 + 4 + 4 + 4] = 13; // byte size 13: 20 + 13 > 32
    EXPECT_EQ(-1, OpenBytes(bad));
}

TEST_F(SerializedFileTest, TooDeepRecursiveTypeTreeFailsWithTheHeaderText)
{
    // Version 11 stores recursive trees; 51 nested nodes put one at level 50.
    for (int depth : {50, 51})
    {
        // Unlike the version 14 and 15 fixtures, this one goes from the build target straight to
        // the type count, without a flag for stored trees.
        Fixture f = Header(0, 0, 11, 0, 0);
        const size_t metadataStart = f.bytes.size();
        f.Str("5.1.1p4");
        f.Put<int32_t>(9);
        f.Put<int32_t>(1);
        f.Put<int32_t>(WriterTestObject::kClassID);
        // Builds a single chain: each node announces one child, which follows directly, and the
        // last announces none. Depth 50 uses levels 0 to 49 and opens; depth 51 adds level 50 and
        // fails.
        for (int level = 0; level < depth; ++level)
        {
            f.Str("int");
            f.Str("n");
            f.Put<int32_t>(4);
            f.Put<int32_t>(level);
            f.Put<int32_t>(0);
            f.Put<int32_t>(1);
            f.Put<uint32_t>(0);
            f.Put<int32_t>(level + 1 < depth ? 1 : 0);
        }
        f.Put<int32_t>(0); // skipped
        f.Put<int32_t>(0); // objects
        f.Put<int32_t>(0); // script types
        f.Put<int32_t>(0); // externals
        f.Str("");
        f.SetBE32(0, uint32_t(f.bytes.size() - metadataStart));
        f.SetBE32(4, uint32_t(f.bytes.size()));
        // The data offset is the file size, which gives an empty data area. That is enough, as the
        // table holds no objects.
        f.SetBE32(12, uint32_t(f.bytes.size()));
        TestConsoleCapture console;
        EXPECT_EQ(depth == 50 ? 0 : -1, OpenBytes(f.bytes)) << depth;
        // Checked in both directions: the header text must appear for 51 nodes and must be absent
        // for 50.
        EXPECT_EQ(depth != 50, console.Contains("Fatal error while reading file. Header is invalid!")) << depth;
    }
}

TEST_F(SerializedFileTest, ClassPatchesOfTheTable)
{
    SerializedFileWriteOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    // Placeholder contents; the test opens the file and looks at its table without reading an
    // object.
    const ByteVector four(4, 0);
    writer.AddRawObject(1, 241, 241, four, nullptr);
    writer.AddRawObject(2, 243, 243, four, nullptr);
    writer.AddRawObject(3, 245, 245, four, nullptr);
    writer.AddRawObject(4, 1012, 1012, four, nullptr);
    // Script behaviours: built in by path, built in by GUID, and two that stay scripts.
    writer.AddRawObject(5, -1, 114, four, nullptr, 0);
    // The last argument is an index into the script types added below, so objects 5 to 8 use them
    // in order.
    writer.AddRawObject(6, -1, 114, four, nullptr, 1);
    writer.AddRawObject(7, -1, 114, four, nullptr, 2);
    writer.AddRawObject(8, -1, 114, four, nullptr, 3);
    writer.AddRawObject(9, 17, 17, four, nullptr);
    writer.AddExternalReference({"library/velto default resources", 0, VeltoGUID()});
    // Has no known path, and is recognised by its GUID alone. The third reference has the right
    // words in another letter case and no GUID, which is not enough.
    writer.AddExternalReference({"elsewhere", 0, VeltoGUID(0, 0, 14, 0)});
    writer.AddExternalReference({"Library/Velto Default Resources", 0, VeltoGUID()});
    // File indices count the external references from 1, as 0 stands for the file itself. {1,
    // 12000} is the script 12000 of the first reference; {1, 12001} names the same file but
    // another script, and so stays a script.
    writer.AddScriptType({1, 12000});
    writer.AddScriptType({2, 12000});
    writer.AddScriptType({1, 12001});
    writer.AddScriptType({3, 12000});
    const ByteVector bytes = Write(writer);
    MemoryFile memory(bytes);
    SerializedFile file;
    ASSERT_EQ(0, Open(file, memory));
    // Expected classes of identifiers 1 to 9 in order. The final 17 is an object that no patch
    // concerns.
    const int expected[] = {240, 273, 272, 1011, 218, 218, 114, 114, 17};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], file.GetClassID(i + 1)) << i + 1;
    int classID = 0;
    ScriptTypeReference script;
    // Starts as another label, so that the comparison below shows GetObjectInfo has set it.
    MemoryLabel label = MemoryLabel::TempAlloc;
    // Object 5 was turned from a script behaviour into class 218, and with that it no longer names
    // a script type. Object 7 keeps class 114 and its reference.
    ASSERT_TRUE(file.GetObjectInfo(5, classID, script, label));
    EXPECT_EQ(-1, script.fileIndex);
    EXPECT_EQ(0, script.pathIdentifier);
    EXPECT_EQ(MemoryLabel::BaseObject, label);
    ASSERT_TRUE(file.GetObjectInfo(7, classID, script, label));
    EXPECT_EQ(1, script.fileIndex);
    EXPECT_EQ(12001, script.pathIdentifier);
    EXPECT_FALSE(file.GetObjectInfo(10, classID, script, label));
}

// A changed byte can put an identifier of the table out of order or onto another's: lookups are
// binary searches, so the table is sorted (a repeated identifier keeps its first entry) and every
// entry is found whatever was looked up before it.
TEST_F(SerializedFileTest, AnObjectTableOutOfOrderIsSortedAndARepeatedIdentifierKeepsItsFirstEntry)
{
    SerializedFileWriteOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    const ByteVector four(4, 0);
    // All different, so the class a lookup returns tells which of the written rows it found.
    const uint16_t classes[] = {17, 18, 19, 20};
    for (int i = 0; i < 4; ++i)
        writer.AddRawObject(i + 1, classes[i], classes[i], four, nullptr);
    const ByteVector written = Write(writer);
    // Rows begin with their 64-bit identifier; the writer stores them little-endian.
    auto row = [&written](int64_t local) {
        // Rows lie on multiples of 4 from the metadata start at 20, so steps of 4 reach each of
        // them. The result 0 means not found and cannot be a row, since the header is there.
        for (size_t at = 20; at + 8 <= written.size(); at += 4)
        {
            int64_t value = 0;
            memcpy(&value, written.data() + at, 8);
            if (value == local)
                return at;
        }
        return size_t(0);
    };
    struct Case
    {
        const char* what;
        int64_t from;
        int64_t to;
        std::vector<std::pair<int64_t, int>> classOf;
        const char* logged;
    };
    // Changing 2 to 7 gives the table 1, 7, 3, 4, which is sorted to 1, 3, 4, 7; all four rows
    // stay and 2 is gone. Changing 3 to 2 gives 1, 2, 2, 4, where the second 2 (class 19) is
    // dropped and the first (class 18) answers. Class -1 marks an identifier that must be absent.
    const Case cases[] = {
        {"identifier 2 made 7", 2, 7, {{1, 17}, {3, 19}, {4, 20}, {7, 18}, {2, -1}}, "is out of order"},
        {"identifier 3 made 2", 3, 2, {{1, 17}, {2, 18}, {4, 20}, {3, -1}}, "1 repeated entries are dropped"},
    };
    for (const Case& c : cases)
    {
        ByteVector bytes = written;
        const size_t at = row(c.from);
        // An offset of 0 would make the copy below overwrite the header and test something else.
        ASSERT_NE(at, 0u) << c.what;
        memcpy(bytes.data() + at, &c.to, 8);
        TestConsoleCapture console;
        MemoryFile memory(bytes);
        SerializedFile file;
        ASSERT_EQ(0, Open(file, memory)) << c.what;
        EXPECT_TRUE(console.Contains(c.logged)) << c.what << "\n" << console.Text();
        // Twice, the second time backwards: the answers do not depend on the lookup before.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t k = 0; k < c.classOf.size(); ++k)
            {
                const auto& [local, classID] = c.classOf[pass ? c.classOf.size() - 1 - k : k];
                EXPECT_EQ(classID, file.GetClassID(local)) << c.what << ", identifier " << local;
            }
        // The case with five lookups is the one that holds 7, which must have moved to the end to
        // be the highest. In the other the highest stays 4.
        EXPECT_EQ(c.classOf.size() == 5 ? 7 : 4, file.GetHighestLocalIdentifier()) << c.what;
    }
}

// ---- Files from the Tools writer ----

TEST_F(SerializedFileTest, EveryVersionAndByteOrderReadsBackEqual)
{
    // 7 versions, 2 byte orders, with and without trees: 28 files. Version 8 has a test of its own
    // from hand-made bytes.
    for (uint32_t version = 9; version <= 15; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            for (bool typeTrees : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "version " << version << (bigEndian ? " big" : " little")
                                                << (typeTrees ? " with trees" : " without trees"));
                SerializedFileWriteOptions options;
                options.formatVersion = version;
                options.bigEndian = bigEndian;
                options.typeTrees = typeTrees;
                SerializedFileWriter writer(options);
                std::vector<WriterTestObject> objects(5);
                AddTestObjects(writer, objects);
                writer.AddExternalReference({"sharedassets0.assets", 3, VeltoGUID(9, 8, 7, 6)});
                const ByteVector bytes = Write(writer);
                // The last object ends at the file's end.
                ASSERT_EQ(bytes.size(), writer.GetWrittenObjects().back().byteStart +
                                            writer.GetWrittenObjects().back().byteSize);

                // Blocks of 48 bytes instead of the usual 64 put the block edges at other places
                // in the header, metadata and objects.
                MemoryFile memory(bytes, 48);
                SerializedFile file;
                // Captures from before the open to the last read, so the check at the end covers
                // warnings from all of them.
                TestConsoleCapture console;
                ASSERT_EQ(0, Open(file, memory));
                EXPECT_EQ(version, file.GetFormatVersion());
                EXPECT_EQ(bigEndian, file.IsBigEndian());
                EXPECT_EQ(typeTrees, file.HasTypeTrees());
                EXPECT_EQ(9, file.GetBuildTarget());
                EXPECT_EQ("5.1.1p4", file.GetEngineVersion());
                EXPECT_EQ(5, file.GetHighestLocalIdentifier());
                EXPECT_EQ(typeTrees, file.FindTypeTreeOfObject(1) != nullptr);
                ASSERT_EQ(1u, file.GetExternalReferences().size());
                EXPECT_EQ("sharedassets0.assets", file.GetExternalReferences()[0].path);
                EXPECT_EQ(VeltoGUID(9, 8, 7, 6), file.GetExternalReferences()[0].guid);
                EXPECT_EQ(3, file.GetExternalReferences()[0].type);
                dynamic_array<LocalIdentifierInFileType> identifiers;
                file.GetAllLocalIdentifiers(identifiers);
                ASSERT_EQ(5u, identifiers.size());

                for (size_t i = 0; i < objects.size(); ++i)
                {
                    WriterTestObject read;
                    const TypeTree* stored = nullptr;
                    // Starts as true because false is expected: the call has to write it.
                    bool converted = true;
                    file.ReadObject(identifiers[i], 1, true, &stored, &converted, read);
                    // Files with trees must not use the converting read here, since the stored
                    // layout is the one the running program has.
                    EXPECT_FALSE(converted);
                    EXPECT_EQ(typeTrees, stored != nullptr);
                    EXPECT_TRUE(read.IsPersistent());
                    WriterTestObject expected;
                    FillWriterTestObject(expected, int32_t(i) + 1);
                    // The writer turned the reference to the next object into file 0 and
                    // identifier i + 2, and the fake persistence turns that into an instance
                    // identifier: object 1 refers to identifier 2, which becomes 4. The last
                    // object has no next one and keeps its filled value.
                    if (i + 1 < objects.size())
                        expected.m_Reference = PPtr<Object>(FakePersistence::IDFor(0, int64_t(i) + 2));
                    EXPECT_TRUE(read == expected) << "object " << i + 1;
                }
                EXPECT_TRUE(console.Empty()) << console.Text();
            }
        }
    }
}

TEST_F(SerializedFileTest, EngineVersionOfWrittenFilesMattersOnlyWithoutTypeTrees)
{
    for (bool typeTrees : {false, true})
    {
        SerializedFileWriteOptions options;
        options.typeTrees = typeTrees;
        // With stored trees the layout can be compared with the running program's, so a different
        // engine version is accepted; without them nothing but the version says that the layouts
        // agree.
        options.engineVersion = "5.1.0f1";
        SerializedFileWriter writer(options);
        std::vector<WriterTestObject> objects(2);
        AddTestObjects(writer, objects);
        TestConsoleCapture console;
        EXPECT_EQ(typeTrees ? 0 : -1, OpenBytes(Write(writer)));
        EXPECT_EQ(!typeTrees, console.Contains("Invalid serialized file version")) << typeTrees;
    }
}

TEST_F(SerializedFileTest, DifferentStoredLayoutIsReadThroughTheConvertingRead)
{
    for (bool bigEndian : {false, true})
    {
        SerializedFileWriteOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        WriterTestObject old;
        FillWriterTestObject(old, 3);
        // Stored under the later class: its reader meets the older layout.
        writer.AddObjectAs(1, old, WriterTestObjectV2::kClassID);
        // The same object under its own class, so that one file has a type that needs converting
        // and one that does not.
        writer.AddObject(2, old);
        const ByteVector bytes = Write(writer);
        MemoryFile memory(bytes);
        SerializedFile file;
        ASSERT_EQ(0, Open(file, memory));

        TestConsoleCapture console;
        WriterTestObjectV2 read;
        bool converted = false;
        file.ReadObject(1, 1, true, nullptr, &converted, read);
        EXPECT_TRUE(converted);
        EXPECT_EQ(old.m_Int, read.m_Int);
        // The member was stored as a float and is a double in the later class. Widening is exact,
        // so the values can be compared for equality.
        EXPECT_EQ(double(old.m_Float), read.m_Float);
        EXPECT_EQ(old.m_Text, read.m_Text);
        EXPECT_EQ(old.m_Values, read.m_Values);
        EXPECT_EQ(old.m_Wide, read.m_Wide);
        EXPECT_EQ(old.m_Short, read.m_Short);
        EXPECT_EQ(-1, read.m_Added); // reset to its default, not in the data
        // Type identifiers equal the class here, so this returns the existing entry; 1 means that
        // its stored layout was compared and differs.
        EXPECT_EQ(1, file.GetOrCreateType(WriterTestObjectV2::kClassID).m_EqualState);

        // The same layout is read with the stream read, and the comparison is remembered.
        WriterTestObject same;
        // converted still holds true from the read before, so the call must set it back to false.
        file.ReadObject(2, 1, false, nullptr, &converted, same);
        EXPECT_FALSE(converted);
        EXPECT_TRUE(same == old);
        EXPECT_EQ(0, file.GetOrCreateType(WriterTestObject::kClassID).m_EqualState);
        EXPECT_TRUE(console.Empty()) << console.Text();
    }
}

namespace
{
// An object's stored form as the file writer's stream puts it down.
ByteVector StreamBytes(Object& object)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite transfer(FileReferences);
    transfer.GetCachedWriter().InitWrite(blocks);
    object.Transfer(transfer);
    // Ends the writing; the length and the bytes are taken from the blocks only after it.
    transfer.GetCachedWriter().CompleteWriting();
    ByteVector bytes(size_t(blocks.GetFileLength()));
    blocks.CopyTo(bytes.data());
    return bytes;
}
} // namespace

TEST_F(SerializedFileTest, TwoStoredTypesOfOneNameKeepTheirOwnLookups)
{
    // Types 1000 and 1001 both name the class "WriterTestObjectV2" but store different layouts:
    // the older one (renamed, narrower and shorter) and the current one.
    WriterTestObject older;
    TypeTree olderTree;
    GenerateTypeTreeOfObject(older, olderTree, 0);
    // Renames the root node, so that the old layout is stored under the later class's name. Both
    // trees then carry the same name, and lookups kept by name would mix them up.
    olderTree.SetTypeString(0, "WriterTestObjectV2");
    WriterTestObjectV2 current;
    TypeTree currentTree;
    GenerateTypeTreeOfObject(current, currentTree, 0);

    SerializedFileWriter writer;
    std::vector<WriterTestObject> olderObjects(3);
    std::vector<WriterTestObjectV2> currentObjects(3);
    for (int i = 0; i < 3; ++i)
    {
        // Odd identifiers (1, 3, 5) get the older layout as type 1000, even ones (2, 4, 6) the
        // current one as type 1001. The values differ per object, with strings of 2 to 4
        // characters and arrays of 0 to 2 elements, so the position of later members changes from
        // object to object.
        FillWriterTestObject(olderObjects[size_t(i)], 10 + i);
        writer.AddRawObject(2 * i + 1, 1000, WriterTestObjectV2::kClassID, StreamBytes(olderObjects[size_t(i)]),
                            &olderTree);
        WriterTestObjectV2& v2 = currentObjects[size_t(i)];
        v2.m_Int = 20 + i;
        v2.m_Float = 0.125 * i;
        v2.m_Text = std::string(size_t(i + 2), 'x').c_str();
        v2.m_Values.assign(size_t(i), 7);
        v2.m_Short = uint16_t(i);
        v2.m_Added = 300 + i;
        writer.AddRawObject(2 * i + 2, 1001, WriterTestObjectV2::kClassID, StreamBytes(v2), &currentTree);
    }
    const ByteVector bytes = Write(writer);
    MemoryFile memory(bytes);
    SerializedFile file;
    ASSERT_EQ(0, Open(file, memory));

    TestConsoleCapture console;
    // Twice over, objects of the two types in turn: the second pass reads through the kept lookups.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " object " << i);
            WriterTestObjectV2 read;
            bool converted = false;
            file.ReadObject(2 * i + 1, 1, true, nullptr, &converted, read);
            EXPECT_TRUE(converted);
            const WriterTestObject& old = olderObjects[size_t(i)];
            EXPECT_EQ(old.m_Int, read.m_Int);
            EXPECT_EQ(double(old.m_Float), read.m_Float);
            EXPECT_EQ(old.m_Text, read.m_Text);
            EXPECT_EQ(old.m_Values, read.m_Values);
            EXPECT_EQ(old.m_Short, read.m_Short);
            EXPECT_EQ(-1, read.m_Added);

            WriterTestObjectV2 again;
            file.ReadObject(2 * i + 2, 1, true, nullptr, &converted, again);
            // The converting read is expected for this type too, although its tree was generated
            // from the class being read. The values must come through it unchanged.
            EXPECT_TRUE(converted);
            const WriterTestObjectV2& v2 = currentObjects[size_t(i)];
            EXPECT_EQ(v2.m_Int, again.m_Int);
            EXPECT_EQ(v2.m_Float, again.m_Float);
            EXPECT_EQ(v2.m_Text, again.m_Text);
            EXPECT_EQ(v2.m_Values, again.m_Values);
            EXPECT_EQ(v2.m_Short, again.m_Short);
            EXPECT_EQ(v2.m_Added, again.m_Added);
        }
    }
    EXPECT_TRUE(console.Empty()) << console.Text();
}

TEST_F(SerializedFileTest, ReadOfTheWrongNumberOfBytesReportsTheMismatch)
{
    WriterTestObject object;
    FillWriterTestObject(object, 1);
    // Written once just to obtain the object's stored bytes, which are cut out of the file by the
    // position and size the writer reports.
    SerializedFileWriter probe;
    probe.AddObject(1, object);
    const ByteVector probeBytes = Write(probe);
    const SerializedFileWriter::WrittenObject& written = probe.GetWrittenObjects()[0];
    ByteVector data(probeBytes.begin() + long(written.byteStart),
                    probeBytes.begin() + long(written.byteStart + written.byteSize));
    // Four bytes more than the class reads, which is the mismatch the test is about.
    data.resize(data.size() + 4, 0);

    SerializedFileWriteOptions options;
    // Without a stored tree the extra bytes cannot be noticed beforehand, so the object is read
    // and the count compared afterwards. With a tree such an object would be refused instead.
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    writer.AddRawObject(1, WriterTestObject::kClassID, WriterTestObject::kClassID, data, nullptr);
    // The same bytes under class 114. Both entries are read into a WriterTestObject below, so the
    // different message comes from the class in the table.
    writer.AddRawObject(2, 114, 114, data, nullptr);
    MemoryFile memory(Write(writer));
    SerializedFile file;
    ASSERT_EQ(0, Open(file, memory));
    {
        TestConsoleCapture console;
        WriterTestObject read;
        file.ReadObject(1, 1, true, nullptr, nullptr, read);
        const std::string text = "Mismatched serialization in the builtin class 'WriterTestObject'. (Read " +
                                 std::to_string(data.size() - 4) + " bytes but expected " +
                                 std::to_string(data.size()) + " bytes)";
        EXPECT_TRUE(console.Contains(text.c_str())) << console.Text();
        EXPECT_TRUE(read == object); // kept as read
    }
    {
        TestConsoleCapture console;
        WriterTestObject read;
        file.ReadObject(2, 1, true, nullptr, nullptr, read);
        EXPECT_TRUE(console.Contains("A script behaviour has a different serialization layout when loading. (Read"));
    }
}

TEST_F(SerializedFileTest, ObjectOfOtherFilesAndBuiltinResources)
{
    SerializedFileWriter writer;
    WriterTestObject object;
    FillWriterTestObject(object, 4);
    object.m_Reference = PPtr<Object>(-5000);
    // -5000 is no object of this file; the mapping makes the writer store file 2 and an identifier
    // that needs more than 32 bits.
    writer.MapReference(-5000, 2, 0x7FFFFFFF1ll);
    writer.AddObject(10, object);
    MemoryFile memory(Write(writer));
    SerializedFile file;
    ASSERT_EQ(0, Open(file, memory, BuiltinResourcesOption));
    WriterTestObject read;
    file.ReadObject(10, 1, true, nullptr, nullptr, read);
    // 199970, as IDFor uses just the low half of the identifier.
    EXPECT_EQ(FakePersistence::IDFor(2, 0x7FFFFFFF1ll), read.m_Reference.GetInstanceID());
    // Comes from opening with BuiltinResourcesOption, not from the stored data.
    EXPECT_EQ(63, read.GetHideFlags());
    // Absent identifiers read nothing.
    WriterTestObject untouched;
    // Starts as true, so an absent identifier must still set it to false.
    bool converted = true;
    file.ReadObject(11, 1, true, nullptr, &converted, untouched);
    EXPECT_FALSE(converted);
    EXPECT_EQ(0, untouched.m_Int);
}

namespace
{
// A script behaviour's stored fields: a reference, a flag, then the script.
struct ScriptFields
{
    VELTO_DECLARE_SERIALIZE(MonoBehaviour)
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 0;
    EngineString m_Name;
    PPtr<Object> m_Script;
    // Not stored itself: it decides whether a name stands before the script.
    bool withName = false;
};

template<class TransferFunction>
void ScriptFields::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_GameObject, "m_GameObject");
    // One byte, then padding to the next multiple of 4, so the script starts at 16 when there is
    // no name.
    transfer.Transfer(m_Enabled, "m_Enabled", AlignAfter);
    // A string's length is in the data and not in the tree. With one in front, the script's
    // position does not follow from the tree, and the open is expected to fail.
    if (withName)
        transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Script, "m_Script");
}

// A version-10 file of one script behaviour whose m_Script holds (fileIndex, pathIdentifier).
ByteVector ScriptFile(bool withName, int32_t fileIndex, int32_t pathIdentifier, bool bigEndian)
{
    ScriptFields fields;
    fields.withName = withName;
    TypeTree tree;
    GenerateTypeTree generate(tree, 0);
    generate.Transfer(fields, "Base");
    // Data: game object (12), enabled + padding (4), script file index and path identifier.
    Fixture data;
    data.bigEndian = bigEndian;
    // Positions in the 28 bytes: game object at 0, enabled at 12, script file index at 16, script
    // identifier at 20. The name is left out even when the tree has one.
    data.Put<int32_t>(0);
    data.Put<int64_t>(0);
    data.Put<int32_t>(1);
    data.Put<int32_t>(fileIndex);
    data.Put<int32_t>(pathIdentifier);
    data.Put<int32_t>(0);
    SerializedFileWriteOptions options;
    // Below version 11 the file has no script type table, so the script types have to be taken
    // from the objects' own data.
    options.formatVersion = 10;
    options.bigEndian = bigEndian;
    SerializedFileWriter writer(options);
    writer.AddRawObject(1, 114, 114, data.bytes, &tree);
    // A second object with the same script: the two must share one script type entry.
    writer.AddRawObject(2, 114, 114, data.bytes, &tree);
    writer.AddExternalReference({"library/velto default resources", 0, VeltoGUID()});
    return Write(writer);
}
} // namespace

TEST_F(SerializedFileTest, OldFilesTakeTheirScriptTypesFromTheScriptReference)
{
    for (bool bigEndian : {false, true})
    {
        MemoryFile memory(ScriptFile(false, 3, 77, bigEndian));
        SerializedFile file;
        ASSERT_EQ(0, Open(file, memory));
        // One entry for two objects, as equal references are stored once.
        ASSERT_EQ(1u, file.GetScriptTypes().size());
        EXPECT_EQ(3, file.GetScriptTypes()[0].fileIndex);
        EXPECT_EQ(77, file.GetScriptTypes()[0].pathIdentifier);
        int classID = 0;
        ScriptTypeReference script;
        MemoryLabel label;
        ASSERT_TRUE(file.GetObjectInfo(2, classID, script, label));
        EXPECT_EQ(114, classID);
        EXPECT_EQ(77, script.pathIdentifier);
    }
    // The built-in script of the default resources becomes class 218.
    MemoryFile builtin(ScriptFile(false, 1, 12000, false));
    SerializedFile file;
    ASSERT_EQ(0, Open(file, builtin));
    // File index 1 is the default resources reference and 12000 its built-in script, so the class
    // patch also works on references extracted from the objects.
    EXPECT_EQ(218, file.GetClassID(1));

    TestConsoleCapture console;
    EXPECT_EQ(-1, OpenBytes(ScriptFile(true, 3, 77, false)));
    EXPECT_TRUE(console.Contains("Script extraction failure"));
}

TEST_F(SerializedFileTest, OpensFilesByPathAndReleasesOnTheLastReference)
{
    // Opening by path goes through the file system and the asynchronous reads, so both must exist
    // before InitializeRead.
    CreateFileSystem();
    CreateAsyncReadManager();
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/velto-serializedfile-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/level0";
    {
        SerializedFileWriter writer;
        std::vector<WriterTestObject> objects(40);
        AddTestObjects(writer, objects);
        // 40 texts of 300 characters are 12000 bytes, more than one block holds.
        for (WriterTestObject& object : objects)
            object.m_Text = EngineString(300, 'x'); // objects across 7168-byte blocks
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    // Made on the heap with this label because the last Release destroys it; a file on the stack
    // must not be released that way.
    SerializedFile* file = VELTO_NEW(SerializedFile, MemoryLabel::Serialization)();
    ASSERT_EQ(0, file->InitializeRead(path, ResourceImageGroup(), FileCacherRead::kDefaultCacheSize, 0));
    for (int64_t id = 1; id <= 40; ++id)
    {
        WriterTestObject read;
        file->ReadObject(id, 1, true, nullptr, nullptr, read);
        WriterTestObject expected;
        FillWriterTestObject(expected, int32_t(id));
        // The text was replaced and the references set after filling, so the whole objects would
        // not be equal; the compared members still hold their filled values.
        EXPECT_EQ(expected.m_Values, read.m_Values);
        EXPECT_EQ(expected.m_Wide, read.m_Wide);
    }
    // The count goes from 1 to 2 and back to 1, so the path can still be asked for. The Release
    // after that reaches 0 and the pointer must not be used again.
    file->Retain();
    file->Release();
    EXPECT_EQ(path, file->GetPathName());
    file->Release();

    SerializedFile missing;
    EXPECT_EQ(-1, missing.InitializeRead(std::string(folder) + "/missing", ResourceImageGroup(), 7168, 0));
    std::filesystem::remove_all(folder);
    DestroyAsyncReadManager();
}

TEST_F(SerializedFileTest, FileInsideALargerStreamReadsFromItsOffset)
{
    SerializedFileWriter writer;
    std::vector<WriterTestObject> objects(3);
    AddTestObjects(writer, objects);
    const ByteVector inner = Write(writer);
    // The surroundings are filled with 0xCD and 0xAB instead of zeros, so that a read from a wrong
    // position gives visibly wrong values.
    ByteVector outer(100 + inner.size() + 40, 0xCD);
    memset(outer.data(), 0xAB, 100);
    memcpy(outer.data() + 100, inner.data(), inner.size());

    MemoryFile memory(outer);
    SerializedFile file;
    // The file's own positions still count from its header; the offset 100 is added when reading.
    // The end is a position in the outer stream, one past the file's last byte.
    ASSERT_EQ(0, file.InitializeRead(memory.NewCacher(), ResourceImageGroup(), 0, 100, 100 + inner.size()));
    WriterTestObject read;
    file.ReadObject(2, 1, true, nullptr, nullptr, read);
    WriterTestObject expected;
    FillWriterTestObject(expected, 2);
    expected.m_Reference = PPtr<Object>(FakePersistence::IDFor(0, 3));
    EXPECT_TRUE(read == expected);
    // An end that cuts the file short refuses it.
    SerializedFile cut;
    // One byte less than the header's file size is enough to refuse it, although the outer stream
    // goes on. A new cacher is needed, since the first belongs to the other file.
    EXPECT_EQ(-1, cut.InitializeRead(memory.NewCacher(), ResourceImageGroup(), 0, 100, 100 + inner.size() - 1));
}

namespace
{
// What one damage does to an older layout read through the converting read: the tree changed
// (node, and what to do to it) or the object's bytes changed.
struct LayoutDamage
{
    const char* what;
    // Null in either function leaves that part as it was. The entries are lambdas without
    // captures, which convert to plain function pointers.
    void (*damageTree)(TypeTree& tree);
    void (*damageData)(ByteVector& data);
    // A part of the expected error; the file name and the object's number are checked apart from
    // it.
    const char* logged;
};

TypeTreeNode& NodeAt(TypeTree& tree, const char* path)
{
    // The search gives a position in the tree; its index is used to get the node in a form that
    // can be changed.
    return tree.GetNode(FindTypeTreeNodeByPath(tree.Root(), path).GetIndex());
}
} // namespace

// An object whose stored tree does not fit itself or the object's bytes is not read at all (its
// members keep what they held), with one error naming the file, the object and its class; the
// other objects of the file read as before.
TEST_F(SerializedFileTest, AnObjectWhoseStoredTreeDoesNotFitItsBytesIsRefusedOnce)
{
    // The entries that damage the tree make it contradict itself, whatever the data is. Those that
    // damage the data keep a sound tree, and the mismatch shows when the bytes are walked with it.
    const LayoutDamage damages[] = {
        {"scalar of another size", [](TypeTree& tree) { NodeAt(tree, "m_Int").m_ByteSize = 5; }, nullptr,
         "its stored type tree is inconsistent: the field 'm_Int' (type 'int', 5 bytes) does not have the size of its type"},
        {"scalar of an unknown type", [](TypeTree& tree) { tree.SetTypeString(FindTypeTreeNodeByPath(tree.Root(), "m_Short").GetIndex(), "Blob"); },
         nullptr, "the field 'm_Short' (type 'Blob', 2 bytes) has a size but no fields"},
        {"record size other than its fields'", [](TypeTree& tree) { NodeAt(tree, "m_Reference").m_ByteSize = 16; },
         nullptr, "the field 'm_Reference' (type 'PPtr<Object>', 16 bytes) does not have the size of its fields"},
        {"array of a fixed size", [](TypeTree& tree) { NodeAt(tree, "m_Values.Array").m_ByteSize = 8; }, nullptr,
         "the field 'm_Values.Array' (type 'Array', 8 bytes) is an array of a fixed size"},
        {"leaf that aligns children", [](TypeTree& tree) { NodeAt(tree, "m_Wide").m_MetaFlag |= ChildAligns; },
         nullptr, "the field 'm_Wide' (type 'SInt64', 8 bytes) aligns children it does not have"},
        {"count past the end", nullptr,
         [](ByteVector& data) {
             // m_Values' count stands just before its first element, 300.
             const int32_t first = 300;
             const int32_t count = 0x10000000;
             // Starts at 4, as the count is written 4 bytes before the match. 268435456 elements
             // of 4 bytes would need 1 GiB, far more than the object has.
             for (size_t at = 4; at + 4 <= data.size(); at += 4)
                 if (memcmp(data.data() + at, &first, 4) == 0)
                 {
                     memcpy(data.data() + at - 4, &count, 4);
                     break;
                 }
         },
         "its stored data does not fit its type tree: an array counts 268435456 elements of 4 bytes"},
        {"bytes left over", nullptr, [](ByteVector& data) { data.resize(data.size() + 4, 0); },
         "its stored data does not fit its type tree: its type tree describes"},
        {"bytes missing", nullptr, [](ByteVector& data) { data.erase(data.end() - 2, data.end()); },
         "its stored data does not fit its type tree: its type tree describes more than the"},
    };
    for (const LayoutDamage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        WriterTestObject old;
        FillWriterTestObject(old, 3);
        old.m_Text = "abc";
        // Two trees from the same object: this one stays sound and describes object 2, the other
        // is damaged and describes object 1.
        TypeTree tree;
        GenerateTypeTreeOfObject(old, tree, 0);
        tree.SetTypeString(0, "WriterTestObjectV2");
        TypeTree damagedTree;
        GenerateTypeTreeOfObject(old, damagedTree, 0);
        damagedTree.SetTypeString(0, "WriterTestObjectV2");
        ByteVector data = StreamBytes(old);
        if (damage.damageTree)
            damage.damageTree(damagedTree);
        if (damage.damageData)
            damage.damageData(data);

        SerializedFileWriter writer;
        // Separate type identifiers keep the damaged tree away from object 2, which must stay
        // readable.
        writer.AddRawObject(1, 1000, WriterTestObjectV2::kClassID, data, &damagedTree);
        writer.AddRawObject(2, 1001, WriterTestObjectV2::kClassID, StreamBytes(old), &tree);
        MemoryFile memory(Write(writer));
        SerializedFile file;
        ASSERT_EQ(0, Open(file, memory));

        TestConsoleCapture console;
        WriterTestObjectV2 refused;
        // A value that neither the stored data nor a reset would give, so it shows whether the
        // object was touched.
        refused.m_Int = 77;
        EXPECT_FALSE(file.ReadObject(1, 1, true, nullptr, nullptr, refused));
        EXPECT_EQ(77, refused.m_Int); // not read, not reset
        EXPECT_TRUE(console.Contains("The WriterTestObjectV2 object 1 of the file '")) << console.Text();
        EXPECT_TRUE(console.Contains("' is not loaded: ")) << console.Text();
        EXPECT_TRUE(console.Contains(damage.logged)) << console.Text();
        EXPECT_EQ(1u, file.GetRefusedObjectCount());
        // Asked again, it is refused without another word.
        const std::string once = console.Text();
        // The refusal is remembered for the object, so neither the check nor another read logs
        // again or raises the count, whichever of them is asked first.
        EXPECT_FALSE(file.CheckObjectBeforeRead(1, refused));
        EXPECT_FALSE(file.ReadObject(1, 1, true, nullptr, nullptr, refused));
        EXPECT_EQ(once, console.Text());
        EXPECT_EQ(1u, file.GetRefusedObjectCount());

        WriterTestObjectV2 sound;
        EXPECT_TRUE(file.CheckObjectBeforeRead(2, sound));
        EXPECT_TRUE(file.ReadObject(2, 1, true, nullptr, nullptr, sound));
        EXPECT_EQ(old.m_Int, sound.m_Int);
        EXPECT_EQ(old.m_Values, sound.m_Values);
        // Also shows that reading the sound object added nothing to the log.
        EXPECT_EQ(once, console.Text());
    }
}

// Trees the running program makes, byte-swapped or not, fit themselves and the bytes written with them.
TEST_F(SerializedFileTest, WrittenObjectsFitTheirStoredTrees)
{
    for (bool bigEndian : {false, true})
    {
        SerializedFileWriteOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        std::vector<WriterTestObject> objects(4);
        // Texts of 0 to 3 characters cover each remainder of a 4-byte alignment, and arrays of 0,
        // 3, 6 and 9 elements include the empty one.
        for (size_t i = 0; i < objects.size(); ++i)
        {
            FillWriterTestObject(objects[i], int(i));
            objects[i].m_Text = std::string(i, 'q').c_str();
            objects[i].m_Values.assign(i * 3, int32_t(i));
            // Stored under the later class, so the layouts differ and the objects are read through
            // their stored trees, where the fit is checked.
            writer.AddObjectAs(int64_t(i) + 1, objects[i], WriterTestObjectV2::kClassID);
        }
        MemoryFile memory(Write(writer));
        SerializedFile file;
        ASSERT_EQ(0, Open(file, memory));
        TestConsoleCapture console;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            WriterTestObjectV2 read;
            EXPECT_TRUE(file.CheckObjectBeforeRead(int64_t(i) + 1, read));
            EXPECT_TRUE(file.ReadObject(int64_t(i) + 1, 1, true, nullptr, nullptr, read));
            EXPECT_EQ(objects[i].m_Values, read.m_Values);
        }
        EXPECT_TRUE(console.Empty()) << console.Text();
    }
}

// A stored tree the reader refuses fails the open with an error naming the file and the class.
TEST_F(SerializedFileTest, AMalformedStoredTreeFailsTheOpenNamingTheFile)
{
    SerializedFileWriter writer;
    WriterTestObject object;
    writer.AddObject(1, object);
    ByteVector bytes = Write(writer);
    // The first tree's root: its level byte sits 2 bytes into the first node, after the class
    // identifier, the type hash and the tree's two counts (20 + 7 + 1 + 4 + 4 + 16 + 8 bytes in).
    const size_t rootLevel = 20 + std::strlen(kSerializedFileEngineVersion) + 1 + 4 + 1 + 4 + 4 + 16 + 8 + 2;
    // Confirms that the position is right before the byte is changed: a root has level 0.
    ASSERT_EQ(0, bytes[rootLevel]);
    // A tree whose first node is not at level 0 has no root, so the reader refuses it.
    bytes[rootLevel] = 1;
    TestConsoleCapture console;
    std::string failure;
    EXPECT_EQ(-1, OpenBytes(bytes, 0, &failure));
    const std::string reason = "the stored type tree of class " + std::to_string(WriterTestObject::kClassID) + " is malformed";
    // The log carries the reason inside a sentence, while GetOpenFailure gives the bare reason for
    // others to build into their own message.
    EXPECT_TRUE(console.Contains(("could not be read: " + reason + ".").c_str())) << console.Text();
    EXPECT_EQ(reason, failure);
}
