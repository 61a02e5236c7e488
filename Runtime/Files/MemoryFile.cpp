// Files: the block store, the single buffer and the file object over them.
#include "Runtime/Files/MemoryFile.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize ? blockSize : kDefaultBlockSize), m_Blocks(MemoryLabel::File),
      m_Length(0)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        if (block)
            VELTO_FREE(m_Label, block);
}

bool MultiBlocksMemoryFileData::Lock(void** pointer)
{
    m_Mutex.Lock();
    if (m_Length == 0)
        *pointer = nullptr;
    else if (m_Length <= m_BlockSize && !m_Blocks.empty() && m_Blocks[0])
        *pointer = m_Blocks[0];
    else
    {
        void* copy = VELTO_MALLOC(m_Label, m_Length);
        Read(0, m_Length, copy);
        *pointer = copy;
    }
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* pointer)
{
    // A pointer that is not the first block is the copy Lock made.
    if (pointer && (m_Blocks.empty() || pointer != m_Blocks[0]))
        VELTO_FREE(m_Label, pointer);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Length)
        return 0;
    size = std::min(size, m_Length - position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t at = position + done;
        uint64_t index = at / m_BlockSize;
        uint64_t offset = at % m_BlockSize;
        uint64_t piece = std::min(m_BlockSize - offset, size - done);
        if (index < m_Blocks.size() && m_Blocks[index])
            memcpy(out + done, m_Blocks[index] + offset, piece);
        else
            memset(out + done, 0, piece);
        done += piece;
    }
    return size;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0)
        return 0;
    // A range that wraps 64 bits cannot be stored.
    if (position + size < position)
        return 0;
    uint64_t needed = (position + size) / m_BlockSize + 1;
    if (m_Blocks.size() < needed)
        m_Blocks.resize_initialized(needed, nullptr, true);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t at = position + done;
        uint64_t index = at / m_BlockSize;
        uint64_t offset = at % m_BlockSize;
        uint64_t piece = std::min(m_BlockSize - offset, size - done);
        if (!m_Blocks[index])
        {
            // Only the bytes this write leaves untouched need zeros.
            uint8_t* block = static_cast<uint8_t*>(VELTO_MALLOC(m_Label, m_BlockSize));
            memset(block, 0, offset);
            memset(block + offset + piece, 0, m_BlockSize - offset - piece);
            m_Blocks[index] = block;
        }
        memcpy(m_Blocks[index] + offset, in + done, piece);
        done += piece;
    }
    m_Length = std::max(m_Length, position + size);
    return size;
}

void MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    uint64_t keep = length / m_BlockSize + (length % m_BlockSize ? 1 : 0);
    for (uint64_t i = keep; i < m_Blocks.size(); ++i)
        if (m_Blocks[i])
        {
            VELTO_FREE(m_Label, m_Blocks[i]);
            m_Blocks[i] = nullptr;
        }
    if (m_Blocks.size() > keep)
        m_Blocks.resize_initialized(keep, nullptr);
    // Bytes past the old length in the last kept block must read as zeros when the file grows.
    if (length < m_Length && length % m_BlockSize && keep > 0 && keep <= m_Blocks.size() && m_Blocks[keep - 1])
        memset(m_Blocks[keep - 1] + length % m_BlockSize, 0, m_BlockSize - length % m_BlockSize);
    m_Length = length;
}

uint64_t MultiBlocksMemoryFileData::GetLength()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Length;
}

uint64_t MultiBlocksMemoryFileData::CountAllocatedBlocks()
{
    Mutex::AutoLock lock(m_Mutex);
    uint64_t count = 0;
    for (uint8_t* block : m_Blocks)
        count += block != nullptr;
    return count;
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* data, uint64_t length,
                                                     bool takeOwnership)
    : MemoryFileData(label), m_Bytes(nullptr), m_Length(0), m_Capacity(0), m_Room(0), m_Owned(true)
{
    if (data && length)
    {
        m_Bytes = static_cast<uint8_t*>(data);
        m_Length = length;
        m_Capacity = length;
        m_Owned = takeOwnership;
    }
    else
        m_Room = length;
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Bytes)
        VELTO_FREE(m_Label, m_Bytes);
}

