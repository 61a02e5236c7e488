/*
 * Serves the kit's reads and writes through one window buffer and goes straight to the accessor
 * for what does not fit. The position moves only when a call succeeds in full, and a failure
 * clears the ok flag, which is not set again here.
 */
#include "Runtime/GI/VeltoGeoStream.h"

#include <cstring>

#include "Runtime/Files/FileAccessor.h"

size_t VeltoGeoStream::Read(void* destination, size_t elementSize, size_t elementCount)
{
    // Counts from outside data: a product that overflows is no read the file could serve.
    uint64_t n = 0;
    if (__builtin_mul_overflow(uint64_t(elementSize), uint64_t(elementCount), &n))
    {
        m_Ok = false;
        return 0;
    }
    if (n == 0)
        return 0;
    if (!InWindow(n))
    {
        // The window size is a power of two, so the mask rounds down to a block start: 4098 gives
        // 4096.
        const uint64_t aligned = m_Position & ~(kWindowSize - 1);
        // The first test rejects a sum that wraps. Four bytes at 4094 end at 4098, past the block,
        // so the window is left as it is.
        if (m_Position + n >= m_Position && m_Position + n <= aligned + kWindowSize)
        {
            uint64_t got = 0;
            if (!m_Accessor.ReadAt(aligned, kWindowSize, m_Window, &got))
            {
                m_WindowLength = 0;
                m_Ok = false;
                return 0;
            }
            m_WindowStart = aligned;
            m_WindowLength = got;
        }
        // A refill near the end of the file can be short, so the range is checked again.
        if (!InWindow(n))
        {
            // Across a window boundary, or past the end of the file.
            uint64_t got = 0;
            if (!m_Accessor.ReadAt(m_Position, n, destination, &got) || got < n)
            {
                m_Ok = false;
                // With n not zero, elementSize cannot be zero here. Four bytes got with elements
                // of 3 count as one.
                return size_t(got / elementSize);
            }
            m_Position += n;
            return elementCount;
        }
    }
    std::memcpy(destination, m_Window + (m_Position - m_WindowStart), size_t(n));
    m_Position += n;
    return elementCount;
}

size_t VeltoGeoStream::Write(const void* source, size_t elementSize, size_t elementCount)
{
    uint64_t n = 0;
    if (__builtin_mul_overflow(uint64_t(elementSize), uint64_t(elementCount), &n))
    {
        m_Ok = false;
        return 0;
    }
    const uint64_t pendingEnd = m_WindowStart + m_WindowLength;
    // Pending bytes must stay one unbroken run, so a write before them, beyond the window's
    // capacity or after a gap first sends them out.
    if (m_Position < m_WindowStart || m_Position + n > m_WindowStart + kWindowSize || m_Position > pendingEnd)
    {
        if (m_WindowLength > 0)
        {
            uint64_t written = 0;
            if (!m_Accessor.WriteAt(m_WindowStart, m_WindowLength, m_Window, &written) || written < m_WindowLength)
            {
                m_Ok = false;
                return 0;
            }
        }
        m_WindowLength = 0;
        m_WindowStart = m_Position;
    }
    if (m_Position + n <= m_WindowStart + kWindowSize && m_Position <= m_WindowStart + m_WindowLength)
    {
        const uint64_t offset = m_Position - m_WindowStart;
        std::memcpy(m_Window + offset, source, size_t(n));
        // Rewriting bytes inside the pending run must not shorten it.
        if (offset + n > m_WindowLength)
            m_WindowLength = offset + n;
        m_Position += n;
        return elementCount;
    }
    uint64_t written = 0;
    if (!m_Accessor.WriteAt(m_Position, n, source, &written) || written < n)
    {
        m_Ok = false;
        return 0;
    }
    m_Position += n;
    return elementCount;
}

uint64_t VeltoGeoStream::GetLength() const { return m_Accessor.Size(); }
