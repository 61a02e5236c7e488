// Tests of type trees: navigation, the stored blob and recursive forms with their limits, and comparison.
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/ByteSwap.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Writes the recursive stored form (format versions other than 2 and 3).
struct RecursiveWriter
{
    std::vector<uint8_t> bytes;
    bool swap = false;

    void U32(uint32_t v)
    {
        if (swap)
            SwapEndianBytes(v);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
    }
    void Text(const char* s) { bytes.insert(bytes.end(), s, s + strlen(s) + 1); }
    void Node(const char* type, const char* name, int32_t size, int32_t index, uint32_t flags, uint32_t children)
    {
        Text(type);
        Text(name);
        U32(uint32_t(size));
        U32(uint32_t(index));
        U32(0); // is-array
        U32(1); // version
        U32(flags);
        U32(children);
    }
};

bool ReadRecursive(TypeTree& tree, const std::vector<uint8_t>& bytes, bool swap = false, int32_t version = 9)
{
    const uint8_t* cursor = bytes.data();
    return tree.ReadFromFile(cursor, bytes.data() + bytes.size(), version, swap);
}

// Base { int a; Array { int size; char data }; Vector3f v { x y z } }
void BuildSample(TypeTree& tree)
{
    tree.Reset();
    tree.SetTypeString(0, "Sample");
    tree.SetNameString(0, "Base");
    auto add = [&](uint32_t parent, const char* type, const char* name, int32_t size) {
        uint32_t node = tree.AddChildNode(TypeTreeIterator(&tree, parent)).GetIndex();
        tree.SetTypeString(node, type);
        tree.SetNameString(node, name);
        tree.GetNode(node).m_ByteSize = size;
        return node;
    };
    add(0, "int", "a", 4);
    uint32_t array = add(0, "Array", "Array", -1);
    tree.GetNode(array).m_IsArray = 1;
    add(array, "int", "size", 4);
    add(array, "char", "data", 1);
    uint32_t v = add(0, "Vector3f", "v", 12);
    add(v, "float", "x", 4);
    add(v, "float", "y", 4);
    add(v, "float", "z", 4);
}
} // namespace

TEST(TypeTree, IteratorWalksChildrenSiblingsAndParents)
{
    TypeTree tree;
    BuildSample(tree);
    TypeTreeIterator a = tree.Root().Children();
    EXPECT_STREQ("a", a.Name());
    TypeTreeIterator array = a.Next();
    EXPECT_STREQ("Array", array.Type());
    TypeTreeIterator v = array.Next();
    EXPECT_STREQ("v", v.Name());
    EXPECT_TRUE(v.Next().IsNull());
    EXPECT_EQ(v, a.Last());
    EXPECT_EQ(tree.Root(), v.Father());
    EXPECT_TRUE(tree.Root().Father().IsNull());
    EXPECT_STREQ("data", array.Children().Next().Name());
    EXPECT_STREQ("z", FindTypeTreeNodeByPath(tree.Root(), "v.z").Name());
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "v.w").IsNull());
    EXPECT_EQ(-1, v.ByteOffset());
}

TEST(TypeTree, InternedStringsUseCommonOffsetsOrOneCopyInTheBuffer)
{
    TypeTree tree;
    EXPECT_EQ(TypeTree::kCommonStringBit | 222u, tree.InternString("int"));
    const uint32_t first = tree.InternString("m_Custom");
    EXPECT_EQ(first, tree.InternString("m_Custom"));
    EXPECT_EQ(first + 9, tree.InternString("m_Other"));
    EXPECT_EQ(9u + 8, tree.GetStringBuffer().size());
    EXPECT_STREQ("m_Other", tree.GetString(first + 9));
    EXPECT_STREQ("", tree.GetString(5000));
}

TEST(TypeTree, BlobFormRoundTripsInBothByteOrders)
{
    TypeTree tree;
    BuildSample(tree);
    tree.SetNameString(3, "m_Custom");
    for (bool swap : {false, true})
    {
        Bytes blob(MemoryLabel::TempAlloc);
        tree.WriteBlob(blob, swap);
        blob.push_back(0xAB);
        TypeTree read;
        const uint8_t* cursor = blob.data();
        ASSERT_TRUE(read.ReadFromFile(cursor, blob.data() + blob.size(), 15, swap));
        EXPECT_EQ(blob.data() + blob.size() - 1, cursor);
        EXPECT_TRUE(TypeTree::IsEqual(tree.Root(), read.Root()));
        EXPECT_STREQ("m_Custom", TypeTreeIterator(&read, 3).Name());
    }
}

