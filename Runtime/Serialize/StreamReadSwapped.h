// StreamReadSwapped: the stream read of data in the opposite byte order; every value of 2, 4 or 8 bytes is reversed.
#pragma once

#include "Runtime/Serialize/StreamRead.h"

class StreamReadSwapped : public StreamReadTpl<StreamReadSwapped, true>
{
public:
    explicit StreamReadSwapped(uint32_t flags = ByteSwapped, MemoryLabel label = MemoryLabel::BaseObject)
        : StreamReadTpl(flags | ByteSwapped, label)
    {
    }
};
