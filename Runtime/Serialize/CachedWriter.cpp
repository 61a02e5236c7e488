// CachedWriter: block changes, the slow write, positioning and completion.
#include "Runtime/Serialize/CachedWriter.h"

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"

// Streams bytes into a provider's fixed-size blocks while holding one block locked at a time.
// InitWrite comes before the writing and positioning calls, since the provider pointer and block
// size are unset until then. Writes that reach a block's end go through WriteSlowPath, and
// SetPosition does the change: it unlocks the old block, then locks the next. A failed lock sets
// m_Failed until the next InitWrite, and CompleteWriting then returns false.
CachedWriter::CachedWriter()
    : m_Cursor(nullptr)
    , m_BlockBegin(nullptr)
    , m_BlockEnd(nullptr)
    , m_Block(-1)
    , m_Provider(nullptr)
    , m_BlockSize(0)
    , m_Failed(false)
{
}

void CachedWriter::InitWrite(CacheWriterBase& provider)
{
    m_Provider = &provider;
    m_BlockSize = provider.GetCacheSize();
    m_Failed = false;
    LockBlock(0);
}

bool CachedWriter::LockBlock(int32_t block)
{
    m_Block = block;
    if (!m_Provider->LockCacheBlock(block, &m_BlockBegin, &m_BlockEnd) || m_BlockBegin == nullptr)
    {
        // Reported once per InitWrite, however many locks fail afterwards.
        if (!m_Failed)
            ErrorString("Could not write to '" + m_Provider->GetPathName() + "': no memory for the next block");
        m_Failed = true;
        m_BlockBegin = m_BlockEnd = nullptr;
    }
    m_Cursor = m_BlockBegin;
    return !m_Failed;
}

void CachedWriter::Write(const void* source, uint64_t size)
{
    if (m_Cursor + size < m_BlockEnd)
    {
        memcpy(m_Cursor, source, size);
        m_Cursor += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size && !m_Failed)
    {
        const uint64_t piece = std::min(size, m_BlockSize);
        WriteSlowPath(in, piece);
        in += piece;
        size -= piece;
    }
}

void CachedWriter::WriteSlowPath(const void* source, uint64_t size)
{
    // One piece spans at most two blocks; larger writes come in pieces through Write.
    if (size > m_BlockSize || m_Failed)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    // With 5 bytes left in the block and a size of 8, head is 5 and the other 3 bytes start the
    // next block.
    const uint64_t head = std::min(size, uint64_t(m_BlockEnd - m_Cursor));
    memcpy(m_Cursor, in, head);
    m_Cursor += head;
    // Ending on the block's end moves into the next block at once, so the cursor never rests there.
    SetPosition(GetPosition() + (size - head));
    // Nothing more is copied if the next block could not be locked; the head already written
    // stays.
    if (size > head && !m_Failed)
    {
        memcpy(m_BlockBegin, in + head, size - head);
        m_Cursor = m_BlockBegin + (size - head);
    }
}

uint64_t CachedWriter::GetPosition() const
{
    return uint64_t(m_Block) * m_BlockSize + uint64_t(m_Cursor - m_BlockBegin);
}

bool CachedWriter::SetPosition(uint64_t position)
{
    const int64_t block = int64_t(position / m_BlockSize);
    // Position 300 with 256-byte blocks gives block 1, offset 44.
    const uint64_t offset = position - uint64_t(block) * m_BlockSize;
    if (block == m_Block)
    {
        m_Cursor = m_BlockBegin + offset;
        return true;
    }
    // Only the next block can be reached: a block store is written front to back.
    if (block != int64_t(m_Block) + 1 || m_Failed)
        return false;
    // m_Block must still name the old block here; LockBlock overwrites it.
    m_Provider->UnlockCacheBlock(m_Block);
    if (!LockBlock(int32_t(block)))
        return false;
    m_Cursor = m_BlockBegin + offset;
    return true;
}

void CachedWriter::Align4()
{
    const uint8_t zero = 0;
    while (((m_Cursor - m_BlockBegin) & 3) != 0 && !m_Failed)
        WriteByte(zero);
}

bool CachedWriter::CompleteWriting()
{
    const uint64_t size = GetPosition();
    // After a failed lock no block is held: SetPosition had already released the one before.
    if (!m_Failed)
        m_Provider->UnlockCacheBlock(m_Block);
    const bool ok = m_Provider->CompleteWriting(size) && !m_Failed;
    return ok;
}
