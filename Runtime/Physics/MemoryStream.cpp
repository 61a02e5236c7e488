/*
 * Appends bytes at m_Size and reads them from a separate position, so what was written can be read
 * back from the start without rewinding. When a write needs room, the contents move to a larger
 * owned buffer, so pointers from GetData do not outlast a growing write.
 */
#include "Runtime/Physics/MemoryStream.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

MemoryStream::MemoryStream(uint32_t capacity)
    : m_OwnsData(true), m_ReadPosition(0), m_Size(0), m_Capacity(capacity), m_Data(nullptr)
{
    if (capacity > 0)
        m_Data = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::Physics, capacity));
    // A failed allocation leaves an empty stream with capacity 0, and a later write tries again.
    if (m_Data == nullptr)
        m_Capacity = 0;
}

MemoryStream::MemoryStream(uint8_t* data, uint32_t size)
    : m_OwnsData(false), m_ReadPosition(0), m_Size(0), m_Capacity(data ? size : 0), m_Data(data)
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsData && m_Data)
        VELTO_FREE(MemoryLabel::Physics, m_Data);
}

uint32_t MemoryStream::write(const void* source, uint32_t count)
{
    if (count == 0)
        return 0;
    // Exact fits grow too: with 4000 of 4096 bytes used, writing 96 moves to 8192. The 64-bit sum
    // cannot wrap.
    if (uint64_t(m_Size) + count >= m_Capacity)
    {
        const uint64_t grow = count <= 4096 ? 4096 : 2ull * count;
        const uint64_t capacity = uint64_t(m_Capacity) + grow;
        if (capacity > 0xFFFFFFFFull)
            return 0;
        // Members change only after this succeeds, so a failed write returns 0 with the old
        // contents intact.
        uint8_t* data = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::Physics, size_t(capacity)));
        if (data == nullptr)
            return 0;
        if (m_Size > 0)
            memcpy(data, m_Data, m_Size);
        if (m_OwnsData && m_Data)
            VELTO_FREE(MemoryLabel::Physics, m_Data);
        m_Data = data;
        m_Capacity = uint32_t(capacity);
        m_OwnsData = true;
    }
    memcpy(m_Data + m_Size, source, count);
    m_Size += count;
    return count;
}

uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    // A wrapped buffer is all data; an owned one holds data only up to what was written (the rest
    // of its capacity was never set).
    const uint32_t end = m_OwnsData ? m_Size : m_Capacity;
    // Short reads return what is left, and 0 at the end.
    const uint32_t left = end > m_ReadPosition ? end - m_ReadPosition : 0;
    if (count > left)
        count = left;
    if (count > 0)
        memcpy(destination, m_Data + m_ReadPosition, count);
    m_ReadPosition += count;
    return count;
}
