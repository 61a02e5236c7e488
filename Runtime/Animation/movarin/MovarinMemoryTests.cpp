// Tests of the Movarin blob memory: the chained allocator's blocks, OffsetPtr, and blob members
// moved through the transfer kinds.
#include <gtest/gtest.h>

#include "Runtime/Animation/movarin/BlobTestSupport.h"

using namespace movarin;
using memory::ChainedAllocator;

namespace
{
// A small blob with every kind of member: scalars, an OffsetPtr target, a blob array of records,
// a fixed array, and a closing bool with its alignment.
struct TestLeaf
{
    // The default differs from every value MakeRoot stores, so a leaf that was never read shows up
    // in a comparison.
    int32_t a = -1;
    float4 v = float4(1, 2, 3, 4);
    static const char* GetTypeString() { return "TestLeaf"; }
    // A leaf takes 20 stored bytes, 4 for a and 16 for v; the byte offsets in the tests below
    // depend on it.
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(v, "v");
    }
};

struct TestRoot
{
    // The defaults differ from what MakeRoot sets, so an untouched member can be told from one
    // that was read.
    uint32_t m_Value = 7;
    OffsetPtr<TestLeaf> m_Leaf;
    uint32_t m_LeafCount = 0;
    OffsetPtr<TestLeaf> m_Leaves;
    int32_t m_Fixed[3] = {-1, -1, -1};
    bool m_Flag = false;

    static const char* GetTypeString() { return "TestRoot"; }
    // The order of these calls is the stored order. The hand-made fixture and the fixed offset 24
    // used below must change with it.
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Leaf, "m_Leaf");
        // The array is called directly because its count and its pointer are two members that are
        // moved as one.
        TransferBlobArray(m_LeafCount, m_Leaves, "m_Leaves", transfer);
        TransferStaticArray(m_Fixed, "m_Fixed", transfer);
        transfer.Transfer(m_Flag, "m_Flag");
        // Pads the one-byte flag to four stored bytes, and marks it as aligned in the type tree.
        transfer.Align();
    }
};

// Root, leaf and array all live in the allocator's blocks, so the result must not be used after
// the allocator is gone. Allocations are not checked here: the allocator has to be able to serve
// them.
TestRoot* MakeRoot(ChainedAllocator& allocator, uint32_t leaves)
{
    TestRoot* root = NewBlobRecord<TestRoot>(allocator);
    root->m_Value = 42;
    root->m_Leaf.Set(NewBlobRecord<TestLeaf>(allocator));
    root->m_Leaf->a = 5;
    root->m_LeafCount = leaves;
    // With leaves == 0 NewBlobArray returns null, which leaves the array pointer null beside a
    // count of 0.
    root->m_Leaves.Set(NewBlobArray<TestLeaf>(allocator, leaves));
    for (uint32_t i = 0; i < leaves; ++i)
        root->m_Leaves[i].a = int32_t(10 + i);
    // Entries 0 and 2 keep their default of -1, so a read that shifts the array by one entry is
    // noticed.
    root->m_Fixed[1] = 9;
    root->m_Flag = true;
    return root;
}

// A failed ASSERT leaves only this helper, not the calling test. The two here stop it before it
// follows a null leaf or indexes past the shorter array.
void ExpectSame(const TestRoot& a, const TestRoot& b)
{
    EXPECT_EQ(a.m_Value, b.m_Value);
    ASSERT_FALSE(b.m_Leaf.IsNull());
    EXPECT_EQ(a.m_Leaf->a, b.m_Leaf->a);
    ASSERT_EQ(a.m_LeafCount, b.m_LeafCount);
    for (uint32_t i = 0; i < a.m_LeafCount; ++i)
    {
        EXPECT_EQ(a.m_Leaves[i].a, b.m_Leaves[i].a);
        EXPECT_EQ(a.m_Leaves[i].v, b.m_Leaves[i].v);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.m_Fixed[i], b.m_Fixed[i]);
    EXPECT_EQ(a.m_Flag, b.m_Flag);
}
} // namespace

