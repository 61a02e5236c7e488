// CachedWriter: block changes, the slow write, positioning and completion.
#include "Runtime/Serialize/CachedWriter.h"

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"

CachedWriter::CachedWriter()
    : m_Cache(nullptr)
    , m_CacheStart(nullptr)
    , m_CacheEnd(nullptr)
    , m_Block(-1)
    , m_Cacher(nullptr)
    , m_CacheSize(0)
    , m_Failed(false)
{
}

void CachedWriter::InitWrite(CacheWriterBase& provider)
{
    m_Cacher = &provider;
    m_CacheSize = provider.GetCacheSize();
    m_Failed = false;
    LockBlock(0);
}

bool CachedWriter::LockBlock(int32_t block)
{
    m_Block = block;
    if (!m_Cacher->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd) || m_CacheStart == nullptr)
    {
        if (!m_Failed)
            ErrorString("Could not write to '" + m_Cacher->GetPathName() + "': no memory for the next block");
        m_Failed = true;
        m_CacheStart = m_CacheEnd = nullptr;
    }
    m_Cache = m_CacheStart;
    return !m_Failed;
}

void CachedWriter::Write(const void* source, uint64_t size)
{
    if (m_Cache + size < m_CacheEnd)
    {
        memcpy(m_Cache, source, size);
        m_Cache += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size && !m_Failed)
    {
        const uint64_t piece = std::min(size, m_CacheSize);
        WriteSlowPath(in, piece);
        in += piece;
        size -= piece;
    }
}

void CachedWriter::WriteSlowPath(const void* source, uint64_t size)
{
    // One piece spans at most two blocks; larger writes come in pieces through Write.
    if (size > m_CacheSize || m_Failed)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint64_t head = std::min(size, uint64_t(m_CacheEnd - m_Cache));
    memcpy(m_Cache, in, head);
    m_Cache += head;
    // Ending on the block's end moves into the next block at once, so the cursor never rests there.
    SetPosition(GetPosition() + (size - head));
    if (size > head && !m_Failed)
    {
        memcpy(m_CacheStart, in + head, size - head);
        m_Cache = m_CacheStart + (size - head);
    }
}

uint64_t CachedWriter::GetPosition() const
{
    return uint64_t(m_Block) * m_CacheSize + uint64_t(m_Cache - m_CacheStart);
}

bool CachedWriter::SetPosition(uint64_t position)
{
    const int64_t block = int64_t(position / m_CacheSize);
    const uint64_t offset = position - uint64_t(block) * m_CacheSize;
    if (block == m_Block)
    {
        m_Cache = m_CacheStart + offset;
        return true;
    }
    // Only the next block can be reached: a block store is written front to back.
    if (block != int64_t(m_Block) + 1 || m_Failed)
        return false;
    m_Cacher->UnlockCacheBlock(m_Block);
    if (!LockBlock(int32_t(block)))
        return false;
    m_Cache = m_CacheStart + offset;
    return true;
}

void CachedWriter::Align4()
{
    const uint8_t zero = 0;
    while (((m_Cache - m_CacheStart) & 3) != 0 && !m_Failed)
        WriteByte(zero);
}

bool CachedWriter::CompleteWriting()
{
    const uint64_t size = GetPosition();
    if (!m_Failed)
        m_Cacher->UnlockCacheBlock(m_Block);
    const bool ok = m_Cacher->CompleteWriting(size) && !m_Failed;
    return ok;
}
