// Test support: a blob root written and read through each transfer kind with its allocator in
// the transfer's user data, as an owning asset does it. Header only; tests include it.
#pragma once

#include "Runtime/Animation/movarin/BlobTransfer.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace movarin
{
template<class Root>
Bytes WriteBlobToBytes(Root& root, memory::Allocator& allocator)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite transfer(0);
    BlobTransferContext context(&allocator);
    transfer.SetUserData(&context);
    transfer.GetCachedWriter().InitWrite(blocks);
    transfer.Transfer(root, "Base");
    transfer.GetCachedWriter().CompleteWriting();
    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.resize_uninitialized(blocks.GetFileLength());
    blocks.CopyTo(bytes.data());
    return bytes;
}

template<class Root>
void GenerateBlobTree(Root& root, TypeTree& tree)
{
    tree.Reset();
    GenerateTypeTree transfer(tree, 0);
    transfer.Transfer(root, "Base");
}

// Reads with a stream kind; answers the failure reason (null for a sound read) and the end position.
template<class Kind, class Root>
const char* ReadBlobFromBytes(const Bytes& bytes, Root& root, memory::Allocator& allocator, uint64_t* end = nullptr)
{
    BlockedByteStream stream(bytes, 16);
    Kind transfer(0);
    BlobTransferContext context(&allocator);
    transfer.SetUserData(&context);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    transfer.Transfer(root, "Base");
    const uint64_t at = transfer.GetCachedReader().End();
    if (end)
        *end = at;
    return context.failure;
}

template<class Root>
const char* ConvertBlobFromBytes(const TypeTree& stored, const Bytes& bytes, Root& root, memory::Allocator& allocator)
{
    BlockedByteStream stream(bytes, 16);
    ConvertingRead transfer(stored.Root(), 0, int32_t(bytes.size()), 0);
    BlobTransferContext context(&allocator);
    transfer.SetUserData(&context);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    transfer.Transfer(root, "Base");
    transfer.GetCachedReader().End();
    return context.failure;
}

// Little-endian stored words, for hand-made fixtures.
inline void PutU32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}
inline void PutF32(Bytes& bytes, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    PutU32(bytes, bits);
}
} // namespace movarin
