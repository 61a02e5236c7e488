// Compute buffers: handle allocation on the real device, device calls on the current one, and the
// global list of live buffers.
#include "Runtime/Shaders/ComputeBuffer.h"

#include <limits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// Head of a doubly linked list threaded through the buffers themselves. No lock guards it, so
// constructors and destructors must not run at the same time on different threads.
ComputeBuffer* s_Front = nullptr;
constexpr uint64_t kDeviceLimit = std::numeric_limits<uint32_t>::max();
} // namespace

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type) : m_Count(count), m_Stride(stride), m_Type(type)
{
    // Linking comes before every early return, so the destructor can unlink any buffer, with or
    // without a handle.
    m_Next = s_Front;
    if (s_Front)
        s_Front->m_Previous = this;
    s_Front = this;
    // The device takes 32-bit sizes: a buffer it cannot hold gets no handle, so every later call
    // on it does nothing.
    if (count > kDeviceLimit || stride > kDeviceLimit || (stride != 0 && count > kDeviceLimit / stride))
    {
        ErrorString(FormatString("ComputeBuffer of %llu elements of %llu bytes is larger than the device can create",
                                 (unsigned long long)count, (unsigned long long)stride));
        return;
    }
    GfxDevice* real = GetRealGfxDevice();
    GfxDevice* device = GetGfxDevice();
    if (!real || !device)
        return;
    m_BufferID = real->CreateComputeBufferID();
    if (m_BufferID)
        device->CreateComputeBuffer(m_BufferID, uint32_t(count), uint32_t(stride), type);
}

ComputeBuffer::~ComputeBuffer()
{
    // The device buffer goes first and its handle is given back after, so the number is not free
    // while the buffer still exists.
    if (m_BufferID)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->DestroyComputeBuffer(m_BufferID);
        if (GfxDevice* real = GetRealGfxDevice())
            real->FreeComputeBufferID(m_BufferID);
        m_BufferID = 0;
    }
    // No previous buffer means this one is the front, so the head has to move on.
    if (m_Previous)
        m_Previous->m_Next = m_Next;
    else
        s_Front = m_Next;
    if (m_Next)
        m_Next->m_Previous = m_Previous;
    m_Next = m_Previous = nullptr;
}

void ComputeBuffer::SetData(const void* data, uint64_t size)
{
    if (!data || size == 0 || m_BufferID == 0)
        return;
    // With 4 elements of 16 bytes and size 40, the smaller value is 40, and 40 - 40 % 16 leaves
    // 32. A handle exists only if the product passed the constructor's limit, so it fits the
    // 32-bit cast below.
    uint64_t bytes = m_Count * m_Stride < size ? m_Count * m_Stride : size;
    bytes = m_Stride ? bytes - bytes % m_Stride : 0;
    if (bytes == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->SetComputeBufferData(m_BufferID, data, uint32_t(bytes));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (!source || !destination || !source->m_BufferID || !destination->m_BufferID ||
        !(source->m_Type & kCounterTypeBits))
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, destinationOffset);
}

ComputeBuffer* ComputeBuffer::GetListFront() { return s_Front; }

int ComputeBuffer::GetLiveCount()
{
    // Walks the whole list, so the cost grows with the number of live buffers.
    int n = 0;
    for (ComputeBuffer* b = s_Front; b; b = b->m_Next)
        ++n;
    return n;
}
