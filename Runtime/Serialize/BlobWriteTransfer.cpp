// BlobWriteTransfer: writes a structure with internal pointers into one blob, the pointers as self-relative offsets.
#include "Runtime/Serialize/BlobWriteTransfer.h"

// Builds the blob from a stack of sub-blocks: Push appends zeroed space, writes land in the top
// block at its write offset, and Pop returns to the enclosing one. WriteOffsetPtr stores the
// distance to where the next block will start, so the target has to be pushed next, with the same
// alignment. ReduceCopy comes once the target is complete, because it takes everything from there
// to the blob's end as the target.
BlobWriteTransfer::BlobWriteTransfer(dynamic_array<uint8_t>& blob, uint32_t flags, int32_t targetPlatform)
    : TransferBase(flags), m_Blob(blob), m_TargetPlatform(targetPlatform), m_PointerHasTarget(true),
      m_ReduceCopies(false), m_Use64BitPointers(Is64BitTarget(targetPlatform)), m_ByteSwap((flags & ByteSwapped) != 0),
      m_Stack(MemoryLabel::TempAlloc)
{
}

void BlobWriteTransfer::Push(uint64_t size, const void* data, int32_t alignment)
{
    const uint64_t start = RoundUp(m_Blob.size(), alignment);
    m_Blob.resize_initialized(start + size, 0);
    // Stores a position rather than an address, since a later resize may move the blob's bytes.
    m_Stack.push_back(SubBlock{start, 0, data, size});
    m_PointerHasTarget = false;
}

void BlobWriteTransfer::Pop()
{
    if (!m_Stack.empty())
        m_Stack.pop_back();
}

void BlobWriteTransfer::WriteOffsetPtr(bool hasTarget, OffsetPtrRecord& record, int32_t alignment)
{
    m_PointerHasTarget = hasTarget;
    SubBlock& top = m_Stack.back();
    const uint64_t p = top.blobPosition + top.writeOffset;
    // Predicts where the next Push will start. With 20 bytes in the blob and an alignment of 8
    // that is 24, so a pointer at 8 stores 16.
    const uint64_t a = RoundUp(m_Blob.size(), alignment);
    const int64_t offset = hasTarget ? int64_t(a) - int64_t(p) : 0;
    if (m_Use64BitPointers)
    {
        int64_t value = offset;
        if (m_ByteSwap)
            SwapEndianBytes(value);
        memcpy(m_Blob.data() + p, &value, sizeof(value));
    }
    else
    {
        int32_t value = int32_t(offset);
        if (m_ByteSwap)
            SwapEndianBytes(value);
        memcpy(m_Blob.data() + p, &value, sizeof(value));
    }
    if (hasTarget)
        record = OffsetPtrRecord{p, a, m_Blob.size()};
    else
        record = OffsetPtrRecord{kNoTarget, kNoTarget, kNoTarget};
    top.writeOffset += m_Use64BitPointers ? 8 : 4;
    // An in-memory offset pointer also keeps room for the pointer a reader caches.
    if (IsInMemoryTarget())
        top.writeOffset += 8;
}

void BlobWriteTransfer::ReduceCopy(const OffsetPtrRecord& record, int32_t alignment)
{
    if (!m_ReduceCopies || record.targetPosition == kNoTarget || record.targetPosition == 0)
        return;
    const uint64_t target = record.targetPosition;
    const uint64_t length = m_Blob.size() - target;
    const uint64_t step = alignment > 0 ? uint64_t(alignment) : 1;
    // A candidate must end within the blob as it was before the target was added; otherwise the
    // final resize would cut into it.
    for (uint64_t q = 0; q < target && q + length <= record.blobLength; q += step)
    {
        if (memcmp(m_Blob.data() + q, m_Blob.data() + target, length) != 0)
            continue;
        // Negative when the earlier copy lies before the pointer.
        const int64_t offset = int64_t(q) - int64_t(record.pointerPosition);
        if (m_Use64BitPointers)
        {
            int64_t value = offset;
            if (m_ByteSwap)
                SwapEndianBytes(value);
            memcpy(m_Blob.data() + record.pointerPosition, &value, sizeof(value));
        }
        else
        {
            int32_t value = int32_t(offset);
            if (m_ByteSwap)
                SwapEndianBytes(value);
            memcpy(m_Blob.data() + record.pointerPosition, &value, sizeof(value));
        }
        // Also removes the padding put in to align the dropped target.
        m_Blob.resize_uninitialized(record.blobLength);
        return;
    }
}