TEST(ChainedAllocatorTest, BlocksFollowTheFitTestWithWorstCasePadding)
{
    ChainedAllocator allocator(1024);
    // The first request makes a block of the block size.
    void* first = allocator.Allocate(8, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    EXPECT_EQ(allocator.GetCurrentCapacity(), 1024u);

    // A request above the block size gets a block of exactly size + alignment - 1.
    allocator.Allocate(2000, 16);
    // Eight bytes of the first block are used, leaving 1016, and 2000 + 15 = 2015 exceeds both
    // that and the block size.
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_EQ(allocator.GetCurrentCapacity(), 2015u);

    // AppendBlock(0) changes nothing; after AppendBlock(256), 256 bytes at 16 do not fit (271 are
    // reserved), 240 do.
    allocator.AppendBlock(0);
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    allocator.AppendBlock(256);
    EXPECT_EQ(allocator.GetBlockCount(), 3);
    EXPECT_EQ(allocator.GetCurrentCapacity(), 256u);
    // Reserves 240 + 15 = 255 of the 256 bytes but consumes only 240, since a block's data starts
    // on a 16-byte boundary. The 16 bytes left cannot take the next request, whose 271 is below
    // the block size and so gets a full 1024.
    allocator.Allocate(240, 16);
    EXPECT_EQ(allocator.GetBlockCount(), 3);
    allocator.Allocate(256, 16);
    EXPECT_EQ(allocator.GetBlockCount(), 4);
    EXPECT_EQ(allocator.GetCurrentCapacity(), 1024u);

    allocator.FreeAllBlocks();
    EXPECT_TRUE(allocator.IsEmpty());
    EXPECT_EQ(allocator.GetBlockCount(), 0);

    ChainedAllocator fresh(4096);
    // On an empty allocator the appended block becomes the first one, so the request that follows
    // makes no block of 4096.
    fresh.AppendBlock(256);
    EXPECT_NE(fresh.Allocate(240, 16), nullptr);
    EXPECT_EQ(fresh.GetBlockCount(), 1);
    fresh.Allocate(256, 16);
    EXPECT_EQ(fresh.GetBlockCount(), 2);
    EXPECT_EQ(fresh.GetCurrentCapacity(), 4096u);
}

TEST(ChainedAllocatorTest, ARequestThatCannotBeHadReturnsNullAndChangesNothing)
{
    ChainedAllocator allocator(256);
    allocator.Allocate(16, 16);
    // With a 64-bit size_t this passes the size check in Allocate and the overflow check in
    // NewBlock, so the null comes from the underlying allocation itself.
    EXPECT_EQ(allocator.Allocate(size_t(1) << 62, 16), nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
    // The first block is still current with 240 bytes left, enough for 16 + 15.
    EXPECT_NE(allocator.Allocate(16, 16), nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 1);
}

TEST(OffsetPtrTest, OffsetZeroIsNullAndTargetsSurviveByOffset)
{
    ChainedAllocator allocator(4096);
    OffsetPtr<int32_t>* pointer = NewBlobRecord<OffsetPtr<int32_t>>(allocator);
    EXPECT_EQ(pointer->Get(), nullptr);
    int32_t* target = NewBlobRecord<int32_t>(allocator);
    *target = 3;
    pointer->Set(target);
    // The offset is measured from the OffsetPtr's own address, not from the start of a block, so
    // moving the pointer alone would change what it refers to.
    EXPECT_EQ(pointer->GetOffset(), reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(pointer));
    EXPECT_EQ(**pointer, 3);
    pointer->Set(nullptr);
    EXPECT_EQ(pointer->GetOffset(), 0);
    EXPECT_TRUE(pointer->IsNull());
}

TEST(BlobTransferTest, ABlobRoundTripsThroughEveryReadingKind)
{
    ChainedAllocator source(4096);
    TestRoot* root = MakeRoot(source, 3);
    // The write takes an allocator too, because it creates a target for any OffsetPtr that is
    // still null.
    const Bytes bytes = WriteBlobToBytes(*root, source);
    TypeTree tree;
    GenerateBlobTree(*root, tree);

    {
        // Declared before the root so that it is destroyed after it; each kind gets its own pair,
        // and nothing read by one can help the next.
        ChainedAllocator target(4096);
        TestRoot read;
        EXPECT_EQ(ReadBlobFromBytes<StreamRead>(bytes, read, target), nullptr);
        ExpectSame(*root, read);
    }
    {
        ChainedAllocator target(4096);
        TestRoot read;
        // The fixed integers take the block read followed by the swap loop here, while the leaf
        // records are moved member by member.
        EXPECT_EQ(ReadBlobFromBytes<StreamReadSwapped>(SwappedCopy(tree, bytes), read, target), nullptr);
        ExpectSame(*root, read);
    }
    {
        ChainedAllocator target(4096);
        TestRoot read;
        // The stored tree matches the current layout, so every member is found and no conversion
        // is needed.
        EXPECT_EQ(ConvertBlobFromBytes(tree, bytes, read, target), nullptr);
        ExpectSame(*root, read);
    }
}

TEST(BlobTransferTest, TypeTreeDescribesPointersArraysAndAlignment)
{
    // The root has a null leaf and no array entries, yet both are described in full, because the
    // tree is built from default elements and not from the data.
    TestRoot root;
    TypeTree tree;
    GenerateBlobTree(root, tree);
    TypeTreeIterator leaf = FindTypeTreeNodeByPath(tree.Root(), "m_Leaf");
    ASSERT_FALSE(leaf.IsNull());
    EXPECT_STREQ(leaf.Type(), "OffsetPtr");
    EXPECT_STREQ(leaf.Children().Name(), "data");
    EXPECT_STREQ(leaf.Children().Type(), "TestLeaf");
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "m_Leaf.data.v").Type(), "float4");
    TypeTreeIterator leaves = FindTypeTreeNodeByPath(tree.Root(), "m_Leaves");
    EXPECT_STREQ(leaves.Type(), "vector");
    EXPECT_STREQ(leaves.Children().Name(), "Array");
    EXPECT_STREQ(FindTypeTreeNodeByPath(tree.Root(), "m_Fixed").Type(), "staticvector");
    TypeTreeIterator flag = FindTypeTreeNodeByPath(tree.Root(), "m_Flag");
    // The padding is not part of the size: the flag stays one byte and the alignment is carried by
    // its meta flag.
    EXPECT_EQ(flag.GetNode().m_ByteSize, 1);
    EXPECT_TRUE(flag.GetNode().m_MetaFlag & AlignAfter);
    EXPECT_TRUE(tree.Root().GetNode().m_MetaFlag & ChildAligns);
}

