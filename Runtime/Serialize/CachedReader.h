// CachedReader: the reading cursor over a block-cached stream, with inline scalar reads and
// bounds checks against the window it was opened on.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Utilities/ByteSwap.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class ResourceImage;

enum { kResourceImageCount = 3 };

// A block of one stream kept locked between two windows over it. Consecutive objects of a file
// mostly start in the block the one before ended in: a window that starts there takes the lock
// over instead of locking the block again, and its End hands its last block back.
struct CachedReaderHeldBlock
{
    CacheReaderBase* provider = nullptr;
    int32_t block = -1;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    uint64_t blockStart = 0;
    uint64_t blockSize = 0;
    uint64_t fileLength = 0;

    bool IsHeld() const { return block >= 0; }
    // Unlocks the block, if one is held.
    void Release()
    {
        if (block >= 0)
            provider->UnlockCacheBlock(block);
        block = -1;
    }
};

class CachedReader
{
public:
    CachedReader() = default;

    // Opens the window [position, position + size) and moves to its start. With held, a block
    // held there is taken over when the window starts in it (and released otherwise), and End
    // leaves the last block locked in it; the caller releases it before the stream goes.
    void InitRead(CacheReaderBase& provider, uint64_t position, uint64_t size, CachedReaderHeldBlock* held = nullptr)
    {
        // Inline for the common case, a file's objects read in order: a sound reader whose window
        // starts (inside the stream) in the held block takes that block over.
        if (held && held->block >= 0 && held->provider == &provider && !m_OutOfBounds &&
            position - held->blockStart < held->blockSize && position <= held->fileLength &&
            size <= UINT64_MAX - position)
        {
            m_Provider = &provider;
            m_Held = held;
            m_WindowStart = position;
            m_WindowEnd = position + size;
            m_BlockSize = held->blockSize;
            m_FileLength = held->fileLength;
            m_ReadLimit = m_WindowEnd < m_FileLength ? m_WindowEnd : m_FileLength;
            m_Block = held->block;
            held->block = -1;
            m_BlockBegin = held->begin;
            m_LockedEnd = held->end;
            m_BlockIntact = true;
            // Every block ends at the window's end, so an inline read can never pass it.
            const uint64_t windowInBlock = m_WindowEnd - held->blockStart;
            m_BlockEnd = windowInBlock < uint64_t(m_LockedEnd - m_BlockBegin) ? m_BlockBegin + windowInBlock
                                                                               : m_LockedEnd;
            m_Cursor = m_BlockBegin + (position - held->blockStart);
            return;
        }
        InitReadSlowPath(provider, position, size, held);
    }
    // Inline within the current block, checked like every position.
    void SetPosition(uint64_t position)
    {
        const uint64_t blockStart = uint64_t(m_Block) * m_BlockSize;
        if (!m_OutOfBounds && position >= m_WindowStart && position <= m_WindowEnd && position <= m_FileLength &&
            m_Block >= 0 && position >= blockStart && position - blockStart < m_BlockSize)
            m_Cursor = m_BlockBegin + (position - blockStart);
        else
            SetPositionSlowPath(position);
    }
    uint64_t GetPosition() const
    {
        return uint64_t(m_Block) * m_BlockSize + uint64_t(m_Cursor - m_BlockBegin);
    }
    // Closes the window; answers the position it was left at.
    uint64_t End()
    {
        // Inline for a sound window that ends inside its intact block: the block is handed on.
        const uint64_t position = GetPosition();
        if (m_Held && !m_Held->IsHeld() && m_BlockIntact && !m_OutOfBounds && m_Block >= 0 &&
            position >= m_WindowStart && position <= m_WindowEnd && position <= m_FileLength)
        {
            HandOverBlock();
            m_Held = nullptr;
            m_Block = -1;
            m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;
            return position;
        }
        return EndSlowPath();
    }

