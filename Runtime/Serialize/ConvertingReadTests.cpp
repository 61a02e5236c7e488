// Tests of the converting read: reordered and renamed fields, scalar conversions, arrays and versions.
#include "Runtime/Serialize/ConvertingRead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// One field of each shape: scalars, a string, arrays with fixed and with variable element sizes, a
// vector and a single byte that needs padding. Reversed inherits these fields and the type name,
// so the two differ in nothing but order.
struct Forward
{
    static const char* GetTypeString() { return "Record"; }
    int32_t a = 0;
    float b = 0;
    EngineString c;
    dynamic_array<int32_t> d;
    Vector3f e;
    std::vector<EngineString> f;
    uint8_t g = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
        transfer.Transfer(e, "e");
        transfer.Transfer(f, "f");
        transfer.Transfer(g, "g");
        transfer.Align();
    }
};

struct Reversed : Forward
{
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(g, "g");
        // The single byte comes first in this order, so it is padded before the string array that
        // follows.
        transfer.Align();
        transfer.Transfer(f, "f");
        transfer.Transfer(e, "e");
        transfer.Transfer(d, "d");
        transfer.Transfer(c, "c");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

template<class T>
struct Single
{
    static const char* GetTypeString() { return "Single"; }
    T v{};
    int32_t after = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v");
        transfer.Align();
        // Sits behind v so that a wrong size or position for v shows up as a wrong value here.
        transfer.Transfer(after, "after");
    }
};

void Fill(Forward& r)
{
    r.a = -5;
    r.b = 1.25f;
    r.c = "text";
    r.d.push_back(3);
    r.d.push_back(4);
    r.e = Vector3f(1, 2, 3);
    // Strings of different lengths, so an element's place cannot be found by multiplying an index.
    r.f = {"one", "three", "fifteen chars.."};
    // Above 127, so a read that took the byte as signed would not give it back.
    r.g = 200;
}

bool Same(const Forward& x, const Forward& y)
{
    // The sizes are compared before index 1 is touched. That is enough when y was filled by Fill,
    // which puts two elements into d.
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d.size() == y.d.size() && x.d[1] == y.d[1] && x.e == y.e &&
           x.f == y.f && x.g == y.g;
}

// Stores a value with its tree, then reads it through the converting read; optionally big-endian.
template<class Stored, class Wanted>
uint64_t StoreAndConvert(Stored& stored, Wanted& wanted, bool bigEndian = false, uint32_t flags = 0)
{
    TypeTree tree;
    GenerateTree(stored, tree);
    Bytes bytes = WriteToBytes(stored);
    // The swap needs the tree to know how wide each stored value is, so it has to be the tree of
    // exactly these bytes.
    if (bigEndian)
        bytes = SwappedCopy(tree, bytes);
    return ConvertFromBytes(tree, bytes, wanted, flags | (bigEndian ? uint32_t(ByteSwapped) : 0u));
}

struct ConvertingReadTest : ::testing::Test
{
    void SetUp() override
    {
        // Both registrations go to global tables that outlive the test. Repeating them before each
        // test replaces or finds the same entries, so the tables do not grow.
        RegisterBasicConversions();
        RegisterEngineRenamedFields();
    }
};
} // namespace

TEST_F(ConvertingReadTest, FieldsStoredInReverseOrderAreAllRead)
{
    for (bool bigEndian : {false, true})
    {
        Reversed stored;
        Fill(stored);
        Forward read;
        const uint64_t end = StoreAndConvert(stored, read, bigEndian);
        EXPECT_TRUE(Same(read, stored)) << bigEndian;
        // Forward asks for g last, and Reversed stored it first, so the read may end well before
        // the end of the bytes. Only the upper bound is checked.
        EXPECT_LE(end, WriteToBytes(stored).size());
    }
}

TEST_F(ConvertingReadTest, SameLayoutReadsLikeTheStreamRead)
{
    // Forward ends with one byte and an Align, which adds three bytes of padding; those are the 3
    // subtracted below.
    Forward stored;
    Fill(stored);
    Forward read;
    // The read ends after the last field; the padding behind it is not consumed.
    EXPECT_EQ(WriteToBytes(stored).size() - 3, StoreAndConvert(stored, read));
    EXPECT_TRUE(Same(read, stored));
}

namespace
{
struct OldCamera
{
    static const char* GetTypeString() { return "Camera"; }
    float near = 0.5f;
    bool ortho = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(near, "near clip plane");
        transfer.Transfer(ortho, "is ortho graphic");
    }
};
struct NewCamera
{
    static const char* GetTypeString() { return "Camera"; }
    bool orthographic = false;
    float nearClip = 0;
    int32_t added = 77;
    // Starts as true so that the false expected by the test must come from the query.
    bool readAdded = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(orthographic, "orthographic");
        transfer.Transfer(nearClip, "near clip plane");
        transfer.Transfer(added, "added");
        // Answers for the transfer just before it, so it has to stay directly behind "added".
        readAdded = transfer.DidReadLastField();
    }
};
} // namespace

