// MemoryStream: the byte stream cooking writes into and cooked data is read from. It owns a growing
// buffer, or wraps the caller's bytes in place (read-only use, nothing copied).
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"

class MemoryStream : public PhysicsKit::OutputStream, public PhysicsKit::InputStream
{
public:
    // An owned buffer of capacity bytes.
    explicit MemoryStream(uint32_t capacity = 0);
    // Wraps size bytes the caller keeps alive; reads see all of them.
    MemoryStream(uint8_t* data, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Grows by 4096 bytes for small writes, else by twice the write.
    uint32_t write(const void* source, uint32_t count) override;
    uint32_t read(void* destination, uint32_t count) override;

    uint32_t GetSize() const { return m_Size; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    const uint8_t* GetData() const { return m_Data; }

private:
    bool m_OwnsData;
    uint32_t m_ReadPosition;
    uint32_t m_Size;
    uint32_t m_Capacity;
    uint8_t* m_Data;
};