    // Scalar read: inline within the current block, out of line at block edges.
    // The value is stored as a T, not copied bytewise into data: a bytewise store may alias the
    // cursor, which would then go through memory between every two fields of a record.
    // Both paths read into one local, so a caller's variable never has its address taken and the
    // paths join with the value in a register.
    template<typename T>
    void Read(T& data)
    {
        T value;
        if (m_Cursor + sizeof(T) <= m_BlockEnd)
        {
            memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            ReadSlowPath(&value, sizeof(T));
        data = value;
    }
    template<typename T>
    void ReadByte(T& data)
    {
        static_assert(sizeof(T) == 1, "ReadByte reads one byte");
        Read(data);
    }
    // Bulk read: inline within the current block; whole blocks go straight from the stream into
    // the destination.
    void Read(void* destination, uint64_t size)
    {
        if (m_Cursor + size <= m_BlockEnd)
        {
            memcpy(destination, m_Cursor, size);
            m_Cursor += size;
        }
        else
            ReadBulkSlowPath(destination, size);
    }
    void ReadSlowPath(void* destination, uint64_t size);

    __attribute__((always_inline)) void ReadUInt8At(uint8_t& value, uint64_t position) { ReadAt(&value, sizeof(value), position); }
    __attribute__((always_inline)) void ReadUInt16At(uint16_t& value, uint64_t position) { ReadAt(&value, sizeof(value), position); }
    __attribute__((always_inline)) void ReadUInt32At(uint32_t& value, uint64_t position) { ReadAt(&value, sizeof(value), position); }
    __attribute__((always_inline)) void ReadUInt64At(uint64_t& value, uint64_t position) { ReadAt(&value, sizeof(value), position); }

    // Moves the cursor by count bytes, backwards for a negative count. Outside the current block the
    // new position is checked like SetPosition's; a refused one leaves the cursor where it was.
    void Skip(int64_t count)
    {
        // After a bulk read of whole blocks the cursor stands past its block: never in-block then.
        const bool inBlock = count >= 0 ? m_Cursor <= m_BlockEnd && uint64_t(count) <= uint64_t(m_BlockEnd - m_Cursor)
                                        : uint64_t(0) - uint64_t(count) <= uint64_t(m_Cursor - m_BlockBegin);
        if (inBlock)
            m_Cursor += count;
        else
            SkipSlowPath(count);
    }
    // Moves on to the next multiple of 4 counted from the block's begin (block sizes are multiples
    // of 4, so this is the stream position's too). No check: the next read makes it.
    void Align4()
    {
        const uint32_t offset = uint32_t(m_Cursor - m_BlockBegin);
        m_Cursor = m_BlockBegin + ((offset + 3) & ~uint32_t(3));
    }

    // Reports the stream as corrupt once when [position, position + size) leaves the window or the
    // stream; IsOutOfBounds tells afterwards.
    void CheckBounds(uint64_t position, uint64_t size)
    {
        if (m_OutOfBounds)
            return;
        const bool pastFile = size > m_FileLength || position > m_FileLength - size;
        const bool pastWindow = size > m_WindowEnd || position > m_WindowEnd - size;
        if (pastFile || pastWindow || position < m_WindowStart)
            ReportOutOfBounds();
    }

    // Bytes between the cursor and the end of the window (or of the stream, when that comes first);
    // 0 once the stream is corrupt. Readers compare stored counts with it before allocating.
    uint64_t GetBytesLeft() const
    {
        if (m_OutOfBounds)
            return 0;
        const uint64_t position = GetPosition();
        return position < m_ReadLimit ? m_ReadLimit - position : 0;
    }

    // The bytes [position, position + size) of the window when all of them lie in the current
    // block, else null: a caller that reads many small values there reads them directly.
    const uint8_t* BlockBytes(uint64_t position, uint64_t size) const
    {
        const uint64_t blockStart = uint64_t(m_Block) * m_BlockSize;
        const uint64_t available = uint64_t(m_BlockEnd - m_BlockBegin);
        if (m_Block >= 0 && position >= blockStart && position >= m_WindowStart &&
            position - blockStart <= available && size <= available - (position - blockStart))
            return m_BlockBegin + (position - blockStart);
        return nullptr;
    }

    // True once a read fell outside the window or the stream (or the stream failed); every read
    // delivers zeros from then on, also after a new InitRead.
    bool IsOutOfBounds() const { return m_OutOfBounds != 0; }
    CacheReaderBase* GetProvider() const { return m_Provider; }
    uint64_t GetBlockSize() const { return m_BlockSize; }

    // Resource images of the file being read (not owned). Selecting one makes the next array
    // transfer take its data from it.
    void SetResourceImages(ResourceImage* const images[kResourceImageCount])
    {
        for (int32_t i = 0; i < kResourceImageCount; ++i)
            m_ResourceImages[i] = images ? images[i] : nullptr;
        m_ActiveResourceImage = nullptr;
    }
    ResourceImage* GetResourceImage(int32_t index) const;
    void SetActiveResourceImage(int32_t index);
    void ClearActiveResourceImage() { m_ActiveResourceImage = nullptr; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // Pointer into the active image at offset; null (after a message) without an active image or
    // when [offset, offset + size) is not inside it.
    uint8_t* GetResourceImageData(uint64_t offset, uint64_t size);

private:
    // Always inline: with the size a constant, the fast path is a few moves.
    __attribute__((always_inline)) void ReadAt(void* destination, uint64_t size, uint64_t position)
    {
        // Compared without sums, so a position near 2^64 cannot wrap round into the block.
        const uint64_t blockStart = uint64_t(m_Block) * m_BlockSize;
        const uint64_t available = uint64_t(m_BlockEnd - m_BlockBegin);
        if (position >= blockStart && position >= m_WindowStart && position - blockStart <= available &&
            size <= available - (position - blockStart))
        {
            memcpy(destination, m_BlockBegin + (position - blockStart), size);
            m_Cursor = m_BlockBegin + (position - blockStart) + size;
        }
        else
            ReadSlowPathAt(destination, size, position);
    }
    void ReadSlowPathAt(void* destination, uint64_t size, uint64_t position);
    void InitReadSlowPath(CacheReaderBase& provider, uint64_t position, uint64_t size, CachedReaderHeldBlock* held);
    uint64_t EndSlowPath();
    // The current block stays locked in the held record, for the next window over it.
    void HandOverBlock()
    {
        m_Held->provider = m_Provider;
        m_Held->block = m_Block;
        m_Held->begin = m_BlockBegin;
        m_Held->end = m_LockedEnd;
        m_Held->blockStart = uint64_t(m_Block) * m_BlockSize;
        m_Held->blockSize = m_BlockSize;
        m_Held->fileLength = m_FileLength;
    }
    void ReadBulkSlowPath(void* destination, uint64_t size);
    void CopyAt(void* destination, uint64_t size, uint64_t position);
    void ReadAcrossBlocks(void* destination, uint64_t size);
    void SkipSlowPath(int64_t count);
    void SetPositionSlowPath(uint64_t position);
    void LockBlock(int32_t block);
    // The block [begin, end) is locked as m_Block: ends it at the window and marks a failed one.
    void UseLockedBlock(uint8_t* begin, uint8_t* end, bool ok);
    void ReportCorruption(const char* reason);
    void ReportOutOfBounds();

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Provider = nullptr;
    int32_t m_Block = -1;
    // The locked block read without failure, and its end before the window cut it.
    bool m_BlockIntact = false;
    uint8_t* m_LockedEnd = nullptr;
    uint64_t m_BlockSize = 0;
    uint64_t m_WindowStart = 0;
    uint64_t m_WindowEnd = 0;
    // The stream's length (fixed for a stream), and the window's end or the stream's if sooner.
    uint64_t m_FileLength = 0;
    uint64_t m_ReadLimit = 0;
    CachedReaderHeldBlock* m_Held = nullptr;
    uint8_t m_OutOfBounds = 0;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImage* m_ResourceImages[kResourceImageCount] = {};
};

// Sequential reads of big-endian data: the bytes reversed as a whole.
inline void ReadSwappedUInt16(CachedReader& reader, uint16_t& value)
{
    reader.Read(value);
    SwapEndianBytes(value);
}
inline void ReadSwappedUInt32(CachedReader& reader, uint32_t& value)
{
    reader.Read(value);
    SwapEndianBytes(value);
}
inline void ReadSwappedUInt64(CachedReader& reader, uint64_t& value)
{
    reader.Read(value);
    SwapEndianBytes(value);
}