TEST_F(ConvertingReadTest, RenamedFieldIsFoundByItsOldNameAndMissingFieldsKeepTheirValue)
{
    OldCamera stored;
    NewCamera read;
    // The stored tree has "is ortho graphic" where the reader asks for "orthographic"; the rename
    // registered for "Camera" by the fixture joins them. The two shared fields are also stored in
    // the other order.
    StoreAndConvert(stored, read);
    EXPECT_TRUE(read.orthographic);
    EXPECT_EQ(0.5f, read.nearClip);
    EXPECT_EQ(77, read.added);
    EXPECT_FALSE(read.readAdded);
}

TEST_F(ConvertingReadTest, SecondRenameTableIsLookedUpToo)
{
    Single<int32_t> stored;
    stored.v = 12;
    TypeTree tree;
    GenerateTree(stored, tree);
    // Node 1 is the root's first child, v. Renaming it in the tree alone imitates data written
    // when the field had another name.
    tree.SetNameString(1, "oldV");
    Bytes bytes = WriteToBytes(stored);
    // Copying is needed here: the strings given to Register end with the block below, long before
    // the read looks the names up.
    RenamedFieldTable extra(true);
    {
        std::string owner = "Single", oldName = "oldV", newName = "v";
        extra.Register(owner.c_str(), oldName.c_str(), newName.c_str());
    }
    BlockedByteStream stream(bytes);
    Single<int32_t> read;
    ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
    // Set before the transfer, as the names are looked up while the fields are being read.
    transfer.SetRenamedFieldTable(&extra);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    transfer.Transfer(read, "Base");
    transfer.GetCachedReader().End();
    EXPECT_EQ(12, read.v);
}

TEST_F(ConvertingReadTest, RenamedFieldsRegisteredGloballyAreFoundUntilRemoved)
{
    Single<int32_t> stored;
    stored.v = 12;
    TypeTree tree;
    GenerateTree(stored, tree);
    tree.SetNameString(1, "oldV");
    Bytes bytes = WriteToBytes(stored);
    RegisterRenamedField("Single", "oldV", "v");
    // Two old names for one field share one entry, which lets the test remove them one at a time.
    RegisterRenamedField("Single", "olderV", "v");
    Single<int32_t> read;
    ConvertFromBytes(tree, bytes, read);
    EXPECT_EQ(12, read.v);

    UnregisterRenamedField("Single", "oldV", "v");
    // An assertion rather than an expectation, because the next line dereferences the result.
    ASSERT_NE(nullptr, FindRenamedField("Single", "v"));
    EXPECT_EQ(1u, FindRenamedField("Single", "v")->size());
    Single<int32_t> again;
    ConvertFromBytes(tree, bytes, again);
    // The tree still says "oldV", and the remaining old name is "olderV", so nothing matches and v
    // keeps its default 0.
    EXPECT_EQ(0, again.v);
    UnregisterRenamedField("Single", "olderV", "v");
    EXPECT_EQ(nullptr, FindRenamedField("Single", "v"));
    // The engine's own renames stay.
    EXPECT_NE(nullptr, FindRenamedField("Camera", "orthographic"));
}

namespace
{
// The value read without a plan; with one, the reads after the first take its steps, which
// convert scalars straight from their stored bytes, and must give the same.
template<class Stored, class Wanted>
Wanted Convert(Stored value, Wanted initial, bool bigEndian = false)
{
    Single<Stored> stored;
    stored.v = value;
    // A mark behind the converted value: it comes out right only if the read moved by the stored
    // size and not by the wanted one.
    stored.after = 0x5151;
    TypeTree tree;
    GenerateTree(stored, tree);
    Bytes bytes = WriteToBytes(stored);
    if (bigEndian)
        bytes = SwappedCopy(tree, bytes);
    const uint32_t flags = bigEndian ? uint32_t(ByteSwapped) : 0u;
    Single<Wanted> wanted;
    // Where no conversion exists, this value has to come through unchanged, so callers pick one
    // that differs from a converted result.
    wanted.v = initial;
    const uint64_t end = ConvertFromBytes(tree, bytes, wanted, flags);
    EXPECT_EQ(0x5151, wanted.after);
    ConvertingReadPlan plan;
    // The first pass fills the plan and the second follows its kept steps; both must match the
    // read made without one.
    for (int read = 0; read < 2; ++read)
    {
        Single<Wanted> planned;
        planned.v = initial;
        EXPECT_EQ(end, ConvertFromBytes(tree, bytes, planned, flags, 16, &plan));
        // Compares bytes, not values, so that an invalid bool or a difference that == would
        // overlook is caught too.
        EXPECT_EQ(0, memcmp(&wanted.v, &planned.v, sizeof(Wanted))) << "read " << read << " with the plan";
        EXPECT_EQ(0x5151, planned.after);
    }
    return wanted.v;
}
} // namespace