TEST(BlobTransferTest, NullMembersAreWrittenAsDefaultsAndEmptyArraysAsTheirCount)
{
    ChainedAllocator allocator(4096);
    TestRoot* root = NewBlobRecord<TestRoot>(allocator);
    // The root itself is altered by the write, which allocates the missing leaf from this
    // allocator.
    const Bytes bytes = WriteBlobToBytes(*root, allocator);
    // The write made the missing target, so the written blob has every OffsetPtr target.
    ASSERT_FALSE(root->m_Leaf.IsNull());
    EXPECT_EQ(root->m_Leaf->a, -1);
    // value, leaf (a + v), count 0 alone, fixed count + 3 entries, flag + padding.
    EXPECT_EQ(bytes.size(), 4u + 20u + 4u + 16u + 4u);
    uint32_t count;
    // The count follows m_Value (4 bytes) and the leaf (20 bytes), hence offset 24.
    memcpy(&count, bytes.data() + 24, 4);
    EXPECT_EQ(count, 0u);

    TestRoot read;
    ChainedAllocator target(4096);
    EXPECT_EQ(ReadBlobFromBytes<StreamRead>(bytes, read, target), nullptr);
    EXPECT_EQ(read.m_LeafCount, 0u);
    // A null array is a failure only when the stored count is not 0, so an empty one reads as
    // sound.
    EXPECT_TRUE(read.m_Leaves.IsNull());
}

namespace
{
// Serves the first budget requests from a chained allocator and refuses the rest.
class RationedAllocator : public memory::Allocator
{
public:
    explicit RationedAllocator(int budget) : m_Budget(budget) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        // The budget counts requests, not blocks: with 1, the first call sees 1 and is served, the
        // second sees 0 and is refused. It goes on falling below zero, so later calls are refused
        // as well.
        return m_Budget-- > 0 ? m_Chain.Allocate(size, alignment) : nullptr;
    }
    void Deallocate(void*) override {}

private:
    int m_Budget;
    ChainedAllocator m_Chain{4096};
};
} // namespace