TEST(TypeTree, MalformedBlobsFail)
{
    TypeTree tree;
    BuildSample(tree);
    Bytes good(MemoryLabel::TempAlloc);
    tree.WriteBlob(good, false);
    auto readFails = [](Bytes bytes) {
        TypeTree read;
        const uint8_t* cursor = bytes.data();
        return !read.ReadBlob(cursor, bytes.data() + bytes.size(), false);
    };
    Bytes shortBlob(good);
    shortBlob.resize_uninitialized(good.size() - 1);
    EXPECT_TRUE(readFails(shortBlob));

    Bytes hugeCount(good);
    const uint32_t count = 0x0AAAAAAB; // 24 × count wraps in 32 bits
    memcpy(hugeCount.data(), &count, 4);
    EXPECT_TRUE(readFails(hugeCount));

    Bytes badOffset(good);
    const uint32_t outside = 4096;
    memcpy(badOffset.data() + 8 + 24 + 8, &outside, 4); // first child's name
    EXPECT_TRUE(readFails(badOffset));

    Bytes badCommon(good);
    const uint32_t outsideCommon = TypeTree::kCommonStringBit | 2000;
    memcpy(badCommon.data() + 8 + 24 + 4, &outsideCommon, 4);
    EXPECT_TRUE(readFails(badCommon));

    Bytes badLevel(good);
    badLevel[8 + 24 + 2] = 3; // a child two levels below the root
    EXPECT_TRUE(readFails(badLevel));
}

TEST(TypeTree, RecursiveFormAcceptsFiveThousandChildrenAndNoMore)
{
    TestConsoleCapture log;
    for (uint32_t children : {5000u, 5001u})
    {
        for (bool swap : {false, true})
        {
            RecursiveWriter writer;
            writer.swap = swap;
            writer.Node("Wide", "Base", -1, 0, 0, children);
            for (uint32_t i = 0; i < children && i < 5000; ++i)
                writer.Node("UInt8", "b", 1, int32_t(i + 1), 0, 0);
            TypeTree tree;
            EXPECT_EQ(children == 5000, ReadRecursive(tree, writer.bytes, swap)) << children << swap;
            if (children == 5000)
            {
                EXPECT_EQ(5001u, tree.GetNodeCount());
            }
        }
    }
    EXPECT_EQ(2, log.CountContaining("Fatal error while reading file. Header is invalid!"));
}

TEST(TypeTree, RecursiveFormRefusesNestingAtLevelFifty)
{
    TestConsoleCapture log;
    for (int levels : {50, 51})
    {
        RecursiveWriter writer;
        for (int i = 0; i < levels; ++i)
            writer.Node("Deep", "n", -1, i, 0, i + 1 < levels ? 1 : 0);
        TypeTree tree;
        EXPECT_EQ(levels == 50, ReadRecursive(tree, writer.bytes)) << levels;
    }
    EXPECT_EQ(1, log.CountContaining("Header is invalid"));
}

TEST(TypeTree, RecursiveFormReadsEachVersionLayoutAndRenamesSInt32)
{
    RecursiveWriter writer;
    writer.Node("Thing", "Base", 8, 0, 0, 2);
    writer.Node("SInt32", "a", 4, 1, 0x4000, 0);
    writer.Node("UInt32", "b", 4, 2, 0, 0);
    TypeTree tree;
    ASSERT_TRUE(ReadRecursive(tree, writer.bytes));
    TypeTreeIterator a = tree.Root().Children();
    EXPECT_STREQ("int", a.Type());
    EXPECT_EQ(TypeTree::kCommonStringBit | 222u, a.GetNode().m_TypeStrOffset);
    EXPECT_EQ(0x4000u, a.GetNode().m_MetaFlag);
    EXPECT_STREQ("unsigned int", a.Next().Type());

    // Version 3 stores only is-array and version after the byte size.
    RecursiveWriter v3;
    v3.Text("Thing");
    v3.Text("Base");
    v3.U32(4);
    v3.U32(1);
    v3.U32(7);
    v3.U32(0);
    TypeTree old;
    ASSERT_TRUE(ReadRecursive(old, v3.bytes, false, 3));
    EXPECT_EQ(1, old.Root().GetNode().m_IsArray);
    EXPECT_EQ(7, old.Root().GetNode().m_Version);
    EXPECT_EQ(-1, old.Root().GetNode().m_Index);

    // An unterminated string fails.
    std::vector<uint8_t> cut(writer.bytes.begin(), writer.bytes.begin() + 3);
    EXPECT_FALSE(ReadRecursive(old, cut));
}