TEST_F(ConvertingReadTest, ScalarTypeChangesConvertThroughTheTable)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        // The extra parentheses keep the macro from splitting its arguments at the comma between
        // the template arguments.
        EXPECT_EQ(7.0f, (Convert<int32_t, float>(7, 0.0f, bigEndian)));
        EXPECT_EQ(99, (Convert<float, int32_t>(2.5f, 99, bigEndian))); // no conversion: left alone
        // Widening follows the stored type's sign: -1 fills all 64 bits, while the unsigned
        // 0xFFFFFFFF further down keeps its upper half zero.
        EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, (Convert<int8_t, uint64_t>(-1, 0, bigEndian)));
        EXPECT_EQ(255, (Convert<uint8_t, int32_t>(255, 0, bigEndian)));
        EXPECT_TRUE((Convert<uint16_t, bool>(256, false, bigEndian)));
        // 256 is 0x0100 and its low byte is 0. The initial 9 shows that the 0 was written and not
        // simply left there.
        EXPECT_EQ(0, (Convert<uint16_t, uint8_t>(256, 9, bigEndian)));
        EXPECT_EQ(-2, (Convert<int16_t, int32_t>(-2, 0, bigEndian)));
        EXPECT_EQ(0xFFFFFFFFull, (Convert<uint32_t, uint64_t>(0xFFFFFFFFu, 0, bigEndian)));
        EXPECT_EQ(int16_t(0x5678), (Convert<int32_t, int16_t>(0x12345678, 0, bigEndian)));
        EXPECT_EQ(1, (Convert<bool, int32_t>(true, 0, bigEndian)));
        EXPECT_EQ(0.1f, (Convert<double, float>(0.1, 0.0f, bigEndian)));
        // Widening a float is exact, so the result is the double nearest to nothing but 0.1f
        // itself, which differs from the double 0.1.
        EXPECT_EQ(double(0.1f), (Convert<float, double>(0.1f, 0.0, bigEndian)));
        EXPECT_EQ(-3, (Convert<int32_t, int64_t>(-3, 0, bigEndian)));
    }
    // Eight stored integer types with nine wanted types each, plus three pairs with float or
    // double: 72 + 3. The count holds although the fixture registers them before each test.
    EXPECT_EQ(75u, GetConversionFunctionTable().size());
}

TEST_F(ConvertingReadTest, ArrayElementsConvertOneByOne)
{
    Single<dynamic_array<int32_t>> stored;
    stored.v.push_back(-1);
    // Too large for a signed 16-bit number, yet exact as a float, so the comparison below needs no
    // tolerance.
    stored.v.push_back(40000);
    Single<dynamic_array<float>> read;
    StoreAndConvert(stored, read, true);
    // Stops the test if the size is wrong, since the lines below index both elements.
    ASSERT_EQ(2u, read.v.size());
    EXPECT_EQ(-1.0f, read.v[0]);
    EXPECT_EQ(40000.0f, read.v[1]);
}


TEST_F(ConvertingReadTest, ArrayOfStringsPositionsEachElementAfterTheEarlierOnes)
{
    Single<std::vector<EngineString>> stored;
    // Lengths 1, 5 and 9 leave no common distance between elements: each start has to be worked
    // out from the lengths before it.
    stored.v = {"a", "bcdef", "ghijklmno"};
    stored.after = 31;
    Single<std::vector<EngineString>> read;
    StoreAndConvert(stored, read);
    EXPECT_EQ(stored.v, read.v);
    EXPECT_EQ(31, read.after);
}

namespace
{
struct Versioned
{
    static const char* GetTypeString() { return "Versioned"; }
    int32_t version = 1;
    // The last three start with the opposite of what the test expects, so each has to be set by
    // its query.
    bool current = false, old2 = false, upTo2 = false, upTo1 = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The queries below depend on this call. When writing it marks the node with the version;
        // when reading it states the version the reader is at.
        transfer.SetVersion(version);
        current = transfer.IsCurrentVersion();
        old2 = transfer.IsOldVersion(2);
        upTo2 = transfer.IsVersionSmallerOrEqual(2);
        upTo1 = transfer.IsVersionSmallerOrEqual(1);
    }
};
} // namespace

// The data says version 2 and the reader declares 3. So the data is not current, it is exactly 2,
// it is at most 2, and it is not at most 1.
TEST_F(ConvertingReadTest, VersionQueriesCompareWithTheStoredNode)
{
    Versioned stored;
    stored.version = 2;
    Versioned read;
    read.version = 3;
    StoreAndConvert(stored, read);
    EXPECT_FALSE(read.current);
    EXPECT_TRUE(read.old2);
    EXPECT_TRUE(read.upTo2);
    EXPECT_FALSE(read.upTo1);
}

