// Compute buffers: the engine's owner of a device compute buffer that scripts create and fill and
// materials bind. The handle comes from the real device; creation, uploads, counter copies and
// destruction go through the current one, so a threaded device records them in call order.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ComputeBuffer
{
public:
    // Type bits that give a buffer a hidden element counter.
    enum : uint32_t { kCounterTypeBits = 2u | 4u };

    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // Uploads min(count × stride, size) bytes, cut to whole strides; nothing for null data, size 0
    // or no handle.
    void SetData(const void* data, uint64_t size);
    // The source's hidden counter into the destination at the byte offset; only for a source with a
    // counter and two buffers with handles.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    ComputeBufferID GetBufferHandle() const { return m_BufferID; }

    // The live buffers, newest first.
    static ComputeBuffer* GetListFront();
    ComputeBuffer* GetNextInList() const { return m_Next; }
    static int GetLiveCount();

private:
    uint64_t m_Count;
    uint64_t m_Stride;
    uint32_t m_Type;
    ComputeBufferID m_BufferID = 0;
    ComputeBuffer* m_Next = nullptr;
    ComputeBuffer* m_Previous = nullptr;
};
