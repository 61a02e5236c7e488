// Tests of the blob writer: offset pointers with and without targets, pointer widths and copy reduction.
#include "Runtime/Serialize/BlobWriteTransfer.h"

#include <gtest/gtest.h>

namespace
{
// Drives the writer through small hand-built blobs and checks raw bytes, records and write
// offsets, mostly with targets whose pointer widths differ. The expected numbers follow from the
// block sizes pushed, so changing a Push size or alignment shifts the positions checked after it.
// This helper copies the bytes out because an offset may sit at an unaligned position, such as 4.
int64_t ReadOffset64(const dynamic_array<uint8_t>& blob, uint64_t at)
{
    int64_t v;
    memcpy(&v, blob.data() + at, 8);
    return v;
}
} // namespace

TEST(BlobWriteTransfer, OffsetPointerWithoutTargetIsZeroAndItsRecordIsEmpty)
{
    dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
    BlobWriteTransfer transfer(blob, 0, kInMemoryTarget);
    int32_t header = 7;
    transfer.Push(32, &header, 4);
    transfer.TransferBasicData(header);
    BlobWriteTransfer::OffsetPtrRecord record;
    transfer.WriteOffsetPtr(false, record, 4);
    EXPECT_EQ(BlobWriteTransfer::kNoTarget, record.pointerPosition);
    EXPECT_EQ(BlobWriteTransfer::kNoTarget, record.targetPosition);
    EXPECT_EQ(BlobWriteTransfer::kNoTarget, record.blobLength);
    // The pointer follows the 4-byte header directly, as WriteOffsetPtr adds no alignment of its
    // own.
    EXPECT_EQ(0, ReadOffset64(blob, 4));
    EXPECT_EQ(4u + 16, transfer.GetWriteOffset()); // in memory: offset plus the cached pointer
}

TEST(BlobWriteTransfer, OffsetPointerIsRelativeToItselfAndItsWidthFollowsTheTarget)
{
    struct Case
    {
        int32_t target;
        uint64_t advance;
    } cases[] = {{kInMemoryTarget, 16}, {19, 8}, {9, 4}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
        BlobWriteTransfer transfer(blob, 0, c.target);
        transfer.Push(24, nullptr, 8);
        BlobWriteTransfer::OffsetPtrRecord record;
        transfer.WriteOffsetPtr(true, record, 16);
        EXPECT_EQ(0u, record.pointerPosition);
        EXPECT_EQ(32u, record.targetPosition); // 24 rounded up to 16
        EXPECT_EQ(24u, record.blobLength);
        EXPECT_EQ(c.advance, transfer.GetWriteOffset()) << c.target;
        // Four bytes are enough for each width here: on a little-endian host the low half of a
        // 64-bit offset comes first.
        int32_t low;
        memcpy(&low, blob.data(), 4);
        EXPECT_EQ(32, low);
    }
}

TEST(BlobWriteTransfer, ByteSwappedBlobsStoreSwappedValues)
{
    dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
    BlobWriteTransfer transfer(blob, ByteSwapped, 9);
    transfer.Push(8, nullptr, 4);
    uint32_t value = 0x01020304;
    transfer.TransferBasicData(value);
    // A little-endian host would store 04 03 02 01 unswapped, so a leading 1 shows that the swap
    // took place.
    EXPECT_EQ(1, blob[0]);
    EXPECT_EQ(4, blob[3]);
}

TEST(BlobWriteTransfer, ReduceCopyPointsAtAnEarlierIdenticalBlockAndDropsTheNewOne)
{
    dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
    BlobWriteTransfer transfer(blob, 0, 9);
    transfer.SetReduceCopies(true);
    transfer.Push(8, nullptr, 4);
    uint32_t a = 0xAABBCCDD, b = 0x11223344;
    transfer.TransferBasicData(a);
    transfer.TransferBasicData(b);
    transfer.Pop();
    transfer.Push(4, nullptr, 4);
    BlobWriteTransfer::OffsetPtrRecord record;
    // The pointer sits at 8 and the blob holds 12 bytes, so the record expects the target at 12.
    transfer.WriteOffsetPtr(true, record, 4);
    transfer.Pop();
    transfer.Push(8, nullptr, 4); // the target: a copy of the first block
    transfer.TransferBasicData(a);
    transfer.TransferBasicData(b);
    transfer.Pop();
    // Eight bytes for the first block, four for the pointer and eight for the copy.
    ASSERT_EQ(20u, blob.size());
    transfer.ReduceCopy(record, 4);
    EXPECT_EQ(12u, blob.size());
    int32_t offset;
    memcpy(&offset, blob.data() + 8, 4);
    // The first block starts at 0 and the pointer is at 8, so the redirected offset is 0 - 8.
    EXPECT_EQ(-8, offset);
}