TEST_F(ConvertingReadTest, RootOfAnotherNameIsReportedAndReadAnyway)
{
    Single<int32_t> stored;
    stored.v = 5;
    TypeTree tree;
    GenerateTree(stored, tree);
    Bytes bytes = WriteToBytes(stored);
    // The capture has to begin before the read that logs.
    TestConsoleCapture log;
    Single<int32_t> read;
    BlockedByteStream stream(bytes);
    ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    // The name given for the root differs from the tree's. That is logged once, and the fields
    // below the root are still matched by their own names.
    transfer.Transfer(read, "Other");
    transfer.GetCachedReader().End();
    EXPECT_EQ(1, log.CountContaining("name != m_OldBaseType.Name ()"));
    EXPECT_EQ(5, read.v);
}

TEST_F(ConvertingReadTest, CorruptStoredCountIsReportedWithoutAHugeAllocation)
{
    Single<std::vector<EngineString>> stored;
    stored.v = {"x"};
    TypeTree tree;
    GenerateTree(stored, tree);
    Bytes bytes = WriteToBytes(stored);
    // Close to the largest signed 32-bit number and still positive, so a check for negative counts
    // alone would let it through.
    const int32_t huge = 0x7FFFFFF0;
    // v is the first field and an array starts with its count, so the first four bytes are that
    // count.
    memcpy(bytes.data(), &huge, 4);
    TestConsoleCapture log;
    Single<std::vector<EngineString>> read;
    ConvertFromBytes(tree, bytes, read);
    EXPECT_TRUE(read.v.empty());
    EXPECT_EQ(1, log.CountContaining("is corrupted"));
}

namespace
{
struct Pair
{
    static const char* GetTypeString() { return "Pair"; }
    std::vector<EngineString> words;
    int32_t last = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(words, "words");
        transfer.Transfer(last, "last");
    }
};
} // namespace

namespace
{
// Has the same type name as Pair but asks for the second field alone, which forces the read to
// pass over words without reading it.
struct OnlyLast
{
    static const char* GetTypeString() { return "Pair"; }
    int32_t last = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(last, "last"); }
};
} // namespace

TEST_F(ConvertingReadTest, SkippingAHugeStoredArrayStopsAtTheObjectEnd)
{
    // The wanted field comes after an array of strings whose stored count is corrupt.
    Pair stored;
    // Strings vary in size, so the skip has to walk the elements by their own lengths and cannot
    // multiply the count by a size.
    stored.words = {"x"};
    TypeTree tree;
    GenerateTree(stored, tree);
    Bytes bytes = WriteToBytes(stored);
    const int32_t huge = 0x7FFFFFF0;
    memcpy(bytes.data(), &huge, 4);
    TestConsoleCapture log;
    OnlyLast read;
    ConvertFromBytes(tree, bytes, read);
    EXPECT_EQ(0, read.last);
    // One report for the whole walk, not one for each of the elements the count claims.
    EXPECT_EQ(1, log.CountContaining("is corrupted"));
}

namespace
{
struct Image
{
    static const char* GetTypeString() { return "Image"; }
    int32_t width = 0;
    uint8_t pixels[5] = {};
    uint32_t pixelCount = 5;
    int32_t height = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        // The count is transferred first because the next call uses it: when reading, pixelCount
        // is filled in here and then says how many bytes go into pixels. It must not exceed the 5
        // that pixels can hold.
        transfer.TransferTypeless(&pixelCount, "image data");
        transfer.TransferTypelessData(pixelCount, pixels);
        transfer.Transfer(height, "height");
    }
};
} // namespace

TEST_F(ConvertingReadTest, TypelessDataIsReadFromItsStoredPlace)
{
    Image stored;
    stored.width = 3;
    stored.height = 4;
    for (int i = 0; i < 5; ++i)
        stored.pixels[i] = uint8_t(10 + i);
    Image read;
    // Cleared so that the 5 expected below has to come from the stored data.
    read.pixelCount = 0;
    StoreAndConvert(stored, read, true);
    EXPECT_EQ(5u, read.pixelCount);
    // The last pixel is 10 + 4. The blob is plain bytes, so it keeps its order in big-endian data
    // while the numbers around it are swapped.
    EXPECT_EQ(14, read.pixels[4]);
    EXPECT_EQ(3, read.width);
    EXPECT_EQ(4, read.height);

    // A tree without the blob yields a count of 0 and leaves the bytes alone.
    Single<int32_t> other;
    other.v = 9;
    Image absent;
    // A mark that would be overwritten if bytes were copied despite the count of 0.
    absent.pixels[0] = 77;
    StoreAndConvert(other, absent);
    EXPECT_EQ(0u, absent.pixelCount);
    EXPECT_EQ(77, absent.pixels[0]);
}

