// Tests of type-tree generation: node names, types, sizes, flags, indices and byte offsets.
#include "Runtime/Serialize/GenerateTypeTree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Describes small sample types with GenerateTypeTree and compares the resulting trees, mostly as
// text with one line per node. The samples combine aligned, optional, array, typeless and
// reference fields, so the expected dumps show how flags pass down to children and how sizes and
// alignment pass up to parents. Further tests look up single nodes to check indices and byte
// offsets.
struct Small
{
    VELTO_DECLARE_SERIALIZE(Small)
    uint8_t flag = 0;
    EngineString name;
    float value = 0;
    dynamic_array<int16_t> shorts;
    // Gets no node of its own: TransferTypeless ignores the pointer to it when a tree is
    // generated.
    uint32_t blobSize = 0;
};

template<class TransferFunction>
void Small::Transfer(TransferFunction& transfer)
{
    // Runs while the root is open, so the version lands on "Base" and not on a field.
    transfer.SetVersion(3);
    transfer.Transfer(flag, "flag");
    // Has to follow the flag directly, since it marks the field closed last.
    transfer.Align();
    transfer.Transfer(name, "name", IndexOptional);
    transfer.Transfer(value, "value");
    transfer.Transfer(shorts, "shorts");
    transfer.TransferTypeless(&blobSize, "image data");
    // Completes the typeless pair without adding a node.
    transfer.TransferTypelessData(blobSize, nullptr);
}

// One line per node: level, name, type, byte size, meta flags, is-array, index.
std::string Dump(const TypeTree& tree)
{
    std::string out;
    char line[160];
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        // Meta flags are printed in hexadecimal, so each digit of the expected text can be read as
        // separate bits.
        snprintf(line, sizeof(line), "%d %s %s %d %x %d %d\n", n.m_Level, it.Name(), it.Type(), n.m_ByteSize, n.m_MetaFlag,
                 n.m_IsArray, n.m_Index);
        out += line;
    }
    return out;
}
} // namespace

TEST(GenerateTypeTree, NodesCarryNamesTypesSizesAndAlignment)
{
    Small small;
    TypeTree tree;
    GenerateTree(small, tree);
    // In "name", 9000 is its own IndexOptional (1000) plus ChildAligns (8000) from the aligned
    // "Array" below. That "Array" has 5000, the inherited 1000 plus AlignAfter (4000), and its
    // children keep only 1000. "value" has 0 although "Base" already carries 8000, because
    // ChildAligns is not inherited.
    EXPECT_EQ("0 Base Small -1 8000 0 0\n"
              "1 flag UInt8 1 4000 0 1\n"
              "1 name string -1 9000 0 2\n"
              "2 Array Array -1 5000 1 3\n"
              "3 size int 4 1000 0 4\n"
              "3 data char 1 1000 0 5\n"
              "1 value float 4 0 0 6\n"
              "1 shorts vector -1 0 0 7\n"
              "2 Array Array -1 0 1 8\n"
              "3 size int 4 0 0 9\n"
              "3 data SInt16 2 0 0 10\n"
              "1 image data TypelessData -1 4000 1 11\n"
              "2 size int 4 0 0 12\n"
              "2 data UInt8 1 0 0 13\n",
              Dump(tree));
    EXPECT_EQ(3, tree.Root().GetNode().m_Version);
}

TEST(GenerateTypeTree, OmitDebugIndicesDropsTheIndexOfOptionalNodesAndTheirChildren)
{
    Small small;
    TypeTree tree;
    GenerateTree(small, tree, OmitDebugIndices);
    TypeTreeIterator name = FindTypeTreeNodeByPath(tree.Root(), "name");
    EXPECT_EQ(-1, name.GetNode().m_Index);
    EXPECT_EQ(-1, FindTypeTreeNodeByPath(tree.Root(), "name.Array.data").GetNode().m_Index);
    // "name" and its three descendants take no number, so "value" follows "flag" with 2 instead of
    // 6.
    EXPECT_EQ(2, FindTypeTreeNodeByPath(tree.Root(), "value").GetNode().m_Index);
}