bool SingleBlockMemoryFileData::Grow(uint64_t capacity)
{
    uint8_t* fresh = static_cast<uint8_t*>(VELTO_MALLOC(m_Label, capacity));
    if (!fresh)
        return false;
    // Bytes past the length are zeroed when a write or a new length reaches them.
    if (m_Length)
        memcpy(fresh, m_Bytes, m_Length);
    if (m_Owned && m_Bytes)
        VELTO_FREE(m_Label, m_Bytes);
    m_Bytes = fresh;
    m_Capacity = capacity;
    m_Owned = true;
    return true;
}

bool SingleBlockMemoryFileData::Lock(void** pointer)
{
    m_Mutex.Lock();
    *pointer = m_Length ? m_Bytes : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Length)
        return 0;
    size = std::min(size, m_Length - position);
    memcpy(destination, m_Bytes + position, size);
    return size;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0 || position + size < position)
        return 0;
    if (!m_Owned)
    {
        if (position >= m_Capacity)
            return 0;
        size = std::min(size, m_Capacity - position);
    }
    else if (position + size > m_Capacity)
    {
        // The room stated at creation is taken as the bytes arrive, never ahead of them: a size
        // stated by a download is only a claim.
        uint64_t capacity = std::max(2 * m_Capacity, position + size);
        if (m_Room >= position + size)
            capacity = std::min(capacity, m_Room);
        if (!Grow(capacity))
            return 0;
    }
    // Bytes skipped between the old length and the position read as zeros.
    if (position > m_Length)
        memset(m_Bytes + m_Length, 0, position - m_Length);
    memcpy(m_Bytes + position, source, size);
    m_Length = std::max(m_Length, position + size);
    return size;
}

void SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    if (length > m_Capacity && !Grow(length))
        return;
    if (length > m_Length)
        memset(m_Bytes + m_Length, 0, length - m_Length);
    m_Length = length;
}

uint64_t SingleBlockMemoryFileData::GetLength()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Length;
}

MemoryFile::MemoryFile(MemoryFileData* data, FileOpenMode mode, MemoryLabel label)
    : m_Data(data), m_Mode(mode), m_Label(label), m_Position(0)
{
    if (m_Data)
        m_Data->AddRef();
    else
        m_Data = VELTO_NEW(MultiBlocksMemoryFileData, m_Label)(m_Label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    if (!m_Data || (m_Mode != FileOpenMode::Read && m_Mode != FileOpenMode::ReadWrite))
        return false;
    uint64_t read = m_Data->Read(position, size, buffer);
    if (count)
        *count = read;
    m_Position = position + read;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* count)
{
    return ReadAt(m_Position, size, buffer, count);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    if (!m_Data || m_Mode == FileOpenMode::Read)
        return false;
    uint64_t written = m_Data->Write(position, size, data);
    if (count)
        *count = written;
    m_Position = position + written;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* count)
{
    return WriteAt(m_Position, size, data, count);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (!m_Data)
        return false;
    uint64_t length = m_Data->GetLength();
    uint64_t target;
    if (origin == FileOrigin::Current)
        target = m_Position + static_cast<uint64_t>(offset);
    else if (origin == FileOrigin::End)
        target = length - static_cast<uint64_t>(offset);
    else
        target = static_cast<uint64_t>(offset);
    if (target > length)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (!m_Data || m_Mode == FileOpenMode::Read)
        return false;
    m_Data->SetLength(length);
    return true;
}

uint64_t MemoryFile::Length() const
{
    return m_Data ? m_Data->GetLength() : 0;
}
