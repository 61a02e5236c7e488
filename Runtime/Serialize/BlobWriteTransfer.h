// BlobWriteTransfer: writes a structure with internal pointers into one blob, the pointers as self-relative offsets.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/TransferBase.h"

class BlobWriteTransfer : public TransferBase
{
public:
    // Where an offset pointer was written and where its target went; 0xFFFFF in all three without a target.
    struct OffsetPtrRecord
    {
        uint64_t pointerPosition;
        uint64_t targetPosition;
        uint64_t blobLength;
    };
    static constexpr uint64_t kNoTarget = 0xFFFFF;

    BlobWriteTransfer(dynamic_array<uint8_t>& blob, uint32_t flags, int32_t targetPlatform);

    bool IsWriting() const { return true; }
    bool IsInMemoryTarget() const { return m_TargetPlatform == kInMemoryTarget; }
    bool Uses64BitPointers() const { return m_Use64BitPointers; }
    void SetReduceCopies(bool reduce) { m_ReduceCopies = reduce; }

    // Starts a sub-block of size bytes at the blob's end rounded up to alignment; fields go into it.
    void Push(uint64_t size, const void* data, int32_t alignment);
    void Pop();
    void WriteOffsetPtr(bool hasTarget, OffsetPtrRecord& record, int32_t alignment);
    // Points the offset at an earlier identical copy of the block just written, and drops the new one.
    void ReduceCopy(const OffsetPtrRecord& record, int32_t alignment);
    void Align() {}

    template<class T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    // Fields lie at their natural alignment inside the sub-block, as in memory.
    template<class T>
    void TransferBasicData(T& data)
    {
        SubBlock& top = m_Stack.back();
        top.writeOffset = (top.writeOffset + alignof(T) - 1) & ~uint64_t(alignof(T) - 1);
        T value = data;
        if (m_ByteSwap)
            SwapEndianBytes(value);
        memcpy(m_Blob.data() + top.blobPosition + top.writeOffset, &value, sizeof(T));
        top.writeOffset += sizeof(T);
    }

    uint64_t GetWriteOffset() const { return m_Stack.empty() ? 0 : m_Stack.back().writeOffset; }

private:
    struct SubBlock
    {
        uint64_t blobPosition;
        uint64_t writeOffset;
        const void* data;
        uint64_t size;
    };

    static uint64_t RoundUp(uint64_t value, int32_t alignment)
    {
        const uint64_t a = alignment > 0 ? uint64_t(alignment) : 1;
        return (value + a - 1) / a * a;
    }

    dynamic_array<uint8_t>& m_Blob;
    int32_t m_TargetPlatform;
    bool m_PointerHasTarget;
    bool m_ReduceCopies;
    bool m_Use64BitPointers;
    bool m_ByteSwap;
    dynamic_array<SubBlock> m_Stack;
};
