// CachedWriter: the writing cursor over a block store, with inline scalar writes.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CacheWriterBase.h"

class CachedWriter
{
public:
    CachedWriter();

    // Locks block 0 and starts writing at its first byte.
    void InitWrite(CacheWriterBase& provider);

    // Scalar write: inline while it ends strictly inside the current block.
    template<typename T>
    void Write(const T& data)
    {
        if (m_Cursor + sizeof(T) < m_BlockEnd)
        {
            memcpy(m_Cursor, &data, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            WriteSlowPath(&data, sizeof(T));
    }
    template<typename T>
    void WriteByte(const T& data)
    {
        static_assert(sizeof(T) == 1, "WriteByte writes one byte");
        Write(data);
    }
    // Bulk write: inline within the current block, otherwise in pieces of at most one block.
    void Write(const void* source, uint64_t size);
    // Writes across one block edge, locking the next block. A write larger than one block is
    // dropped: Write cuts large writes into pieces.
    void WriteSlowPath(const void* source, uint64_t size);

    uint64_t GetPosition() const;
    // Moves within the current block or onto the next one; any other position does nothing
    // (false) and the cursor stays where it was.
    bool SetPosition(uint64_t position);
    // Writes zero bytes up to the next multiple of 4 counted from the block's begin (block sizes
    // are multiples of 4, so this is the stream position's too).
    void Align4();
    // Unlocks the current block and hands the final size to the provider. False when the
    // provider refuses it or a block could not be had while writing.
    bool CompleteWriting();

    // True once a block could not be locked; writes are then dropped and completing fails.
    bool HasFailed() const { return m_Failed; }
    CacheWriterBase* GetProvider() const { return m_Provider; }

private:
    bool LockBlock(int32_t block);

    uint8_t* m_Cursor;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    int32_t m_Block;
    CacheWriterBase* m_Provider;
    uint64_t m_BlockSize;
    bool m_Failed;
};