TEST(GenerateTypeTree, ByteOffsetsAreThoseOfMembersInsideTheObject)
{
    Small small;
    TypeTree tree;
    GenerateTree(small, tree);
    EXPECT_EQ(0, tree.Root().ByteOffset());
    EXPECT_EQ(int32_t(offsetof(Small, name)), FindTypeTreeNodeByPath(tree.Root(), "name").ByteOffset());
    EXPECT_EQ(int32_t(offsetof(Small, value)), FindTypeTreeNodeByPath(tree.Root(), "value").ByteOffset());
    // The "Array" node is opened with a null member and its element is a temporary, so both keep
    // -1 even though the vector itself lies in the object.
    EXPECT_EQ(-1, FindTypeTreeNodeByPath(tree.Root(), "shorts.Array").ByteOffset());
    EXPECT_EQ(-1, FindTypeTreeNodeByPath(tree.Root(), "shorts.Array.data").ByteOffset());
}

TEST(GenerateTypeTree, ScriptFieldOffsetsCarryBitThirtyOne)
{
    struct Script
    {
        int32_t field;
    } script{};
    Small small;
    TypeTree tree;
    GenerateTypeTree transfer(tree, 0, &small, int32_t(sizeof(small)));
    transfer.SetScriptObject(&script, int32_t(sizeof(script)));
    // The root is opened by hand, because otherwise "field" would itself become node 0 and the
    // root would have no child to look at.
    transfer.BeginTransfer("Base", "MonoBehaviour", &small, 0);
    transfer.Transfer(script.field, "field");
    transfer.EndTransfer();
    // The field is at offset 0 of the script object, leaving bit 31 alone.
    EXPECT_EQ(int32_t(0x80000000u), tree.Root().Children().ByteOffset());
}

namespace
{
// Two references of the same type that differ only in the flags passed for them, so differences
// between their subtrees come from inheritance.
struct Referrer
{
    VELTO_DECLARE_SERIALIZE(Referrer)
    PPtr<Object> plain;
    PPtr<Object> strong;
};

template<class TransferFunction>
void Referrer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(plain, "plain");
    transfer.Transfer(strong, "strong", StrongReference | IndexOptional);
}
} // namespace

TEST(GenerateTypeTree, ReferenceNodesCarryTheirOwnAndInheritedMetaFlags)
{
    Referrer referrer;
    TypeTree tree;
    GenerateTree(referrer, tree);
    // Each reference is 4 + 8 = 12 bytes, and the root is 24. The halves add their own flag 1 to
    // what they inherit: 1 below "plain", 1040 + 1 = 1041 below "strong".
    EXPECT_EQ("0 Base Referrer 24 0 0 0\n"
              "1 plain PPtr<Object> 12 0 0 1\n"
              "2 m_FileID int 4 1 0 2\n"
              "2 m_PathID SInt64 8 1 0 3\n"
              "1 strong PPtr<Object> 12 1040 0 4\n"
              "2 m_FileID int 4 1041 0 5\n"
              "2 m_PathID SInt64 8 1041 0 6\n",
              Dump(tree));
}

TEST(GenerateTypeTree, StreamedResourceMarksTheAlignmentOfItsStringOnce)
{
    StreamedResource resource;
    TypeTree tree;
    GenerateTree(resource, tree);
    // Only the "Array" carries 4000. The string above it shows 8001, its own 1 plus ChildAligns; a
    // second alignment placed after the string would add 4000 there as well. The root gets 8000
    // but not the 1, since ordinary flags pass down and never up.
    EXPECT_EQ("0 Base StreamedResource -1 8000 0 0\n"
              "1 m_Source string -1 8001 0 1\n"
              "2 Array Array -1 4001 1 2\n"
              "3 size int 4 1 0 3\n"
              "3 data char 1 1 0 4\n"
              "1 m_Offset UInt64 8 1 0 5\n"
              "1 m_Size UInt64 8 1 0 6\n",
              Dump(tree));
}