namespace
{
// Base { Array (array) { size: int, data }, after: int } built in memory, where no stored-tree
// check runs.
void BuildArrayThenInt(TypeTree& tree, int32_t elementSize, int32_t arraySize = -1)
{
    tree.Reset();
    tree.SetTypeString(0, "Single");
    tree.SetNameString(0, "Base");
    // Nodes are numbered in the order they are added: root 0, array 1, its size 2, its data 3, and
    // then the int as 4. The test below relies on this when it changes node 3.
    auto add = [&](uint32_t parent, const char* type, const char* name, int32_t size) {
        uint32_t node = tree.AddChildNode(TypeTreeIterator(&tree, parent)).GetIndex();
        tree.SetTypeString(node, type);
        tree.SetNameString(node, name);
        tree.GetNode(node).m_ByteSize = size;
        return node;
    };
    const uint32_t array = add(0, "Array", "list", arraySize);
    tree.GetNode(array).m_IsArray = 1;
    add(array, "int", "size", 4);
    add(array, "Leaf", "data", elementSize);
    add(0, "int", "after", 4);
}
} // namespace

TEST_F(ConvertingReadTest, ElementsOrSizesThatTakeNoRoomOrLessEndTheSkip)
{
    // A count of 2^32 - 1 elements that take no room each, then "after".
    Bytes bytes(MemoryLabel::TempAlloc);
    // The first word is the array's count and the second is the value of "after", directly behind
    // it because the elements take no room.
    const uint32_t data[2] = {0xFFFFFFFFu, 0x12345678u};
    bytes.assign(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + 8);
    for (int32_t elementSize : {-1, 0})
    {
        TypeTree tree;
        BuildArrayThenInt(tree, elementSize);
        if (elementSize == 0)
            tree.GetNode(3).m_MetaFlag = AlignAfter; // so that it is not fixed-size
        Single<int32_t> read;
        // The tree has no "v", so this 5 stays. Looking for "after" then makes the read pass over
        // the array.
        read.v = 5;
        ConvertFromBytes(tree, bytes, read);
        EXPECT_EQ(5, read.v) << elementSize;
        // Reached quickly only if the skip gives up on elements that do not move it forward;
        // stepping through the count would take 4,294,967,295 rounds without progress.
        EXPECT_EQ(0x12345678, read.after) << elementSize;
    }

    // A byte size below -1 runs past the object instead of moving back before it.
    TestConsoleCapture log;
    TypeTree tree;
    BuildArrayThenInt(tree, 1, -4);
    Single<int32_t> read;
    read.after = 9;
    ConvertFromBytes(tree, bytes, read);
    // The failed read is reported and gives 0, so the 9 set above does not survive.
    EXPECT_EQ(0, read.after);
    EXPECT_EQ(1, log.CountContaining("is corrupted"));
}

TEST_F(ConvertingReadTest, StoredBoolOtherThanZeroOrOneReadsAsTrueInEveryReader)
{
    // The byte 2 under a "bool" node: a raw copy would make an invalid bool.
    Single<uint8_t> raw;
    // Written through a uint8_t because a bool cannot validly hold 2. Both types take one byte, so
    // the bytes fit the tree made from the bool version.
    raw.v = 2;
    raw.after = 5;
    Bytes bytes = WriteToBytes(raw);
    Single<bool> shape;
    TypeTree tree;
    GenerateTree(shape, tree);

    Single<bool> streamed;
    ReadFromBytes<StreamRead>(bytes, streamed);
    Single<bool> swapped;
    ReadFromBytes<StreamReadSwapped>(SwappedCopy(tree, bytes), swapped);
    Single<bool> converted;
    ConvertFromBytes(tree, bytes, converted);
    for (const Single<bool>* read : {&streamed, &swapped, &converted})
    {
        uint8_t byte;
        // Looks at the byte itself: comparing the bool with true could succeed even if the byte
        // were still 2.
        memcpy(&byte, &read->v, 1);
        EXPECT_EQ(1, byte);
        EXPECT_EQ(5, read->after);
    }
}

namespace
{
// A stored layout with every kind of step a plan keeps: a renamed field, a converted one, an
// aligned byte, a string and an array passed over by walking their data, and a dropped field.
struct PlanStored
{
    static const char* GetTypeString() { return "PlanRecord"; }
    int32_t count = 0;
    float ratio = 0;
    uint8_t flag = 0;
    EngineString text;
    std::vector<int32_t> values;
    int16_t dropped = 0;
    uint16_t tail = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Stored under the name that the reader knows only through a rename; without that rename
        // the reader's count stays at -1.
        transfer.Transfer(count, "oldCount");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(text, "text");
        transfer.Transfer(values, "values");
        // The reader has no field for this one, so it is passed over on the way to tail.
        transfer.Transfer(dropped, "dropped");
        transfer.Transfer(tail, "tail");
    }
};

