// CachedReader: block changes, the slow and bulk reads, bounds checks and resource images.
#include "Runtime/Serialize/CachedReader.h"

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Serialize/ResourceImage.h"

inline void CachedReader::UseLockedBlock(uint8_t* begin, uint8_t* end, bool ok)
{
    m_BlockBegin = begin;
    m_BlockEnd = end;
    m_LockedEnd = end;
    m_BlockIntact = ok;
    // Every block ends at the window's end, so an inline read can never pass it.
    const uint64_t blockStart = uint64_t(m_Block) * m_BlockSize;
    const uint64_t available = uint64_t(m_BlockEnd - m_BlockBegin);
    if (m_WindowEnd < blockStart + available)
        m_BlockEnd = m_BlockBegin + (m_WindowEnd > blockStart ? m_WindowEnd - blockStart : 0);
    if (!ok)
        ReportCorruption("[Read failed!]");
    // A corrupt stream stays corrupt: every read goes to the slow path, which delivers zeros.
    if (m_OutOfBounds)
        m_BlockEnd = m_BlockBegin;
}

void CachedReader::InitReadSlowPath(CacheReaderBase& provider, uint64_t position, uint64_t size,
                                    CachedReaderHeldBlock* held)
{
    m_Provider = &provider;
    m_Held = held;
    m_WindowStart = position;
    // A size read from a damaged header must not wrap the window round to something small.
    m_WindowEnd = size > UINT64_MAX - position ? UINT64_MAX : position + size;
    if (held && held->IsHeld() && held->provider == &provider && position - held->blockStart < held->blockSize)
    {
        // The window starts in the held block: its lock becomes this window's. A stream's block
        // size and length never change, so the held block knows them too.
        m_BlockSize = held->blockSize;
        m_FileLength = held->fileLength;
        m_ReadLimit = m_WindowEnd < m_FileLength ? m_WindowEnd : m_FileLength;
        m_Block = held->block;
        held->block = -1;
        UseLockedBlock(held->begin, held->end, true);
        m_Cursor = m_BlockBegin + (position - held->blockStart);
        CheckBounds(position, 0);
        return;
    }
    if (held)
        held->Release();
    m_BlockSize = provider.GetCacheSize();
    m_FileLength = provider.GetFileLength();
    m_ReadLimit = m_WindowEnd < m_FileLength ? m_WindowEnd : m_FileLength;
    const int32_t block = int32_t(position / m_BlockSize);
    LockBlock(block);
    // Placed here even when an earlier corruption makes the position refused.
    m_Cursor = m_BlockBegin + (position - uint64_t(block) * m_BlockSize);
    CheckBounds(position, 0);
}

void CachedReader::LockBlock(int32_t block)
{
    m_Block = block;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    const bool ok = m_Provider->LockCacheBlock(block, &begin, &end);
    UseLockedBlock(begin, end, ok);
}

void CachedReader::ReportCorruption(const char* reason)
{
    if (m_OutOfBounds)
        return;
    m_OutOfBounds = 1;
    // Nothing of this stream is trusted any more: an empty block sends every read to the slow path.
    m_BlockEnd = m_BlockBegin;
    std::string text = "The file '" + m_Provider->GetPathName() +
                       "' is corrupted! Remove it and launch velto again!\n" + reason;
    FatalErrorString(text);
}

void CachedReader::ReportOutOfBounds()
{
    ReportCorruption("[Position out of bounds!]");
}

void CachedReader::SetPositionSlowPath(uint64_t position)
{
    CheckBounds(position, 0);
    if (m_OutOfBounds)
        return;
    const int32_t block = int32_t(position / m_BlockSize);
    if (block != m_Block)
    {
        if (m_Block != -1)
            m_Provider->UnlockCacheBlock(m_Block);
        LockBlock(block);
    }
    m_Cursor = m_BlockBegin + (position - uint64_t(block) * m_BlockSize);
}

void CachedReader::SkipSlowPath(int64_t count)
{
    const uint64_t position = GetPosition();
    const uint64_t step = count < 0 ? uint64_t(0) - uint64_t(count) : uint64_t(count);
    if (count < 0 && step > position)
    {
        // Before the stream's start: as out of bounds as a position before the window.
        ReportCorruption("[Position out of bounds!]");
        return;
    }
    SetPosition(count < 0 ? position - step : (step > UINT64_MAX - position ? UINT64_MAX : position + step));
}