TEST(TypeTree, EqualityIgnoresIndexAndIsArrayButNotAlignment)
{
    TypeTree a, b;
    BuildSample(a);
    BuildSample(b);
    EXPECT_TRUE(TypeTree::IsEqual(a.Root(), b.Root()));
    b.GetNode(1).m_Index = 42;
    b.GetNode(5).m_IsArray = 1;
    b.GetNode(1).m_MetaFlag |= 0x1;
    EXPECT_TRUE(TypeTree::IsEqual(a.Root(), b.Root()));
    b.GetNode(1).m_MetaFlag |= AlignAfter;
    EXPECT_FALSE(TypeTree::IsEqual(a.Root(), b.Root()));

    struct Change
    {
        const char* what;
        void (*apply)(TypeTree&);
    } changes[] = {
        {"byte size", [](TypeTree& t) { t.GetNode(1).m_ByteSize = 8; }},
        {"version", [](TypeTree& t) { t.GetNode(5).m_Version = 2; }},
        {"name", [](TypeTree& t) { t.SetNameString(6, "w"); }},
        {"type", [](TypeTree& t) { t.SetTypeString(1, "unsigned int"); }},
        {"extra child", [](TypeTree& t) { t.AddChildNode(TypeTreeIterator(&t, 5)); }},
    };
    for (const auto& change : changes)
    {
        TypeTree c;
        BuildSample(c);
        change.apply(c);
        EXPECT_FALSE(TypeTree::IsEqual(a.Root(), c.Root())) << change.what;
    }
}

namespace
{
Bytes FromHex(const char* hex)
{
    Bytes bytes(MemoryLabel::TempAlloc);
    for (; hex[0] && hex[1]; hex += 2)
    {
        char pair[3] = {hex[0], hex[1], 0};
        bytes.push_back(uint8_t(strtoul(pair, nullptr, 16)));
    }
    return bytes;
}
} // namespace

TEST(TypeTree, SizesThatCannotBeSteppedOverAreRefusedInBothForms)
{
    TestConsoleCapture log;
    // Base { Array (array) { size: int, data: byte size -1 without children } } and a count of
    // 2^32 - 1 behind it: each element would take no room.
    const Bytes blob = FromHex("04000000010000000100000000000000000000"
                               "00ffffffff0000000000000000010001010000000000000000ffffffff00000000000000000100020000"
                               "00000000000000040000000000000000000000010002000000000000000000ffffffff00000000000000"
                               "0000ffffffff");
    ASSERT_EQ(109u, blob.size());
    {
        TypeTree tree;
        const uint8_t* cursor = blob.data();
        EXPECT_FALSE(tree.ReadFromFile(cursor, blob.data() + blob.size(), 15, false));
        EXPECT_EQ(1u, tree.GetNodeCount());
    }

    // A byte size below -1 would move every position after it backwards.
    TypeTree sample;
    BuildSample(sample);
    sample.GetNode(1).m_ByteSize = -4;
    Bytes negative(MemoryLabel::TempAlloc);
    sample.WriteBlob(negative, true);
    {
        TypeTree tree;
        const uint8_t* cursor = negative.data();
        EXPECT_FALSE(tree.ReadFromFile(cursor, negative.data() + negative.size(), 15, true));
    }

    for (int32_t leafSize : {-4, -1})
    {
        RecursiveWriter writer;
        writer.Node("Thing", "Base", -1, 0, 0, 1);
        const size_t arrayNode = writer.bytes.size();
        writer.Node("Array", "Array", -1, 1, 0, 2);
        writer.bytes[arrayNode + 2 * sizeof("Array") + 8] = 1; // is-array, after the strings, size and index
        writer.Node("int", "size", 4, 2, 0, 0);
        writer.Node("Leaf", "data", leafSize, 3, 0, 0);
        TypeTree tree;
        EXPECT_FALSE(ReadRecursive(tree, writer.bytes)) << leafSize;
    }
    EXPECT_EQ(4, log.CountContaining("Fatal error while reading file. Header is invalid!"));

    // A variable size without children outside an array costs nothing to step over.
    RecursiveWriter writer;
    writer.Node("Thing", "Base", -1, 0, 0, 0);
    TypeTree tree;
    EXPECT_TRUE(ReadRecursive(tree, writer.bytes));
}