// The reader asks in another order, so most lookups pass over stored fields of variable size.
struct PlanWanted
{
    static const char* GetTypeString() { return "PlanRecord"; }
    // No stored object used here has a count of -1, so this value shows that the field was not
    // found.
    int32_t count = -1;
    double ratio = 0;
    uint8_t flag = 0;
    EngineString text;
    std::vector<int32_t> values;
    uint16_t tail = 0;
    int32_t added = 9;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        // Asked for early although it is stored last, so the read has to get past the text and the
        // values, whose lengths differ from object to object.
        transfer.Transfer(tail, "tail");
        transfer.Transfer(values, "values");
        transfer.Transfer(text, "text");
        // Stored as a float and wanted as a double, so this field goes through a conversion.
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(added, "added");
    }
};

PlanStored PlanObject(int seed)
{
    PlanStored stored;
    stored.count = 100 + seed;
    stored.ratio = 0.5f * float(seed);
    stored.flag = uint8_t(seed);
    // Seeds 0, 1, 3 and 4 give texts of 1, 4, 10 and 13 letters, so the fields behind the text
    // move each time.
    stored.text = std::string(size_t(seed * 3 + 1), char('a' + seed)).c_str();
    // Twice the seed: seed 0 gives an empty array and seed 3 gives the six values 30 to 35.
    for (int i = 0; i < seed * 2; ++i)
        stored.values.push_back(seed * 10 + i);
    stored.dropped = int16_t(-seed);
    stored.tail = uint16_t(0xA000 + seed);
    return stored;
}

void ExpectPlanRead(const PlanStored& stored, const PlanWanted& read, bool renamed)
{
    EXPECT_EQ(renamed ? stored.count : -1, read.count);
    // The ratios are multiples of a half, and a float widens to a double exactly, so equality is
    // the right test.
    EXPECT_EQ(double(stored.ratio), read.ratio);
    EXPECT_EQ(stored.flag, read.flag);
    EXPECT_EQ(stored.text, read.text);
    EXPECT_EQ(stored.values, read.values);
    EXPECT_EQ(stored.tail, read.tail);
    // Nothing stored matches this field, so it must keep its initial value with or without a plan.
    EXPECT_EQ(9, read.added);
}

// A field whose name the transfer builds in a buffer of its own, as a script layer may.
struct NamedInBuffer
{
    static const char* GetTypeString() { return "Pair"; }
    char name[8] = "a";
    int32_t value = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Passes the same address each time, whatever text the buffer holds at that moment.
        transfer.Transfer(value, name);
    }
};
struct StoredPair
{
    static const char* GetTypeString() { return "Pair"; }
    int32_t a = 1;
    int32_t b = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};
} // namespace

TEST_F(ConvertingReadTest, PlanKeptAcrossObjectsReadsEachOneLikeAFreshLookup)
{
    RegisterRenamedField("PlanRecord", "oldCount", "count");
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        PlanStored layout;
        TypeTree tree;
        GenerateTree(layout, tree);
        const uint32_t flags = bigEndian ? uint32_t(ByteSwapped) : 0u;
        // One plan per byte order, kept over all four objects below.
        ConvertingReadPlan plan;
        uint64_t steps = 0;
        // Strings and arrays of other lengths each time: the plan keeps lookups, never positions.
        for (int seed : {1, 3, 0, 4})
        {
            const PlanStored stored = PlanObject(seed);
            // Transfer is one non-const member for reading and writing, so a const object needs
            // the cast to be written.
            Bytes bytes = WriteToBytes(const_cast<PlanStored&>(stored));
            if (bigEndian)
                bytes = SwappedCopy(tree, bytes);
            PlanWanted planned;
            PlanWanted looked;
            const uint64_t end = ConvertFromBytes(tree, bytes, planned, flags, 16, &plan);
            // The read without a plan is the reference, for the values and for the position where
            // the read ends.
            EXPECT_EQ(ConvertFromBytes(tree, bytes, looked, flags), end);
            ExpectPlanRead(stored, planned, true);
            ExpectPlanRead(stored, looked, true);
            // Remembers the count after the first object; the later ones must not add to it,
            // whatever their lengths.
            if (steps == 0)
                steps = plan.GetStepCount();
            EXPECT_EQ(steps, plan.GetStepCount()) << "a later object made new lookups";
        }
        // Guards the comparison above: with no steps kept at all, equal counts would prove
        // nothing.
        EXPECT_GT(steps, 0u);
    }
    // The global table outlives this test, and the next one starts by expecting that this rename
    // is absent.
    UnregisterRenamedField("PlanRecord", "oldCount", "count");
}

