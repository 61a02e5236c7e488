// The GI kit's byte stream over an open engine file accessor, with a 4096-byte window of the
// file so the many small reads of a data block do not each reach the file system.
#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKit.h"

class FileAccessor;

class VeltoGeoStream : public GIKit::IGeoStream
{
public:
    static constexpr uint64_t kWindowSize = 4096;

    // The accessor stays the caller's: opened before and closed after.
    explicit VeltoGeoStream(FileAccessor& accessor) : m_Accessor(accessor) {}
    // Neither closes the accessor nor writes pending bytes (the player writes no GI data).
    ~VeltoGeoStream() override = default;

    size_t Write(const void* source, size_t elementSize, size_t elementCount) override;
    size_t Read(void* destination, size_t elementSize, size_t elementCount) override;
    uint64_t GetPosition() const override { return m_Position; }
    // Always succeeds; the next read decides whether the window still serves it.
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsAtEnd() const override { return m_AtEnd; }
    bool IsOk() const override { return m_Ok; }
    uint64_t GetLength() const override;

    uint64_t GetWindowStart() const { return m_WindowStart; }
    uint64_t GetWindowLength() const { return m_WindowLength; }

private:
    bool InWindow(uint64_t n) const
    {
        return m_Position >= m_WindowStart && m_Position - m_WindowStart <= m_WindowLength &&
               n <= m_WindowLength - (m_Position - m_WindowStart);
    }

    FileAccessor& m_Accessor;
    bool m_Ok = true;
    bool m_AtEnd = false;
    uint64_t m_Position = 0;
    uint64_t m_WindowStart = 0;
    uint64_t m_WindowLength = 0;
    uint8_t m_Window[kWindowSize];
};
