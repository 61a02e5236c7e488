// MemoryCacherReadBlocks: block lookup over the caller's block table.
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <algorithm>

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, uint64_t totalLength, uint64_t blockSize)
    : m_Blocks(blocks)
    , m_TotalLength(totalLength)
    , m_BlockSize(blockSize)
{
}

bool MemoryCacherReadBlocks::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    return ReadFromCacheReader(*this, destination, position, size);
}

bool MemoryCacherReadBlocks::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    const uint64_t blockStart = uint64_t(block) * m_BlockSize;
    if (block < 0 || blockStart >= m_TotalLength)
    {
        // Past the last block: nothing to hand out, and no table entry to look at.
        static uint8_t s_Empty;
        *begin = *end = &s_Empty;
        return true;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min(m_BlockSize, m_TotalLength - blockStart);
    return true;
}
