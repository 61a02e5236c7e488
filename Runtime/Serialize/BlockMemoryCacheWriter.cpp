// BlockMemoryCacheWriter: growing and trimming the block list.
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

#include <cstring>

// Keeps a written stream in separately allocated blocks of kBlockSize bytes. LockCacheBlock grows
// the table until the asked block exists, CompleteWriting sets the length and frees surplus
// blocks, and CopyTo joins the rest. Until CompleteWriting has run the length is 0, so CopyTo
// copies nothing.
BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label)
    : m_FileLength(0)
    , m_LockCount(0)
    , m_Label(label)
    , m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint64_t i = 0; i < m_Blocks.size(); ++i)
        VELTO_FREE(m_Label, m_Blocks[i]);
}

bool BlockMemoryCacheWriter::CompleteWriting(uint64_t size)
{
    m_FileLength = size;
    // The extra block holds a partial tail: 600 / 256 + 1 keeps 3. An exact multiple keeps one
    // more than it fills, so 512 gives 3 too.
    const uint64_t keep = size / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        VELTO_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    return true;
}

bool BlockMemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    *begin = *end = nullptr;
    if (block < 0)
        return false;
    const uint64_t needed = uint64_t(block) + 1;
    if (m_Blocks.size() < needed)
    {
        // Growing to at least double keeps table reallocations rare when blocks are asked for one
        // by one.
        if (needed > m_Blocks.capacity())
            m_Blocks.reserve(needed > 2 * m_Blocks.capacity() ? needed : 2 * m_Blocks.capacity());
        while (m_Blocks.size() < needed)
        {
            uint8_t* fresh = static_cast<uint8_t*>(VELTO_MALLOC(m_Label, kBlockSize));
            // Blocks added before the failure stay in the table, where the destructor frees them.
            if (fresh == nullptr)
                return false;
            m_Blocks.push_back(fresh);
        }
    }
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_LockCount;
    return true;
}

void BlockMemoryCacheWriter::UnlockCacheBlock(int32_t)
{
    --m_LockCount;
}

void BlockMemoryCacheWriter::CopyTo(uint8_t* destination) const
{
    const uint64_t blockSize = kBlockSize;
    for (uint64_t at = 0; at < m_FileLength; at += blockSize)
    {
        const uint64_t n = m_FileLength - at < blockSize ? m_FileLength - at : blockSize;
        memcpy(destination + at, m_Blocks[at / blockSize], size_t(n));
    }
}