uint64_t CachedReader::EndSlowPath()
{
    const uint64_t position = GetPosition();
    CheckBounds(position, 0);
    if (m_Block != -1)
    {
        // An intact block of a sound stream is left locked for the next window over it.
        if (m_Held && !m_Held->IsHeld() && m_BlockIntact && !m_OutOfBounds)
            HandOverBlock();
        else
            m_Provider->UnlockCacheBlock(m_Block);
    }
    m_Held = nullptr;
    m_Block = -1;
    m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;
    return position;
}

void CachedReader::ReadSlowPath(void* destination, uint64_t size)
{
    ReadSlowPathAt(destination, size, GetPosition());
}

void CachedReader::ReadSlowPathAt(void* destination, uint64_t size, uint64_t position)
{
    CopyAt(destination, size, position);
    // A value that runs into a failed block is zeros as a whole, not half real.
    if (m_OutOfBounds)
        memset(destination, 0, size);
}

void CachedReader::CopyAt(void* destination, uint64_t size, uint64_t position)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    CheckBounds(position, size);
    if (m_OutOfBounds)
    {
        memset(out, 0, size);
        return;
    }
    SetPosition(position);
    while (size)
    {
        const uint64_t count = std::min(size, uint64_t(m_BlockEnd - m_Cursor));
        memcpy(out, m_Cursor, count);
        m_Cursor += count;
        out += count;
        size -= count;
        if (size == 0)
            return;
        // The range was checked, so the rest lies in the next block.
        const int32_t block = m_Block;
        SetPosition(GetPosition());
        if (m_OutOfBounds || m_Block == block)
        {
            ReportCorruption("[Position out of bounds!]");
            memset(out, 0, size);
            return;
        }
    }
}

void CachedReader::ReadBulkSlowPath(void* destination, uint64_t size)
{
    ReadAcrossBlocks(destination, size);
    if (m_OutOfBounds)
        memset(destination, 0, size);
}

void CachedReader::ReadAcrossBlocks(void* destination, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = GetPosition();
    CheckBounds(position, size);
    if (m_OutOfBounds)
    {
        memset(out, 0, size);
        return;
    }
    const uint64_t intoBlock = position % m_BlockSize;
    if (intoBlock != 0)
    {
        const uint64_t head = std::min(size, m_BlockSize - intoBlock);
        CopyAt(out, head, position);
        out += head;
        size -= head;
        position += head;
    }
    const uint64_t wholeBlocks = size / m_BlockSize;
    if (wholeBlocks > 0)
    {
        const uint64_t bytes = wholeBlocks * m_BlockSize;
        if (m_OutOfBounds)
            memset(out, 0, bytes);
        else if (!m_Provider->DirectRead(out, position, bytes))
        {
            memset(out, 0, bytes);
            ReportCorruption("[Read failed!]");
        }
        out += bytes;
        size -= bytes;
        position += bytes;
        // The cursor stands past the current block; the next read relocks from the position.
        m_Cursor += bytes;
    }
    while (size)
    {
        const uint64_t piece = std::min(size, m_BlockSize);
        CopyAt(out, piece, position);
        out += piece;
        size -= piece;
        position += piece;
    }
}

ResourceImage* CachedReader::GetResourceImage(int32_t index) const
{
    return index >= 0 && index < kResourceImageCount ? m_ResourceImages[index] : nullptr;
}

void CachedReader::SetActiveResourceImage(int32_t index)
{
    m_ActiveResourceImage = GetResourceImage(index);
}

uint8_t* CachedReader::GetResourceImageData(uint64_t offset, uint64_t size)
{
    const std::string path = m_Provider ? m_Provider->GetPathName() : std::string();
    if (m_ActiveResourceImage == nullptr || m_ActiveResourceImage->GetData() == nullptr)
    {
        ErrorString("Resource image for '" + path + "' couldn't be loaded!");
        return nullptr;
    }
    const uint64_t imageSize = m_ActiveResourceImage->GetSize();
    if (size > imageSize || offset > imageSize - size)
    {
        ErrorString("Resource image for '" + path + "' is too small for the data it should hold!");
        return nullptr;
    }
    return m_ActiveResourceImage->GetData() + offset;
}