TEST_F(ConvertingReadTest, PlanStartsOverForAnotherTreeOrChangedTablesAndChecksTheNamesAskedFor)
{
    const PlanStored stored = PlanObject(2);
    PlanStored layout;
    TypeTree tree;
    GenerateTree(layout, tree);
    const Bytes bytes = WriteToBytes(const_cast<PlanStored&>(stored));
    ConvertingReadPlan plan;

    // A rename registered or taken back after the plan was made counts from the next read on.
    PlanWanted before;
    ConvertFromBytes(tree, bytes, before, 0, 16, &plan);
    ExpectPlanRead(stored, before, false);
    // Registering moves the tables' generation on, which is how a plan can tell that its kept
    // lookups are out of date. Otherwise the kept "not found" for count would be used again.
    RegisterRenamedField("PlanRecord", "oldCount", "count");
    PlanWanted renamed;
    ConvertFromBytes(tree, bytes, renamed, 0, 16, &plan);
    ExpectPlanRead(stored, renamed, true);
    UnregisterRenamedField("PlanRecord", "oldCount", "count");
    PlanWanted after;
    ConvertFromBytes(tree, bytes, after, 0, 16, &plan);
    // count is back at -1: the match found through the rename must not outlive it.
    ExpectPlanRead(stored, after, false);

    // The same plan over another tree of the same type name.
    Reversed reversed;
    Fill(reversed);
    TypeTree reversedTree;
    GenerateTree(reversed, reversedTree);
    Forward forward;
    // The plan now holds steps for another tree. Following them here would take nodes of the wrong
    // layout, so the read has to start over.
    ConvertFromBytes(reversedTree, WriteToBytes(reversed), forward, 0, 16, &plan);
    EXPECT_TRUE(Same(forward, reversed));

    // One name pointer holding another name: the plan compares what it says, not where it is.
    StoredPair pair;
    TypeTree pairTree;
    GenerateTree(pair, pairTree);
    const Bytes pairBytes = WriteToBytes(pair);
    ConvertingReadPlan pairPlan;
    NamedInBuffer named;
    ConvertFromBytes(pairTree, pairBytes, named, 0, 16, &pairPlan);
    EXPECT_EQ(1, named.value);
    // Changes the text at an address the plan has already seen. Matching by address would return
    // field a again, which is 1, instead of the 2 stored in b.
    strcpy(named.name, "b");
    ConvertFromBytes(pairTree, pairBytes, named, 0, 16, &pairPlan);
    EXPECT_EQ(2, named.value);
}

namespace
{
// Arrays of fixed-size elements and references, the stored shapes a plan reads without looking
// up their children, between fields whose position depends on them.
struct Shaped
{
    static const char* GetTypeString() { return "Shaped"; }
    EngineString text;
    std::vector<int32_t> values;
    PPtr<Object> reference;
    dynamic_array<uint16_t> halves;
    int32_t after = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "text");
        transfer.Transfer(values, "values");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(halves, "halves");
        transfer.Transfer(after, "after");
    }
};

// The same fields asked for in another order, so each lookup is made from another place.
struct ShapedReordered : Shaped
{
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The last stored field is asked for first, so its position depends on the lengths of both
        // arrays and the text, and the later lookups go backwards.
        transfer.Transfer(after, "after");
        transfer.Transfer(halves, "halves");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(values, "values");
        transfer.Transfer(text, "text");
    }
};
} // namespace