TEST(BlobTransferTest, AnAllocationThatFailsAbandonsTheBlobWithoutWritingThroughNull)
{
    ChainedAllocator source(4096);
    TestRoot* root = MakeRoot(source, 3);
    const Bytes bytes = WriteBlobToBytes(*root, source);
    TypeTree tree;
    GenerateBlobTree(*root, tree);
    // Budget 0: the leaf target cannot be had; budget 1: the leaf array cannot.
    for (int budget : {0, 1})
        for (int kind = 0; kind < 3; ++kind)
        {
            // Each run spends the budget, so every pairing needs a fresh allocator. The root is on
            // the stack and costs no request, which makes the leaf the first request and the array
            // the second.
            RationedAllocator allocator(budget);
            TestRoot read;
            const char* failure = kind == 0   ? ReadBlobFromBytes<StreamRead>(bytes, read, allocator)
                                  : kind == 1 ? ReadBlobFromBytes<StreamReadSwapped>(SwappedCopy(tree, bytes), read, allocator)
                                              : ConvertBlobFromBytes(tree, bytes, read, allocator);
            ASSERT_NE(failure, nullptr) << budget << " " << kind;
            EXPECT_STREQ(failure, "an allocation failed");
            // m_Value comes before the first allocation, so it has been read even in a failed
            // transfer; members already moved are not rolled back.
            EXPECT_EQ(read.m_Value, 42u);
            EXPECT_EQ(read.m_Leaf.IsNull(), budget == 0);
            // With budget 0 the array is never started, as the failure is already recorded; with
            // budget 1 its count and pointer are explicitly set to 0 and null.
            EXPECT_TRUE(read.m_Leaves.IsNull());
            EXPECT_EQ(read.m_LeafCount, 0u);
        }
}

TEST(BlobTransferTest, SurplusFixedEntriesAreSteppedOverAndBadCountsRefused)
{
    // A fixed array stored with 5 entries keeps 3 and leaves the stream after all 5.
    Bytes bytes(MemoryLabel::TempAlloc);
    PutU32(bytes, 1);                   // m_Value
    PutU32(bytes, 2);                   // m_Leaf.a
    for (int i = 0; i < 4; ++i)
        PutF32(bytes, 0.5f);            // m_Leaf.v
    PutU32(bytes, 0);                   // no leaves
    // The stored count is 5 although m_Fixed holds 3; its 20 bytes are there, so the count check
    // lets it pass.
    PutU32(bytes, 5);
    for (int i = 0; i < 5; ++i)
        PutU32(bytes, uint32_t(20 + i));
    PutU32(bytes, 1);                   // m_Flag, padded
    ChainedAllocator allocator(4096);
    TestRoot read;
    uint64_t end = 0;
    EXPECT_EQ(ReadBlobFromBytes<StreamRead>(bytes, read, allocator, &end), nullptr);
    EXPECT_EQ(read.m_Fixed[0], 20);
    // Entries 20, 21 and 22 are kept; 23 and 24 are skipped.
    EXPECT_EQ(read.m_Fixed[2], 22);
    EXPECT_TRUE(read.m_Flag);
    // All 56 bytes must be consumed. Without the skip the flag would be taken from entry 23 and
    // the read would end 8 bytes early.
    EXPECT_EQ(end, bytes.size());

    // Counts the bytes cannot hold, negative or too large, are refused before anything is allocated.
    for (uint32_t badCount : {0xFFFFFFFFu, 1000u})
    {
        Bytes bad = bytes;
        // Overwrites the leaf count at 4 + 20 = 24. 0xFFFFFFFF reads as -1 and fails the sign
        // test; 1000 fails because the 28 bytes after the count allow at most 28 / 4 = 7 leaves.
        memcpy(bad.data() + 24, &badCount, 4);
        TestRoot refused;
        ChainedAllocator empty(4096);
        EXPECT_NE(ReadBlobFromBytes<StreamRead>(bad, refused, empty), nullptr) << badCount;
        EXPECT_TRUE(refused.m_Leaves.IsNull());
        EXPECT_EQ(empty.GetBlockCount(), 1); // only the leaf target
    }
}
