// Files: file contents kept in memory (a growable block store or one contiguous buffer), shared
// by reference count between the memory file system's table and the files opened over it.
#pragma once

#include <cstdint>

#include "Runtime/Files/FileTypes.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/ThreadSharedObject.h"

// Every content object locks itself; callers never hold a content lock while taking the table's.
class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemoryLabel label) : m_Label(label) {}
    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;

    // Holds the content's lock until Unlock (from the same thread). The pointer is null for an
    // empty file; it may be a copy, which Unlock frees.
    virtual bool Lock(void** pointer) = 0;
    virtual void Unlock(void* pointer) = 0;
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetLength(uint64_t length) = 0;
    virtual uint64_t GetLength() = 0;

    MemoryLabel GetLabel() const { return m_Label; }
    void Release() { ThreadSharedObject::Release(m_Label); }

protected:
    MemoryLabel m_Label;
    Mutex m_Mutex;
};

// Equal blocks allocated on first write; bytes never move once written and unwritten ranges
// cost nothing.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 4096;

    MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    bool Lock(void** pointer) override;
    void Unlock(void* pointer) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetLength(uint64_t length) override;
    uint64_t GetLength() override;

    uint64_t GetBlockSize() const { return m_BlockSize; }
    // Blocks that hold memory (for tests and statistics).
    uint64_t CountAllocatedBlocks();

private:
    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Length;
};

// One contiguous buffer, owned or wrapping memory the caller keeps alive.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With data and a length the bytes are the caller's memory itself (not copied); with
    // takeOwnership they are freed under the label with this object. With no data, an empty
    // owned buffer with room for the length, allocated as writes reach it (in steps that at most
    // double what was written), never before.
    SingleBlockMemoryFileData(MemoryLabel label, void* data, uint64_t length, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void** pointer) override;
    void Unlock(void* pointer) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    // Memory the object does not own never grows: a write is clipped to its capacity.
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetLength(uint64_t length) override;
    uint64_t GetLength() override;

private:
    bool Grow(uint64_t capacity);

    uint8_t* m_Bytes;
    uint64_t m_Length;
    uint64_t m_Capacity;
    uint64_t m_Room;
    bool m_Owned;
};

// The file object of the engine's in-memory files: a position over shared content.
class IFile
{
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    virtual ~IFile() = default;

    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() const = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Length() const = 0;
};

class MemoryFile : public IFile
{
public:
    // Takes one more reference on the data; without data the file makes fresh block data of its
    // own under the label.
    MemoryFile(MemoryFileData* data, FileOpenMode mode, MemoryLabel label);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(uint64_t size, const void* data, uint64_t* count) override;
    // Targets past the length fail and keep the position; End counts back from the length.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() const override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Length() const override;

    MemoryFileData* GetData() const { return m_Data; }
    FileOpenMode GetMode() const { return m_Mode; }

private:
    MemoryFileData* m_Data;
    FileOpenMode m_Mode;
    MemoryLabel m_Label;
    uint64_t m_Position;
};