TEST_F(ConvertingReadTest, ArraysAndReferencesReadWithAPlanGiveWhatTheLookupsOfTheirChildrenGive)
{
    Shaped stored;
    stored.text = "shaped";
    stored.values = {1, -2, 3};
    stored.reference.SetInstanceID(77);
    stored.halves.push_back(0xBEEF);
    stored.after = 42;
    TypeTree tree;
    GenerateTree(stored, tree);
    const Bytes written = WriteToBytes(stored);
    // Byte offsets of the text's and the values' counts in the written bytes.
    const uint64_t textCount = 0;
    // The text takes 4 bytes for its count and 8 for its six letters padded to a multiple of four,
    // so the values start at byte 12.
    const uint64_t valuesCount = 4 + 8;
    struct Damage
    {
        const char* what;
        uint64_t at;
        int32_t count;
        uint64_t cut;  // bytes taken off the end
    };
    // The values take 4 + 12 bytes after the text's 12 and the reference the next 12, bytes 28 to
    // 39, which places the two cuts. After the text's count there are size - 4 bytes left, so a
    // count of size - 3 is one too many.
    const Damage damages[] = {
        {"intact", 0, 0, 0},
        {"negative text count", textCount, -1, 0},
        {"text count past the end", textCount, 0x40000000, 0},
        {"text count one past the end", textCount, int32_t(written.size()) - 3, 0},
        {"values count past the end", valuesCount, 1000, 0},
        {"cut inside the reference", 0, 0, 20},
        {"cut inside the values", 0, 0, 34},
    };
    for (const Damage& damage : damages)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(damage.what) + (bigEndian ? ", big-endian" : ""));
            Bytes bytes = bigEndian ? SwappedCopy(tree, written) : written;
            // A count of 0 stands for "leave the counts alone"; the rows that only cut bytes use
            // it too.
            if (damage.count != 0)
            {
                uint32_t count = uint32_t(damage.count);
                // The bytes were swapped while still intact, so the count written over them has to
                // be swapped here to mean the same number.
                if (bigEndian)
                    SwapEndianBytes(count);
                memcpy(bytes.data() + damage.at, &count, 4);
            }
            // Cutting happens last, when the counts are in place, so the counts still describe
            // data that is no longer there.
            bytes.resize_uninitialized(bytes.size() - damage.cut);
            const uint32_t flags = bigEndian ? uint32_t(ByteSwapped) : 0u;
            ConvertingReadPlan plan;
            // The first pass meets an empty plan and fills it; the second reads with the kept
            // steps. Damaged data has to give the same result both times.
            for (int pass = 0; pass < 2; ++pass)
            {
                Shaped planned, looked;
                ShapedReordered plannedReordered, lookedReordered;
                TestConsoleCapture plannedLog;
                const uint64_t plannedEnd = ConvertFromBytes(tree, bytes, planned, flags, 16, &plan);
                // New in each pass, so the reordered read starts without steps and the one plan
                // that is reused belongs to the stored order.
                ConvertingReadPlan reorderedPlan;
                const uint64_t plannedReorderedEnd =
                    ConvertFromBytes(tree, bytes, plannedReordered, flags, 16, &reorderedPlan);
                // Counted before the second capture starts, so the number covers just the two
                // reads made with plans.
                const int plannedReports = plannedLog.CountContaining("is corrupted");
                TestConsoleCapture lookedLog;
                EXPECT_EQ(plannedEnd, ConvertFromBytes(tree, bytes, looked, flags));
                EXPECT_EQ(plannedReorderedEnd, ConvertFromBytes(tree, bytes, lookedReordered, flags));
                EXPECT_EQ(plannedReports, lookedLog.CountContaining("is corrupted"));
                // Both pairs are compared through the base type, which holds all the fields; the
                // reordered type adds nothing but its order.
                for (const auto& [a, b] : {std::pair<const Shaped*, const Shaped*>{&planned, &looked},
                                           {&plannedReordered, &lookedReordered}})
                {
                    EXPECT_EQ(a->text, b->text);
                    EXPECT_EQ(a->values, b->values);
                    EXPECT_EQ(a->reference.GetInstanceID(), b->reference.GetInstanceID());
                    // Has to stop the test on a mismatch, as index 0 is read from both arrays
                    // below.
                    ASSERT_EQ(a->halves.size(), b->halves.size());
                    if (!a->halves.empty())
                    {
                        EXPECT_EQ(a->halves[0], b->halves[0]);
                    }
                    EXPECT_EQ(a->after, b->after);
                }
                // Damaged data has no right values to compare with; there the planned and the
                // plain reads have to agree with each other. Intact data is also checked against
                // the original and must log nothing.
                if (damage.count == 0 && damage.cut == 0)
                {
                    EXPECT_EQ(stored.text, planned.text);
                    EXPECT_EQ(stored.values, planned.values);
                    EXPECT_EQ(77, planned.reference.GetInstanceID());
                    EXPECT_EQ(42, plannedReordered.after);
                    EXPECT_EQ(0, plannedReports);
                }
            }
        }
    }
}

namespace
{
// A stored reference without its file identifier: the read must leave the reference alone.
struct PathOnly
{
    // The type name is that of a real reference, so the types match and the difference lies in the
    // missing child alone.
    static const char* GetTypeString() { return "PPtr<Object>"; }
    int64_t path = 9;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "m_PathID");
    }
};
template<class Reference>
struct HoldsReference
{
    // Shared by both forms of the template, so the stored holder and the wanted one differ only in
    // what the reference contains.
    static const char* GetTypeString() { return "Holder"; }
    Reference reference;
    int32_t after = 3;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(reference, "reference");
        transfer.Transfer(after, "after");
    }
};
} // namespace

TEST_F(ConvertingReadTest, AReferenceStoredWithoutItsFileIdentifierIsLeftAsItWasWithOrWithoutAPlan)
{
    HoldsReference<PathOnly> stored;
    stored.after = 8;
    TypeTree tree;
    GenerateTree(stored, tree);
    const Bytes bytes = WriteToBytes(stored);
    ConvertingReadPlan plan;
    // The three rounds are a read without a plan, one that fills the plan and one that follows it.
    for (ConvertingReadPlan* used : {(ConvertingReadPlan*)nullptr, &plan, &plan})
    {
        HoldsReference<PPtr<Object>> read;
        // Differs from the stored path of 9 and from a cleared reference, so either kind of change
        // would show.
        read.reference.SetInstanceID(5);
        // The reference is not taken over, yet its 8 stored bytes are passed: the read ends behind
        // the 4 of "after", at 12.
        EXPECT_EQ(bytes.size(), ConvertFromBytes(tree, bytes, read, 0, 16, used));
        EXPECT_EQ(5, read.reference.GetInstanceID());
        EXPECT_EQ(8, read.after);
    }
}
